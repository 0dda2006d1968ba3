// Stand-in (not Windows): drawn upright only.
int Draw();

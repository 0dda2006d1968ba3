// Declares one function that takes no arguments and returns an int.
int Clock();

// Reading the chapter limits of the settings INI, and the rewrite of every user list of a
// printer after the driver was installed over an older version or a user's settings were
// migrated.
#pragma once

#include "zunt/context/driver_context.h"

// wdmChapterMax and wdmChapterTrayMax := their keys ("ChapterMax", "ChapterTrayMax") in
// the printer's section of the settings INI, 0 when absent.
void IniReadChapterLimits(DriverContext* ctx);

// Rewrites every user list of the printer with this driver, as after an upgrade or a
// user's migration: a local printer's section-2 items and font tables go to printer data
// first (never on a connection); the default keys of the printer's section (reload mode:
// "PresetRefresh" = 1); then presets, quality lists, stamps and free sizes, each under a
// snapshot of its own, so the context's settings stay as they were. Preset and quality
// files named outside the data folders are applied, not written. hPrinter null: the
// context's printer. 1.
int UlistReloadAll(HANDLE hPrinter, DriverContext* ctx);

// Reading the chapter limits of the settings INI, and the rewrite of every user list of a
// printer after the driver was installed over an older version or a user's settings were
// migrated.
#pragma once

#include "zunt/context/driver_context.h"

// wdmChapterMax and wdmChapterTrayMax := their keys ("ChapterMax", "ChapterTrayMax") in
// the printer's section of the settings INI, 0 when absent.
void IniReadChapterLimits(DriverContext* ctx);

// The feature modules' append to the preset list, which the core calls when it installs
// preset files of a package.
#pragma once
#include "zunt/context/driver_context.h"

// With n = "Count" of the printer's section of the settings INI: "PresetList<n>" = file,
// "PresetList<n>Name" = name, "PresetList<n>Comment" = comment, then "Count" = n + 1;
// the per-preset value cache is freed. The limit of 16 entries is the callers' to keep.
// Under the settings lock, so two processes that append at once get two entries. The new
// entry's number (a count read again afterwards may hold another program's entry too);
// -1 when there is no settings INI.
std::int32_t UcfAppendPreset(DriverContext* ctx, const WCHAR* file, const WCHAR* name, const WCHAR* comment);
// "Count" = "0" in the printer's section; the per-preset value cache is freed.
void UcfClearPresetList(DriverContext* ctx);

// The preset module's lookups by name over the preset list of the settings INI: a preset
// found by its name, duplicate names, and a key of a list entry.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

// The stored preset named exactly `name` (case counts): the preferred index when it
// matches (not -1), else the first; -1 when none.
std::int32_t UcfFindPresetByName(DriverContext* ctx, const WCHAR* name, std::int32_t preferred);
// With index -1 every stored name against the later ones (the later of two equal entries
// is reported); with an index, the text of name field 2145 against every other entry
// (the index itself is reported when it is above 0, or when the match is entry 0). A
// duplicate posts 0x8004 with its index to the dialog. The index, or -1.
std::int32_t UcfPostDuplicatePresetName(DriverContext* ctx, HWND dialog, std::int32_t index);
// The key named by the text of entry `entry` of the list box (or combo box) `list`, with
// "Name" appended for kind 1 and "Comment" for kind 2 (kind 0 reads the path itself),
// into `buffer` of 1,025 characters; empty when absent.
void UcfReadPresetListKey(DriverContext* ctx, HWND list, std::int32_t entry, std::int32_t kind, WCHAR* buffer);

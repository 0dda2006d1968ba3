// The free sizes in the settings INI: one section "FreeSize%d%s" per size and display
// language (size number 0-9, language code), holding the items 915-919 under their member
// keys as a free-size settings file; the model INI holds the defaults in the same form.
// Each section is reached by putting its name in the place of the context's printer name
// for one settings-file call. The cache rows and the row transfers are in
// userlists/free_sizes.h. A size number outside 0-9 reads and writes nothing.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Items 915-919 := the section (cleared first, so a missing section leaves an empty name
// and width and length 0); then the size's own items follow.
void UlistLoadFreeSizeSection(DriverContext* ctx, const WCHAR* section);
// Items 920-924 := the section of free size `number` / the section (cleared first); the
// own items are not touched.
void UlistLoadSourceFreeSize(DriverContext* ctx, std::int32_t number);
void UlistLoadSourceFreeSizeSection(DriverContext* ctx, const WCHAR* section);
// The section := items 915-919; then the size's own items follow.
void UlistSaveFreeSize(DriverContext* ctx, std::int32_t number);
void UlistSaveFreeSizeSection(DriverContext* ctx, const WCHAR* section);
// The own items of the size whose section this is := items 916-919 (stored values);
// nothing when no size has that section.
void UlistCopyFreeSizeToSizeItems(DriverContext* ctx, const WCHAR* section);

// Cache rows 0-9 -> the settings INI, under a snapshot (the record is left as it was).
void UlistSaveAllFreeSizes(DriverContext* ctx);
// Every free-size section read and written again, under a snapshot.
void UlistRefreshFreeSizes(DriverContext* ctx);

// The model INI's "FreeSizeCount" of the language section when it is 10, else 0.
std::int32_t UlistGetDefaultFreeSizeCount(DriverContext* ctx);
// "FreeSizeCount" of the settings INI's language section := count (decimal); false when
// the write fails.
bool UlistSetFreeSizeCount(DriverContext* ctx, std::int32_t count);
// Items 915-917 := the model INI's section of size `number` / the section (name, width
// and length cleared first; tray and orientation keep their values where it has none).
// The own items are not touched.
void UlistLoadDefaultFreeSize(DriverContext* ctx, std::int32_t number);
void UlistLoadDefaultFreeSizeSection(DriverContext* ctx, const WCHAR* section);

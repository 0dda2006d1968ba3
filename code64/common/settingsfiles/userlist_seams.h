// Calls of the settings files into the user lists (presets, quality lists, stamps, free
// sizes), the copies of quality files in the data folder and the default-settings text,
// which are not built yet. Each does nothing (and answers so that its caller changes
// nothing); the user-lists issue replaces them here with the real ones, same names and
// contracts.
#pragma once
#include <cstdint>

#include "zunt/context/driver_context.h"

// Stored free size n (0-9) := items 915-919: nothing stored yet.
void UlistSaveFreeSize(DriverContext* ctx, std::int32_t n);
// Items 920-924 := stored free size n: nothing read; the items keep their values.
void UlistLoadSourceFreeSize(DriverContext* ctx, std::int32_t n);
// Cache row n := items 920-924: the row keeps its values.
void UlistFreeSizeFromSource(DriverContext* ctx, std::uint16_t n);
// The watermark items := stored stamp n: nothing read.
void UlistApplyStamp(DriverContext* ctx, std::int32_t n);
// Stored stamp n := the watermark items: nothing stored.
void UlistSaveStamp(DriverContext* ctx, std::int32_t n);
// "StampCount": no stamp list yet, so no stamp index lies past its end (INT32_MAX).
std::int32_t UlistGetStampCount(DriverContext* ctx);
// The stamp of zdmWmID again, when watermarks are on: nothing read.
void UlistReapplyStamp(DriverContext* ctx);
// The quality items := stored user quality n: nothing read.
void UlistApplyQuality(DriverContext* ctx, std::int32_t n);
// Stored user quality n := the quality items: nothing stored.
void UlistSaveQuality(DriverContext* ctx, std::int32_t n);

// The data-folder copy of a quality file: no copies are kept yet, so no name (FALSE,
// `out` emptied).
BOOL PathMakeQualityCopyName(WCHAR* out, const WCHAR* file, std::uint32_t capacity, DriverContext* ctx);
// Rewrites `target` as this printer's copy of `source`: nothing rewritten.
void SfileRewriteCopy(const WCHAR* target, const WCHAR* source, std::uint32_t flags, DriverContext* ctx);
// The internal items into the default-settings text: nothing written (TRUE).
BOOL SfileWriteDefaultsText(const WCHAR* file, std::uint32_t flags, DriverContext* ctx);

// Calls of the settings files into the user lists (presets, quality lists, stamps), the
// copies of quality files in the data folder and the default-settings text,
// which are not built yet. Each does nothing (and answers so that its caller changes
// nothing); the user-lists issue replaces them here with the real ones, same names and
// contracts.
#pragma once
#include <cstdint>

#include "zunt/context/driver_context.h"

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

// Calls of the settings files into the user lists (presets, quality lists, stamps) and the
// default-settings text, which are not built yet. Each does nothing (and answers so that its caller changes
// nothing); the user-lists issue replaces them here with the real ones, same names and
// contracts.
#pragma once
#include <cstdint>

#include "settingsfiles/condition_sections.h"  // the quality copy name and the rewrite of a copy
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

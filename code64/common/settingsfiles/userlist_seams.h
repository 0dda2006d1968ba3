// Calls of the settings files into the user lists (presets, quality lists, stamps) and the
// default-settings text, which are not built yet. Each does nothing (and answers so that its caller changes
// nothing); the user-lists issue replaces them here with the real ones, same names and
// contracts.
#pragma once
#include <cstdint>

#include "settingsfiles/condition_sections.h"  // the quality copy name and the rewrite of a copy
#include "zunt/context/driver_context.h"

// The quality items := stored user quality n: nothing read.
void UlistApplyQuality(DriverContext* ctx, std::int32_t n);
// Stored user quality n := the quality items: nothing stored.
void UlistSaveQuality(DriverContext* ctx, std::int32_t n);

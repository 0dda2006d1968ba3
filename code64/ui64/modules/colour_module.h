// The colour module (module 2 of the feature-module table): the user's colour-matching
// profiles (the profile box of the colour-matching dialog 4010, its add and modify dialogs
// 4011 and 4012), the colour adjustment dialogs whose controls are bound to the items of
// the whole page or of one object (text, line art, images), the user quality list of the
// print-quality page (1006) and the toner-density dialog (4024). The list itself and what
// works on settings alone are the core's (settingsfiles/colour_profiles.h).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

std::int32_t UcfColourNotifyHook(DriverContext* ctx, std::uint16_t code, void* state);
std::int32_t UcfColourUiEventHook(DriverContext* ctx, std::uint32_t event, void* data, void* state);
std::int32_t UcfColourMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam, void* state);

// The four process-wide sample-picture records (whole page, text, line, image) the
// colour-balance sample points at after a binding.
inline constexpr std::size_t kUcfSampleRecordWords = 9;
const std::uint16_t* UcfSamplePictureRecord(std::int32_t object);

// The installable-options module (module 5 of the feature-module table): the options page
// of the printer's properties (1011). Its check list of installable units follows the
// option check table of the model tables (each entry installed when its item holds its
// value; checking or unchecking one sets the items its row names), and its tray list shows
// the paper size, media, feed orientation and lock of each offered input tray. Every value
// lives in items of the device mode; the module keeps no state.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The page's control messages; non-zero when the module handled one. Pages other than the
// options page answer 0.
std::int32_t UcfOptionsMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                   std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, void* state);

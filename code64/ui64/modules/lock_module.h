// The settings lock module (module 8 of the feature-module table): an administrator locks
// groups of settings to the printer's defaults on the lock page (4031); the locked values
// are forced into every listed preset and quality file, each file's own value kept under
// its lock key (the member key followed by "Lock") until the lock is lifted; the stamps
// get locked copies; the lock status page (4032) shows the settings summary.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr std::uint16_t kLockPage = 4031, kLockStatusPage = 4032;

std::int32_t UcfLockNotifyHook(DriverContext* ctx, std::uint16_t code, void* state);
std::int32_t UcfLockMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                                std::uintptr_t wParam, std::intptr_t lParam, void* state);
std::int32_t UcfLockEventHook(DriverContext* ctx, std::uint32_t event, void* data, void* state);

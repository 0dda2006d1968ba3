// The core judge hooks wdmJudgeHookCore00 ... wdmJudgeHookCore031 (items 1420-1451),
// the computed condition items that this subsystem answers itself.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr std::uint16_t kJudgeHookCoreFirst = 1420;
inline constexpr std::uint16_t kJudgeHookCoreLast = 1451;

// Item 1420: 1 when a preview of a front-end application is printing (front-end
// function bit 0x100, not through the API, private flag bit 0 clear, preview print and
// the preview-application flag set), read from stored values. Every other item: 0.
std::int32_t JudgeCoreHook(DriverContext* ctx, std::uint16_t item);

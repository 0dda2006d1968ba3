// Free-size length and width limits, and the automatic resolution conditions that
// compare the output page in dots with what the rendering path accepts.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Free-size limits in 1/1200 inch (the millimetre value without its fraction).
inline constexpr std::uint32_t kFreeSizeBypassMaxLength = 94488;   // 2000 mm, from the bypass
inline constexpr std::uint32_t kFreeSizeMaxLength = 708661;        // 15000 mm, other trays
inline constexpr std::uint32_t kFreeSizeMaxExtent = 154771;        // 3276 mm

// 1 when the free-size length item is beyond the limit of its tray (`bypass`: the tray
// is 4); 0 for another model than this driver's.
std::int32_t JudgeFreeSizeTooLong(DriverContext* ctx, std::uint16_t lengthItem, std::int32_t bypass);
// 1 when the item (a free-size length or width) exceeds 3276 mm.
std::int32_t JudgeFreeSizeOverExtent(DriverContext* ctx, std::uint16_t item);
// Condition 863: driver 16-bit load sharing and the output page beyond the dot limit
// of its resolution.
std::int32_t JudgeAutoResolutionDown(DriverContext* ctx);
// Condition 864: automatic 32-bit load sharing and the output page within the dot
// limits of its resolution.
std::int32_t JudgeAuto32ResolutionDown(DriverContext* ctx);

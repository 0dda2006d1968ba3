// Status 50, the service record: one 300-byte record whose selector at offset 4 picks a
// small setting or text. The get answers the PJL names of the punch settings (selector
// 248); the other selectors and the set are built with the remaining status items.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {

inline constexpr std::int32_t kServiceRecordBytes = 300;
inline constexpr std::uint32_t kServiceSelectorPunchNames = 248;
// Selector 248: offset 24 the mode (0 size query, 1 fill); offset 28 the size (mode 0,
// out) or, for mode 1, the caller's buffer as a 64-bit address over offsets 28-35 (a
// 32-bit caller's address fills the low half, the selector uses nothing else there).
inline constexpr std::size_t kServiceModeOffset = 24;
inline constexpr std::size_t kServiceSizeOffset = 28;

std::int32_t Status50Get(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t callerVersion);

}  // namespace zunt::api

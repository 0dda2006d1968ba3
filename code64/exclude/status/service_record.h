// Status 50, the service record: one 300-byte record whose selector at offset 4 picks a
// small setting or text. The get answers the PJL names of the punch settings (selector
// 248); the other selectors and the set are built with the remaining status items.
#pragma once
#include "zunt/api/zuntdrv_api.h"
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>

namespace zunt::api {

inline constexpr std::int32_t kServiceRecordBytes = sizeof(StatusServiceRecord);
inline constexpr std::uint32_t kServiceSelectorPunchNames = kZuntDrvServicePunchNames;
// Selector 248: the mode (0 size query, 1 fill) in `numbers.value`; `numbers.size` the
// size (mode 0, out) or, for mode 1, the caller's buffer as a 64-bit address over
// `numbers.size` and `numbers.bufferHigh` (a 32-bit caller's address fills the low half).
inline constexpr std::size_t kServiceModeOffset =
    offsetof(StatusServiceRecord, numbers) + offsetof(StatusServiceNumbers, value);
inline constexpr std::size_t kServiceSizeOffset =
    offsetof(StatusServiceRecord, numbers) + offsetof(StatusServiceNumbers, size);
static_assert(offsetof(StatusServiceNumbers, bufferHigh) == offsetof(StatusServiceNumbers, size) + 4);

std::int32_t Status50Get(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t callerVersion);

}  // namespace zunt::api

// The status engine: which ids exist, the printer around each call, the option-rule
// gate of a change, the handlers, the undo of a failed change and the changed-status
// bitmap.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {

// The dispatch of ZUNTDrvGetCaps on a handle's context (nested calls of the handlers go
// through it too).
std::intptr_t ApiGetCapsOfContext(DriverContext* ctx, std::uint32_t id, void* buffer);
std::int32_t ApiGetCapsById(DriverContext* ctx, std::uint32_t id, void* buffer);
std::int32_t SetStatusCore(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                           std::int32_t mode);
std::int32_t GetStatusCore(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t callerVersion);

// "Capability n answers": neither -1 nor 0.
bool ApiCapabilityAnswersOf(DriverContext* ctx, std::uint32_t id);
// Rule state of every status row's related items before a set.
void ApiSnapshotRuleState(DriverContext* ctx);

}  // namespace zunt::api

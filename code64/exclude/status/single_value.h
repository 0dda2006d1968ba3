// The status handlers shared by many ids (the always and function-select verifies, the
// sort verify), the single-value family and the resolution status 34.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {

std::int32_t SingleValueSet(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                            std::int32_t mode);
std::int32_t SingleValueVerify(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                               std::int32_t mode);
std::int32_t SingleValueGet(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t callerVersion);

std::int32_t StatusVerifyAlways(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                                std::int32_t mode);
std::int32_t StatusVerifyFunctionSelect(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                                        std::int32_t mode);
std::int32_t StatusVerifySort(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                              std::int32_t mode);

std::int32_t Status34Set(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed, std::int32_t mode);
std::int32_t Status34Get(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t callerVersion);

// Check and write: ItmCheckValue must accept the value (1) before it is written.
bool ApiCheckAndWrite(DriverContext* ctx, std::uint16_t item, std::uint64_t value);
// "Capability n answers": the whole dispatch answers neither -1 nor 0.
bool ApiCapabilityAnswers(DriverContext* ctx, std::uint32_t id);

}  // namespace zunt::api

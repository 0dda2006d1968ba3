// Statuses of colour and quality: the colour planes (35), the per-object adjustments (39-42,
// 46, 267, 269), the colour balance (43), the user print macro (262) and the toner save
// (264).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {

std::int32_t ColourSet(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed, std::int32_t mode);
std::int32_t ColourVerify(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed, std::int32_t mode);
std::int32_t ColourGet(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t version);

}  // namespace zunt::api

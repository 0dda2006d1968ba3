// Status 10: the print method of a job with the texts the method needs.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {

std::int32_t Status10Set(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                         std::int32_t mode);
std::int32_t Status10Verify(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                            std::int32_t mode);
std::int32_t Status10Get(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t version);

}  // namespace zunt::api

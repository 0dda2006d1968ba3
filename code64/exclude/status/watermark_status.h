// Status 16: the watermark definition, kept as the working stamp 256 of the settings INI
// (the handle's own watermark stays as it was, but its text and file are emptied).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {

std::int32_t Status16Set(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed, std::int32_t mode);
std::int32_t Status16Get(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t version);

}  // namespace zunt::api

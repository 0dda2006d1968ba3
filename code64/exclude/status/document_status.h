// Statuses of the document's own marks: header and footer (47), copy protection (55) and
// the chapters (67).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {

std::int32_t DocumentSet(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed, std::int32_t mode);
std::int32_t DocumentVerify(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                            std::int32_t mode);
std::int32_t DocumentGet(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t version);

}  // namespace zunt::api

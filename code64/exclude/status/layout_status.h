// Statuses of finishing, covers and layout: paper rotation and layouts (28), fold (51),
// the manual tray's orientation (58), index rotation (62), back and reverse covers (64,
// 65), the special pages' media (66), the margin family (68-71) and folding (79).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {

std::int32_t LayoutSet(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed, std::int32_t mode);
std::int32_t LayoutVerify(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed, std::int32_t mode);
std::int32_t LayoutGet(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t version);

}  // namespace zunt::api

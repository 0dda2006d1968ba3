// The status items of the settings file (1), the paper (7) and the output paper (8).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {

std::int32_t Status1Set(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed, std::int32_t mode);
std::int32_t Status1Get(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t version);
std::int32_t Status7Set(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed, std::int32_t mode);
std::int32_t Status7Verify(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                           std::int32_t mode);
std::int32_t Status7Get(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t version);
std::int32_t Status8Set(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed, std::int32_t mode);
std::int32_t Status8Verify(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                           std::int32_t mode);
std::int32_t Status8Get(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t version);

// Display units (0.1 mm or 1/100 inch, as the settings say) <-> 0.1 mm, the unit of the
// device mode's paper fields and of the custom-size capabilities.
std::int32_t ApiDisplayToTenthMm(DriverContext* ctx, std::int32_t display);
std::int32_t ApiTenthMmToDisplay(DriverContext* ctx, std::int32_t tenthMm);

}  // namespace zunt::api

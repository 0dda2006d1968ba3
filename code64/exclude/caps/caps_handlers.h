// The capability handlers of the settings API: one handler answers every capability id.
#pragma once
#include "description/image.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {

std::int32_t CapsHandleById(DriverContext* ctx, std::uint32_t id, void* buffer);
// ZUNTDrvGetCaps as an application (or the all-capabilities gather) asks it. For the lists
// built from counts of the user's settings INI (ids 32/33, 85/86, 271/272) the handle keeps
// what a size call (null buffer) answered, and a fill writes at most that many elements,
// however the file changed in between; the answer is the number written.
std::intptr_t CapsGetForCaller(DriverContext* ctx, std::uint32_t id, void* buffer);
// Capability 34: item 97 has a numeric range.
bool CapsHasShiftMarginY(DriverContext* ctx);
// The numeric value record (range) of an item's active option, or null.
const NumericValues* CapsNumericOf(DriverContext* ctx, std::uint16_t item);
// The item has an active option node.
int CapsItemOffered(DriverContext* ctx, std::uint16_t item);
// Offered outside values of a PickOne item (excluded ones left out); -1 when it cannot be
// listed or nothing is left.
std::int32_t CapsListItemValues(DriverContext* ctx, std::uint16_t item, std::uint32_t* out);

}  // namespace zunt::api

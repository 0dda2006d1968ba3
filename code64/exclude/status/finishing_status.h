// Statuses 11 to 21 but 16: scaling, cover, mark sheet, N-up, duplex, the watermark
// selection, the margin shift, sorting, stapling and punching.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <vector>

namespace zunt::api {

std::int32_t FinishingSet(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed, std::int32_t mode);
std::int32_t FinishingVerify(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                             std::int32_t mode);
std::int32_t FinishingGet(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t version);

// The trial of statuses 14, 15, 20 and 21: whether the function can be switched on with
// `item` at `value` (1) as the rules leave it. The device mode is put back in every case.
int StatusTryFunctionOn(DriverContext* ctx, std::uint32_t id, std::uint16_t function, std::uint16_t item,
                        std::uint32_t value);

// A capability list of this handle (the count asked first, then the elements); false
// when it cannot be had.
bool StatusCapsList(DriverContext* ctx, std::uint32_t id, std::vector<std::uint32_t>& out);

// The N-up kind an N-up type fixes (item 91); 0 leaves the kind; -1 refused at this
// interface version.
std::int32_t ApiNupKindOfType(std::uint32_t type);

}  // namespace zunt::api

// A stored value changed for the length of one query: the value it had is written back
// when the scope ends, whichever way the query returns.
#pragma once
#include "items/item_access.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

class ItmHeldRawValue {
public:
    ItmHeldRawValue(DriverContext* ctx, std::uint16_t item, std::uint64_t value)
        : ctx_(ctx), item_(item), saved_(ItmGetRawValue(ctx, item)) {
        ItmSetRawValue(ctx_, item_, value);
    }
    ~ItmHeldRawValue() { ItmSetRawValue(ctx_, item_, saved_); }
    ItmHeldRawValue(const ItmHeldRawValue&) = delete;
    ItmHeldRawValue& operator=(const ItmHeldRawValue&) = delete;

private:
    DriverContext* ctx_;
    std::uint16_t item_;
    std::uint64_t saved_;
};

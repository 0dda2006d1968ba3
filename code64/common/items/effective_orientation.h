// The sheet's effective orientation: the value-map translation of the punch and staple
// types follows it, and the judges ask it as a computed condition. It reads items alone,
// so it lives in the item layer; each caller passes the read it uses (the judges theirs,
// through their descriptor cache).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

using ItmItemReader = std::uint64_t (*)(DriverContext* ctx, std::uint16_t id);

// 1 when the printed sheet lies landscape: the 2-up layouts and the booklets turn the
// page, so there a portrait orientation makes a landscape sheet. Items are read with
// `read`, or with ItmGetRawValue when it is null.
std::int32_t ItmIsEffectiveLandscape(DriverContext* ctx, ItmItemReader read = nullptr);

// The watermark editor's part that works on settings alone (module 1 of the
// feature-module table), shared by the interface library's table and the table of the
// libraries without pages: a rule's request to keep the current watermark in its stamp.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr std::uint16_t kUcfNotifySaveCurrentStamp = 327;

// 327: while the watermark is on and zdmWmID names a listed stamp, that stamp := the
// current watermark items; answers 1 either way. Other numbers 0.
std::int32_t UcfWatermarkNotify(DriverContext* ctx, std::uint16_t code, void* state);

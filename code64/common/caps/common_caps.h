// The capability record of the common finishing block: which finishing choices, output
// trays, resolutions and output paper sizes this printer offers, in the block's own
// codes, for the programs that write requests into a device mode.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The outside codes (low 16 bits) of an item's active PickOne option values that the
// rules do not exclude, in list order. `out` may be null (count only). -1 when the item
// has no such option, when any value lacks a listed value-name entry, or when none is
// offered.
std::int32_t CapListOptionCodes(DriverContext* ctx, std::uint16_t* out, std::uint16_t item);
// The same for the output-tray option (zdmOutputTrayID).
std::int32_t CapGetOutputTrayCodes(DriverContext* ctx, std::uint16_t* out);

// Builds the capability record from the duplex unit, the permitted sort, punch, staple
// and output-paper values, the output-tray codes and the square resolutions, writes it
// into zdmZcomCaps of the context's record and clears the request (zdmZcomMember).
// 1, or 0 when memory runs out (nothing written then).
int DmBuildCommonCaps(DriverContext* ctx);

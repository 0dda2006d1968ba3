// Lengths: the driver keeps them in 1/1200 inch; the user sees them in 0.1 mm or in
// 1/100 inch, as zdmDspUnit says. Every conversion works on unsigned 32-bit counts and
// splits each product into quotient and remainder, so nothing overflows.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Unit flags of ItmUnitsToDots and ItmDotsToUnits.
inline constexpr std::uint32_t kUnitTenthMm = 1;
inline constexpr std::uint32_t kUnitHundredthInch = 2;

// True when the stored zdmDspUnit is 0 (0.1 mm).
bool ItmIsMetricUnit(DriverContext* ctx);
// True when the stored zdmLanguageID is 2-15, whose texts write a decimal comma.
bool ItmUsesDecimalComma(DriverContext* ctx);

// A value in the unit -> the largest even count at 1200 dpi whose conversion back does
// not pass the value, rescaled to the resolution. 0 for unknown flags or resolution 0.
std::uint32_t ItmUnitsToDots(std::uint32_t unit, std::uint32_t value, std::int32_t resolution);
// A count at the resolution -> the smallest value in the unit whose 1200-dpi count
// reaches it. 0 for unknown flags or resolution 0.
std::uint32_t ItmDotsToUnits(std::uint32_t unit, std::uint32_t count, std::int32_t resolution);

// 1/1200 inch -> display units (of the item's option value when an item is named); a
// negative value gives 0.
std::uint32_t ItmGetInDisplayUnits(DriverContext* ctx, std::uint16_t item, std::int32_t value);
// Display units -> 1/1200 inch; with an item named, the item also takes the result as
// its option value. A negative value gives 0 and sets nothing.
std::uint32_t ItmSetFromDisplayUnits(DriverContext* ctx, std::uint16_t item, std::int32_t value);

// The free-size limits of wdmFreeSizeWidth (916) or wdmFreeSizeLength (917) in display
// units: the smallest display value that reaches the minimum and the largest within
// the maximum. 1; 0 with nothing written for any other item. Either output may be null.
int ItmGetFreeSizeLimits(DriverContext* ctx, std::uint16_t item, std::uint32_t* minimum, std::uint32_t* maximum);
// The smallest display value whose length (1/1200 inch) reaches `minimum` and the largest
// whose length stays within `maximum`; either output may be null.
void ItmDisplayRange(DriverContext* ctx, std::int32_t minimum, std::int32_t maximum, std::uint32_t* low,
                     std::uint32_t* high);

// a * b / c in 32-bit signed arithmetic; -1 when c is 0.
std::int32_t ItmMulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

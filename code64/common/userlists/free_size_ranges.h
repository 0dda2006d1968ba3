// The limits of a custom paper size by input tray, orientation, unit system and platform:
// the free-size limit table the custom-size fields and spins obey, and the ranges the
// sheets and the decorated size texts ask of it.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>

// One row of the range table, by tray and orientation (values in 1/1200 inch; the model's
// limit table by paper kind, FreeSizeLimitRow, is another). Platform 1 is Windows 9x, 2
// NT, 3 both; a tray of 0 ends the table. Tray and orientation are stored values.
struct FreeSizeRangeRow {
    std::uint16_t platform;
    std::uint16_t tray;
    std::uint16_t orientation;
    std::uint16_t reserved;
    std::int32_t metricLengthMax, metricLengthMin;
    std::int32_t metricWidthMax, metricWidthMin;
    std::int32_t inchLengthMax, inchLengthMin;
    std::int32_t inchWidthMax, inchWidthMin;
};
static_assert(sizeof(FreeSizeRangeRow) == 40);
static_assert(offsetof(FreeSizeRangeRow, metricLengthMax) == 8);
static_assert(offsetof(FreeSizeRangeRow, inchWidthMin) == 36);

inline constexpr std::size_t kFreeSizeLimitRows = 8;
// The model's table, ended by a row with tray 0.
const FreeSizeRangeRow* UcfGetFreeSizeLimitTable(DriverContext* ctx);

// Dimensions of UcfGetFreeSizeRange.
inline constexpr int kFreeSizeWidth = 0;
inline constexpr int kFreeSizeLength = 1;

// The first row of the tray and orientation for this platform: its maximum and minimum of
// the width (0) or length (1) in the unit system of zdmDspUnit, in 1/1200 inch, rounded
// so that both show within the limits in display units. 1, or 0 with the outputs
// unchanged when no row applies.
int UcfGetFreeSizeRange(DriverContext* ctx, std::uint32_t tray, std::uint32_t orientation, std::int32_t* maximum,
                        std::int32_t* minimum, int dimension);
// The range of a size field or spin of the two custom-size pages (1017, 1041) from the
// page's tray and orientation items. 1, or 0 with nothing written for another page or
// control, or when no row applies.
int UcfGetFreeSizeControlRange(DriverContext* ctx, const ControlRecord* control, std::int32_t* maximum,
                               std::int32_t* minimum);

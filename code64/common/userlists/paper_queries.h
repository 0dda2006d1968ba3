// Paper extents and printable areas from the description's paper option (the node in
// the slot of dmPaperSize, whose values are PageEntry records), and the extents of the
// free and custom sizes. Lengths are in the units of the description's records, and
// 0.1 mm for the free and custom sizes.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Laid out as a Windows RECT.
struct DescPaperArea {
    std::int32_t left, top, right, bottom;
};
struct DescPaperExtent {
    std::int32_t width, length;
};

// Printable area and paper extent of a paper option value at the current destination
// resolution and orientation; a record kept only for the other orientation is used
// turned. 1, or 0 when the description has no such paper or no record fits. Either
// output may be null.
int DescGetPaperGeometry(DriverContext* ctx, DescPaperArea* area, DescPaperExtent* extent, std::uint16_t paper);
// The same, and for a paper the description gives no record at the current resolution:
// its record at another resolution (the highest, in the same orientation before the
// other), scaled to the current one; without any record, its size at the current
// resolution with no margin. 1, or 0 when the description has no such paper or knows
// neither a record nor a size of it.
int DescGetScaledPaperGeometry(DriverContext* ctx, DescPaperArea* area, DescPaperExtent* extent, std::uint16_t paper);
// The size of the paper entry of `item`'s option value (item 0: of the paper option's
// own item), turned for landscape. 1, or 0 without such an entry.
int DescGetPaperExtent(DriverContext* ctx, DescPaperExtent* extent, std::uint16_t item);
// The extent of the input paper / of the output paper, free and custom sizes included.
int DescGetSelectedPaperExtent(DriverContext* ctx, DescPaperExtent* extent);
int DescGetOutputPaperExtent(DriverContext* ctx, DescPaperExtent* extent);
// The extent in 0.1 mm of a free or custom paper code for the input side (input 1) or
// the output side (input 0). Always 1.
int DescGetFreePaperExtent(DriverContext* ctx, DescPaperExtent* extent, std::uint32_t paper, int input);

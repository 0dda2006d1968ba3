// The custom paper size module's part that works on settings alone (module 3 of the
// feature-module table), shared by the interface library's table and the table of the
// libraries without pages: the inch entry of the custom paper (items 594 and 595, in
// hundredths of an inch, beside the paper size in 1/1200 inch while the display unit is
// metric), the spin ranges by tray and orientation, and the free sizes written into their
// own items when the free-size list was confirmed.
#pragma once
#include "description/image.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr std::uint16_t kUcfPageUnit = 1013;
inline constexpr std::uint16_t kUcfPageFreeSizeList = 1017;
inline constexpr std::uint16_t kUcfPageFreeSizeInput = 1041;

// The size fields of the input page: the first shown one of each triple is used.
inline constexpr std::uint16_t kUcfInputLengthFields[3] = {2682, 2683, 2684};
inline constexpr std::uint16_t kUcfInputWidthFields[3] = {2689, 2690, 2691};

// The custom size 256 with the metric display unit, and the input page edits the paper
// size (wdmInputFreeSizeType 1): its sizes are typed in hundredths of an inch as well.
bool UcfIsInchEntry(DriverContext* ctx);

// The range of a size control of `page` in display units: the free-size limits of the
// page's tray and orientation, or the control's option range (maximum rounded down,
// minimum rounded up) when no limit row applies. False when neither is known.
bool UcfGetFreeSizeDisplayRange(DriverContext* ctx, const PageRecord* page, const ControlRecord* control,
                                std::int32_t* maximum, std::int32_t* minimum);

// The numeric range of a control's option (its list node, else its item's option), or null.
const NumericValues* UcfNumericRangeOf(DriverContext* ctx, const ControlRecord* control);

// The first control of the input page among `ids` whose shown bits (0-1) are 0, or null.
ControlRecord* UcfFirstShownControl(DriverContext* ctx, const std::uint16_t (&ids)[3]);

// Items 594 and 595 from the paper size, held inside the input page's size-field ranges;
// each written only when it changes. Nothing when either field is missing.
void UcfRecomputeInchFields(DriverContext* ctx);

// Events 38-47, 51 and 55 (records as the raisers lay them out). Each answers 1, except
// 38 and 40, whose raisers take an answer as the value to show: they answer only when
// they wrote it. The graphics library leaves event 47 alone.
std::int32_t UcfCustomPaperEvent(DriverContext* ctx, std::uint32_t event, void* data, void* state);

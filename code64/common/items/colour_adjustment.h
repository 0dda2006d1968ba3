// The colour balance a user sets in the colour-quality dialog (brightness, contrast,
// saturation and the red, green and blue balance, each -50..50, 0 neutral), for the whole
// page or for one kind of object, and the one formula that applies it: the sheets'
// previews show it and the graphics library applies it to the colours it sends, so what
// is printed looks as the preview did.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

struct ColourAdjustment {
    std::int32_t brightness = 0, contrast = 0, saturation = 0, red = 0, green = 0, blue = 0;
    bool Neutral() const {
        return brightness == 0 && contrast == 0 && saturation == 0 && red == 0 && green == 0 && blue == 0;
    }
};

// The kinds of object a balance can be set for on its own.
enum class AdjustedObject { Text, Line, Image };

// The colour (red in the low byte, as a COLORREF) under the adjustment; grey gives the
// adjusted luminance in all three channels. A neutral adjustment returns the colour as it
// is, grey or not.
std::uint32_t ColourAdjust(const ColourAdjustment& adjustment, std::uint32_t colour, bool grey);

// The same for `pixels` pixels of blue, green and red bytes, in place.
void ColourAdjustBgr(const ColourAdjustment& adjustment, std::uint8_t* bgr, std::uint64_t pixels);

// The balance in force for a kind of object: the page's items (138-143) while the whole
// page is adjusted (zdmAdjustMode 0), that kind's own items (970-987) while each kind is
// adjusted on its own.
ColourAdjustment ItmColourAdjustment(DriverContext* ctx, AdjustedObject object);

/*
 * Applies brightness, contrast, saturation and colour balance to colours. ItmColourAdjustment
 * collects the settings from the items, ColourAdjust works on one colour with red in the lowest
 * byte, and ColourAdjustBgr runs it over a pixel buffer. Neutral settings return early, leaving
 * colours exactly as they were.
 */
#include "items/colour_adjustment.h"

#include "items/item_access.h"

#include <algorithm>

namespace {

std::int32_t Clamp(std::int32_t channel) { return std::clamp(channel, 0, 255); }

// Brightness and saturation push a value towards 255 above the middle and scale it below.
std::int32_t Push(std::int32_t value, std::int32_t amount) {
    // With amount 64, 64 becomes 96 and 192 becomes 223. Both branches give 192 around the middle,
    // and 255 stays 255.
    return value > 128 ? ((128 - amount) * value + 255 * amount) / 128 : (amount + 128) * value / 128;
}

std::int32_t Signed(DriverContext* ctx, std::uint16_t id) { return static_cast<std::int32_t>(ItmGetValue(ctx, id)); }

}  // namespace

std::uint32_t ColourAdjust(const ColourAdjustment& a, std::uint32_t colour, bool grey) {
    if (a.Neutral()) return colour;
    const std::int32_t L = a.brightness, K = a.contrast + 100, S = a.saturation;
    std::int32_t R = colour & 0xFF, G = (colour >> 8) & 0xFF, B = (colour >> 16) & 0xFF;
    std::int32_t Y = (30 * R + 59 * G + 11 * B) / 100;
    if (L != 0 || S != 0) {
        // Saturation changes only the distances of red and blue from the luminance, so Y keeps its
        // value.
        std::int32_t u = R - Y, v = B - Y;
        if (L != 0) Y = Push(Y, 3 * L / 2);
        if (S != 0) {
            const std::int32_t s = 3 * S / 2;
            u = Push(u, s);
            v = Push(v, s);
        }
        R = std::max(Y + u, 0);
        // Green follows from the weights 30, 59 and 11. With saturation 20, (200, 100, 50) has Y
        // 124; u goes from 76 to 93, v from -74 to -91, giving (217, 93, 33).
        G = std::max(Y - 30 * u / 59 - 11 * v / 59, 0);
        B = std::max(Y + v, 0);
    }
    if (grey) {
        // Grey takes the brightened luminance and leaves out the colour balance.
        R = G = B = Y;
    } else {
        R += a.red, G += a.green, B += a.blue;
    }
    if (K != 100) {
        // 128 is the fixed point: with K = 120, 128 stays, 200 becomes 211 and 50 becomes 37.
        const auto contrast = [K](std::int32_t c) { return (2 * K + 56) * c / 256 + 100 - K; };
        R = contrast(R), G = contrast(G), B = contrast(B);
    }
    // Channels may lie outside 0 to 255 until here; unclamped, they would spill into neighbouring
    // bytes.
    return static_cast<std::uint32_t>(Clamp(R)) | static_cast<std::uint32_t>(Clamp(G)) << 8 |
           static_cast<std::uint32_t>(Clamp(B)) << 16;
}

ColourAdjustment ItmColourAdjustment(DriverContext* ctx, AdjustedObject object) {
    if (!ctx) return {};
    if (ItmGetRawValue(ctx, ITM_zdmAdjustMode) == 0)
        return {Signed(ctx, ITM_zdmBrightness), Signed(ctx, ITM_zdmContrast),     Signed(ctx, ITM_zdmSaturation),
                Signed(ctx, ITM_zdmColorBalanceR), Signed(ctx, ITM_zdmColorBalanceG), Signed(ctx, ITM_zdmColorBalanceB)};
    // Each kind's items follow its text item: text, line, image.
    const auto of = [ctx, object](std::uint32_t textItem) {
        // This needs the three item numbers of each setting to be consecutive.
        return Signed(ctx, static_cast<std::uint16_t>(textItem + static_cast<std::uint32_t>(object)));
    };
    return {of(ITM_wdmBrightnessText),    of(ITM_wdmContrastText),      of(ITM_wdmSaturationText),
            of(ITM_wdmColorBalanceRText), of(ITM_wdmColorBalanceGText), of(ITM_wdmColorBalanceBText)};
}

void ColourAdjustBgr(const ColourAdjustment& a, std::uint8_t* bgr, std::uint64_t pixels) {
    if (a.Neutral()) return;
    // Works in place on three bytes per pixel, without row padding.
    for (std::uint64_t i = 0; i < pixels; ++i, bgr += 3) {
        const std::uint32_t c =
            ColourAdjust(a, bgr[2] | static_cast<std::uint32_t>(bgr[1]) << 8 | static_cast<std::uint32_t>(bgr[0]) << 16, false);
        bgr[0] = static_cast<std::uint8_t>(c >> 16);
        bgr[1] = static_cast<std::uint8_t>(c >> 8);
        bgr[2] = static_cast<std::uint8_t>(c);
    }
}

// The pages' setting pictures: the pictures of an option's values composed into a preview
// (colour-adjusted, with the feature modules' say), and the two overlays the watermark
// module draws on a paper picture, the watermark and the copy-protection samples.
#pragma once
#include "zunt/context/driver_context.h"

#include "gdi/wingdi.h"
#include "windows.h"

#include <array>
#include <cstdint>

// Module event 7: a paper picture was drawn into the preview.
inline constexpr std::uint32_t kUiEventPaperPreview = 7;
struct UiPaperPreviewEvent {
    ControlRecord* control;
    std::int32_t width;   // the paper's size in the picture
    std::int32_t height;
    HDC dc;               // the caller's DC, or null
    RECT rect;            // the caller's rectangle moved to the origin, or the control's client area
    std::int32_t placementIndex;  // the picture's row in the placement table, 0 without one
};
// Module event 56: a module may answer a brightness for one picture.
inline constexpr std::uint32_t kUiEventPictureBrightness = 56;
struct UiPictureBrightnessEvent {
    ControlRecord* control;
    std::uint16_t picture;
    std::uint16_t answer;  // 0xFFFF: no answer
};

// Module event 29: a picture control without a control id is about to be drawn; a module
// that draws it itself sets `drawn`, and the preview draws nothing more.
inline constexpr std::uint32_t kUiEventIdlessPicture = 29;
struct UiIdlessPictureEvent {
    ControlRecord* control;
    RECT rect;             // the caller's rectangle, or the control's client area
    std::uint32_t drawn;   // 0 on entry
};

// The preview of a picture control, into its window or into `dc` and `rect` when given.
void UiDrawPicturePreview(DriverContext* ctx, PageRecord* page, ControlRecord* control, HDC dc, const RECT* rect);
// The overlays on the preview being composed (event 7's width, height, DC and rectangle).
void UiDrawWatermarkPreview(DriverContext* ctx, ControlRecord* control, std::int32_t width, std::int32_t height,
                            HDC dc, const RECT* rect);
void UiDrawCopyProtectPreview(DriverContext* ctx, ControlRecord* control, std::int32_t width, std::int32_t height,
                              HDC dc, const RECT* rect);

// 100 x sin and 100 x cos of whole degrees, rounded: entry 0 is 0, 1 + d is sin d and
// 361 + d is cos d, d = 0 to 359.
const std::array<std::int16_t, 721>& UiSineCosineTable();
// Whether a picture id is one of the paper pictures, and the paper's size in it.
bool UiIsPaperPicture(std::uint16_t picture, std::int32_t* width, std::int32_t* height);

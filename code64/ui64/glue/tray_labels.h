// Tray labels: static texts the driver paints itself, showing next to a tray's name the
// paper it holds, a small picture of its feed and, behind a "/", its media.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// One row of the label table: a label control and the tray it shows; a zero control id
// ends the table.
struct TrayLabelRow {
    std::uint16_t controlId;
    std::uint16_t tray;
};
static_assert(sizeof(TrayLabelRow) == 4);
const TrayLabelRow* UiGetTrayLabelTable();

inline constexpr std::int32_t kTrayLabelFull = 0;     // text, paper, picture, "/" and media
inline constexpr std::int32_t kTrayLabelNoMedia = 1;  // without the media
inline constexpr std::int32_t kTrayLabelNameOnly = 2; // the label's own text only

// The common painter: WM_ERASEBKGND queues a WM_PAINT (1); WM_PAINT paints the label (1);
// any other message 0.
std::int32_t UiDrawTrayLabel(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                             std::int32_t tray, std::int32_t mode);
std::int32_t UiPaintTrayLabel(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                              std::int32_t tray);
std::int32_t UiPaintTrayLabelNoMedia(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                     std::uint32_t message, std::int32_t tray);
std::int32_t UiPaintTrayLabelNameOnly(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                      std::uint32_t message, std::int32_t tray);
// The page's erase (without a control) paints its first shown label; a label's own paint
// message paints it by its tray. 0 when nothing was painted.
std::int32_t UiPaintTrayLabels(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message);

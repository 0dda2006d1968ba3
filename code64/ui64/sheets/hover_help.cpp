#include "sheets/hover_help.h"

namespace {

constexpr UINT_PTR kHoverTimer = 1;

// The pending timer killed and the popup destroyed; what it covered is painted again.
void DropPopup(SheetFrameState& frame) {
    if (frame.hoverTimer && frame.hoverWindow) KillTimer(static_cast<HWND>(frame.hoverWindow), frame.hoverTimer);
    const bool wasShown = frame.hoverPopup && !frame.hoverTimer;
    if (frame.hoverPopup) DestroyWindow(static_cast<HWND>(frame.hoverPopup));
    if (wasShown && frame.hoverWindow) PostMessageW(static_cast<HWND>(frame.hoverWindow), WM_PAINT, 0, 0);
    frame.hoverTimer = 0;
    frame.hoverPopup = nullptr;
    frame.hoverControl = 0;
    frame.hoverKey = 0;
    frame.hoverControlWindow = nullptr;
}

}  // namespace

void UiUpdateHoverHelp(DriverContext* ctx, ControlRecord* control, HWND window, std::int32_t x, std::int32_t y) {
    UiShowHoverHelp(ctx, control, window, x, y, -1);
}

void UiShowHoverHelp(DriverContext* ctx, ControlRecord* control, HWND window, std::int32_t x, std::int32_t y,
                     std::int32_t entry) {
    (void)window, (void)x, (void)y, (void)entry;
    if (!ctx || !ctx->work) return;
    SheetFrameState& frame = ctx->work->frame;
    // A removal waits while a popup is still waiting for its timer.
    if (!control && frame.hoverTimer) return;
    DropPopup(frame);
}

void UiPaintHoverPopup(DriverContext*) {}

/*
 * Composes the pictures of an option's values in the driver's preview cache and then flushes the
 * result to the control's window or to the caller's DC. On the way it fires module events that let
 * a module take over the drawing, change a picture's brightness or draw on a paper picture. The
 * cache settings and the paint DC live in the shared driver context, so they are set before the
 * walk and put back or cleared after the flush. The sine table and the paper sizes kept here also
 * serve the overlay drawing.
 */
#include "previews/picture_preview.h"

#include "context/feature_modules.h"
#include "items/item_access.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "resources/picture_compositor.h"
#include "zunt/model/model_tables.h"

#include "user/winuser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Membership decides the paper's size and whether the paper event is fired; a picture in neither
// list gets no overlay.
constexpr std::uint16_t kPortraitPapers[] = {6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016, 6017, 6019, 6021,
                                             6023, 6025, 6027, 6029, 6031, 6033, 6037, 6040, 6043, 6046, 7414};
constexpr std::uint16_t kLandscapePapers[] = {6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018,
                                              6020, 6022, 6024, 6026, 6028, 6030, 6032, 6034, 6035,
                                              6036, 6038, 6039, 6041, 6042, 6044, 6045, 7415};

std::int32_t PlacementIndex(std::uint16_t picture) {
    // The table ends at a row whose picture is 0. A missing picture or table gives 0, the same
    // answer as the first row.
    const BitmapPlacementRow* rows = ItmGetBitmapPlacementTable();
    for (std::int32_t i = 0; rows && rows[i].picture; ++i)
        if (rows[i].picture == picture) return i;
    return 0;
}

}  // namespace

const std::array<std::int16_t, 721>& UiSineCosineTable() {
    // Built once, on the first call. Sine 30 is entry 31 and cosine 60 entry 421, both 50; users
    // divide by 100 after multiplying.
    static const std::array<std::int16_t, 721> table = [] {
        std::array<std::int16_t, 721> t{};
        for (int d = 0; d < 360; ++d) {
            const double radians = d * std::numbers::pi / 180.0;
            t[1 + d] = static_cast<std::int16_t>(std::lround(100.0 * std::sin(radians)));
            t[361 + d] = static_cast<std::int16_t>(std::lround(100.0 * std::cos(radians)));
        }
        return t;
    }();
    return table;
}

bool UiIsPaperPicture(std::uint16_t picture, std::int32_t* width, std::int32_t* height) {
    // Both size pointers may be null, and neither is written when the answer is false.
    const auto holds = [picture](const auto& list) { return std::find(std::begin(list), std::end(list), picture) != std::end(list); };
    std::int32_t w = 0, h = 0;
    if (holds(kPortraitPapers)) w = 50, h = 69;
    else if (holds(kLandscapePapers)) w = 68, h = 50;
    else return false;
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

void UiDrawPicturePreview(DriverContext* ctx, PageRecord* page, ControlRecord* control, HDC dc, const RECT* rect) {
    const OptionNode* node = kinds::NodeOf(control);
    if (!ctx || !ctx->work || !node || !node->values) return;
    // This comes before any shared state is changed, so a module that draws the picture itself can
    // end the call here without a restore.
    if (control->controlId == 0) {
        UiIdlessPictureEvent idless{control, RECT{}, 0};
        if (rect) idless.rect = *rect;
        else if (control->hwnd) GetClientRect(control->hwnd, &idless.rect);
        CtxFireModuleEvent(ctx, kUiEventIdlessPicture, &idless);
        if (idless.drawn) return;
    }
    PreviewCompositorState& state = ctx->work->preview;
    const bool single = (node->type & 0xFF) == 1;  // the single-choice family
    // An unlinked single-choice control shows the picture whose id equals its item's current
    // value. Without an item `shown` stays 0 and matches nothing, because a 0 entry ends the walk.
    const bool oneValue = single && control->linkId == 0;
    const std::uint16_t shown = oneValue && control->item ? static_cast<std::uint16_t>(ItmGetOptionValue(ctx, control->item)) : 0;

    std::uint32_t firstFlags = 0;
    if (const auto* balance = static_cast<const std::uint16_t*>(CtlGetExtraData(control, 1))) {
        // Positions 3 to 8 of the block name the six adjustment items; a 0 there means no
        // adjustment.
        for (int i = 0; i < 6; ++i)
            state.adjust[i] = balance[3 + i] ? static_cast<std::int32_t>(ItmGetValue(ctx, balance[3 + i])) : 0;
        firstFlags = kPicBase;  // the adjusted mark
    }
    const COLORREF savedBack = state.backColor;
    const std::int32_t savedBackSet = state.backColorSet;
    void* savedPaint = ctx->work->frame.paintDc;
    if (dc) ctx->work->frame.paintDc = dc;
    else if (CtlGetExtraData(control, 8)) ResSetPictureBackColor(ctx, RGB(255, 255, 255));
    HWND window = dc ? nullptr : control->hwnd;
    ResResetPreviewCache(ctx);

    bool drawn = false, paperRaised = false;
    for (const void* entry = DescLink<ValueEntry>(node->values); entry; entry = ItmGetNextNodeEntry(node, entry)) {
        const ValueConditionEntry* conditions = nullptr;
        const std::uint16_t picture = ItmGetNodeEntryValue(node, entry, &conditions);
        if (picture == 0) break;
        if (oneValue && picture != shown) continue;
        // The first picture carries the adjusted mark, if any; later ones are laid over what is
        // already drawn.
        std::uint32_t flags = drawn ? kPicOverTarget : firstFlags;
        UiPictureBrightnessEvent brightness{control, picture, 0xFFFF};
        CtxFireModuleEvent(ctx, kUiEventPictureBrightness, &brightness);
        if (brightness.answer != 0xFFFF) {
            // The answer is a signed 16-bit number, so 0xFFF6 means -10; -1 cannot be given, as it
            // equals the no-answer mark.
            state.adjust[0] = static_cast<std::int16_t>(brightness.answer);
            for (int i = 1; i < 6; ++i) state.adjust[i] = 0;
            state.adjustOverridden = 1;
            flags |= kPicBase;
        }
        if (conditions && RuleIsExcluded(node, picture, ctx)) continue;
        ResDrawComposedPicture(ctx, nullptr, page, window, dc ? rect : nullptr, picture, flags, 0);
        drawn = true;
        std::int32_t paperWidth = 0, paperHeight = 0;
        // Fired right after the paper is drawn, so an overlay finds it in the cache and later
        // pictures go on top. It happens at most once per preview.
        if (!paperRaised && UiIsPaperPicture(picture, &paperWidth, &paperHeight)) {
            paperRaised = true;
            UiPaperPreviewEvent paper{control, paperWidth, paperHeight, dc, RECT{}, PlacementIndex(picture)};
            if (dc && rect) paper.rect = RECT{0, 0, rect->right - rect->left, rect->bottom - rect->top};
            else if (control->hwnd) GetClientRect(control->hwnd, &paper.rect);
            CtxFireModuleEvent(ctx, kUiEventPaperPreview, &paper);
        }
        // Excluded values were skipped above, so a single-choice control ends with its first
        // permitted picture.
        if (single) break;
    }

    // The flush comes before the restore below, while paintDc is still the caller's DC.
    ResFlushPreviewCache(ctx, window, dc ? rect : nullptr);
    if (dc) ctx->work->frame.paintDc = savedPaint;
    for (std::int32_t& a : state.adjust) a = 0;
    state.backColor = savedBack;
    state.backColorSet = savedBackSet;
}

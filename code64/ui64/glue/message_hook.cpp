/*
 * Sets a few captions when a property page starts, and initialises controls again after a change
 * to what they list. The fixed lists of page and control pairs all go through one helper, which
 * passes over pages that have no window. Preset lists get one more step there: a selection past
 * the end is corrected before the control is initialised. The stamp list has its own route because
 * it is emptied first.
 */
#include "glue/message_hook.h"

#include "context/feature_modules.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_kinds.h"
#include "language/resource_strings.h"
#include "rules/control_rules.h"
#include "settingsfiles/presets.h"
#include "validation/public_field_tests.h"
#include "validation/value_checks.h"

#include "controls/wincontrols.h"
#include "user/winuser.h"

#include <vector>

namespace {

constexpr std::uint16_t kLayoutPage = 1003, kOverlayButton = 2407, kStampCheck = 2088, kStampList = 2089;
constexpr std::uint16_t kOptionsPage = 1011, kFeedRadioA = 2173, kFeedRadioB = 2175;
constexpr std::uint16_t kStampCaption = 563, kFeedCaption1 = 13724, kFeedCaption2 = 13725;

// Does nothing when the page lacks the control or the control has no window yet, so callers need
// not check first.
void SetCaption(DriverContext* ctx, PageRecord* page, std::uint16_t controlId, std::uint16_t stringId) {
    ControlRecord* control = CtxFindControl(ctx, page, controlId);
    if (!control || !control->hwnd) return;
    std::vector<WCHAR> text(1025, 0);
    ResLoadString(ctx, stringId, text.data(), static_cast<std::int32_t>(text.size()), 1);
    SetWindowTextW(control->hwnd, text.data());
}

// A page without a window is skipped, and so is a control the page does not have. With presetList
// set, the stored choice is checked first, because the initialisation that follows works from the
// item's value.
void Reinit(DriverContext* ctx, std::uint16_t pageId, std::uint16_t controlId, bool presetList) {
    PageRecord* page = CtxFindPage(ctx, pageId);
    if (!page || !page->hwnd) return;
    ControlRecord* control = CtxFindControl(ctx, page, controlId);
    if (!control) return;
    if (presetList && control->item) {
        // Both sides are made signed before subtracting, so a value one below the base gives -1
        // and not a huge unsigned number.
        const auto entry = static_cast<std::int32_t>(ItmGetOptionValue(ctx, control->item)) -
                           static_cast<std::int32_t>(kPresetOptionBase);
        // With three presets, base + 2 gives entry 2 and stays; base + 3 gives 3, which is past
        // the end, and is stored back as the base, the first preset.
        if (entry != -1 && entry >= UlistGetPresetCount(ctx))  // -1: no preset chosen
            ItmStoreOptionValue(ctx, control->item, kPresetOptionBase);
    }
    CtlInitControl(ctx, page, control);
}

constexpr UiReinitEntry kInputTrays[] = {{1001, 2007}, {1002, 2007}, {0, 0}};
constexpr UiReinitEntry kPaperSizes[] = {{1001, 2017}, {1001, 2023}, {1002, 2017}, {1002, 2053}, {0, 0}};
constexpr UiReinitEntry kOutputTrays[] = {{1001, 2011}, {1002, 2066}, {0, 0}};
constexpr UiReinitEntry kNupDuplex[] = {{1003, 2085}, {1003, 2087}, {0, 0}};
// The icon lists first (they may fall back to the first preset), then the name choices
// and fields of each page.
constexpr UiReinitEntry kPresetControls[] = {
    {1007, 2139}, {1001, 2001}, {1002, 2036}, {1002, 2388}, {1003, 2078}, {1003, 2389},
    {1004, 2095}, {1004, 2390}, {4016, 2921}, {4016, 2924}, {4030, 3112}, {4030, 3113},
    {1005, 2109}, {1005, 2391}, {1042, 2713}, {1042, 2733}, {0, 0}};
// Sixteen pairs and the end mark. UiReinitPresetControls depends on the first two positions, so
// new pairs belong after them.
static_assert(std::size(kPresetControls) == 17);

}  // namespace

// Acts only on the page's own WM_INITDIALOG, where control is null; a message that comes with a
// control is passed over at once.
std::int32_t UiBuiltInMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                  std::uint32_t message, std::uintptr_t, std::intptr_t) {
    if (control || message != WM_INITDIALOG || !ctx || !page) return 0;
    if (page->pageId == kLayoutPage) {
        ControlRecord* overlay = CtxFindControl(ctx, page, kOverlayButton);
        if (overlay && ItmIsControlExcluded(ctx, static_cast<const OptionNode*>(overlay->node), kOverlayButton) == 0)
            SetCaption(ctx, page, kStampCheck, kStampCaption);
    } else if (page->pageId == kOptionsPage) {
        // The two feed radios trade captions with the machine's feed direction.
        const bool turned = ItmGetRawValue(ctx, ITM_zdmMachineTypeFeed) != 0;
        // With a non-zero feed value radio 2173 takes string 13724 and 2175 takes 13725; with zero
        // they are the other way round.
        SetCaption(ctx, page, kFeedRadioA, turned ? kFeedCaption1 : kFeedCaption2);
        SetCaption(ctx, page, kFeedRadioB, turned ? kFeedCaption2 : kFeedCaption1);
    }
    return 0;
}

void UiInstallBuiltInMessageHook(bool install) { CtxSetBuiltInMessageHook(install ? UiBuiltInMessageHook : nullptr); }

void UiReinitControls(DriverContext* ctx, const UiReinitEntry* list) {
    if (!ctx || !list) return;
    for (; list->pageId; ++list) Reinit(ctx, list->pageId, list->controlId, false);
}

void UiReinitInputTrayControls(DriverContext* ctx) { UiReinitControls(ctx, kInputTrays); }
void UiReinitPaperSizeControls(DriverContext* ctx) { UiReinitControls(ctx, kPaperSizes); }
void UiReinitOutputTrayControls(DriverContext* ctx) { UiReinitControls(ctx, kOutputTrays); }
void UiReinitNupDuplexControls(DriverContext* ctx) { UiReinitControls(ctx, kNupDuplex); }

void UiReinitPresetControls(DriverContext* ctx) {
    if (!ctx) return;
    // Only indexes 0 and 1, controls 2139 and 2001, have their stored preset checked against the
    // count; the rest are just initialised again.
    for (std::size_t i = 0; kPresetControls[i].pageId; ++i)
        Reinit(ctx, kPresetControls[i].pageId, kPresetControls[i].controlId, i < 2);
}

// With no stamp selected, index -1, the list keeps its contents.
void UiReinitStampList(DriverContext* ctx) {
    if (!ctx || ItmGetStampIndex(ctx) == -1) return;
    PageRecord* page = CtxFindPage(ctx, kLayoutPage);
    ControlRecord* list = page ? CtxFindControl(ctx, page, kStampList) : nullptr;
    if (!list) return;
    // Emptying needs the list's own window, while the refill below needs the page's window, so
    // each is tested separately.
    if (list->hwnd) SendMessageW(list->hwnd, CB_RESETCONTENT, 0, 0);
    if (page->hwnd) CtlInitControl(ctx, page, list);
}

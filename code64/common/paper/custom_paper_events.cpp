/*
 * Answers the numbered events of the custom paper sizes by reading and writing context items.
 * UcfCustomPaperEvent casts the record to the layout that belongs to the event number, and small
 * helpers turn a control id into the inch item it edits, with 0 meaning no item. While
 * UcfIsInchEntry holds, typed, stepped and stored sizes go straight into the two inch items, and
 * UcfRecomputeInchFields can rebuild both from the 1/1200 inch paper size. The spin range and
 * free-size list events work without that inch test, the latter ending in ItmRefreshPaperItems.
 */
#include "paper/custom_paper_events.h"

#include "core/library_kind.h"
#include "description/image.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/page_finders.h"
#include "items/units.h"
#include "paper/paper_items.h"
#include "userlists/control_ranges.h"
#include "userlists/free_size_ranges.h"
#include "userlists/free_sizes.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// The records of the events, as their raisers lay them out; each starts with the control.
struct ValueEvent {  // 38, 40 (value out), 39, 41, 43
    ControlRecord* control;
    // Already in display units for 39 and 43, but in 1/1200 inch for 41, which is converted before
    // it is stored.
    std::int32_t value;
};
// The value is 64 bits wide here, so the record cannot share ValueEvent; the handler cuts it to 32
// bits before converting.
struct WideValueEvent {  // 55
    ControlRecord* control;
    std::int64_t value;
};
struct FlagEvent {  // 51
    ControlRecord* control;
    // Set to 1 for the listed controls and otherwise left as the raiser filled it.
    std::int32_t flag;
};
struct RangeEvent {  // 46
    ControlRecord* control;
    // The maximum comes before the minimum; swapping the two fields would hand the raiser a
    // reversed range.
    std::int32_t maximum;
    std::int32_t minimum;
    // Becomes 1 when a range was found; otherwise the three numbers stay as the raiser left them.
    std::int32_t answered;
};
struct NodeActionsEvent {  // 47
    PageRecord* page;
    // May be null: the free sizes are still written then, but no paper items are refreshed.
    const OptionNode* node;
};

// The number alone decides which record type the untyped data pointer is cast to, so a number and
// its struct must change together.
constexpr std::uint32_t kEventShown = 38, kEventTyped = 39, kEventLeft = 40, kEventStored = 41,
                        kEventAlertRan = 42, kEventSpinStored = 43, kEventExtentTaken = 44, kEventToSourceItems = 45,
                        kEventSpinRange = 46, kEventNodeActions = 47, kEventTwoDecimals = 51, kEventArrowStep = 55;

constexpr std::uint16_t kSourcePaperControl = 2017;
// Flag bit 31 of a control record: its value is a length shown in display units.
constexpr std::uint32_t kSizeInDisplayUnits = 1u << 31;
constexpr std::uint16_t kOutputPaperControls[] = {2023, 2053};
// These are the codes ItmRefreshPaperItems takes: 3 looks at dmPaperSize, 4 at zdmOutPaperSize.
constexpr std::uint16_t kRefreshSourcePaper = 3, kRefreshOutputPaper = 4;

// Both ends count as inside, so In(2684, 2682, 2684) is true.
bool In(std::uint16_t id, std::uint16_t first, std::uint16_t last) { return id >= first && id <= last; }

// 594 for the length fields and spins of the input page, 595 for the width ones, else 0.
std::uint16_t InchItemOfField(const ControlRecord* control) {
    if (!control) return 0;
    if (In(control->controlId, 2682, 2684)) return ITM_zdmPaperINCHLength;
    if (In(control->controlId, 2689, 2691)) return ITM_zdmPaperINCHWidth;
    return 0;
}
// The spins have ids of their own, three above the matching fields: 2685 goes with 2682 and 2692
// with 2689. Field ids give 0 here, as spin ids do in InchItemOfField.
std::uint16_t InchItemOfSpin(const ControlRecord* control) {
    if (!control) return 0;
    if (In(control->controlId, 2685, 2687)) return ITM_zdmPaperINCHLength;
    if (In(control->controlId, 2692, 2694)) return ITM_zdmPaperINCHWidth;
    return 0;
}

// Keeps the low 32 bits and reads them as signed, so a stored 0xFFFFFFFF comes back as -1.
std::int32_t Signed(std::uint64_t stored) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(stored)); }

// One inch field from a paper dimension (1/1200 inch), held inside the field's range where
// the dimension itself lies inside the option's.
std::int32_t InchFieldOf(DriverContext* ctx, const PageRecord* page, const ControlRecord* control,
                         std::int32_t dimension) {
    std::int32_t shown = static_cast<std::int32_t>(ItmGetInDisplayUnits(ctx, 0, dimension));
    std::int32_t high = 0, low = 0;
    // Without a display range there is nothing to hold the value to, so the plain conversion is
    // the answer.
    if (!UcfGetFreeSizeDisplayRange(ctx, page, control, &high, &low)) return shown;
    const NumericValues* range = UcfNumericRangeOf(ctx, control);
    // With no numeric option the limits become the extremes of the type, so both tests on the
    // dimension pass and the display range alone decides.
    const std::int32_t optionHigh = range ? range->maximum : std::numeric_limits<std::int32_t>::max();
    const std::int32_t optionLow = range ? range->minimum : std::numeric_limits<std::int32_t>::min();
    // Conversion can round a legal dimension just past the field's end: with high 1200, a shown
    // 1201 becomes 1200. A dimension above the option's own maximum skips this and keeps its
    // converted value, so it still shows as out of range.
    if (dimension <= optionHigh && shown > high) shown = high;
    if (dimension >= optionLow && shown < low) shown = low;
    return shown;
}

// The comparison covers the low 32 bits, the part that the write fills; an equal value causes no
// write.
void WriteIfChanged(DriverContext* ctx, std::uint16_t item, std::int32_t value) {
    if (Signed(ItmGetRawValue(ctx, item)) != value)
        ItmSetRawValue(ctx, item, static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)));
}

void PutInch(DriverContext* ctx, std::uint16_t item, std::int64_t value) {
    // Item 0 means the control is not a size control, so its event passes without a write.
    if (item) ItmSetRawValue(ctx, item, static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)));
}

// Event 47: the confirmed free-size list reaches the sizes' own items, and the paper items
// of the paper control whose actions run follow them.
void NodeActionsRun(DriverContext* ctx, const NodeActionsEvent* event) {
    // Acts on the free-size list page alone, and only once the frame is marked as applied; an
    // unconfirmed list leaves the items as they were.
    if (!event || !event->page || event->page->pageId != kUcfPageFreeSizeList || !ctx->work ||
        !ctx->work->frame.applied)
        return;
    const std::int32_t slots = UlistGetFreeSizeSlots(ctx);
    // The slots are written out before the refresh below, which may load one of them again through
    // UlistLoadFreeSize.
    for (std::int32_t i = 0; i < slots; ++i) UlistPutFreeSizeItems(ctx, i);
    if (!event->node) return;
    const ControlRecord* control =
        CtxFindControlByNode(ctx->pages, nullptr, static_cast<std::int16_t>(event->node->uiNumber));
    if (!control) return;
    // Other controls end here with the sizes written and no paper refresh.
    if (control->controlId == kSourcePaperControl) ItmRefreshPaperItems(ctx, kRefreshSourcePaper);
    else if (std::find(std::begin(kOutputPaperControls), std::end(kOutputPaperControls), control->controlId) !=
             std::end(kOutputPaperControls))
        ItmRefreshPaperItems(ctx, kRefreshOutputPaper);
}

}  // namespace

bool UcfIsInchEntry(DriverContext* ctx) {
    // Read afresh from the items at each call, so a change of unit or size type takes effect with
    // the next event.
    return ctx && UlistIsCustomSizeMetric(ctx) && ItmGetRawValue(ctx, ITM_wdmInputFreeSizeType) == 1;
}

bool UcfGetFreeSizeDisplayRange(DriverContext* ctx, const PageRecord* page, const ControlRecord* control,
                                std::int32_t* maximum, std::int32_t* minimum) {
    if (!ctx || !page || !control) return false;
    // The range queries read the page from the context: they are asked as that page.
    const std::uint16_t saved = ctx->currentPage;
    // The page is swapped in for one call and put back before any return, so a failed query cannot
    // leave the context on the wrong page.
    ctx->currentPage = page->pageId;
    // The bounds start at a marker value, and one still holding it afterwards was not answered. A
    // real bound equal to the smallest 32-bit number would therefore count as unknown.
    constexpr std::int32_t kUnset = std::numeric_limits<std::int32_t>::min();
    std::int32_t high = kUnset, low = kUnset;
    // This call takes the low bound first, the reverse of this function's own parameter order.
    ItmGetControlRange(ctx, control, &low, &high);
    ctx->currentPage = saved;
    if (high == kUnset || low == kUnset) return false;
    // Either output may be null when the caller needs one bound; on failure neither is touched.
    if (maximum) *maximum = high;
    if (minimum) *minimum = low;
    return true;
}

// The control must not be null, since it is read without a test; callers check it first.
const NumericValues* UcfNumericRangeOf(DriverContext* ctx, const ControlRecord* control) {
    const OptionNode* node = DescFindListNode(static_cast<std::uint16_t>(control->nodeId), ctx);
    if (!node && control->item) node = DescFindOptionNode(static_cast<std::uint16_t>(control->item->id), ctx);
    // The low byte of the type holds the kind of option, so higher bits are masked off before the
    // comparison.
    if (!node || (node->type & 0xFF) != kOptionNumeric || !node->values) return nullptr;
    return DescLink<NumericValues>(node->values);
}

// The array reference fixes the length at three, so a list of another size does not compile.
ControlRecord* UcfFirstShownControl(DriverContext* ctx, const std::uint16_t (&ids)[3]) {
    if (!ctx) return nullptr;
    const PageRecord* page = CtxFindPage(ctx, kUcfPageFreeSizeInput);
    if (!page) return nullptr;
    // The order of the ids is the order of preference. A control with state 4 qualifies, since
    // bits 0 and 1 are clear; states 1, 2 and 3 are passed over.
    for (std::uint16_t id : ids)
        if (ControlRecord* control = CtxFindControl(ctx, page, id); control && (control->state & 0x3) == 0)
            return control;
    return nullptr;
}

void UcfRecomputeInchFields(DriverContext* ctx) {
    const PageRecord* page = ctx ? CtxFindPage(ctx, kUcfPageFreeSizeInput) : nullptr;
    const ControlRecord* lengthField = UcfFirstShownControl(ctx, kUcfInputLengthFields);
    const ControlRecord* widthField = UcfFirstShownControl(ctx, kUcfInputWidthFields);
    // Both fields are needed before either item changes, so length and width are renewed together
    // or not at all. A null context also ends here, because the lookups above then give null.
    if (!page || !lengthField || !widthField) return;
    const std::int32_t length = Signed(ItmGetRawValue(ctx, ITM_zdmPaperFreeSizeLength));
    const std::int32_t width = Signed(ItmGetRawValue(ctx, ITM_zdmPaperFreeSizeWidth));
    // Both results are worked out before the first write, so the width does not depend on what
    // storing the length sets off.
    const std::int32_t l = InchFieldOf(ctx, page, lengthField, length);
    const std::int32_t w = InchFieldOf(ctx, page, widthField, width);
    WriteIfChanged(ctx, ITM_zdmPaperINCHLength, l);
    WriteIfChanged(ctx, ITM_zdmPaperINCHWidth, w);
}

std::int32_t UcfCustomPaperEvent(DriverContext* ctx, std::uint32_t event, void* data, void*) {
    if (!ctx) return 0;
    switch (event) {
        case kEventShown:
        case kEventLeft: {
            auto* record = static_cast<ValueEvent*>(data);
            // Item 0 covers a null record, a closed inch entry and a foreign control alike; the
            // raiser's value then stays untouched.
            const std::uint16_t item = record && UcfIsInchEntry(ctx) ? InchItemOfField(record->control) : 0;
            if (!item) return 0;
            record->value = Signed(ItmGetRawValue(ctx, item));
            return 1;
        }
        case kEventTyped: {
            const auto* record = static_cast<const ValueEvent*>(data);
            // The typed number is already in display units and goes in unconverted, unlike the
            // stored value of the next case.
            if (record && UcfIsInchEntry(ctx)) PutInch(ctx, InchItemOfField(record->control), record->value);
            return 1;
        }
        case kEventStored: {
            const auto* record = static_cast<const ValueEvent*>(data);
            if (record && UcfIsInchEntry(ctx))
                PutInch(ctx, InchItemOfField(record->control), ItmGetInDisplayUnits(ctx, 0, record->value));
            return 1;
        }
        case kEventArrowStep: {
            const auto* record = static_cast<const WideValueEvent*>(data);
            if (record && UcfIsInchEntry(ctx))
                PutInch(ctx, InchItemOfField(record->control),
                        ItmGetInDisplayUnits(ctx, 0, static_cast<std::int32_t>(record->value)));
            return 1;
        }
        case kEventAlertRan:
            // The record is not read: both items are rebuilt from the paper size in the settings.
            if (UcfIsInchEntry(ctx)) UcfRecomputeInchFields(ctx);
            return 1;
        case kEventSpinStored: {
            const auto* record = static_cast<const ValueEvent*>(data);
            if (record && UcfIsInchEntry(ctx)) PutInch(ctx, InchItemOfSpin(record->control), record->value);
            return 1;
        }
        case kEventExtentTaken:
            // The size fields keep the metric display unit, as the device mode's fields do.
            if (UcfIsInchEntry(ctx)) {
                // The public fields are read as signed 16-bit numbers, so a stored 0xFFFF is -1
                // and ends as 0 below.
                const auto length = static_cast<std::int16_t>(ItmGetRawValue(ctx, ITM_dmPaperLength));
                const auto width = static_cast<std::int16_t>(ItmGetRawValue(ctx, ITM_dmPaperWidth));
                ItmSetRawValue(ctx, ITM_zdmPaperINCHLength, static_cast<std::uint32_t>(std::max<int>(length, 0)));
                ItmSetRawValue(ctx, ITM_zdmPaperINCHWidth, static_cast<std::uint32_t>(std::max<int>(width, 0)));
            }
            return 1;
        case kEventToSourceItems: {
            auto* record = static_cast<SourceFreeSizeEvent*>(data);
            if (record && UcfIsInchEntry(ctx)) {
                // The public fields keep at most 16 bits: a longer size is held at their top.
                constexpr std::uint32_t kTop = std::numeric_limits<std::int16_t>::max();
                // Read as unsigned, so a negative stored size looks huge and is held at 32767 too.
                const auto length = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmPaperINCHLength));
                const auto width = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmPaperINCHWidth));
                ItmSetRawValue(ctx, ITM_dmPaperLength, std::min(length, kTop));
                ItmSetRawValue(ctx, ITM_dmPaperWidth, std::min(width, kTop));
                // Tells the raiser that the public size is written; SourceFreeSize in
                // paper_items.cpp then skips its own tenth-millimetre values.
                record->handled = 1;
            }
            return 1;
        }
        case kEventSpinRange: {
            auto* record = static_cast<RangeEvent*>(data);
            std::int32_t high = 0, low = 0;
            if (record && UcfGetFreeSizeControlRange(ctx, record->control, &high, &low)) {
                // A spin that steps in display units gets its range in them.
                const bool display = (record->control->flags & kSizeInDisplayUnits) != 0;
                // The flag belongs to the control, so maximum and minimum are converted together
                // or both left as they came.
                record->maximum = display ? static_cast<std::int32_t>(ItmGetInDisplayUnits(ctx, 0, high)) : high;
                record->minimum = display ? static_cast<std::int32_t>(ItmGetInDisplayUnits(ctx, 0, low)) : low;
                record->answered = 1;
            }
            return 1;
        }
        case kEventNodeActions:
            if (zunt::CoreLibraryKind() == zunt::LibraryKind::Graphics) return 0;
            NodeActionsRun(ctx, static_cast<const NodeActionsEvent*>(data));
            return 1;
        case kEventTwoDecimals: {
            auto* record = static_cast<FlagEvent*>(data);
            if (record && record->control) {
                const std::uint16_t id = record->control->controlId;
                // The last two ranges are the length and width fields of the input page; their
                // spins are not included.
                if (id == 2220 || id == 2224 || id == 2392 || id == 2394 || id == 2398 || id == 2400 ||
                    In(id, 2682, 2684) || In(id, 2689, 2691))
                    record->flag = 1;
            }
            return 1;
        }
        default: return 0;
    }
}

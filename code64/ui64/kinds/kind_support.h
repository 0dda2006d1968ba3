// What the control kinds share: the option node of a control, its rule state, the values
// its option offers, and the records of the module events the kinds raise.
#pragma once
#include "description/image.h"
#include "rules/condition_slots.h"
#include "rules/control_rules.h"
#include "zunt/context/driver_context.h"

#include "propsheet/prsht.h"
#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

namespace kinds {

inline const OptionNode* NodeOf(const ControlRecord* control) {
    return control ? static_cast<const OptionNode*>(control->node) : nullptr;
}

// Rule state kept by the page refresh: bits 0-1 visibility (1 hidden), bits 2-3 enabled
// state (any value but 0 greyed).
inline bool IsGreyed(const ControlRecord* control) { return ((control->state >> 2) & 0x3) != 0; }
inline bool IsHidden(const ControlRecord* control) { return (control->state & 0x3) != 0; }

// The values of a PickOne-style option in list order, up to the value 0 that ends the
// list, without those the rules exclude (asked only where the option has per-value
// conditions).
template <typename Visit>
void ForEachOfferedValue(DriverContext* ctx, const OptionNode* node, Visit visit) {
    if (!node || !node->values) return;
    const std::uint16_t kind = node->type & 0xFF;
    if (kind != 1 && kind != 2) return;
    for (const void* entry = DescLink<ValueEntry>(node->values); entry; entry = ItmGetNextNodeEntry(node, entry)) {
        const ValueConditionEntry* conditions = nullptr;
        const std::uint16_t value = ItmGetNodeEntryValue(node, entry, &conditions);
        if (value == 0) return;
        if (conditions && RuleIsExcluded(node, value, ctx)) continue;
        visit(value);
    }
}

inline bool IsValueDisabled(DriverContext* ctx, const ControlRecord* control, std::uint16_t value) {
    const OptionNode* node = NodeOf(control);
    return node && RuleIsDisabled(node, value, ctx) != 0;
}

// Module event records; each starts with the control.
struct ControlEvent {  // 67: a combo box's value changed
    ControlRecord* control;
};
struct ControlFlagEvent {  // 58: reversed slider; 51: an inch length matches at 1/100 inch
    ControlRecord* control;
    std::int32_t flag;
};
struct ControlValueEvent {  // 38, 40: the value a module answers; 39, 41, 43: a value passed on
    ControlRecord* control;
    std::int32_t value;
};
struct ControlRangeEvent {  // 46: a spin bar's range
    ControlRecord* control;
    std::int32_t maximum;
    std::int32_t minimum;
    std::int32_t answered;
};

inline constexpr std::uint32_t kEventLengthShown = 38;
inline constexpr std::uint32_t kEventLengthTyped = 39;
inline constexpr std::uint32_t kEventLengthLeft = 40;
inline constexpr std::uint32_t kEventLengthStored = 41;
inline constexpr std::uint32_t kEventSpinPosition = 43;
inline constexpr std::uint32_t kEventSpinRange = 46;
inline constexpr std::uint32_t kEventInchMatch = 51;
inline constexpr std::uint32_t kEventSliderReversed = 58;
inline constexpr std::uint32_t kEventComboChanged = 67;

// Whether a module asks for the slider to run reversed (event 58).
bool IsSliderReversed(DriverContext* ctx, ControlRecord* control);

// The page's parent sheet is told that the page changed.
inline void MarkSheetChanged(const PageRecord* page) {
    if (page && page->hwnd) SendMessageW(GetParent(page->hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(page->hwnd), 0);
}

}  // namespace kinds

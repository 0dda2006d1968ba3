/*
 * Shows the values of a pick option as text or icon and steps the option to its next value.
 * Refresh and activation walk the same chain of value entries, which ends at a null entry or at
 * the value 0, and leave out values the rules exclude at that moment. A value serves at once as
 * the setting and as the id of its string or icon. Nothing is kept between calls, so each refresh
 * follows the rules and the item as they then stand.
 */
#include "kinds/static_texts.h"

#include "description/image.h"
#include "items/item_access.h"
#include "language/message_format.h"
#include "language/resource_strings.h"
#include "resources/bitmaps.h"
#include "rules/condition_slots.h"
#include "rules/control_rules.h"

#include <array>
#include <memory>
#include <new>
#include <string>

namespace {

// In characters with the terminating zero, hence one less as the limit for the formatted text.
constexpr std::int32_t kTextCapacity = 1025;

const OptionNode* NodeOf(const ControlRecord* control) {
    return control ? static_cast<const OptionNode*>(control->node) : nullptr;
}

// Reads the node without a check; FirstEntry tests it for null beforehand.
bool IsPickKind(const OptionNode* node) { return (node->type & 0xFF) == 1 || (node->type & 0xFF) == 2; }

// Null for options of other types, so the loops over the entries do not run at all.
const void* FirstEntry(const OptionNode* node) {
    return node && node->values && IsPickKind(node) ? DescLink<ValueEntry>(node->values) : nullptr;
}

// The value of an entry when the rules permit it, else 0; `end` is set at the value 0
// that ends the list.
std::uint16_t PermittedValue(DriverContext* ctx, const OptionNode* node, const void* entry, bool& end) {
    // Stays null for an entry without conditions, which is then permitted without asking the
    // rules. As 0 is returned both for an excluded value and at the end, callers must test `end`
    // before they skip a 0.
    const ValueConditionEntry* conditions = nullptr;
    const std::uint16_t value = ItmGetNodeEntryValue(node, entry, &conditions);
    end = value == 0;
    if (end) return 0;
    return conditions && RuleIsExcluded(node, value, ctx) ? 0 : value;
}

}  // namespace

void CtlStaticRefresh(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    const OptionNode* node = NodeOf(control);
    if (!node || !control->hwnd) return;
    std::unique_ptr<WCHAR[]> format(new (std::nothrow) WCHAR[kTextCapacity]);
    if (!format) return;
    // The format comes from a resource library: it is filled with the one value it is
    // meant for, and every other conversion prints as it stands.
    const std::array<std::int32_t, 1> value = {
        static_cast<std::int32_t>(control->item ? ItmGetOptionValue(ctx, control->item) : 0)};
    bool end = false;
    for (const void* entry = FirstEntry(node); entry; entry = ItmGetNextNodeEntry(node, entry)) {
        const std::uint16_t id = PermittedValue(ctx, node, entry, end);
        if (end) break;
        if (!id) continue;
        // Emptied before each load, so a string that fails to load does not show the previous one
        // again.
        format[0] = 0;
        ResLoadString(ctx, id, format.get(), kTextCapacity, 0);
        if (!format[0]) continue;
        const std::u16string text = ResFormatWithNumbers(format.get(), value, kTextCapacity - 1);
        SetWindowTextW(control->hwnd, text.c_str());
    }
}

void CtlPictureRefresh(DriverContext*, PageRecord*, ControlRecord* control) {
    if (control && control->hwnd) InvalidateRect(control->hwnd, nullptr, FALSE);
}

void CtlValueIconRefresh(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    const OptionNode* node = NodeOf(control);
    if (!node || !node->values || !control->hwnd) return;
    const bool pickOneFamily = (node->type & 0xFF) == 1;
    // Compares the whole type, where the line above takes only its low byte: a type of 0x101 is of
    // the family but not single. It then gets the icon of its first permitted value, and a type of
    // 2 draws the icons of all its permitted values.
    const bool single = node->type == 1 && control->linkId == 0;
    const std::uint16_t wanted =
        single && control->item ? static_cast<std::uint16_t>(ItmGetOptionValue(ctx, control->item)) : 0;
    bool end = false;
    for (const void* entry = FirstEntry(node); entry; entry = ItmGetNextNodeEntry(node, entry)) {
        const std::uint16_t value = PermittedValue(ctx, node, entry, end);
        if (end) break;
        // When the rules exclude the current value of a single option, no icon is drawn.
        if (!value || (single && value != wanted)) continue;
        ResDrawIconInWindow(ctx, control->hwnd, value);
        if (pickOneFamily) break;
    }
}

std::int32_t CtlActivateNextValue(DriverContext* ctx, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
    const OptionNode* node = NodeOf(control);
    if (!node || !control->item) return 0;
    const auto current = static_cast<std::uint16_t>(ItmGetOptionValue(ctx, control->item));
    const void* at = nullptr;
    for (const void* entry = FirstEntry(node); entry; entry = ItmGetNextNodeEntry(node, entry)) {
        // Read without asking the rules: the current value may be excluded by now and must still
        // be found as the starting point.
        const std::uint16_t value = ItmGetNodeEntryValue(node, entry);
        if (!value) break;
        if (value == current) {
            at = entry;
            break;
        }
    }
    // The item's value is not in the list, so there is no place to step from and nothing is
    // stored.
    if (!at) return 0;
    auto firstPermitted = [&](const void* from) -> std::uint16_t {
        bool end = false;
        for (const void* entry = from; entry; entry = ItmGetNextNodeEntry(node, entry)) {
            const std::uint16_t value = PermittedValue(ctx, node, entry, end);
            if (end) return 0;
            if (value) return value;
        }
        return 0;
    };
    // With values 3, 5 and 7 and 5 excluded, 3 steps to 7; from 7 the search runs off the end and
    // starts over, giving 3.
    std::uint16_t next = firstPermitted(ItmGetNextNodeEntry(node, at));
    // This second search takes in the current entry too, so a sole permitted value is stored again
    // and 1 is answered.
    if (!next) next = firstPermitted(FirstEntry(node));
    if (!next) return 0;
    ItmStoreOptionValue(ctx, control->item, next);
    return 1;
}

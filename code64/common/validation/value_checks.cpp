/*
 * Judges item values against the options of the printer description and, in the repairing checks,
 * replaces what fails. Each check starts with Governed, which finds the descriptor and active node
 * or returns the code that ends the check. ItmCheckValue and ItmCheckAndRepairValue then use
 * ItmJudgeValue, which tells excluded and disabled values apart; ItmCheckValueOnly and
 * ItmCheckAndResetValue use ItmJudgeValueOnly, which knows only acceptable and invalid. Repairs
 * store the option's default, a clamped scale or preset 0. Judging is not always free of writes: a
 * zdmNUPType value can change the N-up items through AlignNup.
 */
#include "validation/value_checks.h"

#include "core/library_kind.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules/active_option_node.h"
#include "rules/condition_slots.h"

namespace {

bool IsListType(std::uint16_t type) {
    return type == kOptionPickOne || type == kOptionPickMany || type == kOptionPickPage || type == kOptionPickSlot;
}

bool HasMap(const ItemDescriptor* descriptor) { return descriptor && descriptor->side && descriptor->side->map; }

// The node in force exists and neither its exclusion nor its disabling holds.
bool IsOptionInForce(std::uint16_t item, DriverContext* ctx) {
    const OptionNode* node = DescFindActiveOptionNode(item, ctx);
    return node && !RuleIsExcluded(node, 0, ctx) && !RuleIsDisabled(node, 0, ctx);
}

// A switch item (N-up, duplex, tile mask) that is on, with its option in force.
bool IsSwitchOn(std::uint16_t switchItem, DriverContext* ctx) {
    return IsOptionInForce(switchItem, ctx) && ItmGetRawValue(ctx, switchItem) != 0;
}

// Brings zdmNUPPOSTKind and zdmNUPType into line with the layout being judged.
void AlignNup(std::uint64_t value, std::uint16_t option, const OptionNode* node, DriverContext* ctx) {
    if (!IsSwitchOn(ITM_zdmFuncSelectNup, ctx)) return;
    const std::uint16_t post = static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_zdmNUPPOSTKind));
    // Only the kinds that ItmGetNupKind can produce, 1-4 and 9-11, are brought into line; any
    // other stored kind is left alone.
    if (!(post >= 1 && post <= 4) && !(post >= 9 && post <= 11)) return;
    const std::uint16_t kind = ItmGetNupKind(value);
    const bool portrait = ItmGetRawValue(ctx, ITM_dmOrientation) == 1;
    // The judged layout wins over the stored kind: value 33 with stored kind 1 sets the kind to 2.
    // A change to kind 1 also picks the type by orientation, 1 for portrait and 3 otherwise. A
    // value of no known kind gives 0 and changes nothing.
    if (kind != post) {
        if (kind != 0) ItmSetRawValue(ctx, ITM_zdmNUPPOSTKind, kind);
        if (kind == 1) ItmSetRawValue(ctx, ITM_zdmNUPType, portrait ? 1 : 3);
        return;
    }
    // The kinds agree, so the type changes only if the rules exclude this very option. Kinds 1, 10
    // and 11 then take the type that suits the orientation: an excluded 164 of kind 10 becomes 161
    // in portrait and 163 otherwise. Other kinds keep their type.
    if (!RuleIsExcluded(node, option, ctx)) return;
    if (post == 1) ItmSetRawValue(ctx, ITM_zdmNUPType, portrait ? 1 : 3);
    else if (post == 10) ItmSetRawValue(ctx, ITM_zdmNUPType, portrait ? 161 : 163);
    else if (post == 11) ItmSetRawValue(ctx, ITM_zdmNUPType, portrait ? 129 : 130);
}

// The quality macro 160 (the user's own quality settings) is always acceptable in the
// service and graphics builds, whatever the item holds before the change.
bool IsAlwaysAcceptedMacro(std::uint16_t item, std::uint64_t value) {
    if (item != ITM_zdmUserPrintMacro || value != 160) return false;
    const zunt::LibraryKind kind = zunt::CoreLibraryKind();
    return kind == zunt::LibraryKind::Service || kind == zunt::LibraryKind::Graphics;
}

std::int32_t JudgeList(const ItemDescriptor* descriptor, std::uint16_t item, std::uint64_t value, DriverContext* ctx,
                       const OptionNode* node) {
    std::uint64_t v = value;
    std::uint64_t mapped = 0;
    if (HasMap(descriptor)) {
        v = ItmToOptionValue(ctx, descriptor, value);
        // An unchanged number may simply have passed through the map without a match, so the map
        // must confirm that it is a stored value.
        if (v == value && !ItmIsMappedStoredValue(ctx, descriptor, value)) return kJudgeInvalid;
        mapped = v;
    }
    // Without a value list the map is the only evidence: a nonzero mapped value passes, and an
    // item without a map fails.
    if (!node->values) return mapped != 0 ? kJudgeAcceptable : kJudgeInvalid;
    if (!ItmIsValueInList(node->values, v)) return kJudgeInvalid;
    const auto option = static_cast<std::uint16_t>(v);
    switch (item) {
        case ITM_zdmNUPType:
            // The stored value selects the kind and the option value feeds the rule test. An
            // excluded layout is handled inside AlignNup, so an N-up type found in the list is
            // never reported as excluded or disabled.
            AlignNup(value, option, node, ctx);
            return kJudgeAcceptable;
        case ITM_zdmDuplexType:
        case ITM_zdmCopyProtectTileMask: {
            const std::uint16_t switchItem =
                item == ITM_zdmDuplexType ? ITM_zdmFuncSelectDuplex : ITM_zdmCopyProtectFuncSelectMaskPattern;
            // An exclusion counts only while the item's switch is on; with the switch off the type
            // has no effect and may stay. Disabling is not tested for these two items.
            return IsSwitchOn(switchItem, ctx) && RuleIsExcluded(node, option, ctx) ? kJudgeExcluded
                                                                                     : kJudgeAcceptable;
        }
        default:
            // Exclusion comes first because callers accept a disabled value but reject or repair
            // an excluded one; an option that is both must count as excluded.
            if (RuleIsExcluded(node, option, ctx)) return kJudgeExcluded;
            if (RuleIsDisabled(node, option, ctx)) return kJudgeDisabled;
            return kJudgeAcceptable;
    }
}

// The preset rule: option values 119-134 are presets 0-15 and 118 is none; 0-127 and
// none stay, anything else becomes preset 0.
void RepairPreset(std::uint64_t value, DriverContext* ctx) {
    // `w` serves the test only; a preset that passes keeps its stored form. 121 is tested as
    // preset 2 and stays, 118 is tested as 255 and stays, and 200 fails, so preset 0 is written.
    std::uint32_t w = static_cast<std::uint32_t>(value);
    if (w >= kPresetOptionBase && w <= kPresetOptionBase + 15) w -= kPresetOptionBase;
    else if (w == kPresetOptionNone) w = 255;
    if (w <= 127 || (w & 0xFF) == 0xFF) return;
    ItmSetValue(ctx, ITM_zdmPresetNo, 0);
}

// Codes 2 and 3 of the checks, or 0 to go on; `typeWordToo` adds the unknown-type test.
std::int32_t Governed(std::uint16_t item, DriverContext* ctx, bool typeWordToo, ItemDescriptor** descriptor,
                      const OptionNode** node) {
    *descriptor = ItmFindDescriptor(ctx, item);
    if (!*descriptor) return kCheckNoOption;
    // An item whose row names no option node is still governed where the description
    // declares an option in the item's own slot (a sister model's option); elsewhere its
    // validator tests it.
    if ((*descriptor)->node == 0 && !DescFindOptionNode(item, ctx)) return kCheckNoOption;
    *node = DescFindActiveOptionNode(item, ctx);
    // Kept apart from kCheckNoOption because ItmCheckAllItems passes only items without an option
    // to their validators; here the option exists but no node of it is in force.
    if (!*node) return kCheckNoActiveNode;
    if (typeWordToo && DescGetOptionTypeWord(item, ctx) == kOptionTypeUnknown) return kCheckNoActiveNode;
    return 0;
}

}  // namespace

bool ItmIsValueInList(std::uint64_t values, std::uint64_t value) {
    // Ids are compared in 16 bits, so a value of 65537 matches an entry with id 1.
    for (const ValueEntry* entry = DescLink<ValueEntry>(values); entry; entry = DescLink<ValueEntry>(entry->next))
        if (static_cast<std::uint16_t>(entry->valueId) == static_cast<std::uint16_t>(value)) return true;
    return false;
}

bool ItmIsBooleanValue(std::uint64_t value) { return value == 0 || value == 1; }

// Compares the low 32 bits as a signed number with both limits included; a missing range accepts
// nothing.
bool ItmIsInNumericRange(std::uint64_t values, std::uint64_t value) {
    const NumericValues* range = DescLink<NumericValues>(values);
    const auto v = static_cast<std::int32_t>(value);
    return range && range->minimum <= v && v <= range->maximum;
}

// The whole value must match a listed layout: 37 gives kind 2 and 32770 gives 9, while 35 gives 0
// for no kind. `out` may be null and otherwise receives the returned kind, 0 included.
std::uint16_t ItmGetNupKind(std::uint64_t value, std::uint16_t* out) {
    std::uint16_t kind = 0;
    switch (value) {
        case 1: case 2: case 3: kind = 1; break;
        case 33: case 34: case 37: case 38: kind = 2; break;
        case 65: case 66: case 69: case 70: kind = 3; break;
        case 97: case 98: case 101: case 102: kind = 4; break;
        case 161: case 162: case 163: case 164: kind = 10; break;
        case 129: case 130: kind = 11; break;
        case 32769: case 32770: case 32771: kind = 9; break;
        default: break;
    }
    if (out) *out = kind;
    return kind;
}

std::int32_t ItmJudgeValue(const ItemDescriptor* descriptor, std::uint16_t item, std::uint64_t value,
                           DriverContext* ctx, const OptionNode* node) {
    if (!node) return kJudgeInvalid;
    // An option type that is neither a list, a boolean nor a numeric one puts no limit on the
    // value, so this start value stands.
    std::int32_t d = kJudgeAcceptable;
    const std::uint16_t type = node->type & kOptionTypeMask;
    if (IsListType(type)) d = JudgeList(descriptor, item, value, ctx, node);
    else if (type == kOptionBoolean) d = ItmIsBooleanValue(value) ? kJudgeAcceptable : kJudgeInvalid;
    else if (type == kOptionNumeric) d = ItmIsInNumericRange(node->values, value) ? kJudgeAcceptable : kJudgeInvalid;
    // Comes after the type tests so that it overrides their verdict, even for a macro that is
    // missing from the list or excluded.
    if (IsAlwaysAcceptedMacro(item, value)) d = kJudgeAcceptable;
    return d;
}

// The plainer judgement of the public field tests: it takes type and values from the description,
// does not align N-up items, does not consider disabling, and gives macro 160 no special
// treatment.
std::int32_t ItmJudgeValueOnly(const ItemDescriptor* descriptor, std::uint16_t item, std::uint64_t value,
                               DriverContext* ctx) {
    const std::uint16_t type = static_cast<std::uint16_t>(DescGetOptionType(item, ctx));
    const void* values = DescGetOptionValues(item, ctx);
    const auto link = reinterpret_cast<std::uintptr_t>(values);
    std::int32_t d = kJudgeAcceptable;
    if (IsListType(type)) {
        std::uint64_t v = value;
        std::uint64_t mapped = 0;
        if (HasMap(descriptor)) {
            v = ItmToOptionValue(ctx, descriptor, value);
            if (v == value && !ItmIsMappedStoredValue(ctx, descriptor, value)) return kJudgeInvalid;
            mapped = v;
        }
        if (!values) {
            d = mapped != 0 ? kJudgeAcceptable : kJudgeInvalid;
        } else if (!ItmIsValueInList(link, v)) {
            d = kJudgeInvalid;
        } else {
            // A listed value can still fail if the active node excludes it, and this is reported
            // as invalid because no separate excluded code is used here. Without an active node
            // there is no exclusion to test.
            const OptionNode* active = DescFindActiveOptionNode(item, ctx);
            d = active && RuleIsExcluded(active, static_cast<std::uint16_t>(v), ctx) ? kJudgeInvalid
                                                                                      : kJudgeAcceptable;
        }
    } else if (type == kOptionBoolean) {
        d = ItmIsBooleanValue(value) ? kJudgeAcceptable : kJudgeInvalid;
    } else if (type == kOptionNumeric) {
        d = ItmIsInNumericRange(link, value) ? kJudgeAcceptable : kJudgeInvalid;
    }
    return d;
}

std::int32_t ItmCheckValue(std::uint16_t item, std::uint64_t value, DriverContext* ctx) {
    ItemDescriptor* descriptor = nullptr;
    const OptionNode* node = nullptr;
    if (const std::int32_t code = Governed(item, ctx, false, &descriptor, &node)) return code;
    const std::int32_t d = ItmJudgeValue(descriptor, item, value, ctx, node);
    // A disabled value still passes; only invalid and excluded ones are rejected.
    return d == kJudgeAcceptable || d == kJudgeDisabled ? kCheckAccepted : kCheckRejected;
}

std::int32_t ItmCheckAndRepairValue(std::uint16_t item, std::uint64_t value, DriverContext* ctx) {
    ItemDescriptor* descriptor = nullptr;
    const OptionNode* node = nullptr;
    if (const std::int32_t code = Governed(item, ctx, false, &descriptor, &node)) return code;
    const std::int32_t d = ItmJudgeValue(descriptor, item, value, ctx, node);
    if (d == kJudgeAcceptable || d == kJudgeDisabled) return kCheckAccepted;
    // The preset has its own repair instead of the option's default, since a preset number missing
    // from the option's list may still be acceptable.
    if (item == ITM_zdmPresetNo) {
        RepairPreset(value, ctx);
        return kCheckAccepted;
    }
    // Without a work area no merge flag is set, so a failing value goes to the option's default.
    const std::int32_t flags = ctx->work ? ctx->work->mergeFlags : 0;
    // The flag spares excluded values only; an invalid one is still replaced.
    if (d == kJudgeExcluded && (flags & kMergeKeepExcluded)) return kCheckAccepted;
    if (flags & kMergeClampScale) ItmClampScaleValue(ctx, descriptor, item, value);
    else ItmResetToOptionDefault(ctx, descriptor);
    // Accepted here means that the item has been dealt with, not that the value was good. This
    // check never returns kCheckRejected, so a caller who needs a verdict must use ItmCheckValue.
    return kCheckAccepted;
}

std::int32_t ItmCheckValueOnly(std::uint16_t item, std::uint64_t value, DriverContext* ctx) {
    ItemDescriptor* descriptor = nullptr;
    const OptionNode* node = nullptr;
    if (const std::int32_t code = Governed(item, ctx, true, &descriptor, &node)) return code;
    return ItmJudgeValueOnly(descriptor, item, value, ctx) == kJudgeAcceptable ? kCheckAccepted : kCheckRejected;
}

std::int32_t ItmCheckAndResetValue(std::uint16_t item, std::uint64_t value, DriverContext* ctx) {
    ItemDescriptor* descriptor = nullptr;
    const OptionNode* node = nullptr;
    if (const std::int32_t code = Governed(item, ctx, true, &descriptor, &node)) return code;
    if (ItmJudgeValueOnly(descriptor, item, value, ctx) == kJudgeAcceptable) return kCheckAccepted;
    // A mapped item whose type word has either of its two low bits set is not reset. A stored
    // value that the map knows is accepted even though it was judged invalid, perhaps by an
    // exclusion; any other is rejected, the one case where this check rejects.
    if (HasMap(descriptor) && (DescGetOptionTypeWord(item, ctx) & 0x3))
        return ItmIsMappedStoredValue(ctx, descriptor, value) ? kCheckAccepted : kCheckRejected;
    if (item == ITM_zdmPresetNo) RepairPreset(value, ctx);
    else ItmResetToOptionDefault(ctx, descriptor);
    return kCheckAccepted;
}

void ItmResetToOptionDefault(DriverContext* ctx, ItemDescriptor* descriptor) {
    if (!ctx || !descriptor) return;
    const auto item = static_cast<std::uint16_t>(descriptor->id);
    // The default is an option value, not the stored form of a mapped item, so it goes through
    // ItmStoreOptionValue.
    ItmStoreOptionValue(ctx, descriptor, DescGetOptionDefault(item, ctx));
}

void ItmClampScaleValue(DriverContext* ctx, ItemDescriptor* descriptor, std::uint16_t item, std::uint64_t value) {
    // Only the two scale items with a numeric option are clamped to the nearer limit: with a range
    // of 25 to 400, 500 stores 400 and 10 stores 25. Every other item, and a scale without a
    // range, falls through to the option's default.
    if ((item == ITM_zdmScaleH || item == ITM_zdmScaleV) && DescGetOptionType(item, ctx) == kOptionNumeric) {
        if (const auto* range = static_cast<const NumericValues*>(DescGetOptionValues(item, ctx))) {
            const auto v = static_cast<std::int32_t>(value);
            if (v < range->minimum) return ItmStoreOptionValue(ctx, descriptor, static_cast<std::uint32_t>(range->minimum));
            if (v > range->maximum) return ItmStoreOptionValue(ctx, descriptor, static_cast<std::uint32_t>(range->maximum));
        }
    }
    ItmResetToOptionDefault(ctx, descriptor);
}

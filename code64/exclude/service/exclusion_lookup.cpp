/*
 * Translates between the words of PJL commands and the values stored for items. Commands and their
 * listed words come from the static command table; choices, numbers, yes/no words and texts come
 * from the option nodes of the context's description. A caller finds the command row first, then
 * either searches its value rows or picks an option node and converts through that. Numbers pass
 * through one pair of scaling functions, which the range check uses too, so limits and values are
 * compared in the same unit. The functions keep no state of their own between calls.
 */
#include "service/exclusion_lookup.h"

#include "api/api_helpers.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "paper/permitted_values.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const OptionNode* NextNode(const OptionNode* node) { return DescLink<OptionNode>(node->next); }

// Header-writer kind of the items whose numbers are lengths at the destination resolution.
constexpr std::int64_t kResolutionLengthWriter = 2;

bool IsResolutionLength(DriverContext* ctx, std::uint16_t item) {
    const ItemDescriptor* descriptor = ItmFindDescriptor(ctx, item);
    // An item without a descriptor counts as a plain number and is scaled without the resolution.
    return descriptor && descriptor->writerKind == kResolutionLengthWriter;
}

// The text is safe inside a quoted PJL value: no quote and no control byte.
bool IsQuotableText(std::string_view text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
    // taken for control bytes.
    for (const char c : text)
        if (c == '"' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// The item's text in the system code page: narrow members as they are, wide ones
// converted; read within the member, which need not hold a terminator.
std::string ItemText(DriverContext* ctx, std::uint16_t item, std::uint64_t value) {
    const ItemDescriptor* descriptor = ItmFindDescriptor(ctx, item);
    // For text items `value` is the address of the member in memory, not a number, and 0 means
    // there is no text.
    const auto* member = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(value));
    if (!descriptor || !member) return {};
    const std::size_t capacity = ItmTypeSize(descriptor->type);
    const std::uint32_t valueType = ItmTypeValueType(descriptor->type);
    if (valueType == kValueWideString || valueType == 13) {
        // Whole units only: a 10-byte member gives 5. The string supplies a terminator of its own,
        // so the length search below ends even when the member is full.
        std::u16string wide(capacity / sizeof(WCHAR), u'\0');
        std::memcpy(wide.data(), member, wide.size() * sizeof(WCHAR));
        wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
        if (wide.empty()) return {};
        // Two bytes for each wide unit and one for the NUL; a conversion that fails counts as no
        // text.
        std::string ansi(2 * wide.size() + 1, '\0');
        if (!zunt::api::ApiWideToAnsi(reinterpret_cast<const WCHAR*>(wide.c_str()), ansi.data(), ansi.size()))
            return {};
        ansi.resize(std::strlen(ansi.c_str()));
        return ansi;
    }
    return std::string(reinterpret_cast<const char*>(member), strnlen(reinterpret_cast<const char*>(member), capacity));
}

// Copies the word with its NUL when it fits; the bytes it needs.
std::size_t Deliver(std::string_view word, char* out, std::size_t capacity) {
    // 0 stands for "no word", so an empty word can't be delivered as a result.
    if (word.empty()) return 0;
    const std::size_t needed = word.size() + 1;
    // When the room is too small nothing is written, but the size is still returned so that the
    // caller can try again: "OFF" needs 4.
    if (out && capacity >= needed) {
        std::memcpy(out, word.data(), word.size());
        out[word.size()] = '\0';
    }
    return needed;
}

const NumericValues* Numeric(const OptionNode* node) {
    // `values` leads to a different structure for each node type, so the type has to be checked
    // before the link is read as numeric.
    if (!node || (node->type & kOptionTypeMask) != kOptionNumeric) return nullptr;
    return DescLink<NumericValues>(node->values);
}

}  // namespace

// --- Commands ---------------------------------------------------------------------------------

const PjlCommandRow* FindPjlCommand(DriverContext* ctx, std::string_view name, std::uint64_t mask) {
    const PjlCommandTable& table = ItmGetPjlCommandTable();
    const std::int32_t count = ItmGetPjlCommandCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const PjlCommandRow& row = table.rows[i];
        if (!row.name || name != row.name) continue;
        // The first row with the name decides. If its usage shares no bit with the mask, or its
        // printer option condition fails, the search ends with null and later rows of the same
        // name are not tried.
        if ((row.usage & mask) == 0) return nullptr;
        if ((row.usage & kPjlUsePrinterOption) && row.printerOptionCondition &&
            !RuleTestMappedItemValueList(ctx, row.printerOptionCondition))
            return nullptr;
        return &row;
    }
    return nullptr;
}

// Unlike the search by name, this passes over rows the mask excludes and goes on, and it does not
// test the printer option condition.
const PjlCommandRow* ExcFindCommandByItem(std::uint64_t item, std::uint64_t mask) {
    const PjlCommandTable& table = ItmGetPjlCommandTable();
    const std::int32_t count = ItmGetPjlCommandCount();
    for (std::int32_t i = 0; i < count; ++i)
        if (table.rows[i].item == item && (table.rows[i].usage & mask)) return &table.rows[i];
    return nullptr;
}

// Gives 0 when the row has no usable list; ExcValueRows then gives null, and loops over this count
// do not touch the rows.
std::int32_t ExcValueRowCount(const PjlCommandRow& row) {
    if (!(row.source & kPjlSourceList) || !row.values || !row.values->rows) return 0;
    return row.values->count;
}

const PjlValueRow* ExcValueRows(const PjlCommandRow& row) { return ExcValueRowCount(row) ? row.values->rows : nullptr; }

// --- Option nodes -----------------------------------------------------------------------------

const OptionNode* ExcFindOptionNode(const DriverContext* ctx, std::uint64_t item, std::uint64_t selector) {
    // In order of preference: the first node of the item with this selector and a command pair,
    // the last one with the selector but no pair, the first node of the item whatever its
    // selector. Null therefore means that the description has no node for the item, while a result
    // may belong to another selector.
    if (!ctx || !ctx->description) return nullptr;
    const OptionNode* firstOfItem = nullptr;
    const OptionNode* lastWithSelector = nullptr;
    for (const OptionNode* node = DescLink<OptionNode>(ctx->description->optionList); node; node = NextNode(node)) {
        if (node->itemId != item) continue;
        if (!firstOfItem) firstOfItem = node;
        if (node->shareFrom != selector) continue;
        if (ExcNodeHasCommandPair(node)) return node;
        lastWithSelector = node;
    }
    return lastWithSelector ? lastWithSelector : firstOfItem;
}

bool ExcNodeHasCommandPair(const OptionNode* node) { return node && node->commands != 0; }

// Null when there is no node or no pair, so callers need not check first; the same holds for the
// text after.
const char* ExcNodeTextBefore(const OptionNode* node) {
    const OptionCommands* pair = node ? DescLink<OptionCommands>(node->commands) : nullptr;
    return pair ? DescText(pair->first) : nullptr;
}

const char* ExcNodeTextAfter(const OptionNode* node) {
    const OptionCommands* pair = node ? DescLink<OptionCommands>(node->commands) : nullptr;
    return pair ? DescText(pair->second) : nullptr;
}

// --- Value rows -------------------------------------------------------------------------------

const PjlValueRow* FindValueRowByText(DriverContext* ctx, const PjlCommandRow& row, std::string_view text) {
    // The same word may stand in several rows under different conditions, so one whose condition
    // holds now is preferred. Failing that, the first row with the word is returned: null means
    // the word is not listed, and a result does not prove that it is permitted at present.
    const PjlValueRow* rows = ExcValueRows(row);
    const PjlValueRow* first = nullptr;
    for (std::int32_t i = 0; i < ExcValueRowCount(row); ++i) {
        if (!rows[i].text || text != rows[i].text) continue;
        if (RuleTestItemValueList(ctx, rows[i].condition)) return &rows[i];
        if (!first) first = &rows[i];
    }
    return first;
}

bool ExcIsValueOffered(DriverContext* ctx, const PjlValueRow& value) {
    if (value.flags & kPjlValueNeverOffered) return false;
    // An output-only row is offered just when it has a condition and that condition holds.
    if ((value.flags & kPjlValueOutputOnly) && !value.condition) return false;
    return RuleTestItemValueList(ctx, value.condition);
}

// Table order matters, as the first fitting row wins. A row flagged as having no value fits any
// stored number, so its links alone decide.
const PjlValueRow* ListValueToText(const ExcHandle& handle, const PjlCommandRow& row, std::uint64_t stored) {
    const PjlValueRow* rows = ExcValueRows(row);
    for (std::int32_t i = 0; i < ExcValueRowCount(row); ++i) {
        const PjlValueRow& value = rows[i];
        // Only the low 32 bits count, so a sign-extended -1 matches a row value of 0xFFFFFFFF.
        if (static_cast<std::uint32_t>(value.value) != static_cast<std::uint32_t>(stored) &&
            !(value.flags & kPjlValueNoValue))
            continue;
        bool agree = true;
        // Each linked item must hold the row's value if it is tracked; an untracked one does not
        // object. A link asking for 2 rejects the row when the item is tracked at 3, but not when
        // it is untracked.
        for (const PjlValueLink* link = value.links; link && agree; link = link->next)
            agree = !ExcIsTracked(handle, link->item) ||
                    static_cast<std::uint32_t>(ExcTrackedValue(handle, link->item)) == link->value;
        if (agree) return &value;
    }
    return nullptr;
}

// --- Conversions ------------------------------------------------------------------------------

namespace {

// Both divisors of the scaling: shown -> stored divides by N (times the resolution for
// lengths), stored -> shown by D (times 1200). A figure or resolution that makes either
// 0 leaves the node without a usable numeric definition.
bool ScalingUsable(std::uint16_t numerator, std::uint16_t denominator, std::uint32_t resolution,
                   bool resolutionLength) {
    // Both divisors are tested whichever direction is wanted, so the two conversions agree on what
    // is usable. The product is formed in 32 bits as in the division, so one that wraps to 0 is
    // caught as well.
    const std::uint32_t toStored = resolutionLength ? std::uint32_t{numerator} * resolution : numerator;
    const std::uint32_t toShown = resolutionLength ? std::uint32_t{denominator} * 1200u : denominator;
    return toStored != 0 && toShown != 0;
}

}  // namespace

// At 600 dpi with both figures 1, a length shown as 100 is stored as 100 * 1200 / 600 = 200.
// Division cuts: a plain 25 with numerator 10 and denominator 1 is stored as 2 and would be shown
// again as 20.
std::uint32_t ExcShownToStored(std::uint32_t shown, std::uint16_t numerator, std::uint16_t denominator,
                               std::uint32_t resolution, bool resolutionLength) {
    if (!ScalingUsable(numerator, denominator, resolution, resolutionLength) || shown == 0) return 0;
    const std::uint32_t divisor = resolutionLength ? std::uint32_t{numerator} * resolution : numerator;
    const std::uint32_t product = resolutionLength ? shown * denominator * 1200u : shown * denominator;
    const std::uint32_t stored = product / divisor;
    // A number other than 0 must not turn into 0 through the cut: 3 / 10 becomes 1.
    return stored == 0 ? 1 : stored;
}

// The inverse of ExcShownToStored, with the same cut and the same lift to 1: a stored length of 2
// at 300 dpi with both figures 1 is 2 * 300 / 1200 = 0, shown as 1. The result 0 can mean a stored
// 0 or unusable figures; `usable` tells which.
std::uint32_t ExcStoredToShown(std::uint32_t stored, std::uint16_t numerator, std::uint16_t denominator,
                               std::uint32_t resolution, bool resolutionLength, bool* usable) {
    const bool scaled = ScalingUsable(numerator, denominator, resolution, resolutionLength);
    if (usable) *usable = scaled;
    if (!scaled || stored == 0) return 0;
    const std::uint32_t divisor = resolutionLength ? std::uint32_t{denominator} * 1200u : denominator;
    const std::uint32_t product = resolutionLength ? stored * numerator * resolution : stored * numerator;
    const std::uint32_t shown = product / divisor;
    return shown == 0 ? 1 : shown;
}

std::int64_t ShownNumber(DriverContext* ctx, const OptionNode* node, std::uint16_t item, std::uint64_t value) {
    const NumericValues* numeric = Numeric(node);
    if (!numeric) return 0;
    // The stored value is a signed 32-bit number; its magnitude is scaled, its sign kept.
    const auto stored = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    // Negated as unsigned, since the lowest 32-bit number has no positive signed counterpart; its
    // magnitude comes out as 2147483648.
    const auto magnitude = static_cast<std::uint32_t>(stored < 0 ? 0u - static_cast<std::uint32_t>(stored)
                                                                 : static_cast<std::uint32_t>(stored));
    bool usable = false;
    const bool length = IsResolutionLength(ctx, item);
    const auto resolution = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmDstResolutionW));
    const std::uint32_t shown = ExcStoredToShown(magnitude, static_cast<std::uint16_t>(numeric->extra1),
                                                 static_cast<std::uint16_t>(numeric->extra2), resolution, length, &usable);
    if (!usable) return 0;
    // Widened before the sign is applied, because the shown magnitude may use all 32 bits. A
    // stored 0xFFFFFF38 is -200, and as a length at 600 dpi with both figures 1 it is shown as
    // -100.
    return stored < 0 ? -static_cast<std::int64_t>(shown) : static_cast<std::int64_t>(shown);
}

bool ExcNumberInRange(DriverContext* ctx, const OptionNode* node, std::uint16_t item, const char* text) {
    const NumericValues* numeric = Numeric(node);
    // Without a numeric definition there is nothing to check against, so any text passes, even
    // null; the order of these two tests matters.
    if (!numeric) return true;
    if (!text) return false;
    // Reads the leading number only: "12abc" counts as 12 and a text without digits as 0.
    const std::int64_t shown = std::strtoll(text, nullptr, 10);
    const auto bound = [&](std::int32_t stored) {
        // The limits are stored values and are scaled to what the user sees: 200 to 400 for a
        // length at 600 dpi with both figures 1 accepts 100 to 200. If the scaling is unusable
        // both limits become 0, and only 0 passes.
        return ShownNumber(ctx, node, item, static_cast<std::uint32_t>(stored));
    };
    return shown >= bound(numeric->minimum) && shown <= bound(numeric->maximum);
}

// The result 0 also stands for a word that is not known, a missing definition and a kind without a
// case here, such as text. Callers that must tell these from a real 0 have to check beforehand.
std::uint64_t NodeTextToValue(DriverContext* ctx, const OptionNode* node, std::uint64_t kind, std::uint16_t item,
                              const char* text) {
    if (!node || !text) return 0;
    switch (kind) {
        case kPjlKindChoice:
            for (const ValueEntry* e = DescLink<ValueEntry>(node->values); e; e = DescLink<ValueEntry>(e->next))
                if (const char* name = DescText(e->command); name && std::strcmp(name, text) == 0)
                    return e->valueId & 0xFFFF;
            return 0;
        case kPjlKindNumber: {
            const NumericValues* numeric = Numeric(node);
            if (!numeric) return 0;
            const std::int64_t shown = std::strtoll(text, nullptr, 10);
            // Negating the unsigned form avoids overflow at the lowest 64-bit number; the low 32
            // bits are then kept.
            const auto magnitude = static_cast<std::uint32_t>(shown < 0 ? -static_cast<std::uint64_t>(shown) : shown);
            const bool length = IsResolutionLength(ctx, item);
            const auto resolution = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmDstResolutionW));
            const std::uint32_t stored = ExcShownToStored(magnitude, static_cast<std::uint16_t>(numeric->extra1),
                                                          static_cast<std::uint16_t>(numeric->extra2), resolution, length);
            // A negative number keeps its sign: the stored value is its 32-bit pattern.
            return shown < 0 ? static_cast<std::uint32_t>(0u - stored) : stored;
        }
        case kExcKindBoolean: {
            const BooleanValues* values = DescLink<BooleanValues>(node->values);
            const char* yes = values ? DescText(values->trueCommand) : nullptr;
            // Only the exact true word gives 1. The false word is not looked up, so it and any
            // other text give 0.
            return yes && std::strcmp(yes, text) == 0 ? 1 : 0;
        }
        default:
            return 0;
    }
}

// Returns the bytes the word needs with its NUL, or 0 when there is no word. A result above
// `capacity` means that `out` was not written.
std::size_t NodeValueToText(DriverContext* ctx, const OptionNode* node, std::uint64_t kind, std::uint16_t item,
                            std::uint64_t value, char* out, std::size_t capacity) {
    if (!node) return 0;
    switch (kind) {
        case kPjlKindChoice:
            for (const ValueEntry* e = DescLink<ValueEntry>(node->values); e; e = DescLink<ValueEntry>(e->next))
                if ((e->valueId & 0xFFFF) == (value & 0xFFFF)) return Deliver(DescText(e->command) ? DescText(e->command) : "", out, capacity);
            return 0;
        case kPjlKindNumber: {
            // The longest case, a sign and ten digits with the NUL, takes 12 bytes.
            char digits[16];
            std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(ShownNumber(ctx, node, item, value)));
            return Deliver(digits, out, capacity);
        }
        case kExcKindBoolean: {
            const BooleanValues* values = DescLink<BooleanValues>(node->values);
            const char* word = values ? DescText(value ? values->trueCommand : values->falseCommand) : nullptr;
            return Deliver(word ? word : "", out, capacity);
        }
        case kPjlKindText: {
            const std::string text = ItemText(ctx, item, value);
            // Text that can't stand between quotes is refused as a whole, not escaped or
            // shortened.
            if (text.empty() || !IsQuotableText(text)) return 0;
            // The quotes belong to the word: abc becomes five characters and needs 6 bytes.
            return Deliver("\"" + text + "\"", out, capacity);
        }
        default:
            return 0;
    }
}

// Returns the characters added, without a NUL. The result 0 means either no word or an append that
// failed; the buffer's Failed() shows the latter.
std::int32_t AppendNodeValueText(PjlTextBuffer& buffer, DriverContext* ctx, const OptionNode* node,
                                 std::uint64_t kind, std::uint16_t item, std::uint64_t value) {
    char small[64];
    std::size_t needed = NodeValueToText(ctx, node, kind, item, value, small, sizeof small);
    if (needed == 0) return 0;
    // A word of 63 characters needs 64 bytes and still fits here; one of 64 takes the longer way
    // below.
    if (needed <= sizeof small) return buffer.Append(small) ? static_cast<std::int32_t>(needed - 1) : 0;
    // Converted again into room of its size.
    std::string large(needed, '\0');
    needed = NodeValueToText(ctx, node, kind, item, value, large.data(), large.size());
    // The second conversion reads the value afresh, so its size is checked again before the text
    // is used.
    if (needed == 0 || needed > large.size()) return 0;
    return buffer.Append(large.c_str()) ? static_cast<std::int32_t>(needed - 1) : 0;
}

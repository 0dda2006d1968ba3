/*
 * Turns the value of an option node into display text. ItmFormatNodeValue clears the caller's
 * buffer, finds the node and its item, reads the value and picks a formatter by the node's type.
 * Choices go through ItmValueTextId to a resource string; numbers may be converted to the display
 * unit, given a decimal comma and followed by a unit string. The Put helpers write at most
 * `length` characters, terminator included, and rely on the entry check that `length` is at least
 * 1.
 */
#include "language/display_text.h"

#include "description/image.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/units.h"
#include "language/resource_strings.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Option values whose own number is not the id of their name string.
struct ValueTextRow {
    std::uint16_t value;
    std::uint16_t stringId;
};
// Several values may share one string: 2669 and 2672 both give 92. No string id here equals a
// value in the table, so at present no lookup passes through two rows; a new row can change that,
// and then row order matters.
constexpr ValueTextRow kValueTextTable[] = {
    {2284, 261},   {2285, 262},   {2286, 263},   {2431, 1012},  {2435, 1013},  {2436, 1014},  {2447, 1018},
    {2448, 1019},  {2747, 1130},  {2746, 1131},  {2745, 1132},  {2856, 1143},  {2857, 1144},  {2122, 60401},
    {2126, 60402}, {2127, 60403}, {2128, 60404}, {2481, 491},   {2565, 60405}, {2883, 13014}, {2131, 60407},
    {2132, 60405}, {2026, 13479}, {2027, 13480}, {2701, 13463}, {2702, 13464}, {2514, 13467}, {2515, 13468},
    {3087, 13469}, {3088, 13470}, {2669, 92},    {2670, 13471}, {2671, 13472}, {2672, 92},    {2673, 13471},
    {2674, 13473}, {2184, 13474}, {2186, 13475}, {2185, 13476}, {2840, 13463}, {2841, 13464}, {3053, 13477},
    {3055, 13478}, {3197, 13537}, {3169, 13493}, {3170, 13494}, {3171, 13495}, {2001, 13376}, {3217, 13644},
    {3218, 13645}, {3219, 13646}, {3220, 13647}, {3221, 13648}, {3222, 13649}, {3224, 13650}, {3226, 13651},
    {3228, 13652},
};
static_assert(std::size(kValueTextTable) == 57);

constexpr std::uint16_t kStringOn = 370;
constexpr std::uint16_t kStringOff = 371;
constexpr std::uint16_t kStringUnknown = 96;

// Writes narrow (ASCII) text into the buffer, cut to fit and terminated.
void PutAscii(WCHAR* buffer, std::int32_t length, const char* text) {
    // With a length of 1 the loop does not run and only the terminator is written. A length of 0
    // would still write buffer[0], so callers must exclude it.
    std::int32_t i = 0;
    for (; i + 1 < length && text[i]; ++i) buffer[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    buffer[i] = 0;
}

void PutWide(WCHAR* buffer, std::int32_t length, const WCHAR* text) {
    std::int32_t i = 0;
    for (; i + 1 < length && text[i]; ++i) buffer[i] = text[i];
    buffer[i] = 0;
}

// Only the low 32 bits are shown, as a signed number: 0xFFFFFFFF gives -1. The longest result,
// -2147483648, has 11 characters and fits the 16.
void PutNumber(WCHAR* buffer, std::int32_t length, std::uint64_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(value));
    PutAscii(buffer, length, text);
}

std::int32_t TextLength(const WCHAR* text) {
    std::int32_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Only a pick value's name is decorated (a tray name, a free size with its size).
// Whether a PickOne node lists the value. A value it does not list names no string: the
// sheets' "no preset" (118) is also the id of a free size's name.
bool NodeListsValue(const OptionNode* node, std::uint64_t value) {
    // Only the low 16 bits are compared, so an entry of 0x10076 matches the value 118 (0x76).
    for (const ValueEntry* e = DescLink<ValueEntry>(node->values); e; e = DescLink<ValueEntry>(e->next))
        if ((e->valueId & 0xFFFF) == (value & 0xFFFF)) return true;
    return false;
}

void FormatPick(DriverContext* ctx, std::uint64_t value, WCHAR* buffer, std::int32_t length, bool listed) {
    if (listed)
        ResLoadString(ctx, static_cast<std::uint16_t>(ItmValueTextId(static_cast<std::uint32_t>(value))), buffer, length,
                      1);
    // Empty here means that the value was not listed or that no text could be loaded. An unlisted
    // value skips the load, so this test needs the buffer already cleared by ItmFormatNodeValue;
    // 118 then reads "118 is not string-ID".
    if (buffer[0]) return;
    char text[40];
    std::snprintf(text, sizeof text, "%d is not string-ID", static_cast<std::int32_t>(value));
    PutAscii(buffer, length, text);
}

void FormatNumeric(DriverContext* ctx, const OptionNode* node, const ItemDescriptor* item, std::uint64_t value,
                   WCHAR* buffer, std::int32_t length) {
    char text[32];
    if (item->uiFlags & 0x80000000u) {  // a length shown in the display unit
        const std::uint32_t d = ItmGetInDisplayUnits(ctx, 0, static_cast<std::int32_t>(value));
        // The converted value carries one decimal digit in metric units and two otherwise: 2970
        // prints as 297.0, and 1169 as 11.69.
        if (ItmIsMetricUnit(ctx))
            std::snprintf(text, sizeof text, "%u.%01u", d / 10, d % 10);
        else
            std::snprintf(text, sizeof text, "%u.%02u", d / 100, d % 100);
    } else {
        std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(value));
    }
    PutAscii(buffer, length, text);
    // Done before the unit is appended, so a point inside the unit text stays a point.
    if (ItmUsesDecimalComma(ctx)) ResUseDecimalComma(buffer);
    if (!node->values) return;
    const std::int32_t used = TextLength(buffer);
    // The unit overwrites the number's terminator and needs room for at least one character and
    // its own terminator. If the string cannot be loaded, ResLoadString still terminates the text
    // at this place and the number stands alone.
    if (used + 1 < length)
        ResLoadString(ctx, DescLink<NumericValues>(node->values)->unitStringId, buffer + used, length - used, 0);
}

// Items of no UI type the description knows: the stamp kind and the stamp shown.
void FormatOther(DriverContext* ctx, const ItemDescriptor* item, std::uint64_t value, WCHAR* buffer,
                 std::int32_t length) {
    if (item && item->id == ITM_zdmWmKind) {
        switch (value) {
            case 1: PutWide(buffer, length, u"文字ｽﾀﾝﾌﾟ"); return;
            case 2: PutWide(buffer, length, u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ"); return;
            case 3: PutWide(buffer, length, u"合成"); return;
            default: ResLoadString(ctx, kStringUnknown, buffer, length, 0); return;
        }
    }
    if (item && item->id == ITM_zdmWmID) {
        std::uint16_t control = 0;
        // The text depends on the current kind, not on `value`: kind 1 shows the string of control
        // 2310, and a kind outside 1 to 3 leaves 0 and gives the unknown string.
        switch (ItmGetValue(ctx, ITM_zdmWmKind)) {
            case 1: control = 2310; break;
            case 2: control = 2339; break;
            case 3: control = 2584; break;
        }
        if (control)
            ItmGetControlString(ctx, control, buffer, static_cast<std::size_t>(length));
        else
            ResLoadString(ctx, kStringUnknown, buffer, length, 0);
        return;
    }
    PutNumber(buffer, length, value);
}

}  // namespace

std::uint32_t ItmValueTextId(std::uint32_t value) {
    // One pass from the first row; a row may rename what an earlier row gave.
    for (const ValueTextRow& row : kValueTextTable)
        if (row.value == value) value = row.stringId;
    return value;
}

void ItmFormatNodeValue(DriverContext* ctx, std::uint16_t uiNumber, WCHAR* buffer, std::int32_t length) {
    if (!buffer || length <= 0) return;
    buffer[0] = 0;
    const OptionNode* node = DescFindListNode(uiNumber, ctx);
    ItemDescriptor* item = nullptr;
    const std::uint64_t value = ItmGetOptionValueByNode(ctx, uiNumber, &item);
    if (!node || !item) {
        PutNumber(buffer, length, value);
        return;
    }
    switch (node->type & 0xFF) {
        case kOptionPickOne: FormatPick(ctx, value, buffer, length, NodeListsValue(node, value)); break;
        // Not checked against the node's list, so whatever the value is, it is tried as a string
        // id.
        case kOptionPickMany: FormatPick(ctx, value, buffer, length, true); break;
        case kOptionBoolean: ResLoadString(ctx, value ? kStringOn : kStringOff, buffer, length, 0); break;
        case kOptionNumeric: FormatNumeric(ctx, node, item, value, buffer, length); break;
        case kOptionString: ItmGetString(ctx, item, buffer, static_cast<std::size_t>(length)); break;
        default: FormatOther(ctx, item, value, buffer, length); break;
    }
}

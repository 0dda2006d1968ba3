/*
 * Limits, reads and fills the edit fields of a page, both plain text and numbers with an optional
 * unit, and keeps them in step with the items behind them. Init sets the text limit, a command
 * copies what is typed into the item, and a refresh writes the value back into the window when the
 * two differ. Numbers go through CtlParseNumber, and lengths are also converted between display
 * and stored units. CtlNumEditKillFocus must see WM_SETFOCUS before WM_KILLFOCUS, since it notes
 * valueOnEntry on the first and relies on it on the second.
 */
#include "kinds/edit_controls.h"

#include "context/feature_modules.h"
#include "core/ansi_text.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/units.h"
#include "kinds/control_helpers.h"
#include "kinds/control_kinds.h"
#include "kinds/kind_support.h"
#include "language/number_text.h"
#include "language/resource_strings.h"
#include "sheets/hover_help.h"
#include "sheets/value_commit.h"
#include "userlists/control_ranges.h"

#include "controls/wincontrols.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

using kinds::NodeOf;

namespace {

// Counted with the terminating null, so a text read at this capacity has at most 1024 characters.
constexpr std::int32_t kTextCapacity = 1025;
constexpr std::int32_t kUnitCapacity = 16;
constexpr std::int32_t kFormattedCapacity = 32;
// The pages on which CtlNumEditKillFocus holds a length within the control's range after the
// commit.
constexpr std::uint16_t kPageFreeSize = 1017, kPageFreeSizeSheet = 1041;

// Null means that the control has no numeric option, and callers then treat its text as a plain
// whole number. Only the low byte of the node type is compared; the higher bits do not matter
// here.
const NumericValues* RangeOf(const ControlRecord* control) {
    const OptionNode* node = NodeOf(control);
    if (!node || (node->type & 0xFF) != kOptionNumeric || !node->values) return nullptr;
    return DescLink<NumericValues>(node->values);
}

// The counterpart of RangeOf for string options; on null CtlEditInit takes the limit from the size
// of the item instead.
const StringValues* StringOf(const ControlRecord* control) {
    const OptionNode* node = NodeOf(control);
    if (!node || (node->type & 0xFF) != kOptionString || !node->values) return nullptr;
    return DescLink<StringValues>(node->values);
}

// Empty for an option without a unit, so callers can append the result or add its length without a
// test of their own.
std::u16string UnitText(DriverContext* ctx, const NumericValues* range) {
    if (!range || !range->unitStringId) return {};
    std::array<WCHAR, kUnitCapacity + 1> text{};
    ResLoadString(ctx, range->unitStringId, text.data(), kUnitCapacity + 1, 0);
    return std::u16string(text.data());
}

// A longer text is cut to capacity - 1 characters. The buffer has at least one zeroed element, so
// the string ends properly even for a capacity of 0 or an empty window.
std::u16string WindowText(HWND window, std::int32_t capacity = kTextCapacity) {
    std::vector<WCHAR> text(static_cast<std::size_t>(std::max(capacity, 1)), 0);
    GetWindowTextW(window, text.data(), capacity);
    return std::u16string(text.data());
}

bool IsMultiLine(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & ES_MULTILINE) != 0; }

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or it would be found forever.
void Replace(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::u16string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

bool IsMember(const ItemDescriptor* item) { return item && ItmTypeSection(item->type) != 0; }
// Needs an item that is not null, unlike IsMember. CtlEditInit counts two bytes for each character
// of these types.
bool IsWide(const ItemDescriptor* item) {
    const std::uint32_t type = ItmTypeValueType(item->type);
    return type == 8 || type == kValueWideString;
}

std::u16string ItemString(DriverContext* ctx, const ItemDescriptor* item) {
    std::vector<WCHAR> text(kTextCapacity, 0);
    ItmGetString(ctx, item, text.data(), text.size());
    return std::u16string(text.data());
}

// 10 (tenths of a millimetre) or 100 (hundredths of an inch).
std::int32_t DisplayScale(DriverContext* ctx) { return ItmIsMetricUnit(ctx) ? 10 : 100; }

// Made signed so that it compares directly with the limits of a range: a stored 0xFFFFFFFF reads
// as -1.
std::int32_t OptionValue(DriverContext* ctx, const ControlRecord* control) {
    return static_cast<std::int32_t>(ItmGetOptionValue(ctx, control->item));
}

// The result is a whole number at the scale of DisplayScale, so 21.0 mm comes out as 210. The
// conversion may round, which is why callers compare in display units before they store.
std::int32_t InDisplayUnits(DriverContext* ctx, std::int32_t value) {
    return static_cast<std::int32_t>(ItmGetInDisplayUnits(ctx, 0, value));
}
std::int32_t FromDisplayUnits(DriverContext* ctx, std::int32_t value) {
    return static_cast<std::int32_t>(ItmSetFromDisplayUnits(ctx, 0, value));
}

// A module's answer of a value event, or nothing.
bool AskModules(DriverContext* ctx, std::uint32_t event, ControlRecord* control, std::int32_t& value) {
    // The value of the caller stays untouched when no module answers, so the return value must be
    // tested first.
    kinds::ControlValueEvent record{control, 0};
    if (!CtxFireModuleEvent(ctx, event, &record)) return false;
    value = record.value;
    return true;
}

// Tells the modules without waiting for an opinion: their answer is dropped.
void PassOn(DriverContext* ctx, std::uint32_t event, ControlRecord* control, std::int32_t value) {
    kinds::ControlValueEvent record{control, value};
    CtxFireModuleEvent(ctx, event, &record);
}

// The keystroke that made the text is taken back.
void TakeBack(const ControlRecord* control) { PostMessageW(control->hwnd, WM_CHAR, 8, 0); }

// Does not look at control->item; functions that need one test it themselves.
bool Usable(const DriverContext* ctx, const ControlRecord* control) {
    return ctx && ctx->work && control && control->hwnd;
}

}  // namespace

// Reads the first number in the text as an integer multiplied by scale, without floating point. At
// scale 100, "12.5 mm" gives 12, then 125, then a filled-up 1250. Text after the number, such as
// the unit, is ignored. A null context means a decimal point.
std::int32_t CtlParseNumber(const WCHAR* text, std::int32_t scale, DriverContext* ctx) {
    if (!text) return 0;
    const WCHAR separator = ctx && ItmUsesDecimalComma(ctx) ? u',' : u'.';
    int decimals = 0;
    // Scale 100 asks for two decimals and scale 10 for one; 0 and 1 ask for none, so "12.7" then
    // reads as 12.
    for (std::int32_t s = scale; s > 1; s /= 10) ++decimals;
    auto digit = [](WCHAR c) { return c >= u'0' && c <= u'9'; };
    const WCHAR* at = text;
    bool negative = false;
    // Skips whatever stands before the first digit; a minus anywhere in it makes the number
    // negative.
    while (*at && !digit(*at)) {
        if (*at == u'-') negative = true;
        ++at;
    }
    // A text without digits counts as 0, so the caller cannot tell it from a typed zero.
    if (!*at) return 0;
    // Past the 32-bit bounds the value only has to stay past them: it stops growing there.
    constexpr std::uint64_t kCap = std::uint64_t{1} << 40;
    std::uint64_t value = 0;
    // With the cap at 2^40 the product stays far below the 64-bit limit, however many digits
    // follow.
    auto push = [&](unsigned d) { value = std::min<std::uint64_t>(kCap, value * 10 + d); };
    for (; digit(*at); ++at) push(static_cast<unsigned>(*at - u'0'));
    int given = 0;
    // Surplus decimals are cut, not rounded: "1.239" at scale 100 is 123.
    if (*at == separator)
        for (++at; given < decimals && digit(*at); ++at, ++given) push(static_cast<unsigned>(*at - u'0'));
    // Missing decimals are filled with zeros, so "3" and "3.00" both give 300 at scale 100.
    for (; given < decimals; ++given) push(0);
    const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    // Held at the 32-bit bounds and not wrapped: "99999999999" gives 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(signedValue, INT32_MIN, INT32_MAX));
}

// A string option brings its own limit; for other items the limit follows from the size of the
// item.
std::int32_t CtlEditInit(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return 0;
    if (const StringValues* string = StringOf(control)) {
        std::uint32_t limit = string->maxLength;
        if (limit > 260 && (control->flags & CTLF_LIMIT_260)) limit = 260;
        SendMessageW(control->hwnd, EM_LIMITTEXT, limit, 0);
        // Any display type that hides the text masks it, whatever else it shows.
        if ((string->display & kStringDisplayPassword) && SendMessageW(control->hwnd, EM_GETPASSWORDCHAR, 0, 0) != u'*')
            SendMessageW(control->hwnd, EM_SETPASSWORDCHAR, u'*', 0);
        return 0;
    }
    // The size is in bytes while EM_LIMITTEXT counts characters, and one character is kept for the
    // terminating null: 520 bytes of wide text or 260 bytes of narrow text both allow 259.
    const std::uint32_t capacity = ItmTypeSize(control->item->type);
    const std::uint32_t limit = IsWide(control->item) ? capacity / 2 - 1 : capacity - 1;
    // With a size of 0 the subtraction above wraps to a huge number, so 0 is sent instead, which
    // an edit control takes as its own largest limit.
    SendMessageW(control->hwnd, EM_LIMITTEXT, capacity ? limit : 0, 0);
    return 0;
}

void CtlEditRefresh(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return;
    if (CtlGetExtraData(control, 4)) return;  // the feature modules fill it
    // A control whose item is no member keeps the text it shows; only its line breaks are brought
    // into form.
    std::u16string wanted = IsMember(control->item) ? ItemString(ctx, control->item) : WindowText(control->hwnd);
    // The item holds a line break as a backslash and an n, the window as CR LF. CtlEditCommand
    // turns them back.
    if (IsMultiLine(control->hwnd)) Replace(wanted, u"\\n", u"\r\n");
    // Setting the text moves the caret to the start and can raise EN_CHANGE, so an equal text is
    // left alone.
    if (wanted != WindowText(control->hwnd)) SetWindowTextW(control->hwnd, wanted.c_str());
}

// While the text changes it is stored at once; when the field is left, the surrounding blanks are
// taken off. Returns 1 for a change even if the item already held the text.
std::int32_t CtlEditCommand(DriverContext* ctx, PageRecord*, ControlRecord* control, WPARAM wParam, LPARAM) {
    if (!Usable(ctx, control) || !IsMember(control->item)) return 0;
    const std::uint16_t code = UiGetNotifyCode(wParam);
    const bool multi = IsMultiLine(control->hwnd);
    if (code == EN_KILLFOCUS) {
        const auto capacity = static_cast<std::int32_t>(ItmTypeSize(control->item->type));
        std::u16string text = WindowText(control->hwnd, std::min(capacity + 1, kTextCapacity));
        if (multi) Replace(text, u"\r\n", u"\\n");
        const std::size_t length = text.size();
        // Only spaces at the two ends go, and a text of nothing but spaces becomes empty: "  a b "
        // is stored as "a b".
        if (!(control->flags & CTLF_KEEP_BLANKS)) {
            const std::size_t first = text.find_first_not_of(u' ');
            text = first == std::u16string::npos ? std::u16string() : text.substr(first, text.find_last_not_of(u' ') - first + 1);
        }
        // Nothing is written when no blank was removed, since the change notification has stored
        // the text already.
        if (text.size() != length) {
            ItmSetString(ctx, control->item, text.c_str());
            if (multi) Replace(text, u"\\n", u"\r\n");
            SetWindowTextW(control->hwnd, text.c_str());
        }
        return 0;
    }
    if (code != EN_CHANGE && code != EN_UPDATE) return 0;
    std::u16string text = WindowText(control->hwnd);
    if (multi) Replace(text, u"\r\n", u"\\n");
    // Cut to what the member holds, through the ANSI form it is measured in.
    const auto bytes = static_cast<std::int32_t>(ItmTypeSize(control->item->type)) - 1;
    if (bytes > 0) {
        // The extra zero byte ends the narrow text even if the conversion uses all the bytes it is
        // given.
        std::vector<char> ansi(static_cast<std::size_t>(bytes) + 1, 0);
        ResWideToAnsi(ansi.data(), text.c_str(), bytes);
        std::vector<WCHAR> back(kTextCapacity, 0);
        ResAnsiToWide(back.data(), ansi.data(), kTextCapacity);
        text = back.data();
    } else {
        // A size of 0 or 1 leaves no room for a character beside the terminating null.
        text.clear();
    }
    if (text != ItemString(ctx, control->item)) ItmSetString(ctx, control->item, text.c_str());
    return 1;
}

// The limit covers the digits and the unit: 5 digits with a unit text of 3 characters allow 8.
// Without a range it is 6, and a negative maxDigits counts as 0.
std::int32_t CtlNumEditInit(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!Usable(ctx, control)) return 0;
    std::uint32_t limit = 6;
    if (const NumericValues* range = RangeOf(control))
        limit = static_cast<std::uint32_t>(std::max<std::int16_t>(range->maxDigits, 0)) +
                static_cast<std::uint32_t>(UnitText(ctx, range).size());
    SendMessageW(control->hwnd, EM_LIMITTEXT, limit, 0);
    return 0;
}

// Returns 1 after storing a value, which makes CtlRouteCommand post a repaint; a value that is
// refused or unchanged gives 0.
std::int32_t CtlNumEditCommand(DriverContext* ctx, PageRecord*, ControlRecord* control, WPARAM wParam, LPARAM) {
    if (!Usable(ctx, control) || kinds::IsHidden(control)) return 0;
    const NumericValues* range = RangeOf(control);
    const std::uint16_t code = UiGetNotifyCode(wParam);
    if (code == EN_UPDATE) {
        if (!range || !range->unitStringId) return 0;
        // The unit has room of its own only while it stands at the end of the text. Once the user
        // deletes it the limit shrinks to the digits, so its room cannot be filled with more
        // digits.
        const std::u16string unit = UnitText(ctx, range);
        const std::u16string text = WindowText(control->hwnd);
        std::uint32_t limit = static_cast<std::uint32_t>(std::max<std::int16_t>(range->maxDigits, 0));
        if (!unit.empty() && text.size() >= unit.size() && text.compare(text.size() - unit.size(), unit.size(), unit) == 0)
            limit += static_cast<std::uint32_t>(unit.size());
        SendMessageW(control->hwnd, EM_LIMITTEXT, limit, 0);
        return 0;
    }
    if (code != EN_CHANGE || !control->item) return 0;
    const std::u16string text = WindowText(control->hwnd);
    const std::uint32_t type = ItmTypeValueType(control->item->type);
    // The comparison relies on the integer types being numbered in a row from kValueSigned8 to
    // kValueUnsigned32; other types are reported as handled, with nothing stored.
    if (type < kValueSigned8 || type > kValueUnsigned32) return 1;
    const bool lengths = (control->flags & CTLF_DISPLAY_UNITS) != 0;
    std::int32_t typed = 0, value = 0;
    if (!range) {
        typed = value = CtlParseNumber(text.c_str(), 0, ctx);
    } else if (lengths) {
        typed = CtlParseNumber(text.c_str(), DisplayScale(ctx), ctx);
        // From here typed is in display units and value in stored units; for numbers that are not
        // lengths both are the same.
        value = FromDisplayUnits(ctx, typed);
    } else {
        typed = value = CtlParseNumber(text.c_str(), range->scale, ctx);
    }
    if (lengths) {
        // A value beyond a 16-bit member would be cut when stored and come back as another number.
        const bool tooLarge = (type == kValueSigned16 && value > 32767) || (type == kValueUnsigned16 && value > 65535);
        // At scale 0 only the part before the separator counts, so the largest length is compared
        // in whole display units.
        const std::int32_t whole = CtlParseNumber(text.c_str(), 0, ctx);
        const std::int32_t largest = ItmIsMetricUnit(ctx) ? kLargestMetricLength : kLargestInchLength;
        if (typed < 0 || tooLarge || whole > largest) {
            // The backspace is posted, so it arrives after this notification is finished, and the
            // shortened text is then examined by a new EN_CHANGE.
            TakeBack(control);
            return 0;
        }
        // A text that rounds to the current value leaves it alone.
        if (typed == InDisplayUnits(ctx, OptionValue(ctx, control))) return 0;
    }
    // This also ends the round that starts when CtlNumEditRefresh sets the text and thereby raises
    // EN_CHANGE.
    if (value == OptionValue(ctx, control)) return 0;
    // A plain number the option does not take (0 copies) is not stored while it is typed:
    // leaving the field holds it within the range, and nothing changed meanwhile.
    if (range && !lengths && range->minimum <= range->maximum && (value < range->minimum || value > range->maximum))
        return 0;
    // The modules hear of the entry before it is stored, and in display units for a length.
    PassOn(ctx, kinds::kEventLengthTyped, control, typed);
    ItmStoreOptionValue(ctx, control->item, static_cast<std::uint32_t>(value));
    return 1;
}

// On entry notes the value; on leaving reads the text a last time, stores it, commits it and
// undoes it if refused. The order matters: the commit has to find the final value stored, and the
// change mark is set only when no later step can alter the value.
std::int32_t CtlNumEditKillFocus(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM,
                                 LPARAM) {
    if (!Usable(ctx, control)) return 0;
    const NumericValues* range = RangeOf(control);
    const bool lengths = (control->flags & CTLF_DISPLAY_UNITS) != 0;
    // The value a refused entry goes back to.
    if (message == WM_SETFOCUS) {
        if (control->item) control->valueOnEntry = static_cast<std::uint32_t>(OptionValue(ctx, control));
        return 0;
    }
    if (message != WM_KILLFOCUS) return 0;
    bool held = false;  // the text no longer says the value stored
    // Without a range the text is not read again, and the value stored during typing stands.
    if (range && control->item) {
        const std::u16string text = WindowText(control->hwnd);
        std::int32_t typed = 0;
        if (lengths) {
            std::array<WCHAR, kFormattedCapacity> shown{};
            ResFormatFixedPoint(shown.data(), DisplayScale(ctx), InDisplayUnits(ctx, OptionValue(ctx, control)), ctx);
            // The text as a refresh would show the stored value. If the field still shows exactly
            // this, the stored value is kept, since parsing the rounded text could shift it
            // slightly.
            const std::u16string formatted =
                (std::u16string(shown.data()) + UnitText(ctx, range)).substr(0, kFormattedCapacity - 1);
            typed = text != formatted ? FromDisplayUnits(ctx, CtlParseNumber(text.c_str(), DisplayScale(ctx), ctx))
                                      : OptionValue(ctx, control);
        } else {
            typed = CtlParseNumber(text.c_str(), range->scale, ctx);
            // A number the option does not take (0 copies) is held within its range. The
            // option's own default outside the range is no such number: it stands for "none
            // given" (the disk limit's -1), which the page's OK asks to be replaced.
            const bool noneGiven = typed == range->defaultValue &&
                                   (range->defaultValue < range->minimum || range->defaultValue > range->maximum);
            // A minimum above the maximum means there is no usable range, so nothing is held back.
            if (range->minimum <= range->maximum && !noneGiven) {
                // In a range of 1 to 999 a typed 0 becomes 1 and sets held, so that the text is
                // written again below.
                const std::int32_t within = std::clamp(typed, range->minimum, range->maximum);
                held = within != typed;
                typed = within;
            }
        }
        std::int32_t answer = 0;
        const bool answered = AskModules(ctx, kinds::kEventLengthLeft, control, answer);
        // A module answers in display units, so its answer is converted before it is compared with
        // typed, which is in stored units here.
        const std::int32_t current = answered ? FromDisplayUnits(ctx, answer) : OptionValue(ctx, control);
        if (current != typed) {
            if (answered) PassOn(ctx, kinds::kEventLengthStored, control, typed);
            ItmStoreOptionValue(ctx, control->item, static_cast<std::uint32_t>(typed));
        }
    }
    // A value an alert refused gives way to the one the field held before it was typed,
    // so that the box shows once and leaving the field again does not raise it again.
    const bool refused = UiCommitControlValue(ctx, page, control, 0, 0) != 0;
    // Overwrites the refused value with the one noted on WM_SETFOCUS.
    if (refused && control->item) ItmStoreOptionValue(ctx, control->item, control->valueOnEntry);
    // A custom size is held within the range the printer takes.
    if (page && (page->pageId == kPageFreeSize || page->pageId == kPageFreeSizeSheet) && range && lengths &&
        control->item) {
        std::int32_t minimum = 0, maximum = 0;
        // The limits come in display units like shown; the chosen one is converted back before it
        // is stored.
        ItmGetControlRange(ctx, control, &minimum, &maximum);
        const std::int32_t shown = InDisplayUnits(ctx, OptionValue(ctx, control));
        if (shown < minimum || shown > maximum) {
            const std::int32_t held = FromDisplayUnits(ctx, shown < minimum ? minimum : maximum);
            PassOn(ctx, kinds::kEventLengthStored, control, held);
            ItmStoreOptionValue(ctx, control->item, static_cast<std::uint32_t>(held));
        }
    }
    if (control->item) {
        // Only a value that changed marks the item: a number held back to the one the
        // field had (0 copies) leaves the chosen preset as it was.
        if (static_cast<std::uint32_t>(OptionValue(ctx, control)) != control->valueOnEntry)
            control->item->flags = (control->item->flags & ~kGroupChangeMarkMask) | 1;
        // The field still shows the number as typed, which is no longer the stored one.
        if (refused || held) CtlNumEditRefresh(ctx, page, control);
        InvalidateRect(control->hwnd, nullptr, FALSE);
    }
    return 0;
}

// Rewrites the field only when its text no longer matches the value, and spares a field that is
// being typed in where it can. Values are compared as numbers, so a different spelling of the same
// number is left alone.
void CtlNumEditRefresh(DriverContext* ctx, PageRecord*, ControlRecord* control) {
    if (!Usable(ctx, control) || !control->item) return;
    const NumericValues* range = RangeOf(control);
    const bool lengths = (control->flags & CTLF_DISPLAY_UNITS) != 0;
    const bool focus = GetFocus() == control->hwnd;
    std::u16string text = WindowText(control->hwnd);
    std::int32_t typed = 0;
    if (lengths) {
        typed = FromDisplayUnits(ctx, CtlParseNumber(text.c_str(), DisplayScale(ctx), ctx));
        // A new display unit: every length is written again in it.
        const ItemDescriptor* unit = ItmFindDescriptor(ctx, ITM_zdmDspUnit);
        // The emptied copy makes an unfocused field fail the test for leaving early, and so be
        // written in the new unit.
        if (unit && (unit->flags & kGroupChangeMarkMask) == 1) text.clear();
    } else {
        typed = CtlParseNumber(text.c_str(), range ? range->scale : 0, ctx);
    }
    std::int32_t answer = 0;
    std::int32_t current = AskModules(ctx, kinds::kEventLengthShown, control, answer) ? FromDisplayUnits(ctx, answer)
                                                                                        : OptionValue(ctx, control);
    // In inches two decimals may not give the stored value back exactly. If a module asks for it,
    // the text also counts as matching when both agree in hundredths.
    bool rounded = false;
    if (lengths && !ItmIsMetricUnit(ctx)) {
        kinds::ControlFlagEvent match{control, 0};
        if (CtxFireModuleEvent(ctx, kinds::kEventInchMatch, &match) && match.flag)
            rounded = CtlParseNumber(text.c_str(), 100, ctx) == InDisplayUnits(ctx, OptionValue(ctx, control));
    }
    const bool marked = (control->item->flags & kGroupChangeMarkMask) == 1;
    // With the focus, an equal value is enough to leave the text alone. Without it, the text must
    // also be present and the item unmarked, so an empty field or a marked item is written again.
    if ((!text.empty() || focus) && (!marked || focus) && (typed == current || rounded)) return;

    std::array<WCHAR, kFixedPointChars> number{};
    if (range && lengths) {
        // An empty text is the occasion to bring the stored value itself into the range: with a
        // maximum of 2000, a stored 2500 becomes 2000. A hidden control keeps its value.
        if (text.empty() && !kinds::IsHidden(control)) {
            if (current > range->maximum) ItmStoreOptionValue(ctx, control->item, static_cast<std::uint32_t>(current = range->maximum));
            if (current < range->minimum) ItmStoreOptionValue(ctx, control->item, static_cast<std::uint32_t>(current = range->minimum));
        }
        std::int32_t shown = InDisplayUnits(ctx, current);
        // Both limits start at the shown number, so they change nothing if the call leaves them as
        // they are.
        std::int32_t low = shown, high = shown;
        ItmGetControlRange(ctx, control, &low, &high);
        // Corrects the display alone: a stored value within its range can round to 2160 where the
        // limit is 2159, and is then shown as 2159.
        if (current <= range->maximum && shown > high) shown = high;
        if (current >= range->minimum && shown < low) shown = low;
        ResFormatFixedPoint(number.data(), DisplayScale(ctx), shown, ctx);
    } else {
        ResFormatFixedPoint(number.data(), range ? range->scale : 0, current, ctx);
    }
    std::u16string wanted = number.data();
    if (range) wanted = (wanted + UnitText(ctx, range)).substr(0, kTextCapacity - 1);
    // Reads the window again because text may have been emptied above, and skips an equal text so
    // that no needless EN_CHANGE reaches CtlNumEditCommand.
    if (wanted != WindowText(control->hwnd)) SetWindowTextW(control->hwnd, wanted.c_str());
}

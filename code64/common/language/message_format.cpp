/*
 * Fills printf-style formats without handing the format itself to printf. Walk copies plain text
 * and passes each '%' that is not doubled to Parse, which measures the conversion and judges it;
 * the caller's `fill` then formats it from the next insert or refuses, and a refused conversion is
 * copied as written. Strings are cut and padded here, while numbers go to snprintf under a
 * specification rebuilt from the parsed parts. An insert is used up only by a conversion that is
 * filled, so inserts and accepted conversions pair up in order.
 */
#include "language/message_format.h"

#include <algorithm>
#include <cstdio>

namespace {

// Widths and precisions beyond this are not a message's: the conversion stays literal.
constexpr int kMaxWidth = 256;

struct Conversion {
    std::size_t length = 0;  // characters of the whole conversion, '%' included
    bool leftAlign = false;
    std::string flags;  // the flag characters as written
    int width = -1;
    int precision = -1;
    char16_t lengthModifier = 0;  // 'h', 'l' or 0 (ll, I64 and the like are not taken)
    char16_t type = 0;
    bool valid = false;
};

// Reads the conversion at format[at] (a '%').
Conversion Parse(std::u16string_view format, std::size_t at) {
    Conversion c;
    std::size_t i = at + 1;
    while (i < format.size() && std::u16string_view(u"-+ #0").find(format[i]) != std::u16string_view::npos) {
        if (format[i] == u'-') c.leftAlign = true;
        c.flags += static_cast<char>(format[i]);
        ++i;
    }
    auto number = [&](int& out) {
        int value = 0;
        bool any = false;
        while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') {
            // Stops growing at 257, one above the limit, so a long run of digits cannot overflow
            // and still fails the final range check. The digits are consumed either way, which
            // keeps `length` right.
            value = std::min(value * 10 + (format[i] - u'0'), kMaxWidth + 1);
            any = true;
            ++i;
        }
        if (any) out = value;
        return any;
    };
    number(c.width);
    if (i < format.size() && format[i] == u'.') {
        ++i;
        if (!number(c.precision)) c.precision = 0;
    }
    // One letter at most: in "%lld" the second 'l' becomes the type, which neither filler accepts,
    // so "%ll" is copied and the 'd' follows as plain text.
    if (i < format.size() && (format[i] == u'h' || format[i] == u'l')) c.lengthModifier = format[i++];
    // The format ended inside the conversion; `valid` stays false and Walk prints the fragment.
    if (i >= format.size()) {
        c.length = i - at;
        return c;
    }
    c.type = format[i++];
    c.length = i - at;
    c.valid = c.width <= kMaxWidth && c.precision <= kMaxWidth;
    return c;
}

bool IsIntegerType(char16_t type) {
    return type == u'd' || type == u'i' || type == u'u' || type == u'x' || type == u'X' || type == u'o' || type == u'c';
}

// Fills with spaces only, so the '0' flag has no effect on strings or on %c.
std::u16string Pad(std::u16string text, const Conversion& c) {
    if (c.width > 0 && text.size() < static_cast<std::size_t>(c.width)) {
        const std::u16string fill(static_cast<std::size_t>(c.width) - text.size(), u' ');
        text = c.leftAlign ? text + fill : fill + text;
    }
    return text;
}

std::u16string FormatString(std::u16string_view insert, const Conversion& c) {
    // Cut before padding: "%5.3s" with "Letter" gives "Let" behind two spaces.
    if (c.precision >= 0 && insert.size() > static_cast<std::size_t>(c.precision))
        insert = insert.substr(0, static_cast<std::size_t>(c.precision));
    return Pad(std::u16string(insert), c);
}

std::u16string FormatNumber(std::int32_t value, const Conversion& c) {
    if (c.type == u'c') return Pad(std::u16string(1, static_cast<char16_t>(static_cast<std::uint16_t>(value))), c);
    // The length modifier is left out because the argument is a 32-bit integer: "%-5ld" becomes
    // "%-5d".
    std::string spec = "%" + c.flags;
    if (c.width >= 0) spec += std::to_string(c.width);
    if (c.precision >= 0) spec.append(1, '.').append(std::to_string(c.precision));
    spec += static_cast<char>(c.type);
    // Width and precision are at most 256 each by now, so the digits with their sign or prefix
    // fit.
    char text[2 * kMaxWidth + 32];
    std::snprintf(text, sizeof text, spec.c_str(), value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The one walk behind both: `fill` formats a conversion it has a value for, or says no.
template <typename Fill>
std::u16string Walk(std::u16string_view format, std::size_t limit, Fill fill) {
    std::u16string out;
    std::size_t i = 0;
    while (i < format.size() && out.size() < limit) {
        const std::size_t percent = format.find(u'%', i);
        if (percent == std::u16string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        out.append(format.substr(i, percent - i));
        if (percent + 1 < format.size() && format[percent + 1] == u'%') {
            out += u'%';
            i = percent + 2;
            continue;
        }
        const Conversion c = Parse(format, percent);
        std::u16string piece;
        if (!c.valid || !fill(c, piece)) piece.assign(format.substr(percent, c.length));
        out.append(piece);
        i = percent + c.length;
    }
    // A single piece may overshoot the limit, as the loop tests it only between pieces.
    if (out.size() > limit) out.resize(limit);
    return out;
}

}  // namespace

std::u16string ResFormatWithStrings(std::u16string_view format, std::span<const std::u16string_view> strings,
                                    std::size_t limit) {
    std::size_t next = 0;
    return Walk(format, limit, [&](const Conversion& c, std::u16string& piece) {
        // An 'h' is refused because %hs names a narrow string and the inserts are UTF-16. A
        // refusal leaves `next` alone: "%d of %s" with "A" gives "%d of A".
        if (c.type != u's' || c.lengthModifier == u'h' || next >= strings.size()) return false;
        piece = FormatString(strings[next++], c);
        return true;
    });
}

std::u16string ResFormatWithNumbers(std::u16string_view format, std::span<const std::int32_t> numbers,
                                    std::size_t limit) {
    std::size_t next = 0;
    return Walk(format, limit, [&](const Conversion& c, std::u16string& piece) {
        // '#' means nothing to a decimal conversion: such a conversion stays as written.
        const bool alternate = c.flags.find('#') != std::string::npos;
        if (!IsIntegerType(c.type) || next >= numbers.size() ||
            (alternate && c.type != u'x' && c.type != u'X' && c.type != u'o'))
            return false;
        piece = FormatNumber(numbers[next++], c);
        return true;
    });
}

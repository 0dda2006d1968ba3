/*
 * Takes a statement's value apart into numbers, words, quoted texts and wide strings. The buffer
 * readers share the position buffer.pos: one call leaves it where the next begins, so they must
 * run in the order of the fields. ValueReadNumber and ValueReadQuoted report the following byte
 * without consuming it, while ValueReadWord consumes it.
 */
#include "description/value_fields.h"

#include "description/char_class.h"

#include "strings/strings.h"

#include <algorithm>

namespace zunt::desc {

// For "-12x" it returns -12 with used 3. The sum is unsigned, so too many digits wrap instead of
// being undefined: "4294967295" gives -1.
std::int32_t ValueReadInt(std::string_view text, std::size_t& used) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && text[at] == '-') {
        negative = true;
        ++at;
    }
    std::size_t digitsFrom = at;
    std::uint32_t value = 0;
    while (at < text.size() && IsDigit(static_cast<unsigned char>(text[at]))) {
        value = value * 10u + static_cast<std::uint32_t>(text[at] - '0');
        ++at;
    }
    // A lone '-' counts as no number and used goes back to 0, so the sign is not consumed.
    if (at == digitsFrom) {
        used = 0;
        return 0;
    }
    used = at;
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

void ValueSkipBlanksAndLineEnds(TextBuffer& buffer) {
    while (!buffer.AtEnd() && HasClass(buffer.Peek(), kClassBlank | kClassLineEnd)) ++buffer.pos;
}

bool ValueStartsWith(const TextBuffer& buffer, std::string_view word) {
    // substr throws when its start lies beyond the end, hence the clamp; at the end the rest is
    // empty.
    return buffer.View().substr(std::min<std::size_t>(buffer.pos, buffer.Length())).starts_with(word);
}

std::int32_t ValueReadNumber(TextBuffer& buffer, unsigned char& next) {
    ValueSkipBlanksAndLineEnds(buffer);
    std::size_t used = 0;
    std::int32_t value = ValueReadInt(buffer.View().substr(buffer.pos), used);
    buffer.pos += static_cast<std::uint32_t>(used);
    next = buffer.Peek();
    return value;
}

// "*A4:7" gives "A4" with ':' in next and leaves the position on the 7. A separator right at the
// start gives an empty word, which differs from the nullopt at the end of the text.
std::optional<std::string> ValueReadWord(TextBuffer& buffer, unsigned char& next) {
    ValueSkipBlanksAndLineEnds(buffer);
    next = 0;
    if (buffer.AtEnd()) return std::nullopt;
    if (buffer.Peek() == '*') ++buffer.pos;
    std::string word;
    while (!buffer.AtEnd() && !HasClass(buffer.Peek(), kClassSeparator)) {
        word.push_back(static_cast<char>(buffer.Peek()));
        ++buffer.pos;
    }
    next = buffer.Peek();
    if (next) ++buffer.pos;
    return word;
}

Text ValueReadQuoted(TextBuffer& buffer, unsigned char* next) {
    // Works on a local position, and buffer.pos is set only once a byte was written, so an empty
    // text leaves the reader where it was.
    std::uint32_t at = buffer.pos;
    auto peek = [&](std::uint32_t i) { return i < buffer.Length() ? static_cast<unsigned char>(buffer.Text()[i]) : 0; };
    while (peek(at) && peek(at) != '"') ++at;
    std::string out;
    // Tracks whether a byte was produced, not whether the result is empty: "<00>" returns an empty
    // string and moves on, while an empty pair of quotes returns nullopt.
    bool wrote = false;
    if (peek(at) == '"') {
        ++at;
        for (;;) {
            unsigned char c = peek(at);
            if (!c) break;
            ++at;
            if (c == '"') break;
            if (IsLineEnd(c)) continue;
            if (c == '%') {
                unsigned char literal = peek(at);
                if (!literal) break;
                ++at;
                out.push_back(static_cast<char>(literal));
                wrote = true;
            } else if (c == '<') {
                // high holds the first digit of a pair, or -1 while none is waiting. "<4 1 4>"
                // gives the byte 0x41: the spaces are passed over and the unpaired last digit is
                // dropped.
                int high = -1;
                while (peek(at) && peek(at) != '>') {
                    unsigned char h = peek(at++);
                    if (!IsHexDigit(h)) continue;
                    if (high < 0) {
                        high = HexDigitValue(h);
                    } else {
                        out.push_back(static_cast<char>(high * 16 + HexDigitValue(h)));
                        wrote = true;
                        high = -1;
                    }
                }
                if (peek(at) == '>') ++at;
            } else {
                out.push_back(static_cast<char>(c));
                wrote = true;
            }
        }
    }
    if (next) *next = peek(at);
    if (!wrote) return std::nullopt;
    buffer.pos = at;
    // Texts are kept NUL-terminated in the image: a <00> ends the text.
    if (auto nul = out.find('\0'); nul != std::string::npos) out.resize(nul);
    return out;
}

bool ValueSkipPast(TextBuffer& buffer, char character) {
    while (!buffer.AtEnd()) {
        char c = static_cast<char>(buffer.Peek());
        ++buffer.pos;
        if (c == character) return true;
    }
    return false;
}

std::u16string AnsiToWide(std::string_view text) {
    if (text.empty()) return {};
    // The first call only counts the UTF-16 units. The length is passed explicitly, so no
    // terminating NUL is counted or converted.
    int count = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (count <= 0) return {};
    std::u16string wide(static_cast<std::size_t>(count), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
    return wide;
}

}  // namespace zunt::desc

/*
 * Reads and writes PJL SET lines in caller-owned memory. ParsePjlSetLine moves one offset through
 * the text, and each step starts where the last one stopped. FindPjlLineValue calls it repeatedly,
 * advancing by the returned byte count until the name matches or the count is 0 or negative.
 * EmitPjlSetLine appends a whole line or takes the buffer back to its earlier length.
 */
#include "service/pjl_lines.h"

#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// An equals sign does not end a word, so "COPIES=2" is read whole as the name and the line then
// fails for want of a separate "=".
bool EndsWord(char c) { return c == '\0' || c == '\r' || c == '\n' || IsBlank(c); }

std::size_t SkipBlanks(const char* text, std::size_t at) {
    while (IsBlank(text[at])) ++at;
    return at;
}

// The word at `at` into `out`; false when it does not fit.
bool ReadWord(const char* text, std::size_t& at, char (&out)[kPjlFieldSize]) {
    const std::size_t start = at;
    while (!EndsWord(text[at])) ++at;
    const std::size_t length = at - start;
    // The array also needs room for the NUL, so 271 characters fit and 272 do not.
    if (length >= kPjlFieldSize) return false;
    std::memcpy(out, text + start, length);
    out[length] = '\0';
    return true;
}

}  // namespace

std::int32_t ParsePjlSetLine(const char* text, PjlSetLine& line) {
    line.name[0] = line.value[0] = '\0';
    if (!text) return 0;
    std::size_t at = SkipBlanks(text, 0);
    if (text[at] == '\0') return 0;
    // Compared byte by byte, so a text that ends early never reads past its NUL.
    if (std::strncmp(text + at, "@PJL", 4) != 0) return -1;
    at = SkipBlanks(text, at + 4);
    if (std::strncmp(text + at, "SET", 3) != 0) return -1;
    at = SkipBlanks(text, at + 3);
    if (!ReadWord(text, at, line.name) || line.name[0] == '\0') return -1;
    at = SkipBlanks(text, at);
    if (text[at] != '=') return -1;
    at = SkipBlanks(text, at + 1);
    // An empty word is accepted here, unlike for the name: a line may set a name to nothing.
    if (!ReadWord(text, at, line.value)) return -1;
    at = SkipBlanks(text, at);
    // The second character is looked at only after a CR was found, so the test stays within the
    // text's NUL.
    if (text[at] != '\r' || text[at + 1] != '\n') return -1;
    at += 2;
    // A text longer than the results can count is no line of ours.
    if (at > 0x7FFFFFFFu) return -1;
    // "@PJL SET A = 1 \r\n" gives 17, the offset at which the next line starts.
    return static_cast<std::int32_t>(at);
}

bool EmitPjlSetLine(PjlTextBuffer& buffer, std::string_view name, std::string_view value) {
    const std::int32_t start = buffer.Length();
    const bool done = buffer.Append("@PJL SET ") && buffer.Append(name) && buffer.Append(" = ") &&
                      buffer.Append(value) && buffer.Append(" \r\n");
    if (!done) buffer.TakeBack(start);
    return done;
}

bool FindPjlLineValue(const char* text, std::string_view name, char (&value)[kPjlFieldSize]) {
    value[0] = '\0';
    if (!text) return false;
    PjlSetLine line;
    for (;;) {
        const std::int32_t used = ParsePjlSetLine(text, line);
        if (used <= 0) return false;
        if (name == line.name) {
            std::memcpy(value, line.value, sizeof value);
            return true;
        }
        // The count is positive here, so each round moves forward and the walk ends.
        text += used;
    }
}

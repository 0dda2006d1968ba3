// Readers that take a statement's value apart, walking a TextBuffer from its read
// position. They never move past the end of the text.
#pragma once
#include "description/builder.h"
#include "description/text_buffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zunt::desc {

// An optional '-', then decimal digits; `used` counts the characters taken (0 when
// there are no digits). Wraps like 32-bit arithmetic on overflow.
std::int32_t ValueReadInt(std::string_view text, std::size_t& used);

// Skips blanks and line ends, then reads as ValueReadInt. `next` is the byte after
// the number (not consumed), 0 at the end of the text.
std::int32_t ValueReadNumber(TextBuffer& buffer, unsigned char& next);

// Skips blanks and line ends, and one leading '*'. The word runs to the first blank,
// line end or separator; that byte is reported in `next` and consumed (a word
// written directly before '{', '}', ':', '|' or '"' takes that character with it).
// Nullopt at the end of the text.
std::optional<std::string> ValueReadWord(TextBuffer& buffer, unsigned char& next);

// The first quoted text from the read position, unquoted: line ends dropped, '%'
// takes the next character literally, <hex pairs> give bytes. Nullopt for an empty
// text (the position then stays); otherwise the position moves past the closing
// quote. `next` is the character after the closing quote.
Text ValueReadQuoted(TextBuffer& buffer, unsigned char* next = nullptr);

// Moves past the first occurrence of the character; to the end when there is none.
bool ValueSkipPast(TextBuffer& buffer, char character);

void ValueSkipBlanksAndLineEnds(TextBuffer& buffer);
// The text at the read position begins with `word`.
bool ValueStartsWith(const TextBuffer& buffer, std::string_view word);

// ANSI (system code page) to UTF-16.
std::u16string AnsiToWide(std::string_view text);

}  // namespace zunt::desc

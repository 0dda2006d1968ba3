// PJL SET lines as the exclusion service reads and writes them. The reader is strict: a
// line is "@PJL" and "SET" (blanks between them optional), the name, a blank, "=", the
// value and CR LF; blanks are space and tab, nothing is case-folded, and a value has no
// blanks and no quotes of its own. The writer's form always reads back.
#pragma once
#include "service/exclusion_handle.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// A name or value holds at most 271 bytes; a longer one makes its line malformed.
inline constexpr std::size_t kPjlFieldSize = 272;

struct PjlSetLine {
    char name[kPjlFieldSize];
    char value[kPjlFieldSize];
};

// Reads the line at the start of `text`: the bytes it takes up to and including its LF,
// 0 at the end of the text (only blanks before the NUL), -1 when malformed. Null reads as
// the end.
std::int32_t ParsePjlSetLine(const char* text, PjlSetLine& line);

// Appends "@PJL SET " name " = " value " \r\n"; false when the buffer could not grow (it
// then holds no part of the line).
bool EmitPjlSetLine(PjlTextBuffer& buffer, std::string_view name, std::string_view value);

// The value of the first line of `text` named `name` into `value` (empty when no line is,
// or when a malformed line ends the walk); true when a line was found.
bool FindPjlLineValue(const char* text, std::string_view name, char (&value)[kPjlFieldSize]);

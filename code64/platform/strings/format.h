// The printf-style engine behind wsprintf, wnsprintf, _snwprintf and strsafe's printf.
#pragma once

#include "base/wintypes.h"

#include <cstdarg>
#include <string>

namespace zunt::win {

// Which character type an unprefixed %s / %c reads: WCHAR for the W functions, char
// (in the ANSI code page) for the A functions.
enum class PlainStrings { Wide, Narrow };

// Formats `format` with `args` into `out`, keeping at most `limit` characters. Returns
// false when the full text would have been longer than `limit` (out then holds its first
// `limit` characters).
bool FormatWide(const WCHAR* format, va_list args, PlainStrings plain, size_t limit, std::u16string& out);

}  // namespace zunt::win

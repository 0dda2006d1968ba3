// Internal text helpers of the stand-in: UTF-16 <-> UTF-8 and Windows' case-insensitive
// comparison of names (file names, registry keys, INI sections, printer data names).
#pragma once

#include "base/wintypes.h"

#include <string>
#include <string_view>

namespace zunt::win {

// Length of a zero-terminated UTF-16 string (0 for null).
size_t WideLength(const WCHAR* s);
std::u16string_view WideView(const WCHAR* s);
// A copy of a zero-terminated UTF-16 string; empty for null.
inline std::u16string WideString(const WCHAR* s) { return std::u16string(WideView(s)); }

// Strict conversions: false for lone surrogates or malformed UTF-8.
bool Utf16ToUtf8(std::u16string_view in, std::string& out);
bool Utf8ToUtf16(std::string_view in, std::u16string& out);
// Lenient forms for messages and settings: bad units become U+FFFD.
std::string ToUtf8(std::u16string_view in);
std::u16string ToUtf16(std::string_view in);

// Upper case as Windows folds names (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic,
// full-width Latin); other characters compare as they are.
char16_t UpcaseChar(char16_t c);
std::u16string Upcase(std::u16string_view s);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
// <0, 0, >0 comparing upcased units, as lstrcmpiW orders names for storage.
int CompareIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace zunt::win

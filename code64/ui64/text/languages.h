// Lookups in the driver's one language table (ItmGetLanguageTable): driver language ids,
// two-letter codes, Windows language ids and file names. The lookups the core needs
// itself (the code of an id, the language of a file name or a help file, the display
// language's code) are the core's; these are the interface library's.
#pragma once
#include "printer/language_codes.h"

#include "windows.h"

#include <cstdint>

inline constexpr std::uint16_t kLanguageNone = 0xFFFF;

// The id of the first row whose code equals `code` in any letter case; 1 (us) when null
// or unknown.
std::uint16_t ResLanguageIdOfCode(const WCHAR* code);
// The code as the table writes it; "us" when null or unknown.
const WCHAR* ResNormaliseLanguageCode(const WCHAR* code);
// The normalised code of the two characters before the last '.' of the file name's leaf;
// "us" when null, without a '.', or with fewer than two characters before it.
const WCHAR* ResLanguageCodeOfFileName(const WCHAR* fileName);
// The table's row for a Windows language: the first with this primary language whose
// sublanguage is any (0) or, when both are given, equal. kLanguageNone when none.
std::uint16_t ResLanguageIdOfLangId(std::uint16_t primary, std::uint16_t sub);
// The same for a locale id (its low 10 bits and the next 6).
std::uint16_t ResLanguageIdOfLcid(LCID lcid);
// The language of the user's default locale.
std::uint16_t ResGetUserLanguageId();
// 1 when the table has the id, else 0.
int ResIsKnownLanguageId(std::int16_t id);

/*
 * Turns language codes, file names and Windows language ids into rows of one language table by
 * linear search up to its end row. The first matching row wins, so the table's order decides
 * between several candidates.
 */
#include "text/languages.h"

#include "language/resource_strings.h"
#include "zunt/model/model_constants.h"

#include <string_view>

namespace {

// Folds A to Z only. The table's side is compared as it stands, so its codes must be lower case to
// match.
WCHAR Lower(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

// The row whose two-letter code equals the two characters, in any case.
const LanguageRow* RowOfCode(WCHAR a, WCHAR b) {
    for (const LanguageRow* row = ItmGetLanguageTable(); row->languageId != -1; ++row)
        if (row->code[0] == Lower(a) && row->code[1] == Lower(b)) return row;
    return nullptr;
}

const LanguageRow* RowOfCode(const WCHAR* code) {
    // Exactly two characters are accepted: "e" and "en-US" both give null.
    if (!code || !code[0] || !code[1] || code[2]) return nullptr;
    return RowOfCode(code[0], code[1]);
}

// The two characters before the last '.' of the leaf, or null.
const LanguageRow* RowOfFileName(const WCHAR* fileName) {
    if (!fileName) return nullptr;
    std::u16string_view name(fileName);
    // The folders are cut off first, so a dot in a folder name is not taken. For
    // "C:\help\manual_DE.chm" the dot is at 9 in the leaf, and "DE" is looked up.
    const std::size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
    const std::size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string_view::npos || dot < 2) return nullptr;
    return RowOfCode(name[dot - 2], name[dot - 1]);
}

}  // namespace

std::uint16_t ResLanguageIdOfCode(const WCHAR* code) {
    const LanguageRow* row = RowOfCode(code);
    return row ? static_cast<std::uint16_t>(row->languageId) : 1;
}

const WCHAR* ResNormaliseLanguageCode(const WCHAR* code) {
    const LanguageRow* row = RowOfCode(code);
    return row ? row->code : u"us";
}

const WCHAR* ResLanguageCodeOfFileName(const WCHAR* fileName) {
    const LanguageRow* row = RowOfFileName(fileName);
    return row ? row->code : u"us";
}

std::uint16_t ResLanguageIdOfLangId(std::uint16_t primary, std::uint16_t sub) {
    // A row with subLanguage 0 matches only when sub is 0 too.
    for (const LanguageRow* row = ItmGetLanguageTable(); row->primaryLangId != 0xFFFF && row->languageId != -1; ++row)
        if (row->primaryLangId == primary && (sub == 0 || (row->subLanguage != 0 && row->subLanguage == sub)))
            return static_cast<std::uint16_t>(row->languageId);
    return kLanguageNone;
}

std::uint16_t ResLanguageIdOfLcid(LCID lcid) {
    // 0x0809 gives primary 9 and sublanguage 2; the sort bits above bit 15 are dropped.
    return ResLanguageIdOfLangId(static_cast<std::uint16_t>(lcid & 0x3FF),
                                 static_cast<std::uint16_t>((lcid >> 10) & 0x3F));
}

std::uint16_t ResGetUserLanguageId() { return ResLanguageIdOfLcid(GetUserDefaultLCID()); }

int ResIsKnownLanguageId(std::int16_t id) {
    if (id == -1) return 0;
    for (const LanguageRow* row = ItmGetLanguageTable(); row->languageId != -1; ++row)
        if (row->languageId == id) return 1;
    return 0;
}

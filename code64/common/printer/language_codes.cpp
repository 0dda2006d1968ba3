/*
 * Translates between driver language ids, two-letter codes and Windows language ids by scanning
 * one table that ends at id -1. A context's language comes from its stored item, the driver's help
 * file or the printer's help-file name; both file names pass through ResLanguageIdOfFileName, and
 * the code getters turn the id into letters.
 */
#include "printer/language_codes.h"

#include "core/driver_record.h"
#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"

#include <string>
#include <string_view>

namespace {

// Folds ASCII letters only, independent of the locale; the table's codes are compared as they
// stand.
WCHAR Lower(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

}  // namespace

const WCHAR* ResLanguageCodeOfId(std::int32_t languageId) {
    for (const LanguageRow* row = ItmGetLanguageTable(); row->languageId != -1; ++row)
        if (row->languageId == languageId) return row->code;
    return u"us";
}

std::uint16_t ResLanguageIdOfFileName(const WCHAR* fileName) {
    if (!fileName || !fileName[0]) return 1;
    std::u16string_view name(fileName);
    const std::size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
    const std::size_t dot = name.find_last_of(u'.');
    // The path is already cut off, so a dot in a folder name cannot match. Two characters must
    // precede the dot for the reads below: in "abDE.hlp" the dot is at 4 and the letters are "de".
    if (dot == std::u16string_view::npos || dot < 2) return 1;
    const WCHAR a = Lower(name[dot - 2]), b = Lower(name[dot - 1]);
    for (const LanguageRow* row = ItmGetLanguageTable(); row->languageId != -1; ++row)
        if (row->code[0] == a && row->code[1] == b) return static_cast<std::uint16_t>(row->languageId);
    return 1;
}

const WCHAR* ResGetLanguageCode(DriverContext* ctx) {
    if (!ctx) return u"us";
    return ResLanguageCodeOfId(static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_zdmLanguageID)));
}

std::uint16_t ResGetHelpFileLanguageId(DriverContext* ctx) {
    if (!ctx) return 1;
    // A scoped record is used first and not released here; otherwise the queried one is freed on
    // return, after its help-file name has been read.
    if (const DRIVER_INFO_3W* scoped = CoreScopedDriverRecord(ctx->hPrinter))
        return ResLanguageIdOfFileName(scoped->pHelpFile);
    SysMemoryPtr<DRIVER_INFO_3W> driver(static_cast<DRIVER_INFO_3W*>(PrnGetDriverInfo(ctx->hPrinter, 3)));
    return driver ? ResLanguageIdOfFileName(driver->pHelpFile) : 1;
}

const WCHAR* ResGetHelpFileLanguageCode(DriverContext* ctx) { return ResLanguageCodeOfId(ResGetHelpFileLanguageId(ctx)); }

std::uint16_t ResGetPrinterHelpLanguageId(DriverContext* ctx) {
    if (!ctx) return 1;
    const std::u16string name = PrnGetHelpFileName(ctx->hPrinter);
    return ResLanguageIdOfFileName(name.c_str());
}

const WCHAR* ResGetPrinterHelpLanguageCode(DriverContext* ctx) {
    return ResLanguageCodeOfId(ResGetPrinterHelpLanguageId(ctx));
}

std::uint8_t ResGetLangIds(std::uint8_t id, std::uint16_t* sub) {
    if (sub) *sub = 0;
    for (const LanguageRow* row = ItmGetLanguageTable(); row->languageId != -1; ++row) {
        if (row->languageId != id) continue;
        if (sub && row->subLanguage != 0) *sub = row->subLanguage;
        // The first row with the id supplies both values, so the sublanguage belongs to the
        // returned primary language.
        return static_cast<std::uint8_t>(row->primaryLangId & 0xFF);
    }
    return 0;
}

std::uint8_t ResGetPrimaryLangId(std::uint8_t id) { return ResGetLangIds(id, nullptr); }

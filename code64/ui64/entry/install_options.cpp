/*
 * Moves language, paper, unit and user code between a printer's section in the options INI, the
 * install options of the context's work area, and the settings items. A section is taken only
 * while its "ZuntInstDone" reads 0, and is marked 1 once accepted; otherwise the locale supplies
 * the values. InstApplyInstallOptions then lets the help file's language and the model override
 * these before it sets the items. InstRewriteInstallOptions goes the other way, from items to INI,
 * and reads the section back. Two further services write the user's default folders and replace
 * incomplete free sizes and stamps with the model's defaults.
 */
#include "entry/install_options.h"

#include "caps/device_caps.h"
#include "context/context.h"
#include "context/context_extensions.h"
#include "install/install_services.h"
#include "install/printer_information.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "paper/paper_items.h"
#include "printer/language_codes.h"
#include "printer/printer_info.h"
#include "settingsfiles/free_size_store.h"
#include "settingsfiles/stamps.h"
#include "storage/data_folders.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "storage/settings_items.h"
#include "text/languages.h"
#include "zunt/model/model_constants.h"

#include "windows.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr WCHAR kOptionsIni[] = u"zuntopt.ini";
constexpr DWORD kValueChars = 260;
constexpr int kModelVariantSlot = 37;
// The paper codes are those of the Windows device mode: 1 is DMPAPER_LETTER, 9 is DMPAPER_A4.
constexpr std::uint16_t kPaperLetter = 1;
constexpr std::uint16_t kPaperA4 = 9;
constexpr std::uint16_t kLanguageJapanese = 0;  // the "jp" row
constexpr std::size_t kUserCodeChars = 8;
constexpr std::int32_t kFreeSizeSlots = 10;
constexpr std::uint16_t kWatermarkKindText = 1;
constexpr std::uint16_t kWatermarkKindImage = 2;

using Text = std::array<WCHAR, kValueChars>;

// The digits are plain ASCII, so widening them one by one gives valid UTF-16.
std::u16string Decimal(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

bool OptionsIniPath(DriverContext* ctx, Text& path) {
    return PathInDataDir(path.data(), kValueChars, kOptionsIni, ctx) && path[0];
}

// A key's text; nullopt when the key is absent (a present key may be empty).
std::optional<std::u16string> ReadKey(const WCHAR* section, const WCHAR* key, const WCHAR* file) {
    constexpr WCHAR kAbsent[] = u"\x01";  // no installer writes a control character
    Text value{};
    // The marker comes back only when the key is missing, which is how an absent key is told from
    // an empty one.
    IniReadString(section, key, kAbsent, value.data(), kValueChars, file);
    if (std::u16string_view(value.data()) == kAbsent) return std::nullopt;
    return std::u16string(value.data());
}

// A decimal number of at most five digits, nothing else; nullopt for anything more.
std::optional<std::uint32_t> Number(const std::u16string& text) {
    // Five digits end at 99999, so the sum below cannot overflow 32 bits. An empty text is no
    // number, not 0.
    if (text.empty() || text.size() > 5) return std::nullopt;
    std::uint32_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        // "210" builds up as 2, 21, 210.
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The result says whether the text is acceptable, not whether the flag is on. An absent key leaves
// the output untouched, so the caller must start it at 0; an empty text, "2" or "x" is refused.
bool Flag(const std::optional<std::u16string>& text, std::uint8_t& out) {
    if (!text) return true;  // absent reads 0
    const auto value = Number(*text);
    if (!value || *value > 1) return false;
    out = static_cast<std::uint8_t>(*value);
    return true;
}

// Asks twice, first for the count alone and then for the list itself.
bool PaperOffered(DriverContext* ctx, std::uint32_t paper) {
    const std::int32_t count = CapGetPapers(ctx, nullptr, ITM_dmPaperSize);
    if (count <= 0) return false;
    std::vector<std::uint16_t> papers(static_cast<std::size_t>(count));
    const std::int32_t got = CapGetPapers(ctx, papers.data(), ITM_dmPaperSize);
    // Bounded by both counts, so a second answer larger than the first cannot run past the vector.
    for (std::int32_t i = 0; i < got && i < count; ++i)
        if (papers[static_cast<std::size_t>(i)] == paper) return true;
    return false;
}

void WriteKey(const WCHAR* section, const WCHAR* key, std::int64_t value, const WCHAR* file) {
    IniWriteString(section, key, Decimal(value).c_str(), file);
}

// Returns a reference, so writes land in the shared work area. Callers must have tested ctx and
// ctx->work.
auto& Options(DriverContext* ctx) { return ctx->work->installOptions; }

// Class 0 gives unit 0 with A4; any other class gives unit 1 with Letter.
void SetCountryDefaults(DriverContext* ctx, std::int32_t cls) {
    Options(ctx).countryClass = cls;
    Options(ctx).countryUnit = cls ? 1 : 0;  // inch, metric
    Options(ctx).countryPaper = cls ? kPaperLetter : kPaperA4;
}

// Slot 3 with the language code "jp" gives "FreeSize3jp"; without a code the number ends the name.
std::u16string FreeSizeSection(std::int32_t n, DriverContext* ctx) {
    const WCHAR* code = CtxGetLanguageCode(ctx);
    return u"FreeSize" + Decimal(n) + (code ? code : u"");
}

// An absent key and an empty one both count as empty here, unlike in ReadKey.
bool IsEmpty(const WCHAR* file, const std::u16string& section, const WCHAR* key) {
    Text value{};
    IniReadString(section.c_str(), key, u"", value.data(), kValueChars, file);
    return value[0] == 0;
}

// Looks at all ten slots, not just those in use, and one empty value is enough to answer true.
bool FreeSizesIncomplete(DriverContext* ctx, const WCHAR* ini) {
    for (std::int32_t n = 0; n < kFreeSizeSlots; ++n) {
        const std::u16string section = FreeSizeSection(n, ctx);
        for (const std::uint16_t item : kInstFreeSizeItems) {
            const WCHAR* key = ItmGetMemberName(ctx, item);
            // A free size without a name is a slot the user left unnamed, not a broken one.
            if (!key || !key[0] || item == ITM_wdmFreeSizeName) continue;
            if (IsEmpty(ini, section, key)) return true;
        }
    }
    return false;
}

bool StampIncomplete(DriverContext* ctx, const WCHAR* ini, std::int32_t n) {
    std::array<WCHAR, 64> section{};
    // A stamp whose section name cannot be formed counts as incomplete.
    if (!UlistFormatStampSection(section.data(), section.size(), n, ctx)) return true;
    const WCHAR* kindKey = ItmGetMemberName(ctx, ITM_zdmWmKind);
    // A missing kind reads 0, which is neither text nor image, so the items of both kinds are then
    // excused.
    const auto kind = kindKey ? IniReadInt(section.data(), kindKey, 0, ini) : 0u;
    for (const std::uint16_t item : kInstStampItems) {
        const WCHAR* key = ItmGetMemberName(ctx, item);
        // Only what a stamp's save writes can be missing from it: an item the stamps do
        // not hold would send every stamp back to the model's at every initialisation.
        const ItemDescriptor* descriptor = ItmFindDescriptor(ctx, item);
        if (!key || !key[0] || !descriptor || !SfileHasStampMark(descriptor)) continue;
        const bool textOnly = item == ITM_wdmWmChar || item == ITM_wdmWmCharName;
        const bool imageOnly = item == ITM_wdmWmImage || item == ITM_wdmWmImageName;
        // Values that belong to the other kind may be empty: a text stamp, kind 1, needs no image,
        // and an image stamp, kind 2, needs no characters.
        if ((textOnly && kind != kWatermarkKindText) || (imageOnly && kind != kWatermarkKindImage)) continue;
        if (IsEmpty(ini, section.data(), key)) return true;
    }
    return false;
}

// Replaces the stored sizes with the model's defaults. The snapshot brackets the loop because each
// default is loaded into the context's current items before it is saved.
void ReloadFreeSizes(DriverContext* ctx) {
    CtxPushSnapshot(ctx);
    const std::int32_t defaults = UlistGetDefaultFreeSizeCount(ctx);
    UlistSetFreeSizeCount(ctx, defaults);
    for (std::int32_t n = 0; n < defaults; ++n) {
        UlistLoadDefaultFreeSize(ctx, n);
        UlistSaveFreeSize(ctx, n);
    }
    CtxPopSnapshot(ctx, 1);
}

// With 2 stored and 5 defaults, the count is raised to 5 and all five are written. With 7 stored
// and 5 defaults, the count stays 7 and slots 5 and 6 take default 0.
void ReloadStamps(DriverContext* ctx, std::int32_t stored, std::int32_t defaults) {
    CtxPushSnapshot(ctx);
    std::int32_t count = stored;
    if (stored < defaults) {
        UlistSetStampCount(ctx, defaults);
        count = defaults;
    }
    // Stamps past the model's defaults take its first one.
    for (std::int32_t n = 0; n < count; ++n) {
        UlistLoadDefaultStamp(ctx, n < defaults ? n : 0);
        UlistSaveStamp(ctx, n);
    }
    CtxPopSnapshot(ctx, 1);
}

// The difference between the last and the first value matters to InstApplyInstallOptions: it
// writes locale values into the INI after kNothing, but leaves a refused section's text alone.
enum class Section { kNothing, kApplied, kRefused };

Section ReadSection(const WCHAR* printerName, DriverContext* ctx) {
    if (!printerName || !printerName[0] || !ctx || !ctx->work) return Section::kNothing;
    Text file{};
    if (!OptionsIniPath(ctx, file) || GetFileAttributesW(file.data()) == INVALID_FILE_ATTRIBUTES)
        return Section::kNothing;
    const WCHAR* ini = file.data();
    // Only a value that parses to 0 opens the section. A missing key, an empty one or text that is
    // no number is treated like a section already done.
    if (const auto done = ReadKey(printerName, u"ZuntInstDone", ini); !done || Number(*done) != 0u)
        return Section::kNothing;
    // The language is the one key that must be there; without it the section counts as nothing,
    // whatever else it holds.
    const auto language = ReadKey(printerName, u"DispLang", ini);
    if (!language) return Section::kNothing;

    // Every value is checked before any is taken: a section an installer wrote wrongly is
    // refused whole, and stays for a person to mend.
    const auto languageId = Number(*language);
    if (!languageId || !ResIsKnownLanguageId(static_cast<std::int16_t>(*languageId))) return Section::kRefused;
    std::uint8_t use = 0, fixed = 0;
    if (!Flag(ReadKey(printerName, u"UserCode", ini), use) || !Flag(ReadKey(printerName, u"UserCodeFIX", ini), fixed))
        return Section::kRefused;
    const std::u16string code = ReadKey(printerName, u"UserCodeString", ini).value_or(u"");
    // A code of more than eight characters is refused, not shortened.
    if (code.size() > kUserCodeChars) return Section::kRefused;
    // A paper or unit the installer left out is the locale's.
    InstComputeLocaleDefaults(ctx);
    auto& options = Options(ctx);
    if (const auto paper = ReadKey(printerName, u"DefPaper", ini)) {
        const auto value = Number(*paper);
        // The paper must be a number and one of those the printer offers.
        if (!value || !PaperOffered(ctx, *value)) return Section::kRefused;
        options.countryPaper = static_cast<std::int32_t>(*value);
    }
    if (const auto unit = ReadKey(printerName, u"DefUnit", ini)) {
        const auto value = Number(*unit);
        if (!value || *value > 1) return Section::kRefused;
        options.countryUnit = static_cast<std::int32_t>(*value);
    }
    // The user code and language are stored only once every key has passed its check.
    options.userCodeUse = use;
    options.userCodeFixed = fixed;
    CtxCopyField(options.userCode, std::size(options.userCode), code.c_str());
    options.displayLanguage = static_cast<std::uint16_t>(*languageId);
    // Written last, so a refused section stays open and is checked again next time, while an
    // accepted one is not taken twice.
    IniWriteString(printerName, u"ZuntInstDone", u"1", ini);
    return Section::kApplied;
}

}  // namespace

// False covers both a section with nothing to take and a refused one.
bool InstReadInstallOptions(const WCHAR* printerName, DriverContext* ctx) {
    return ReadSection(printerName, ctx) == Section::kApplied;
}

void InstComputeLocaleDefaults(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    std::uint16_t language = ResGetUserLanguageId();
    // Without a usable user language, the help file's language stands in.
    if (language == kLanguageNone) language = ResGetHelpFileLanguageId(ctx);
    Options(ctx).displayLanguage = language;
    SetCountryDefaults(ctx, InstGetLocaleCountryClass());
}

// Later steps outrank earlier ones: first the section or the locale, then the help file's
// language, then the model's paper. The items are set only after that.
void InstApplyInstallOptions(const WCHAR* printerName, DriverContext* ctx) {
    if (!printerName || !ctx || !ctx->work) return;
    Text file{};
    const bool haveFile = OptionsIniPath(ctx, file);
    const WCHAR* ini = file.data();
    auto& options = Options(ctx);
    const Section section = ReadSection(printerName, ctx);
    if (section == Section::kApplied) {
        // The user code items change only when a section was accepted; otherwise they keep their
        // values.
        ItmSetRawValue(ctx, ITM_zdmLogCodeUse, options.userCodeUse);
        if (ItemDescriptor* item = ItmFindDescriptor(ctx, ITM_zdmLogCode)) ItmSetString(ctx, item, options.userCode);
        DmSetUserCodeFixedFlag(ctx, options.userCodeFixed);
        // The section has no key for the country class, so it comes from the locale even here.
        options.countryClass = InstGetLocaleCountryClass();
    } else {
        // A section refused for a wrong value keeps its text; the locale decides meanwhile.
        InstComputeLocaleDefaults(ctx);
        if (haveFile && section == Section::kNothing) {
            IniKeyWrites writes(ini);
            writes.Write(printerName, u"DispLang", Decimal(options.displayLanguage).c_str());
            writes.Write(printerName, u"DefPaper", Decimal(options.countryPaper).c_str());
            writes.Write(printerName, u"DefUnit", Decimal(options.countryUnit).c_str());
        }
    }
    // The driver package's language (its help file) has the last word.
    const std::uint16_t help = ResGetHelpFileLanguageId(ctx);
    if (help != options.displayLanguage) {
        options.displayLanguage = help;
        // Japanese brings A4 and unit 0 with it, replacing even a paper and unit the section gave.
        // Other languages change the language alone.
        if (help == kLanguageJapanese) {
            options.countryPaper = kPaperA4;
            options.countryUnit = 0;
        }
        if (haveFile) {
            WriteKey(printerName, u"DispLang", help, ini);
            if (help == kLanguageJapanese) {
                WriteKey(printerName, u"DefPaper", kPaperA4, ini);
                WriteKey(printerName, u"DefUnit", 0, ini);
            }
        }
    }
    // A model with 0 in this slot gets A4 whatever was chosen above. The unit stays as it was.
    if (ctx->model && ctx->model->slot[kModelVariantSlot] == 0) {
        options.countryPaper = kPaperA4;
        if (haveFile) WriteKey(printerName, u"DefPaper", kPaperA4, ini);
    }
    ItmSetRawValue(ctx, ITM_zdmLanguageID, options.displayLanguage);
    ItmSetRawValue(ctx, ITM_zdmDspLanguageID, options.displayLanguage);
    ItmSetRawValue(ctx, ITM_zdmLocaleID, static_cast<std::uint64_t>(options.countryClass));
    ItmSetRawValue(ctx, ITM_zdmDspUnit, static_cast<std::uint64_t>(options.countryUnit));
    ItmSetRawValue(ctx, ITM_dmPaperSize, static_cast<std::uint64_t>(options.countryPaper));
    // The paper's public extent and geometry follow its code, or the stored default would
    // name Letter with the description's default paper's length and width.
    ItmRefreshPaperItems(ctx, 1);
}

// Rebuilds the section from the current items, opens it and reads it back, so the shared install
// options match the items again.
int InstRewriteInstallOptions(const WCHAR* printerName, DriverContext* ctx) {
    if (!printerName || !ctx || !ctx->work) return 0;
    Text file{};
    if (!OptionsIniPath(ctx, file)) return 0;
    const auto cls = static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_zdmLocaleID));
    // Letter goes with classes 1, 2 and 5, A4 with all others. The unit is not derived from the
    // class but taken from its own item.
    const bool inch = cls == 1 || cls == 2 || cls == 5;
    {
        // The block ends this writer before InstWriteUserCodeOptions opens another one on the same
        // file.
        IniKeyWrites writes(file.data());
        writes.Write(printerName, u"DispLang", Decimal(static_cast<std::int64_t>(ItmGetRawValue(ctx, ITM_zdmLanguageID))).c_str());
        writes.Write(printerName, u"DefPaper", Decimal(inch ? kPaperLetter : kPaperA4).c_str());
        writes.Write(printerName, u"DefUnit", Decimal(static_cast<std::int64_t>(ItmGetRawValue(ctx, ITM_zdmDspUnit))).c_str());
    }
    InstWriteUserCodeOptions(printerName, 0, ctx);
    // Must come after the other keys and before the read: InstReadInstallOptions takes the section
    // only at 0 and sets it to 1 again on success.
    IniWriteString(printerName, u"ZuntInstDone", u"0", file.data());
    InstReadInstallOptions(printerName, ctx);
    return 1;
}

// Mode 0 writes the flags and the code, mode 2 only switches both flags off and leaves the stored
// code alone; other modes are refused. In mode 0, false also means that there was no code to
// write.
bool InstWriteUserCodeOptions(const WCHAR* printerName, std::int32_t mode, DriverContext* ctx) {
    if (!printerName || !ctx || (mode != 0 && mode != 2)) return false;
    Text file{};
    if (!OptionsIniPath(ctx, file)) return false;
    IniKeyWrites writes(file.data());
    // The off state is written first, so leaving early below cannot keep an old code switched on.
    writes.Write(printerName, u"UserCode", u"0");
    writes.Write(printerName, u"UserCodeFIX", u"0");
    if (mode == 2) return true;
    writes.Write(printerName, u"UserCodeString", u"");
    std::array<WCHAR, 16> code{};
    ItemDescriptor* item = ItmFindDescriptor(ctx, ITM_zdmLogCode);
    // A code is written only when its use is switched on and the item yields a text that is not
    // empty.
    if (ItmGetRawValue(ctx, ITM_zdmLogCodeUse) == 0 || !item || !ItmGetString(ctx, item, code.data(), code.size()) ||
        !code[0])
        return false;
    writes.Write(printerName, u"UserCode", u"1");
    writes.Write(printerName, u"UserCodeFIX", u"1");
    writes.Write(printerName, u"UserCodeString", code.data());
    return true;
}

int InstWriteUserDefaultPaths(HANDLE hPrinter) {
    Text ini{}, printer{}, folder{};
    if (!CtxBuildSettingsIniPath(ini.data(), kValueChars, 1, hPrinter) || !ini[0]) return 0;
    if (!CtxQueryPrinterName(hPrinter, printer.data(), kValueChars) || !printer[0]) return 0;
    const std::uint32_t length = PathGetUserDataDirOfHandle(folder.data(), kValueChars, hPrinter);
    // The 9 is the longest tail, a backslash and "PREVIEW", plus the terminator. A folder of 250
    // characters passes with 259; one of 251 is refused.
    if (length == 0 || length + 9 >= kValueChars) return 0;
    const std::u16string base = std::u16string(folder.data(), length) + u"\\";
    IniKeyWrites writes(ini.data());
    writes.Write(printer.data(), u"DrvDefJobMergePath", (base + u"QLP").c_str());
    writes.Write(printer.data(), u"DrvDefPreviewPath", (base + u"PREVIEW").c_str());
    // Flushed by hand so that a failed write shows in the result.
    return writes.Flush() ? 1 : 0;
}

// True means that the check could run, not that anything was replaced. It needs the INI paths, the
// printer's section and the language section.
bool InstRepairFreeSizesAndStamps(DriverContext* ctx) {
    if (!ctx || !ctx->work) return false;
    const WCHAR* model = CtxGetModelIniPath(ctx);
    const std::u16string ini = CtxGetSettingsIniPath(ctx) ? CtxGetSettingsIniPath(ctx) : u"";
    const WCHAR* printer = CtxGetSectionName(ctx);
    const WCHAR* language = CtxGetLanguageSection(ctx);
    if (!model || !model[0] || ini.empty() || !printer || !printer[0] || !language || !language[0]) return false;
    // One incomplete size causes all of them to be reloaded, including those that were in order.
    if (FreeSizesIncomplete(ctx, ini.c_str())) ReloadFreeSizes(ctx);
    const std::int32_t stored = UlistGetStampCount(ctx);
    // Having no stored stamps counts as incomplete, and the search stops at the first faulty one.
    bool incomplete = stored <= 0;
    for (std::int32_t n = 0; n < stored && !incomplete; ++n) incomplete = StampIncomplete(ctx, ini.c_str(), n);
    if (incomplete) ReloadStamps(ctx, stored, UlistGetDefaultStampCount(ctx));
    return true;
}

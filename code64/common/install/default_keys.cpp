/*
 * Fills and clears a fixed set of keys in the printer's section of the settings INI. The key table
 * drives the work: a row's kind decides which mode touches it. InstCopyDefaultKeys checks that the
 * INI path and the section names exist, then either runs the seeding pass or writes one value to a
 * range of kinds. Seeding reads the model INI, writes the collected keys, and after that has the
 * device-mode items stored, in that order.
 */
#include "install/default_keys.h"

#include "context/context.h"
#include "printer/printer_info.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/path_compose.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"

#include "windows.h"

#include <array>
#include <string>

namespace {

// A key may appear under several kinds: "DefaultZst" is reached by kind 1 and by kind 3, so modes
// 1 and 3 both set it. The extra element holds the null key that ends the loops below, so a new
// row also needs kDefaultKeyRows raised.
constexpr DefaultKeyRow kDefaultKeyTable[kDefaultKeyRows + 1] = {
    {u"MergeKey", 0},
    {u"MergeSubKey", 0},
    {u"MergeFilePath", 0},
    {u"MergeFileName", 0},
    {u"DrvDefJobMergeFileName", 0},
    {u"DrvDefJobMergeFileExt", 0},
    {u"DrvDefJobMergePath", 0},
    {u"APIJobMergeFileName", 0},
    {u"APIJobMergePath", 0},
    {u"APIUseFlag", 0},
    {u"DriverJobMergeFileName", 0},
    {u"DriverJobMergePath", 0},
    {u"SAVEPrnMethod", 0},
    {u"SAVEACT_FILEMERGEPRINT", 0},
    {u"APIAPLName", 0},
    {u"APIAPLInfo", 0},
    {u"DefaultZst", 1},
    {u"PresetRefresh", 2},
    {u"DefaultZst", 3},
    {u"BatchInstZst", 3},
    {u"BatchInstZst", 4},
    {u"DrvDefPreviewPath", 0},
    {nullptr, 0},
};

constexpr char16_t kPresetRefresh[] = u"PresetRefresh";

bool Present(const WCHAR* text) { return text && text[0]; }

// The two path keys are kept per Windows family in the model INI.
std::u16string ModelKeyOf(const char16_t* key) {
    // The suffix serves the lookup in the model INI alone: "DrvDefPreviewPath2k" is read there,
    // and its value is stored under plain "DrvDefPreviewPath".
    std::u16string name(key);
    if (name == u"DrvDefJobMergePath" || name == u"DrvDefPreviewPath") name += SysIsNt5OrLater() ? u"2k" : u"nt";
    return name;
}

// Handles kinds 0 and 2; rows of kinds 1, 3 and 4 pass through the loop untouched.
void SeedFromModel(DriverContext* ctx, std::int32_t mode, const WCHAR* ini, const WCHAR* section) {
    const WCHAR* modelIni = CtxGetModelIniPath(ctx);
    const WCHAR* language = CtxGetLanguageSection(ctx);
    // The keys go into the settings INI in one rewrite, before the items' pass writes it.
    IniKeyWrites writes(ini);
    for (const DefaultKeyRow* row = kDefaultKeyTable; row->key; ++row) {
        if (row->kind == 0) {
            // Starts zero-filled for each row, so when the model INI's path is not absolute the
            // value counts as empty, and both modes then write the key as empty.
            std::array<WCHAR, MAX_PATH> value{};
            if (PathIsAbsolute(modelIni))
                IniReadString(language, ModelKeyOf(row->key).c_str(), u"", value.data(),
                              static_cast<DWORD>(value.size()), modelIni);
            // A reload leaves every key the model defines as the user has it.
            if (mode == kDefaultKeysSeed || !value[0]) writes.Write(section, row->key, value.data());
        } else if (row->kind == 2) {
            std::uint32_t marker = 0;
            // A reload sets the marker without asking the printer data. A seed needs a successful
            // read and a nonzero value, otherwise "0" is written.
            const bool set = mode == kDefaultKeysReload ||
                             (PrnGetData(ctx->hPrinter, &marker, sizeof marker, kPresetRefresh) && marker != 0);
            writes.Write(section, row->key, set ? u"1" : u"0");
        }
    }
    // `writes` is still in scope here, so the keys have to be pushed out explicitly before the
    // items are saved.
    writes.Flush();
    PrnSaveSections3And1(ctx->hPrinter, ctx);
}

// Both bounds are inclusive. The range 3 to 4 meets "DefaultZst" once and "BatchInstZst" twice,
// the second write repeating the same value. A null value is how the delete mode removes the keys.
void WriteKind(const WCHAR* ini, const WCHAR* section, std::int32_t first, std::int32_t last, const WCHAR* value) {
    for (const DefaultKeyRow* row = kDefaultKeyTable; row->key; ++row)
        if (row->kind >= first && row->kind <= last) IniWriteString(section, row->key, value, ini);
}

}  // namespace

const DefaultKeyRow* InstGetDefaultKeyTable() { return kDefaultKeyTable; }

int InstCopyDefaultKeys(DriverContext* ctx, std::int32_t mode, const WCHAR* value) {
    if (!ctx || !ctx->work) return 0;
    const std::u16string ini = CtxGetSettingsIniPath(ctx) ? CtxGetSettingsIniPath(ctx) : u"";
    const WCHAR* section = CtxGetSectionName(ctx);
    if (ini.empty() || !Present(section) || !Present(CtxGetLanguageSection(ctx))) return 0;
    const std::u16string printer(section);  // the name stays put while keys are written
    switch (mode) {
        case kDefaultKeysSeed:
        case kDefaultKeysReload: SeedFromModel(ctx, mode, ini.c_str(), printer.c_str()); break;
        case kDefaultKeysDefaultFile:
            if (!value) return 0;
            WriteKind(ini.c_str(), printer.c_str(), 1, 1, value);
            break;
        case kDefaultKeysBatchFile: WriteKind(ini.c_str(), printer.c_str(), 3, 4, value); break;
        case kDefaultKeysDeleteBatchFile: WriteKind(ini.c_str(), printer.c_str(), 3, 4, nullptr); break;
        default: break;
    }
    // Unknown modes arrive here too, and write results are not looked at: 1 means that the
    // preconditions held, not that the INI changed.
    return 1;
}

int UlistCopyDefaultKeys(DriverContext* ctx) { return InstCopyDefaultKeys(ctx, kDefaultKeysReload, nullptr); }

// `out` is emptied before the other checks, so a caller with a valid buffer finds an empty string
// after those early failures.
int InstReadModelDefaultZst(WCHAR* out, DriverContext* ctx) {
    if (!out) return 0;
    out[0] = 0;
    if (!ctx) return 0;
    const WCHAR* modelIni = CtxGetModelIniPath(ctx);
    if (!PathIsAbsolute(modelIni)) return 0;
    return IniReadString(CtxGetLanguageCode(ctx), u"DefaultZst", u"", out, MAX_PATH, modelIni) > 0 ? 1 : 0;
}

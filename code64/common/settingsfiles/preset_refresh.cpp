/*
 * Rebuilds the printer's preset list against the package named in the settings INI. The listed
 * rows and the package's default names are read into memory first, then stale rows are marked and,
 * if asked for, put to the user. Only then is the list cleared, the surviving rows appended again
 * and the package's defaults installed. Anything that can refuse the refresh has to come before
 * the clearing, since nothing puts the old list back.
 */
#include "settingsfiles/preset_refresh.h"

#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "rules/active_option_node.h"
#include "rules/alerts.h"
#include "settingsfiles/condition_sections.h"
#include "settingsfiles/default_lists.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/settings_files.h"
#include "storage/ini_access.h"
#include "storage/path_compose.h"
#include "storage/path_names.h"
#include "storage/printer_paths.h"
#include "storage/settings_items.h"
#include "zunt/model/model_tables.h"

#include "windows.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kPathChars = 260;
constexpr std::uint32_t kTitleChars = 513;
constexpr INT kNoCount = 0xFFFF;
constexpr std::uint32_t kRefreshFlags = kInstListRegister | kInstListCheckApplicable | kInstListAddMissing;  // 0xC1
constexpr std::uint32_t kValidityLoadFlags = SFILE_QUIET | SFILE_PRESET;  // 0x8004

// Shared by the whole process and atomic, so it can be set while a refresh runs on another thread.
std::atomic<InstStalePresetsPrompt> gPrompt{nullptr};

std::u16string Decimal(std::uint32_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

bool EqualIgnoringCase(const WCHAR* a, const WCHAR* b) { return lstrcmpiW(a, b) == 0; }

// The text after a leaf's last dot; empty when it has none.
std::u16string ExtensionOf(const WCHAR* path) {
    // Only the leaf is searched, so a dot in a folder name does not count: "a.b\c" gives an empty
    // text and "c.x.zsr" gives "zsr".
    const std::u16string leaf(PathFindLeaf(path));
    const std::size_t dot = leaf.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : leaf.substr(dot + 1);
}

std::vector<PresetRow> ReadListedPresets(DriverContext* ctx) {
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const WCHAR* section = CtxGetPrinterName(ctx);
    const UINT count = IniReadInt(section, u"Count", 0, ini);
    // The cap keeps a huge "Count" from sizing the vector. Entries past it are not read, so they
    // are not appended again after the list is cleared.
    std::vector<PresetRow> rows(std::min<UINT>(count, kInstPresetListLimit));
    for (std::size_t n = 0; n < rows.size(); ++n) {
        PresetRow& row = rows[n];
        std::memset(&row, 0, sizeof row);
        WCHAR key[kUlistPresetKeyChars] = {};
        UlistFormatPresetKey(key, static_cast<std::int32_t>(n), 0);
        IniReadString(section, key, u"", row.path, kPathChars, ini);
        PathSetPresetExtension(row.zsdPath, row.path, kPathChars);
        UlistFormatPresetKey(key, static_cast<std::int32_t>(n), 1);
        IniReadString(section, key, u"", row.name, kTitleChars, ini);
        UlistFormatPresetKey(key, static_cast<std::int32_t>(n), 2);
        IniReadString(section, key, u"", row.comment, kTitleChars, ini);
    }
    return rows;
}

}  // namespace

bool InstIsPresetStillValid(const WCHAR* file, DriverContext* ctx) {
    // With nothing to test, the answer is true, which keeps the preset in the list.
    if (!file || !ctx || !ctx->devmode) return true;
    auto saved = std::make_unique<DevmodeRecord>();
    // The load below writes into the live device mode, so the whole record is copied first. Any
    // new exit between here and the copy back at the end must restore it too.
    std::memcpy(saved.get(), ctx->devmode, sizeof(DevmodeRecord));
    SfileLoad(ctx->hPrinter, file, kValidityLoadFlags, ctx);
    bool valid = true;
    // A file refused for its header or the lock stays: only its own settings can make it stale.
    if ((CtxGetLastError(ctx) & 1) == 0) {
        const OptionNode* node = nullptr;
        if (const ItemControlRow* row = ItmFindItemControl(ITM_zdmPresetNo))
            if (PageRecord* page = CtxFindPage(ctx, row->page))
                if (ControlRecord* control = CtxFindControl(ctx, page, row->control))
                    node = static_cast<const OptionNode*>(control->node);
        // Reached when the item has no control row, page or control, or the control has no node.
        // If this search finds none either, no alert can be looked up and the preset counts as
        // valid.
        if (!node) node = DescFindActiveOptionNode(ITM_zdmPresetNo, ctx);
        valid = !(node && RuleGetActiveAlert(node, ctx) > 0);
    }
    std::memcpy(ctx->devmode, saved.get(), sizeof(DevmodeRecord));
    return valid;
}

bool InstRefreshDefaultPresets(DriverContext* ctx, bool ask) {
    if (!ctx || !ctx->work) return false;
    std::vector<PresetRow> rows = ReadListedPresets(ctx);

    // The package the printer was installed from and its default preset files.
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const WCHAR* printer = CtxGetPrinterName(ctx);
    WCHAR package[kPathChars] = {};
    IniReadString(printer, u"DefaultZst", u"", package, kPathChars, ini);
    if (!package[0] || !PathIsAbsolute(package)) return false;
    const WCHAR* language = CtxGetLanguageCode(ctx);
    if (!language) return false;
    const UINT count = IniReadInt(language, u"NumDeficonfiles", kNoCount, package);
    // kNoCount is the default for a missing key, so a package without the key ends the refresh,
    // while one that states 0 goes on with no default names.
    if (count == static_cast<UINT>(kNoCount)) return false;
    std::vector<std::u16string> defaults;
    // Package keys count from 1 (Deficonfiles1, Deficonfiles2), unlike the PresetList keys, which
    // count from 0.
    for (UINT i = 1; i <= count && i < 0xFFFF; ++i) {
        WCHAR name[kPathChars] = {};
        const std::u16string key = u"Deficonfiles" + Decimal(i);
        IniReadString(language, key.c_str(), u"", name, kPathChars, package);
        // A single missing or unresolved name gives up the whole refresh, while the list is still
        // untouched.
        if (!name[0] || !SfileResolveName(name, kPathChars, ctx)) return false;
        defaults.emplace_back(name);
    }

    // Stale presets: a package copy ("zsr") whose default file no longer applies, any
    // other listed file that no longer loads cleanly.
    bool anyStale = false;
    for (PresetRow& row : rows) {
        const std::u16string extension = ExtensionOf(row.path);
        if (extension.empty()) continue;
        // A "zsr" row is tested only when its zsdPath has the same leaf as one of the package's
        // defaults; without such a match it stays. Failing either the conditions or the watermark
        // key check makes it stale.
        if (extension == u"zsr") {
            for (const std::u16string& file : defaults)
                if (EqualIgnoringCase(PathFindLeaf(file.c_str()), PathFindLeaf(row.zsdPath)) &&
                    (!SfileCheckConditions(row.path, ctx) || !SfileCheckWatermarkKey(row.path, ctx))) {
                    row.stale = 1;
                    break;
                }
        } else if (!InstIsPresetStillValid(row.path, ctx)) {
            row.stale = 1;
        }
        anyStale = anyStale || row.stale;
    }
    if (anyStale && ask) {
        std::u16string names;
        for (const PresetRow& row : rows)
            if (row.stale) names += std::u16string(u"  ") + row.name;
        // The pointer is loaded once into a local, so the one tested is the one called even if
        // another thread replaces it meanwhile.
        if (const InstStalePresetsPrompt prompt = gPrompt.load(); prompt && !prompt(ctx, names.c_str())) return false;
    }

    // Appending again closes the gaps: if entry 1 of 0, 1 and 2 is stale, the old entry 2 becomes
    // PresetList1. The rows hold their own copies of path, name and comment, so clearing the list
    // does not affect them.
    UcfClearPresetList(ctx);
    for (const PresetRow& row : rows)
        if (!row.stale) UcfAppendPreset(ctx, row.path, row.name, row.comment);
    // The rows are passed with the stale ones still among them and marked, so their positions here
    // can differ from the new entry numbers.
    return InstInstallDefaultPresets(package, language, kRefreshFlags, ctx, static_cast<std::int32_t>(rows.size()),
                                     rows.data()) != 0;
}

// Passing null removes the prompt, and a later refresh then goes on without asking.
void InstSetStalePresetsPrompt(InstStalePresetsPrompt prompt) { gPrompt.store(prompt); }

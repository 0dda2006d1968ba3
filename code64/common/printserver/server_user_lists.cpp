// The merge of the user lists a pull fetched (the marker INI, the server's settings INI)
// into the user's settings INI, and of the fetched preset and quality files into the
// files the user's lists name.
#include "context/context_extensions.h"
#include "core/ansi_text.h"
#include "printer/printer_info.h"
#include "printserver/server_pull.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/quality_lists.h"
#include "settingsfiles/settings_files.h"
#include "storage/data_folders.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "storage/settings_items.h"
#include "zunt/model/model_constants.h"

#include "windows.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kValueChars = 1024;

constexpr const WCHAR* kFreeSizeKeys[] = {u"wdmFreeSizeName", u"wdmFreeSizeWidth", u"wdmFreeSizeLength",
                                          u"wdmFreeSizeTray", u"wdmFreeSizeOrient"};
constexpr const WCHAR* kStampKeys[] = {
    u"zdmWmKind",     u"wdmWmOpaque",    u"wdmWmUnit",       u"wdmWmDensity",    u"wdmWmEffect",
    u"wdmWmPosi",     u"wdmWmPosiTile",  u"wdmWmPage",       u"wdmWmStartPage",  u"wdmWmEndPage",
    u"wdmWmAngle",    u"zdmWmID",        u"wdmWmFontName",   u"wdmWmFontPoint",  u"wdmWmColor",
    u"wdmWmColorR",   u"wdmWmColorG",    u"wdmWmColorB",     u"wdmWmFontStyle",  u"wdmWmFontScale",
    u"wdmWmChar",     u"wdmWmImage",     u"wdmWmCharName",   u"wdmWmImageName",  u"wdmWmFont",
    u"wdmWMPrinterStamp2PlanePrint",     u"wdmWMFuncSelectOrder"};

std::u16string Format(const char* format, std::int32_t n, const WCHAR* suffix = u"") {
    char narrow[40];
    std::snprintf(narrow, sizeof narrow, format, n);
    WCHAR wide[40] = {};
    ResAnsiToWide(wide, narrow, 40);
    return std::u16string(wide) + suffix;
}

std::u16string Number(std::int32_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string Read(const std::u16string& section, const std::u16string& key, const std::u16string& file) {
    std::vector<WCHAR> value(kValueChars, 0);
    IniReadString(section.c_str(), key.c_str(), u"", value.data(), kValueChars, file.c_str());
    return value.data();
}

std::u16string LeafOf(const std::u16string& path) {
    const std::size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// A counted group of sections ("FreeSize%d%s", "Stamp%d%s"): the count of the language
// section, then each section's keys (empty values too; "ZstVersion" only when not empty).
void CopyCountedSections(const std::u16string& marker, IniKeyWrites& user, const std::u16string& language,
                         const WCHAR* countKey, const char* sectionFormat, const WCHAR* const* keys,
                         std::size_t keyCount) {
    const std::int32_t n = static_cast<std::int32_t>(IniReadInt(language.c_str(), countKey, 0, marker.c_str()));
    user.Write(language.c_str(), countKey, Number(n).c_str());
    for (std::int32_t i = 0; i < n && i < 0x10000; ++i) {
        const std::u16string section = Format(sectionFormat, i, language.c_str());
        const std::u16string version = Read(section, u"ZstVersion", marker);
        if (!version.empty()) user.Write(section.c_str(), u"ZstVersion", version.c_str());
        for (std::size_t k = 0; k < keyCount; ++k)
            user.Write(section.c_str(), keys[k], Read(section, keys[k], marker).c_str());
    }
}

// A list of the server printer's section ("PresetList%d" under "Count"): the count and
// each entry's file, now in the machine data folder, with its name (and comment) keys.
std::int32_t CopyList(const std::u16string& marker, IniKeyWrites& user, const WCHAR* server, const WCHAR* printer,
                      const std::u16string& machine, const WCHAR* countKey, const char* keyFormat, bool comments) {
    const std::int32_t n = static_cast<std::int32_t>(IniReadInt(server, countKey, 0, marker.c_str()));
    user.Write(printer, countKey, Number(n).c_str());
    for (std::int32_t i = 0; i < n && i < 0x10000; ++i) {
        const std::u16string key = Format(keyFormat, i);
        user.Write(printer, key.c_str(), (machine + u"\\" + LeafOf(Read(server, key, marker))).c_str());
        user.Write(printer, (key + u"Name").c_str(), Read(server, key + u"Name", marker).c_str());
        if (comments) user.Write(printer, (key + u"Comment").c_str(), Read(server, key + u"Comment", marker).c_str());
    }
    return n;
}

// Each listed file fetched into the printer's folder loaded as the server's section
// (the context's printer name is the server printer's meanwhile) and stored as entry i.
void StoreListedFiles(ServerLibraryState* state, DriverContext* ctx, const std::u16string& folder,
                      std::int32_t count, const char* keyFormat, std::uint32_t flags,
                      void (*store)(DriverContext*, std::int32_t)) {
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    for (std::int32_t i = 0; i < count && i < 0x10000; ++i) {
        const std::u16string listed = Read(CtxGetPrinterName(ctx), Format(keyFormat, i), ini);
        const std::u16string fetched = folder + u"\\" + LeafOf(listed);
        {
            SrvServerNameScope serverName(ctx, state->serverPrinter);
            SfileLoad(ctx->hPrinter, fetched.c_str(), flags, ctx);
        }
        store(ctx, i);
    }
}

}  // namespace

bool SrvMergeServerUserLists(ServerLibraryState* state, DriverContext* ctx) {
    if (!state || !ctx) return false;
    WCHAR machine[MAX_PATH] = {};
    if (!PathGetMachineDataDir(machine, MAX_PATH, ctx)) return false;
    const WCHAR* userIni = CtxGetSettingsIniPath(ctx);
    const WCHAR* iniName = ModelText(ctx->model ? *ctx->model : CtxGetModelConstants(), kModelSettingsIniName);
    const std::u16string machineIni = std::u16string(machine) + u"\\" + iniName;
    // A user of the machine-wide settings INI has nothing of their own to merge into.
    if (!userIni || !userIni[0] || lstrcmpiW(userIni, machineIni.c_str()) == 0) return false;
    const std::u16string marker = SrvMarkerIniPath(ctx);
    const std::u16string folder = SrvPrinterFolder(ctx);
    if (marker.empty()) return false;
    const std::u16string language = UlistGetLanguageCode(ctx);
    std::int32_t presets = 0, qualities = 0;
    {
        IniKeyWrites user(userIni);
        CopyCountedSections(marker, user, language, u"FreeSizeCount", "FreeSize%d", kFreeSizeKeys,
                            std::size(kFreeSizeKeys));
        CopyCountedSections(marker, user, language, u"StampCount", "Stamp%d", kStampKeys, std::size(kStampKeys));
        presets = CopyList(marker, user, state->serverPrinter, CtxGetPrinterName(ctx), machine, u"Count",
                           "PresetList%d", true);
        qualities = CopyList(marker, user, state->serverPrinter, CtxGetPrinterName(ctx), machine, u"QualityCount",
                             "QualityList%d", false);
    }
    CtxPushSnapshot(ctx);
    StoreListedFiles(state, ctx, folder, presets, "PresetList%d", SFILE_QUIET | SFILE_PRESET, UlistSavePresetFile);
    StoreListedFiles(state, ctx, folder, qualities, "QualityList%d", SFILE_QUALITY, UlistSaveQualityFile);
    CtxPopSnapshot(ctx, 1);
    return true;
}

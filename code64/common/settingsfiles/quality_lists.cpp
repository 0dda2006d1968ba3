/*
 * Loads, stores and refreshes the numbered print-quality entries of a printer. Calls taking a
 * number turn it into a list key and pass it to the variant that takes the key; that one looks up
 * the file path in the settings INI and hands it to SfileLoad or SfileSave with SFILE_QUALITY.
 * Items and display name travel separately: the items through the file, the name through item 927
 * and a key beside the path. The refresh chains these calls for each stored entry, copy first,
 * then file, then save, between a snapshot push and its pop.
 */
#include "settingsfiles/quality_lists.h"

#include "context/context.h"
#include "context/context_extensions.h"
#include "core/library_kind.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "settingsfiles/condition_sections.h"
#include "settingsfiles/data_folder_files.h"
#include "settingsfiles/settings_files.h"
#include "storage/data_folders.h"
#include "storage/ini_access.h"
#include "storage/path_names.h"
#include "storage/printer_paths.h"
#include "userlists/quality_keys.h"

#include "windows.h"

#include <array>
#include <string>

namespace {

// The merge flag under which a selected user quality also takes its entry's name.
constexpr std::uint32_t kMergeTakesQualityName = 0x80000;

constexpr DWORD kPathChars = MAX_PATH;
constexpr std::size_t kKeyChars = 32;

using Path = std::array<WCHAR, kPathChars>;

zunt::LibraryKind Kind() { return zunt::CoreLibraryKind(); }

// The buffer has room for every number: "QualityList" is 11 characters, a 32-bit number takes at
// most 11 more, and the terminator makes 23 of 32.
std::u16string KeyOf(std::int32_t n) {
    WCHAR key[kKeyChars] = {};
    UlistFormatQualityKey(key, kKeyChars, n);
    return key;
}

// A missing key gives an empty string. Callers holding a raw key pointer must test it for null
// first, since it becomes a std::u16string here.
void ReadKey(DriverContext* ctx, const std::u16string& key, Path& out) {
    out.fill(0);
    IniReadString(CtxGetSectionName(ctx), key.c_str(), u"", out.data(), kPathChars, CtxGetSettingsIniPath(ctx));
}

// The data-folder copy of the entry's file: empty when it cannot be named.
bool CopyNameOf(DriverContext* ctx, const WCHAR* listKey, Path& copy) {
    Path path{};
    ReadKey(ctx, listKey, path);
    Path named{};
    copy.fill(0);
    if (!PathMakeDataCopyName(named.data(), path.data(), kPathChars, ctx)) return false;
    return PathSetQualityExtension(copy.data(), named.data(), kPathChars) && copy[0];
}

// Any failure of the attribute query counts as missing; a folder of that name counts as present.
bool FileExists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::int32_t UlistGetQualityCount(DriverContext* ctx) {
    if (!ctx || !ctx->work) return 0;
    return IniReadListCount(CtxGetSectionName(ctx), u"QualityCount", CtxGetSettingsIniPath(ctx));
}

std::vector<std::int32_t> UlistStoredQualityEntries(DriverContext* ctx) {
    const std::int32_t count = UlistGetQualityCount(ctx);
    if (count == 0) return {};
    const std::u16string keys = IniReadNameList(CtxGetSectionName(ctx), CtxGetSettingsIniPath(ctx));
    // Either key makes an entry: with a count of 3, "QualityList0" and "QualityList2Name" give 0
    // and 2.
    return IniNumberedNames(keys, u"QualityList", {u"", u"Name"}, count);
}

void UlistLoadQualityName(DriverContext* ctx, const WCHAR* listKey) {
    if (!ctx || !ctx->work || !listKey) return;
    Path name{};
    ReadKey(ctx, std::u16string(listKey) + u"Name", name);
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmUserSetName), name.data());
}

void UlistApplyQualityFile(DriverContext* ctx, const WCHAR* listKey) {
    if (!ctx || !ctx->work || !listKey) return;
    Path path{};
    ReadKey(ctx, listKey, path);
    // SFILE_QUALITY keeps SfileLoad out of its plain-load steps, which would save the selected
    // quality again. When the header does not match, no items are taken, and a file inside the
    // data folders is handed to SfileRewriteCopy.
    SfileLoad(ctx->hPrinter, path.data(), SFILE_QUALITY, ctx);
    if (Kind() != zunt::LibraryKind::Graphics) UlistLoadQualityName(ctx, listKey);
}

// The temporary string from KeyOf lives until the call returns, so its pointer stays valid
// throughout.
void UlistApplyQuality(DriverContext* ctx, std::int32_t n) { UlistApplyQualityFile(ctx, KeyOf(n).c_str()); }

void UlistWriteQualityFile(DriverContext* ctx, const WCHAR* listKey) {
    if (!ctx || !ctx->work || !listKey) return;
    Path path{};
    ReadKey(ctx, listKey, path);
    // With SFILE_QUALITY the save skips the user-list expansion, which could call
    // UlistApplyQuality and load the old file over the values about to be stored.
    SfileSave(ctx->hPrinter, path.data(), SFILE_QUALITY, ctx);
}

void UlistWriteQuality(DriverContext* ctx, const WCHAR* listKey) {
    if (!ctx || !ctx->work || !listKey) return;
    UlistWriteQualityFile(ctx, listKey);
    if (Kind() != zunt::LibraryKind::Interface) return;
    Path name{};
    ItmGetString(ctx, ItmFindDescriptor(ctx, ITM_wdmUserSetName), name.data(), name.size());
    IniWriteString(CtxGetSectionName(ctx), (std::u16string(listKey) + u"Name").c_str(), name.data(),
                   CtxGetSettingsIniPath(ctx));
}

void UlistSaveQuality(DriverContext* ctx, std::int32_t n) { UlistWriteQuality(ctx, KeyOf(n).c_str()); }
void UlistSaveQualityFile(DriverContext* ctx, std::int32_t n) { UlistWriteQualityFile(ctx, KeyOf(n).c_str()); }

void UlistLoadQualityCopy(DriverContext* ctx, const WCHAR* listKey) {
    if (!ctx || !ctx->work || !listKey) return;
    Path copy{};
    if (CopyNameOf(ctx, listKey, copy))
        SfileLoad(ctx->hPrinter, copy.data(), SFILE_QUALITY | SFILE_LANGUAGE_SECTION, ctx);
    // The name comes from the settings INI even when no copy could be named;
    // UlistReadQualityCopyName is the call that takes it from the copy.
    UlistLoadQualityName(ctx, listKey);
}

void UlistApplyQualityCopy(DriverContext* ctx, std::int32_t n) { UlistLoadQualityCopy(ctx, KeyOf(n).c_str()); }

void UlistReadQualityCopyName(DriverContext* ctx, const WCHAR* listKey) {
    if (!ctx || !ctx->work || !listKey) return;
    Path copy{}, name{};
    if (CopyNameOf(ctx, listKey, copy))
        IniReadString(CtxGetLanguageSection(ctx), kSfileQualityNameKey, u"", name.data(), kPathChars, copy.data());
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmUserSetName), name.data());
}

void UlistLoadQualityCopyName(DriverContext* ctx, std::int32_t n) { UlistReadQualityCopyName(ctx, KeyOf(n).c_str()); }

void UlistRefreshQualityLists(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    const std::vector<std::int32_t> entries = UlistStoredQualityEntries(ctx);
    // Every path through the loop must reach the pop below, so entries are passed over with
    // continue, not return.
    CtxPushSnapshot(ctx);
    for (const std::int32_t i : entries) {
        const std::u16string key = KeyOf(i);
        Path path{};
        ReadKey(ctx, key, path);
        // A file the INI names outside the data folders is never written by this
        // (privileged) refresh; a missing one there is not even looked at.
        const bool writable = path[0] && SfileIsInDataFolders(path.data(), ctx);
        // An entry with only a name key has an empty path: it is not passed over here, but it is
        // not saved either.
        if (path[0] && !writable && !FileExists(path.data())) continue;
        UlistApplyQualityCopy(ctx, i);
        UlistApplyQuality(ctx, i);
        if (writable) UlistSaveQuality(ctx, i);
    }
    CtxPopSnapshot(ctx, 1);
}

void ItmLoadUserQualityList(DriverContext* ctx) {
    if (!ctx || !ctx->work || ItmGetRawValue(ctx, ITM_zdmUseUserMacro) != 1) return;
    const auto macro = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmUserPrintMacro));
    const zunt::LibraryKind kind = zunt::CoreLibraryKind();
    const bool full = kind == zunt::LibraryKind::Interface;
    // Values 32 to 39 select entries 0 to 7. The interface library also takes 160, which gives
    // entry 128 (160 - 32).
    if (!(macro >= 32 && macro <= 39) && !(full && macro == 160)) return;
    std::array<WCHAR, 32> key{};
    UlistFormatQualityKey(key.data(), key.size(), static_cast<std::int32_t>(macro) - 32);
    std::array<WCHAR, 260> path{};
    // The settings INI's path is asked for: a fresh context has not built it yet.
    IniReadString(CtxGetSectionName(ctx), key.data(), u"", path.data(), static_cast<DWORD>(path.size()),
                  CtxGetSettingsIniPath(ctx));
    SfileLoad(ctx->hPrinter, path.data(), SFILE_QUALITY | SFILE_WORK_ONLY, ctx);
    if (static_cast<std::uint32_t>(ctx->work->mergeFlags) & kMergeTakesQualityName) UlistLoadQualityName(ctx, key.data());
}

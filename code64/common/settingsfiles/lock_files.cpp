/*
 * Writes the current value of locked settings into the listed preset and quality files, and puts a
 * file's own value back once the lock is off. No record is kept in memory: the presence of a lock
 * key in a file tells that its own value has been set aside, so the passes can be repeated.
 * Presets go group by group through ForceKey. Qualities go through ForceResolution first and fall
 * back to ForceKey for the x and y resolutions. The stamp functions keep their copies in INI
 * sections with "Lock" added to the name, and the export function removes lock keys from package
 * files.
 */
#include "settingsfiles/lock_files.h"

#include "context/context.h"
#include "context/context_extensions.h"
#include "context/uiless_modules.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "settingsfiles/settings_packages.h"
#include "settingsfiles/stamps.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "zunt/model/model_tables.h"

#include <array>
#include <optional>
#include <string>

namespace {

constexpr DWORD kPathChars = 260, kValueChars = 1025;
// Read as the default of a key that is not there; no stored value is a lone U+0001.
constexpr WCHAR kAbsent[] = u"\u0001";

// Copying char by char into UTF-16 is enough here, since std::to_string of an integer gives only
// ASCII digits and a minus sign.
std::u16string Decimal(std::int64_t n) {
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

std::optional<std::u16string> ReadKey(const WCHAR* file, const WCHAR* section, const std::u16string& key) {
    std::array<WCHAR, kValueChars> value{};
    IniReadString(section, key.c_str(), kAbsent, value.data(), kValueChars, file);
    // A key that is present but empty comes back as an empty string, not as nullopt. ForceKey
    // depends on the difference: an empty own value must still be saved and restored.
    if (std::u16string_view(value.data()) == kAbsent) return std::nullopt;
    return std::u16string(value.data());
}

// The files a list of the settings INI names ("PresetList%d" up to "Count", or
// "QualityList%d" up to "QualityCount"), each path read with a 260-character buffer.
std::vector<std::u16string> ListedFiles(DriverContext* ctx, const WCHAR* countKey, const WCHAR* listKey) {
    std::vector<std::u16string> files;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const WCHAR* section = CtxGetSectionName(ctx);
    // Without an INI path or a section name the list is empty. Callers fetch the section name
    // again without testing it, and use it only inside loops over these files, so this check
    // covers them too.
    if (!ini || !section) return files;
    const std::int32_t count = IniReadListCount(section, countKey, ini);
    for (std::int32_t i = 0; i < count; ++i) {
        std::array<WCHAR, kPathChars> path{};
        const std::u16string key = listKey + Decimal(i);
        IniReadString(section, key.c_str(), u"", path.data(), kPathChars, ini);
        files.emplace_back(path.data());
    }
    return files;
}

std::u16string MemberKey(DriverContext* ctx, std::uint16_t item) {
    // An item without a member name gives an empty key, which callers must skip; otherwise the
    // lock key would be the bare word "Lock".
    const WCHAR* name = ItmGetMemberName(ctx, item);
    return name ? name : u"";
}

std::u16string Current(DriverContext* ctx, std::uint16_t item) {
    // The cast to 32 bits signed comes before the widening, so a raw value of 0xFFFFFFFF is
    // written as "-1" and not as "4294967295". The comparisons in ForceKey are between texts, so
    // the form matters.
    return Decimal(static_cast<std::int64_t>(static_cast<std::int32_t>(ItmGetRawValue(ctx, item))));
}

// One item of one file by the lock's four cases; true when the member key was written.
bool ForceKey(const WCHAR* file, const WCHAR* section, const std::u16string& key, const std::u16string& current,
              bool locked) {
    const std::u16string lockKey = key + u"Lock";
    const std::optional<std::u16string> own = ReadKey(file, section, lockKey);
    const std::optional<std::u16string> value = ReadKey(file, section, key);
    // Example: a file holds 1 and the locked value is 3. The first pass writes the lock key as 1
    // and the member key as 3. If the locked value becomes 4, only the member key changes, because
    // the lock key exists and must go on holding 1. A file without the member key gets neither
    // key.
    if (locked) {
        if (!own && value) IniWriteString(section, lockKey.c_str(), value->c_str(), file);  // saved once
        if (value && *value != current) return IniWriteString(section, key.c_str(), current.c_str(), file) != FALSE;
        return false;
    }
    // No lock key means this file was never forced, or was already released, so its member key is
    // its own and is left alone.
    if (!own) return false;
    bool written = false;
    // Following the example, with the lock off and a current value of 4, the saved 1 differs and
    // goes back into the member key. The lock key is deleted only afterwards, since it holds the
    // sole copy of that value.
    if (*own != current) written = IniWriteString(section, key.c_str(), own->c_str(), file) != FALSE;
    IniWriteString(section, lockKey.c_str(), nullptr, file);
    return written;
}

// Ties the item that says whether a lock is on to the items it covers. Unused places are
// zero-filled by the initializer and end the group early; a group of three has no end mark and
// relies on the array's size.
struct LockGroup {
    std::uint16_t flag;
    std::array<std::uint16_t, 3> items;  // 0 ends
};
// Used both for forcing the presets and for stripping an exported package, so an item added here
// is handled in both.
constexpr LockGroup kPresetGroups[] = {
    {ITM_zdmLock000InfoBitTray, {ITM_dmDefaultSource}},
    {ITM_zdmLock000InfoBitMedia, {ITM_zdmMediaType}},
    {ITM_zdmLock000InfoBitNupKind, {ITM_zdmFuncSelectNup, ITM_zdmNUPPOSTKind, ITM_zdmNUPType}},
    {ITM_zdmLock000InfoBitDuplex, {ITM_zdmFuncSelectDuplex, ITM_zdmDuplexType}},
    {ITM_zdmLock000InfoBitPrintType, {ITM_zdmPrnMethod}},
    {ITM_zdmLock001InfoBitColor, {ITM_dmColor}},
};
constexpr std::uint16_t kResolutionItems[] = {ITM_zdmDstResolutionBoth, ITM_zdmDstResolutionW,
                                              ITM_zdmDstResolutionH};

// The pass of zdmDstResolutionBoth over the quality files, with the x and y resolution
// keys travelling with it; false at the first file without its key.
bool ForceResolution(DriverContext* ctx, const std::vector<std::u16string>& files, const WCHAR* section,
                     bool locked) {
    const std::u16string key = MemberKey(ctx, ITM_zdmDstResolutionBoth);
    const std::u16string keyX = MemberKey(ctx, ITM_zdmDstResolutionW), keyY = MemberKey(ctx, ITM_zdmDstResolutionH);
    if (key.empty() || keyX.empty() || keyY.empty()) return false;
    const std::u16string current = Current(ctx, ITM_zdmDstResolutionBoth);
    // The combined item's value selects a table row that supplies the x and y numbers. Without a
    // matching row both are written as 0.
    const ResolutionRow* row = ItmFindResolution(static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_zdmDstResolutionBoth)));
    const std::u16string x = Decimal(row ? row->x : 0), y = Decimal(row ? row->y : 0);
    for (const std::u16string& path : files) {
        const WCHAR* file = path.c_str();
        const std::optional<std::u16string> value = ReadKey(file, section, key);
        // Files earlier in the list keep what was already written to them. The caller's separate
        // passes then run over the whole list, those files included.
        if (!value) return false;
        const std::optional<std::u16string> own = ReadKey(file, section, key + u"Lock");
        if (locked) {
            if (!own) IniWriteString(section, (key + u"Lock").c_str(), value->c_str(), file);
            // The combined key already has the locked value, so the x and y keys are not touched
            // either.
            if (*value == current) continue;
            IniWriteString(section, key.c_str(), current.c_str(), file);
            for (const auto& [k, v] : {std::pair{keyX, x}, std::pair{keyY, y}}) {
                // own was read before the lock key was written above, so it still tells whether
                // this is the first forcing. Reading it again here would find the new key, and the
                // x and y values would be overwritten without being saved.
                if (!own) {
                    const std::optional<std::u16string> axis = ReadKey(file, section, k);
                    if (!axis) continue;
                    IniWriteString(section, (k + u"Lock").c_str(), axis->c_str(), file);
                }
                IniWriteString(section, k.c_str(), v.c_str(), file);
            }
            continue;
        }
        if (!own) continue;
        if (*own != current) {
            IniWriteString(section, key.c_str(), own->c_str(), file);
            for (const std::u16string& k : {keyX, keyY}) {
                const std::optional<std::u16string> axisOwn = ReadKey(file, section, k + u"Lock");
                // An axis with no saved value was not set aside by the lock, so its key stays as
                // it is.
                if (!axisOwn) continue;
                IniWriteString(section, k.c_str(), axisOwn->c_str(), file);
                IniWriteString(section, (k + u"Lock").c_str(), nullptr, file);
            }
        }
        IniWriteString(section, (key + u"Lock").c_str(), nullptr, file);
    }
    return true;
}

std::u16string LockedStampSection(DriverContext* ctx, std::int32_t n) {
    std::array<WCHAR, kIniSectionCapacity> section{};
    // An empty result means the section name could not be formed. Callers must test for it before
    // adding or deleting anything under that name.
    if (!UlistFormatStampSection(section.data(), section.size(), n, ctx)) return {};
    return std::u16string(section.data()) + u"Lock";
}

}  // namespace

void UcfForcePresetLocks(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    const std::vector<std::u16string> files = ListedFiles(ctx, u"Count", u"PresetList");
    const WCHAR* section = CtxGetSectionName(ctx);
    for (const LockGroup& group : kPresetGroups) {
        const bool locked = ItmGetRawValue(ctx, group.flag) != 0;
        for (std::uint16_t item : group.items) {
            if (!item) break;
            const std::u16string key = MemberKey(ctx, item);
            if (key.empty()) continue;
            const std::u16string current = Current(ctx, item);
            for (const std::u16string& file : files) ForceKey(file.c_str(), section, key, current, locked);
        }
    }
}

bool UcfForceQualityLocks(DriverContext* ctx) {
    if (!ctx || !ctx->work) return false;
    const std::vector<std::u16string> files = ListedFiles(ctx, u"QualityCount", u"QualityList");
    const WCHAR* section = CtxGetSectionName(ctx);
    const bool locked = ItmGetRawValue(ctx, ITM_zdmLock000InfoBitResolution) != 0;
    // An empty file list also counts as a completed pass and gives true, provided the three member
    // keys have names.
    if (ForceResolution(ctx, files, section, locked)) return true;
    // A file without the combined key: the x and y resolutions each get a pass of their own.
    for (std::uint16_t item : {ITM_zdmDstResolutionW, ITM_zdmDstResolutionH}) {
        const std::u16string key = MemberKey(ctx, item);
        if (key.empty()) continue;
        const std::u16string current = Current(ctx, item);
        for (const std::u16string& file : files) ForceKey(file.c_str(), section, key, current, locked);
    }
    return false;
}

void UcfStoreLockedStamps(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    // UlistApplyStamp works on the context's own settings, so the loop runs between a snapshot
    // push and its pop. An early return added in between would leave the snapshot on the stack.
    CtxPushSnapshot(ctx);
    const std::int32_t count = UlistGetStampCount(ctx);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::u16string section = LockedStampSection(ctx, i);
        if (section.empty()) continue;
        UlistApplyStamp(ctx, i);
        UlistSaveStampSection(ctx, section.c_str());
    }
    CtxPopSnapshot(ctx, 1);
}

void UcfRemoveLockedStamps(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const std::int32_t count = UlistGetStampCount(ctx);
    for (std::int32_t i = 0; i < count && ini; ++i) {
        const std::u16string section = LockedStampSection(ctx, i);
        // A null key name deletes the whole section, not a single entry.
        if (!section.empty()) IniWriteString(section.c_str(), nullptr, nullptr, ini);
    }
}

void UcfRestoreLockedStamp(DriverContext* ctx, std::int32_t n) {
    const std::u16string section = LockedStampSection(ctx, n);
    if (section.empty()) return;
    UlistLoadStampSection(ctx, section.c_str());
    // Set after the load, so the stamp number is n whatever the loaded section left in that item.
    ItmSetValue(ctx, ITM_zdmWmID, static_cast<std::uint32_t>(n));
}

void UcfStripExportedLocks(DriverContext* ctx, const WCHAR* packageFile, bool qualities) {
    if (!ctx || !ctx->work || !packageFile) return;
    const std::u16string base = qualities ? SfileQualityBaseName(packageFile) : std::u16string(packageFile);
    const WCHAR* section = CtxGetFileSectionName(ctx);
    // The number of files comes from the settings INI, while the keys inside the package files are
    // looked up under the file section name, which is fetched separately.
    const std::int32_t count = IniReadListCount(CtxGetSectionName(ctx), qualities ? u"QualityCount" : u"Count",
                                                CtxGetSettingsIniPath(ctx));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::u16string file = SfilePackageFileName(base, i, qualities ? u"zsq" : u"zsd");
        if (file.empty()) break;
        auto strip = [&](std::uint16_t item) {
            const std::u16string key = MemberKey(ctx, item);
            // The lock key is looked for first, so a file without one is not written to. The
            // member key is left alone and keeps the value it has in the package.
            if (key.empty() || !ReadKey(file.c_str(), section, key + u"Lock")) return;
            IniWriteString(section, (key + u"Lock").c_str(), nullptr, file.c_str());
        };
        if (qualities) {
            if (ItmGetRawValue(ctx, ITM_zdmLock000InfoBitResolution))
                for (std::uint16_t item : kResolutionItems) strip(item);
            continue;
        }
        for (const LockGroup& group : kPresetGroups) {
            if (!ItmGetRawValue(ctx, group.flag)) continue;
            for (std::uint16_t item : group.items)
                if (item) strip(item);
        }
    }
}

std::int32_t UcfLockSettingsEvent(DriverContext* ctx, std::uint32_t event, void*, void*) {
    switch (event) {
        case 59: UcfForcePresetLocks(ctx); return 1;
        // The result only tells which pass ran; the event counts as handled either way.
        case 60: UcfForceQualityLocks(ctx); return 1;
        default: return 0;
    }
}

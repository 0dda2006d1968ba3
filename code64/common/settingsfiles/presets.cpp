#include "settingsfiles/presets.h"

#include "context/context_extensions.h"
#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "printer/printer_info.h"
#include "settingsfiles/data_folder_files.h"
#include "settingsfiles/settings_files.h"
#include "settingsfiles/stamps.h"
#include "storage/data_folders.h"
#include "storage/ini_access.h"
#include "storage/path_compose.h"
#include "storage/path_names.h"
#include "storage/printer_paths.h"
#include "storage/settings_lock.h"
#include "validation/item_actions.h"

#include "windows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPathChars = MAX_PATH;
constexpr std::int32_t kFileNameCount = 10000;
// Text of the name and comment members without their terminating zero.
constexpr std::int32_t kNameBytes = 36;
constexpr std::int32_t kCommentBytes = 512;
constexpr std::uint64_t kCachedGroups = 0xCCu;  // preset (bits 2-3) and watermark (bits 6-7) marks

using Path = std::array<WCHAR, kPathChars>;

const WCHAR* Section(DriverContext* ctx) { return CtxGetPrinterName(ctx); }

void ReadKey(DriverContext* ctx, const WCHAR* key, WCHAR* out, DWORD size) {
    IniReadString(Section(ctx), key, u"", out, size, CtxGetSettingsIniPath(ctx));
}

std::u16string KeyOf(std::int32_t entry, int part = 0) {
    WCHAR key[kUlistPresetKeyChars] = {};
    UlistFormatPresetKey(key, entry, part);
    return key;
}

bool IsInterfaceLibrary() { return zunt::CoreLibraryKind() == zunt::LibraryKind::Interface; }

// A text item of `bytes` characters and a zero: converted into that many bytes and
// terminated, never ending inside a double-byte pair.
void StoreNarrowText(DriverContext* ctx, std::uint16_t id, const WCHAR* text, std::int32_t bytes) {
    ItemDescriptor* item = ItmFindDescriptor(ctx, id);
    if (!item) return;
    std::vector<char> narrow(static_cast<std::size_t>(bytes) + 1, '\0');
    ResWideToAnsi(narrow.data(), text, bytes);
    narrow.back() = '\0';
    ItmWriteMemberBytes(ctx, item, narrow.data(), narrow.size());
}

void LoadNameAndComment(DriverContext* ctx, const WCHAR* listKey) {
    std::array<WCHAR, kUlistPresetFileNameChars> text{};
    const std::u16string key(listKey);
    ReadKey(ctx, (key + u"Name").c_str(), text.data(), static_cast<DWORD>(text.size()));
    StoreNarrowText(ctx, ITM_wdmPresetName, text.data(), kNameBytes);
    text.fill(0);
    ReadKey(ctx, (key + u"Comment").c_str(), text.data(), static_cast<DWORD>(text.size()));
    StoreNarrowText(ctx, ITM_wdmPresetComment, text.data(), kCommentBytes);
}

// The members a cache slot holds: static rows, so a walk that marks rows of a context's
// own table (the stamp walk of the other libraries) never changes a slot's layout.
struct CachedItem {
    std::uint16_t id;
    std::uint32_t size;
};

struct CacheLayout {
    std::vector<CachedItem> items;
    std::uint32_t bytes = 0;
};

const CacheLayout& Layout() {
    static const CacheLayout layout = [] {
        CacheLayout built;
        const StaticItemTable& staticTable = ItmStaticTable();
        for (std::int64_t i = 0; i < staticTable.count; ++i) {
            const StaticItemRow& row = staticTable.rows[i];
            if (!(row.groups & kCachedGroups)) continue;
            const std::uint32_t size = ItmTypeSize(row.type);
            built.items.push_back({static_cast<std::uint16_t>(row.id), size});
            built.bytes += size;
        }
        return built;
    }();
    return layout;
}

// The slot of `key` among the keys of entries 0-15 (exact, case-sensitive); -1 for another.
int SlotOf(const WCHAR* key) {
    if (!key) return -1;
    const std::u16string_view wanted(key);
    for (int n = 0; n < kUlistPresetSlots; ++n)
        if (KeyOf(n) == wanted) return n;
    return -1;
}

void StoreSlot(DriverContext* ctx, void*& slot) {
    const CacheLayout& layout = Layout();
    if (!slot) slot = SysAllocZeroed(layout.bytes);
    if (!slot) return;
    auto* at = static_cast<std::uint8_t*>(slot);
    for (const CachedItem& cached : layout.items) {
        const std::uint8_t* member = ItmGetMemberAddress(ctx, ItmFindDescriptor(ctx, cached.id));
        if (member) std::memcpy(at, member, cached.size);
        at += cached.size;
    }
}

void ApplySlot(DriverContext* ctx, const void* slot) {
    const auto* at = static_cast<const std::uint8_t*>(slot);
    for (const CachedItem& cached : Layout().items) {
        ItemDescriptor* item = ItmFindDescriptor(ctx, cached.id);
        const std::uint8_t* member = ItmGetMemberAddress(ctx, item);
        if (member && ItmTypeIsBit(item->type) && cached.size <= 4) {
            // Only the item's own bit: its neighbours in the word are other items.
            std::uint32_t saved = 0, current = 0;
            std::memcpy(&saved, at, cached.size);
            std::memcpy(&current, member, cached.size);
            const std::uint32_t bit = 1u << (ItmTypeValueType(item->type) - kValueFirstBit);
            current = (saved & bit) ? (current | bit) : (current & ~bit);
            ItmWriteMemberBytes(ctx, item, &current, cached.size);
        } else if (member) {
            ItmWriteMemberBytes(ctx, item, at, cached.size);
        }
        at += cached.size;
    }
}

// The data-folder copy of a preset file: its leaf with the extension made "zsd" in the
// data folder. A leaf without an extension has no copy.
bool MakeCopyName(const WCHAR* path, Path& copy, DriverContext* ctx) {
    const std::u16string leaf(PathFindLeaf(path));
    const std::size_t dot = leaf.rfind(u'.');
    if (leaf.empty() || dot == std::u16string::npos) return false;
    const std::u16string renamed = leaf.substr(0, dot + 1) + u"zsd";
    PathInDataDir(copy.data(), kPathChars, renamed.c_str(), ctx);
    return copy[0] != 0;
}

bool FileExists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// What an apply does after its load: name and comment, the stamp check, the cache, and
// the revalidation event (the warning between the last two, when there is one).
void FinishApply(DriverContext* ctx, const WCHAR* listKey, const std::u16string* refused) {
    LoadNameAndComment(ctx, listKey);
    UlistCheckPresetStamp(ctx);
    UlistPresetCache(ctx, listKey, kUlistCacheStore);
    // The other libraries show no boxes: the load's error code is all they keep.
    if (refused && IsInterfaceLibrary()) MsgWarningWithText(ctx, nullptr, kUlistPresetUnusableWarning, refused->c_str());
    CtxFireRevalidateEvent(ctx);
}

}  // namespace

std::int32_t UlistGetPresetCount(DriverContext* ctx) {
    if (!ctx || !ctx->work) return 0;
    return IniReadListCount(Section(ctx), u"Count", CtxGetSettingsIniPath(ctx));
}

void UlistFormatPresetKey(WCHAR* buffer, std::int32_t entry, int part) {
    if (!buffer) return;
    const WCHAR* format = part == 1 ? u"PresetList%dName" : part == 2 ? u"PresetList%dComment" : u"PresetList%d";
    wnsprintfW(buffer, kUlistPresetKeyChars, format, entry);
}

void UlistCheckPresetStamp(DriverContext* ctx) {
    const auto n = static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_zdmWmID));
    if (ItmGetRawValue(ctx, ITM_zdmFuncSelectWaterMark) != 0 && n < UlistGetStampCount(ctx)) {
        const std::uint64_t kind = ItmGetRawValue(ctx, ITM_zdmWmKind);
        if (kind >= 1 && kind <= 3) UlistApplyStamp(ctx, n);
        return;
    }
    ItmSetRawValue(ctx, ITM_zdmFuncSelectWaterMark, 0);
    ItmSetRawValue(ctx, ITM_zdmWmID, 0);
}

void UlistApplyPreset(DriverContext* ctx, const WCHAR* listKey) {
    if (!ctx || !ctx->work || !listKey) return;
    if (UlistPresetCache(ctx, listKey, kUlistCacheApply)) return;
    Path path{};
    ReadKey(ctx, listKey, path.data(), kPathChars);
    CtxSetLastError(ctx, 0);
    const std::u16string first = KeyOf(0);
    if (!path[0]) ReadKey(ctx, first.c_str(), path.data(), kPathChars);
    SfileLoad(ctx->hPrinter, path.data(), SFILE_PRESET | SFILE_QUIET, ctx);

    std::u16string refused;
    const bool unusable = CtxGetLastError(ctx) != 0;
    if (unusable) {
        refused = path.data();
        // The entry no longer names that file; entry 0 stands in for it.
        IniWriteString(Section(ctx), listKey, u"", CtxGetSettingsIniPath(ctx));
        CtxSetLastError(ctx, 0);
        path.fill(0);
        ReadKey(ctx, first.c_str(), path.data(), kPathChars);
        SfileLoad(ctx->hPrinter, path.data(), SFILE_PRESET, ctx);
    }
    FinishApply(ctx, listKey, unusable ? &refused : nullptr);
}

void UlistApplyPresetCopy(DriverContext* ctx, std::int32_t n) {
    if (!ctx || !ctx->work || n < 0 || n >= kUlistPresetSlots) return;
    const std::u16string key = KeyOf(n);
    Path path{};
    ReadKey(ctx, key.c_str(), path.data(), kPathChars);
    CtxSetLastError(ctx, 0);
    if (!path[0]) return;
    Path copy{};
    if (!MakeCopyName(path.data(), copy, ctx) || !FileExists(copy.data())) return;
    if (UlistPresetCache(ctx, key.c_str(), kUlistCacheApply)) return;
    {
        // The copy holds its items in the language-code section.
        const std::u16string language(CtxGetLanguageCode(ctx));
        SfileSectionNameGuard section(ctx, language.c_str());
        SfileLoad(ctx->hPrinter, copy.data(), SFILE_PRESET | SFILE_QUIET, ctx);
    }
    FinishApply(ctx, key.c_str(), nullptr);
}

void UlistSelectPreset(DriverContext* ctx, std::int32_t n) {
    if (!ctx || !ctx->work) return;
    if (n >= 0 && n < kUlistPresetSlots) {
        UlistApplyPreset(ctx, KeyOf(n).c_str());
        return;
    }
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmPresetName), u"");
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmPresetComment), u"");
}

void UlistWritePresetFile(DriverContext* ctx, const WCHAR* listKey) {
    if (!ctx || !ctx->work || !listKey) return;
    Path path{};
    ReadKey(ctx, listKey, path.data(), kPathChars);
    if (path[0]) SfileSave(ctx->hPrinter, path.data(), SFILE_PRESET, ctx);
    UlistPresetCache(ctx, nullptr, kUlistCacheFree);
}

BOOL UlistWritePreset(DriverContext* ctx, const WCHAR* listKey) {
    if (!ctx || !ctx->work || !listKey) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Path path{};
    ReadKey(ctx, listKey, path.data(), kPathChars);
    // An entry without a file (no free name could be made) stores nothing at all: a name
    // without a file would show entry 0's settings under it.
    if (!path[0]) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // A file that cannot be written keeps its entry's name and comment as they were.
    if (!SfileSave(ctx->hPrinter, path.data(), SFILE_PRESET, ctx)) {
        UlistPresetCache(ctx, nullptr, kUlistCacheFree);
        return FALSE;
    }
    std::array<WCHAR, kUlistPresetFileNameChars> text{};
    const std::u16string key(listKey);
    // Name and comment reach the settings INI in one rewrite.
    IniKeyWrites writes(CtxGetSettingsIniPath(ctx));
    ItmGetString(ctx, ItmFindDescriptor(ctx, ITM_wdmPresetName), text.data(), text.size());
    writes.Write(Section(ctx), (key + u"Name").c_str(), text.data());
    ItmGetString(ctx, ItmFindDescriptor(ctx, ITM_wdmPresetComment), text.data(), text.size());
    writes.Write(Section(ctx), (key + u"Comment").c_str(), text.data());
    const BOOL flushed = writes.Flush();
    const DWORD error = GetLastError();
    UlistPresetCache(ctx, nullptr, kUlistCacheFree);
    SetLastError(error);
    return flushed;
}

BOOL UlistSavePreset(DriverContext* ctx, std::int32_t n) { return UlistWritePreset(ctx, KeyOf(n).c_str()); }
void UlistSavePresetFile(DriverContext* ctx, std::int32_t n) { UlistWritePresetFile(ctx, KeyOf(n).c_str()); }

BOOL UlistMakePresetFileName(DriverContext* ctx, WCHAR* buffer) {
    if (!buffer) return FALSE;
    buffer[0] = 0;
    if (!ctx || !ctx->work) return FALSE;
    Path folder{};
    // The folder of the settings INI, without falling back from one folder to the other.
    const std::uint32_t length = PathUsesUserDataDir(ctx) ? PathGetUserDataDir(folder.data(), kPathChars, ctx)
                                                          : PathGetDataDir(folder.data(), kPathChars, ctx);
    if (length == 0) return FALSE;
    // Choosing the name and its first save are one step for other processes.
    SettingsLockGuard lock(ctx);
    for (std::int32_t i = 0; i < kFileNameCount; ++i) {
        WCHAR leaf[32] = {};
        wnsprintfW(leaf, 32, u"\\user%04d.zst", i);
        const std::u16string candidate = std::u16string(folder.data(), length) + leaf;
        if (candidate.size() >= kPathChars) return FALSE;
        if (IniReadInt(Section(ctx), kSfileMachineKey, 0, candidate.c_str()) != 0) continue;
        if (!SfileSave(ctx->hPrinter, candidate.c_str(), SFILE_PRESET, ctx)) return FALSE;
        PathPutText(buffer, kUlistPresetFileNameChars, candidate);
        return TRUE;
    }
    return FALSE;
}

void UlistEnsurePresetFileName(DriverContext* ctx, std::int32_t n) {
    if (!ctx || !ctx->work) return;
    WCHAR* name = ctx->work->textBuffer;
    const std::u16string key = KeyOf(n);
    SettingsLockGuard lock(ctx);
    std::fill(std::begin(ctx->work->textBuffer), std::end(ctx->work->textBuffer), WCHAR{0});
    ReadKey(ctx, key.c_str(), name, kPathChars);
    const std::size_t length = std::char_traits<WCHAR>::length(name);
    // An empty key, or one naming a data-folder copy ("zsr"), gets a file of its own.
    const bool replace = length == 0 || (length >= 3 && (name[length - 1] == u'r' || name[length - 1] == u'R'));
    if (!replace) return;
    std::array<WCHAR, kUlistPresetFileNameChars> made{};
    if (UlistMakePresetFileName(ctx, made.data())) {
        PathPutText(name, static_cast<std::uint32_t>(std::size(ctx->work->textBuffer)), made.data());
        IniWriteString(Section(ctx), key.c_str(), name, CtxGetSettingsIniPath(ctx));
    } else {
        name[0] = 0;
    }
}

BOOL UlistIsPresetWritable(DriverContext* ctx, const WCHAR* file) {
    if (!ctx || !ctx->work || !file) return TRUE;
    return IniReadInt(Section(ctx), u"Readonly", 0, file) == 1 ? FALSE : TRUE;
}

BOOL UlistIsPresetIndexWritable(DriverContext* ctx, std::int32_t n) {
    if (!ctx || !ctx->work || n < 0 || n >= kUlistPresetSlots) return FALSE;
    Path path{};
    ReadKey(ctx, KeyOf(n).c_str(), path.data(), kPathChars);
    return UlistIsPresetWritable(ctx, path.data());
}

int UlistPresetCache(DriverContext* ctx, const WCHAR* listKey, int operation) {
    if (!ctx || !ctx->work) return 0;
    void** slots = ctx->work->presetCache;
    switch (operation) {
        case kUlistCacheClear:
        case kUlistCacheFree:
            // A cleared slot gives its buffer back too: nothing else holds it.
            for (int n = 0; n < kUlistPresetSlots; ++n) {
                SysFreeMemory(slots[n]);
                slots[n] = nullptr;
            }
            return 0;
        case kUlistCacheApply: {
            const int n = SlotOf(listKey);
            if (n < 0 || !slots[n] || !ctx->devmode) return 0;
            ApplySlot(ctx, slots[n]);
            return 1;
        }
        case kUlistCacheStore: {
            const int n = SlotOf(listKey);
            if (n < 0 || !ctx->devmode) return 0;
            StoreSlot(ctx, slots[n]);
            return slots[n] ? 1 : 0;
        }
        default: return 0;
    }
}

std::uint32_t UlistPresetCacheBytes(std::uint32_t* itemCount) {
    const CacheLayout& layout = Layout();
    if (itemCount) *itemCount = static_cast<std::uint32_t>(layout.items.size());
    return layout.bytes;
}

std::uint8_t* UlistGetPresetNameItem(DriverContext* ctx) {
    return ItmGetMemberAddress(ctx, ItmFindDescriptor(ctx, ITM_wdmPresetName));
}

std::uint8_t* UlistGetPresetCommentItem(DriverContext* ctx) {
    return ItmGetMemberAddress(ctx, ItmFindDescriptor(ctx, ITM_wdmPresetComment));
}

void UlistRefreshPresets(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    const std::int32_t count = std::min(UlistGetPresetCount(ctx), kUlistPresetSlots);
    CtxPushSnapshot(ctx);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::u16string key = KeyOf(i);
        Path path{};
        ReadKey(ctx, key.c_str(), path.data(), kPathChars);
        // A file the INI names outside the data folders is never written by this
        // (privileged) refresh; a missing one there is not even looked at.
        const bool writable = path[0] && SfileIsInDataFolders(path.data(), ctx);
        if (path[0] && !writable && !FileExists(path.data())) continue;
        std::array<WCHAR, 17> readonly{};
        if (writable) IniReadString(Section(ctx), u"Readonly", u"", readonly.data(), 17, path.data());
        UlistApplyPresetCopy(ctx, i);
        UlistSelectPreset(ctx, i);
        if (!writable) continue;
        UlistSavePreset(ctx, i);
        if (readonly[0]) IniWriteString(Section(ctx), u"Readonly", readonly.data(), path.data());
    }
    CtxPopSnapshot(ctx, 1);
}

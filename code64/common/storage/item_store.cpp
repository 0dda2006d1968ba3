#include "storage/item_store.h"

#include "context/context_extensions.h"
#include "context/feature_modules.h"
#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "model/model_operations.h"
#include "printer/printer_info.h"
#include "storage/device_info.h"
#include "storage/fast_ini.h"
#include "storage/font_lists.h"
#include "storage/ini_access.h"
#include "storage/lock_data.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"
#include "storage/server_library.h"
#include "storage/settings_items.h"
#include "storage/settings_lock.h"
#include "storage/system_info.h"

#include "winspool.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A run of bit items kept as one value under its group name.
struct ItemGroup {
    std::uint16_t first;
    std::uint16_t last;
    std::uint32_t valueType;
    const WCHAR* name;
};
constexpr ItemGroup kLockInfoGroup = {ITM_zdmLockInfoLockInfo, 10417, kValueUnsigned32, u"zdmLockInfo"};
constexpr ItemGroup kLock000Group = {ITM_zdmLock000InfoBitDefault, ITM_zdmLock000InfoBitResolution, kValueUnsigned8,
                                     u"zdmLock000InfoBit"};
constexpr ItemGroup kLock001Group = {ITM_zdmLock001InfoBitColor, 10433, kValueUnsigned8, u"zdmLock001InfoBit"};
constexpr ItemGroup kActionGroup = {ITM_zdmActionSecurity, 226, kValueUnsigned16, u"zdmAction"};
constexpr ItemGroup kLockGroups[] = {kLockInfoGroup, kLock000Group, kLock001Group};

constexpr std::uint32_t kStorePrinterData = 2;
constexpr std::uint32_t kStoreSettingsIni = 1;

// The kinds of context that never read the settings INI: capability and
// document-properties contexts, and the graphics library's request kind.
constexpr std::uint32_t kKindsWithoutIni = CTX_KIND_CAPABILITIES | CTX_KIND_DOCUMENT_PROPERTIES | 0x10000u;

bool InRange(std::int64_t id, std::int64_t first, std::int64_t last) { return id >= first && id <= last; }

std::uint32_t ValueTypeOf(const ItemDescriptor* item) { return ItmTypeValueType(item->type); }
bool IsString(const ItemDescriptor* item) { return ValueTypeOf(item) >= 7 && ValueTypeOf(item) <= 12; }
bool HasStorageName(const ItemDescriptor* item) { return item && item->storageName && item->storageName[0]; }

// Gives a descriptor the group form (name and value type; section and size stay) and
// puts it back on every path.
class GroupForm {
 public:
    GroupForm(ItemDescriptor* item, const WCHAR* name, std::uint32_t valueType)
        : item_(item), name_(item->storageName), type_(item->type), readAt_(item->readAt) {
        groupName_ = name;
        groupType_ = (type_ & ~(std::uint64_t{0x3F} << 24)) | (std::uint64_t{valueType & 0x3F} << 24);
        Apply();
    }
    ~GroupForm() { Restore(); }
    GroupForm(const GroupForm&) = delete;
    GroupForm& operator=(const GroupForm&) = delete;
    void Apply() {
        item_->storageName = groupName_;
        item_->type = groupType_;
        item_->readAt = ItmInlineReadAt(groupType_, item_->offset);
    }
    void Restore() {
        item_->storageName = name_;
        item_->type = type_;
        item_->readAt = readAt_;
    }

 private:
    ItemDescriptor* item_;
    const WCHAR* name_;
    std::uint64_t type_;
    std::uint64_t readAt_;
    const WCHAR* groupName_;
    std::uint64_t groupType_;
};

// Member-key mode: the modules may keep an item out; every other item moves to the
// settings INI under its member key for the rest of the context's life. A context
// without modules cannot hear the modules' vetoes, so it keeps every item out.
bool MemberKeySwitch(DriverContext* ctx, ItemDescriptor* item, std::uint32_t event, std::uint32_t mode) {
    const UcfModuleHolder* modules = ctx->work ? ctx->work->modules : nullptr;
    if (!modules || !modules->entries || modules->count <= 0) return false;
    PrnMemberKeyVeto record{mode, item, 0};
    CtxFireModuleEvent(ctx, event, &record);
    if (record.veto == 1) return false;
    item->storageName = item->side ? item->side->memberKey : nullptr;
    item->storageKind = kStorageSettingsIni;
    return true;
}

bool MayReadIni(const DriverContext* ctx) {
    return ctx->work && ctx->work->mode != 1 && (ctx->work->kind & kKindsWithoutIni) == 0;
}

const ItemGroup* LockGroupOf(std::int64_t id) {
    for (const ItemGroup& g : kLockGroups)
        if (InRange(id, g.first, g.last)) return &g;
    return nullptr;
}

// The section of an item's INI key: its storage section, else the printer's.
const WCHAR* IniSectionOf(DriverContext* ctx, const ItemDescriptor* item) {
    return item->storageSection && item->storageSection[0] ? item->storageSection : CtxGetPrinterName(ctx);
}

bool UsableIniPath(const WCHAR* path) { return path && path[0] && path[1] == u':'; }

std::uint64_t NumberOfText(const ItemDescriptor* item, const WCHAR* text) {
    const std::int32_t n = IniWideToLong(text);
    switch (ValueTypeOf(item)) {
        case kValueSigned8: return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(n)));
        case kValueSigned16:
            return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(n)));
        case kValueUnsigned8: return static_cast<std::uint32_t>(n) & 0xFF;
        case kValueUnsigned16: return static_cast<std::uint32_t>(n) & 0xFFFF;
        case kValue32:
        case kValueUnsigned32: return static_cast<std::uint32_t>(n);
        default: break;
    }
    switch (ItmTypeSize(item->type)) {
        case 1: return static_cast<std::uint32_t>(n) & 0xFF;
        case 2: return static_cast<std::uint32_t>(n) & 0xFFFF;
        case 4: return static_cast<std::uint32_t>(n);
        default: return 0;
    }
}

std::u16string TextOfNumber(const ItemDescriptor* item, std::uint64_t value) {
    char digits[16];
    const auto v = static_cast<std::uint32_t>(value);
    switch (ValueTypeOf(item)) {
        case kValueUnsigned8:
        case kValueUnsigned16:
        case kValueUnsigned32: std::snprintf(digits, sizeof digits, "%u", v); break;
        default: std::snprintf(digits, sizeof digits, "%d", static_cast<std::int32_t>(v)); break;
    }
    return std::u16string(digits, digits + std::strlen(digits));
}

// Where an item's INI text comes from: an in-memory section image, else the sections of
// the file a pass reads once (when it has them), else the file key by key.
struct IniSource {
    const WCHAR* file;
    FastIniCursor* image = nullptr;
    IniSectionReads* reads = nullptr;
};

// Reads one INI value as text.
void ReadIniText(const WCHAR* section, const WCHAR* key, const WCHAR* fallback, WCHAR* out, DWORD capacity,
                 const IniSource& source) {
    if (source.image) {
        FastIniGetString(key, fallback, out, capacity, *source.image);
    } else if (source.reads) {
        source.reads->ReadString(section, key, fallback, out, capacity);
    } else {
        IniReadString(section, key, fallback, out, capacity, source.file);
    }
}

// Whether a section image holds the key with an empty value ("key=" and the line end).
// The image reader answers an empty value with the default, as it does a missing key;
// the items whose empty text is a value of its own must tell the two apart. The key is
// compared as the reader compares it, ignoring case; storage names are ASCII.
bool ImageHasEmptyKey(const WCHAR* key, const char* section) {
    if (!key || !section) return false;
    std::string name;
    for (const WCHAR* k = key; *k; ++k) {
        if (*k >= 0x80) return false;
        name += static_cast<char>(*k);
    }
    if (name.empty()) return false;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const char* line = section; *line && *line != '[';) {
        std::size_t n = 0;
        while (n < name.size() && line[n] && fold(line[n]) == fold(name[n])) ++n;
        if (n == name.size() && line[n] == '=' && (line[n + 1] == '\r' || line[n + 1] == '\n' || line[n + 1] == '\0'))
            return true;
        const char* end = std::strchr(line, '\n');
        if (!end) break;
        line = end + 1;
    }
    return false;
}

// What a load pass read once: the settings INI's sections and the printer's data.
struct PassReads {
    IniSectionReads* ini = nullptr;
    PrinterDataReads* data = nullptr;
    void Forget() {
        if (ini) ini->Forget();
        if (data) data->Forget();
    }
};

int ReadIniItem(DriverContext* ctx, ItemDescriptor* item, const IniSource& source);
int ReadPrinterItem(HANDLE hPrinter, DriverContext* ctx, ItemDescriptor* item, std::uint32_t mode, void* server,
                    PrinterDataReads* data);

int ReadGroupMembers(HANDLE hPrinter, DriverContext* ctx, const ItemGroup& group, std::uint32_t store,
                     const PassReads& reads) {
    for (std::int64_t id = group.first; id <= group.last; ++id) {
        ItemDescriptor* member = ItmFindDescriptor(ctx, static_cast<std::uint16_t>(id));
        if (!HasStorageName(member)) continue;
        if (store == kStorePrinterData) ReadPrinterItem(hPrinter, ctx, member, kPrnLoadPlain, nullptr, reads.data);
        else ReadIniItem(ctx, member, {CtxGetSettingsIniPath(ctx), nullptr, reads.ini});
    }
    return 1;
}

// The group value: read it; when it is missing, read the single values once and write
// the group from them (the single values stay as they are). What the pass read once is
// read through `reads`; the write makes it stale.
int LoadGroup(HANDLE hPrinter, DriverContext* ctx, ItemDescriptor* first, std::uint32_t store, const ItemGroup& group,
              PassReads reads = {}) {
    first = ItmOwnRow(ctx->items, first);
    GroupForm form(first, group.name, group.valueType);
    const int found = store == kStorePrinterData
                          ? ReadPrinterItem(hPrinter, ctx, first, kPrnLoadPlain, nullptr, reads.data)
                          : ReadIniItem(ctx, first, {CtxGetSettingsIniPath(ctx), nullptr, reads.ini});
    if (found) return 1;
    form.Restore();
    ReadGroupMembers(hPrinter, ctx, group, store, reads);
    form.Apply();
    PrnWriteItem(hPrinter, ctx, first, nullptr);
    reads.Forget();
    return 1;
}

// The change test of a section-2 save: the member's bytes (a bit item: its bit) are
// the same in the record and in the shadow.
bool SameAsShadow(DriverContext* ctx, const ItemDescriptor* item) {
    if (ItmTypeIsBit(item->type)) return ItmReadMember(ctx, item) == ItmReadShadowMember(ctx, item);
    const std::uint8_t* now = ItmGetMemberAddress(ctx, item);
    const std::uint8_t* shadow = ItmGetShadowMemberAddress(ctx, item);
    return now && shadow && std::memcmp(now, shadow, ItmTypeSize(item->type)) == 0;
}

bool ReadPrinterValue(HANDLE hPrinter, const ItemDescriptor* item, void* buffer, DWORD size, std::uint32_t mode,
                      void* server, PrinterDataReads* data) {
    if ((mode & kPrnLoadFromServer) && server) {
        DWORD type = 0, got = 0;
        const DWORD regType = item->id == ITM_zdmLogging ? REG_DWORD : REG_BINARY;
        return SrvCopyServerPrinterData(hPrinter, item->storageName, &type, buffer, size, &got, regType, server) != 0;
    }
    if (data) return data->Get(buffer, size, item->storageName);
    return PrnGetData(hPrinter, buffer, size, item->storageName);
}

int ReadPrinterItem(HANDLE hPrinter, DriverContext* ctx, ItemDescriptor* item, std::uint32_t mode, void* server,
                    PrinterDataReads* data) {
    if (!ctx || !item) return 0;
    if (!HasStorageName(item)) return 1;
    if (ItmTypeIsBit(item->type)) {
        std::uint32_t value = 0;
        if (!ReadPrinterValue(hPrinter, item, &value, sizeof value, mode, server, data)) return 0;
        ItmWriteMember(ctx, item, value);
        return 1;
    }
    const std::uint32_t size = ItmTypeSize(item->type);
    if (size == 0) return 0;
    SysMemoryPtr<std::uint8_t> large;
    std::uint8_t* buffer = nullptr;
    if (ctx->work && size <= sizeof ctx->work->readBuffer) {
        buffer = ctx->work->readBuffer;
        std::memset(buffer, 0, sizeof ctx->work->readBuffer);
    } else {
        large.reset(static_cast<std::uint8_t*>(SysAllocZeroed(size)));
        buffer = large.get();
    }
    if (!buffer || !ReadPrinterValue(hPrinter, item, buffer, size, mode, server, data)) return 0;
    ItmWriteMemberBytes(ctx, item, buffer, size);
    return 1;
}

}  // namespace

bool PrnIsListedInternalItem(std::uint32_t id) { return SfileIsListedInternalItem(id); }

int PrnReadItem(HANDLE hPrinter, DriverContext* ctx, ItemDescriptor* item, std::uint32_t mode, void* server) {
    return ReadPrinterItem(hPrinter, ctx, item, mode, server, nullptr);
}

namespace {

// The print method is the one lockable setting kept in the user's settings INI. While
// the printer's print-type lock is on (bit 6 of its "zdmLock000InfoBit" byte) the method
// the lock holds ("LockPrnMethodData") is read in its place: the user's own method would
// otherwise come back over the lock on every read, and with it the snapshot that the
// description's lock rules compare with. False when no lock holds it.
bool LockedPrintMethod(DriverContext* ctx, std::uint32_t* method) {
    constexpr std::uint8_t kPrintTypeLockBit = 0x40;  // zdmLock000InfoBitPrintType
    std::uint8_t bits = 0;
    if (!ctx->hPrinter || !PrnGetLockBits(ctx->hPrinter, &bits, ITM_zdmLock000InfoBitDefault) ||
        !(bits & kPrintTypeLockBit))
        return false;
    return PrnGetData(ctx->hPrinter, method, sizeof *method, u"LockPrnMethodData");
}

int ReadIniItem(DriverContext* ctx, ItemDescriptor* item, const IniSource& source) {
    if (!ctx || !item) return 0;
    if (!UsableIniPath(source.file) || !HasStorageName(item)) return 1;
    if (std::uint32_t method = 0; item->id == ITM_zdmPrnMethod && LockedPrintMethod(ctx, &method)) {
        ItmWriteMember(ctx, item, method);
        return 1;
    }
    const WCHAR* section = IniSectionOf(ctx, item);
    if (IsString(item)) {
        const std::uint32_t capacity = ItmTypeSize(item->type);
        // Items whose empty text is a value of its own read with a default no stored
        // text can equal, so an empty value is told from a missing key.
        const bool emptyKept = ItmIsEmptyIniStringKept(static_cast<std::uint16_t>(item->id));
        const std::u16string fallback = emptyKept ? std::u16string(capacity + 9, u'*') : std::u16string();
        std::u16string text(capacity + 10, u'\0');
        ReadIniText(section, item->storageName, fallback.c_str(), text.data(), static_cast<DWORD>(text.size()),
                    source);
        text.resize(std::char_traits<WCHAR>::length(text.c_str()));
        bool present = emptyKept ? (text.empty() || text.compare(0, capacity + 9, fallback) != 0) : !text.empty();
        if (emptyKept && !present && source.image && ImageHasEmptyKey(item->storageName, source.image->section())) {
            text.clear();
            present = true;
        }
        if (!present) return 0;
        if (text.size() > capacity) text.resize(capacity);
        ItmSetString(ctx, item, text.c_str());
        return 1;
    }
    WCHAR text[17] = {};
    ReadIniText(section, item->storageName, u"", text, 17, source);
    if (!text[0]) return 0;
    ItmWriteMember(ctx, item, NumberOfText(item, text));
    return 1;
}

}  // namespace

int IniReadItem(DriverContext* ctx, ItemDescriptor* item, const WCHAR* iniPath, FastIniCursor* image) {
    return ReadIniItem(ctx, item, {iniPath, image, nullptr});
}

int PrnWriteItemData(HANDLE hPrinter, DriverContext* ctx, ItemDescriptor* item) {
    if (!ctx || !item) return 0;
    if (!HasStorageName(item)) return 1;
    const DWORD type = item->id == ITM_zdmLogging ? REG_DWORD : REG_BINARY;
    if (ItmTypeIsBit(item->type)) {
        const auto value = static_cast<std::uint32_t>(ItmReadMember(ctx, item) ? 1 : 0);
        return PrnSetTypedData(hPrinter, &value, sizeof value, type, item->storageName) ? 1 : 0;
    }
    const std::uint8_t* member = ItmGetMemberAddress(ctx, item);
    const std::uint32_t size = ItmTypeSize(item->type);
    if (!member || size == 0) return IsString(item) ? 1 : 0;
    return PrnSetTypedData(hPrinter, member, size, type, item->storageName) ? 1 : 0;
}

namespace {

// The item's value as its INI key holds it; false when a string item cannot be read.
bool IniTextOf(DriverContext* ctx, ItemDescriptor* item, std::u16string& value) {
    if (IsString(item)) {
        value.assign(ItmTypeSize(item->type) + 1, u'\0');
        if (!ItmGetString(ctx, item, value.data(), value.size())) return false;
        value.resize(std::char_traits<WCHAR>::length(value.c_str()));
    } else {
        value = TextOfNumber(item, ItmReadMember(ctx, item));
    }
    return true;
}

// PrnWriteItem with the settings-INI key kept in `writes` (the pass's one rewrite) when
// given, else written at once.
int WriteItem(HANDLE hPrinter, DriverContext* ctx, ItemDescriptor* item, const WCHAR* iniPath,
              IniKeyWrites* writes) {
    if (!ctx || !item) return 0;
    if (!iniPath) iniPath = CtxGetSettingsIniPath(ctx);
    const std::uint32_t section = ItmTypeSection(item->type);
    if (item->storageKind == kStoragePrinterData && (section == 2 || section == 0))
        return PrnWriteItemData(hPrinter, ctx, item);
    if (item->storageKind != kStorageSettingsIni) return 1;
    if (!writes) return WriteItemToIni(nullptr, ctx, item, iniPath);
    if (!UsableIniPath(iniPath) || !HasStorageName(item)) return 1;
    std::u16string value;
    if (!IniTextOf(ctx, item, value)) return 1;
    return writes->Write(IniSectionOf(ctx, item), item->storageName, value.c_str()) ? 1 : 0;
}

}  // namespace

int WriteItemToIni(void*, DriverContext* ctx, ItemDescriptor* item, const WCHAR* iniPath, char* block,
                   std::uint32_t* blockLength) {
    if (!ctx || !item) return 0;
    if (!UsableIniPath(iniPath) || !HasStorageName(item)) return 1;
    std::u16string value;
    if (!IniTextOf(ctx, item, value)) return 1;
    if (block && blockLength) return FastIniAppendKey(blockLength, item->storageName, value.c_str(), block) ? 1 : 0;
    return IniWriteString(IniSectionOf(ctx, item), item->storageName, value.c_str(), iniPath) ? 1 : 0;
}

int PrnWriteItem(HANDLE hPrinter, DriverContext* ctx, ItemDescriptor* item, const WCHAR* iniPath) {
    return WriteItem(hPrinter, ctx, item, iniPath, nullptr);
}

int PrnLoadGroupedItems(HANDLE hPrinter, DriverContext* ctx, ItemDescriptor* first, std::uint32_t store,
                        std::uint32_t groupType, const WCHAR* groupName, std::uint16_t firstId,
                        std::uint16_t lastId) {
    if (!ctx || !first) return 0;
    return LoadGroup(hPrinter, ctx, first, store, ItemGroup{firstId, lastId, groupType, groupName});
}

int PrnSaveGroupedItems(HANDLE hPrinter, DriverContext* ctx, ItemDescriptor* first, std::uint32_t,
                        std::uint32_t groupType, const WCHAR* groupName) {
    if (!ctx || !first) return 0;
    first = ItmOwnRow(ctx->items, first);
    GroupForm form(first, groupName, groupType);
    return PrnWriteItem(hPrinter, ctx, first, nullptr);
}

int PrnLoadItemsEx(HANDLE hPrinter, DriverContext* ctx, std::int32_t section, std::uint32_t mode, void* server) {
    if (!ctx || !ctx->items || !ctx->devmode) return 1;
    SettingsLockGuard lock(ctx);
    const WCHAR* iniPath = CtxGetSettingsIniPath(ctx);
    const bool mayReadIni = MayReadIni(ctx);
    bool actionMet = false, readUserInfo = false;
    // The pass holds the settings lock and reads a score of keys from a section or two of
    // the settings INI and about two hundred printer-data values: each section, and the
    // printer's values, are read once. Module calls may write either: what was read is read
    // again after each, and the member-key pass, which calls the modules for every item,
    // reads value by value.
    IniSectionReads sectionReads(iniPath);
    PrinterDataReads dataReads(hPrinter);
    PassReads reads;
    if (mode != kPrnLoadMemberKeys) reads = {&sectionReads, &dataReads};

    for (std::int64_t row = 0; row < ctx->items->count; ++row) {
        ItemDescriptor* item = &ItmOwnRows(ctx->items)[row];
        const std::int64_t id = item->id;
        if (id < 35 || InRange(id, 697, 722)) continue;
        if (mode == kPrnLoadMemberKeys && !MemberKeySwitch(ctx, item, kPrnEventMemberKeyLoad, mode)) continue;
        const std::int32_t itemSection = static_cast<std::int32_t>(ItmTypeSection(item->type));
        if (section != -1 && itemSection != section) continue;
        if (InRange(id, ITM_wdmSpecial1, ITM_wdmSpecial1 + 15)) {
            if (itemSection == 3 && CtxHasBuildFeature(static_cast<std::uint32_t>(id - ITM_wdmSpecial1)))
                readUserInfo = true;
            continue;
        }
        if (InRange(id, ITM_wdmLock000Info, ITM_wdmLock000Info + 15)) {
            if (id == ITM_wdmLock000Info) {
                CtxNotifyModules(ctx, 312);
                if (CtxModulesHaveNotifyHooks(ctx)) reads.Forget();
            }
            continue;
        }
        if (InRange(id, ITM_wdmSpecial1Func0, ITM_wdmSpecial1Func0 + 15)) {
            ItmSetRawValue(ctx, static_cast<std::uint16_t>(id),
                           CtxHasBuildFeature(static_cast<std::uint32_t>(id - ITM_wdmSpecial1Func0)) ? 1 : 0);
            continue;
        }
        if (itemSection == 2 && item->storageKind == kStoragePrinterData) {
            if (const ItemGroup* group = LockGroupOf(id)) {
                if (id == group->first) LoadGroup(hPrinter, ctx, item, kStorePrinterData, *group, reads);
                continue;
            }
            ReadPrinterItem(hPrinter, ctx, item, mode, server, reads.data);
            continue;
        }
        if (item->storageKind != kStorageSettingsIni || !mayReadIni) continue;
        if (InRange(id, kActionGroup.first, kActionGroup.last) && itemSection != 2) {
            if (id == kActionGroup.first) actionMet = true;
            continue;
        }
        ReadIniItem(ctx, item, {iniPath, nullptr, reads.ini});
    }

    if (actionMet)
        if (ItemDescriptor* first = ItmFindDescriptor(ctx, kActionGroup.first))
            LoadGroup(hPrinter, ctx, first, kStoreSettingsIni, kActionGroup, reads);

    PrnPassRecord record{section, mode};
    CtxFireModuleEvent(ctx, kPrnEventItemsLoaded, &record);
    if (ItmIsDefaultLocked(ctx)) PrnLoadLockDefaultData(hPrinter, ctx);
    if (readUserInfo) PrnLoadUserInfo(ctx);
    return 1;
}

int PrnLoadItems(HANDLE hPrinter, DriverContext* ctx, std::int32_t section, std::uint32_t mode) {
    return PrnLoadItemsEx(hPrinter, ctx, section, mode, nullptr);
}

int PrnLoadItemSections(HANDLE hPrinter, std::int32_t set, DriverContext* ctx) {
    switch (set) {
        case -1:
            PrnLoadItems(hPrinter, ctx, -1, kPrnLoadPlain);
            PrnLoadFontTables(hPrinter, ctx);
            break;
        case 1:
            PrnLoadItems(hPrinter, ctx, 3, kPrnLoadPlain);
            PrnLoadItems(hPrinter, ctx, 1, kPrnLoadPlain);
            break;
        case 2:
            PrnLoadItems(hPrinter, ctx, 2, kPrnLoadPlain);
            PrnLoadFontTables(hPrinter, ctx);
            break;
        default: break;
    }
    return 1;
}

int PrnLoadStartupItems(DriverContext* ctx) {
    if (!ctx) return 1;
    PrnLoadItemSections(ctx->hPrinter, -1, ctx);
    if (DmGetConnectionFlag(ctx) == 1 || !BidiIsDeviceCacheFilled(ctx)) return 1;
    BidiLoadDeviceCache(ctx);
    // The graphics library applies the device cache but never moves it.
    if (zunt::CoreLibraryKind() == zunt::LibraryKind::Graphics) return 1;
    if (BidiCanWritePrinterData(ctx)) {
        PrnSaveItems(ctx->hPrinter, ctx, 2, kPrnSaveForce | kPrnSaveListedInternal);
        BidiDeleteDeviceCache(ctx);
    }
    return 1;
}

int PrnSaveItems(HANDLE hPrinter, DriverContext* ctx, std::int32_t section, std::uint32_t flags) {
    if (!ctx || !ctx->items || !ctx->devmode) return 0;
    bool failed = false;
    {
        SettingsLockGuard lock(ctx);
        const bool force = (flags & kPrnSaveForce) != 0;
        const std::uint32_t how = flags & ~kPrnSaveForce;
        const WCHAR* iniPath = CtxGetSettingsIniPath(ctx);
        const bool changeTest = !force && section == 2 && ctx->work && ctx->work->mode == 0 &&
                                ctx->work->shadowDevmode;
        bool actionMet = false;
        // The pass's settings-INI keys are written together: a large settings INI is
        // rewritten once per pass, not once per key. The member-key vetoes only decide;
        // the modules hear of the pass with its keys written.
        IniKeyWrites writes(iniPath);

        for (std::int64_t row = 0; row < ctx->items->count; ++row) {
            ItemDescriptor* item = &ItmOwnRows(ctx->items)[row];
            const std::int64_t id = item->id;
            if ((how & kPrnSaveCustomFuncs) && !InRange(id, ITM_wdmCustomFunc0, ITM_wdmCustomFunc0 + 31)) continue;
            if ((how & kPrnSaveListedInternal) && !PrnIsListedInternalItem(static_cast<std::uint32_t>(id))) continue;
            if (how == kPrnSaveMemberKeys && !MemberKeySwitch(ctx, item, kPrnEventMemberKeySave, how)) continue;
            if (static_cast<std::int32_t>(ItmTypeSection(item->type)) != section) continue;
            if (InRange(id, ITM_zdmFontTableNum, ITM_zdmOptionFont)) continue;
            if (const ItemGroup* group = LockGroupOf(id)) {
                if (id != group->first || item->storageKind == kStorageNone) continue;
                GroupForm form(item, group->name, group->valueType);
                // A group is one value: it is written when any of its bits changed.
                if (changeTest && SameAsShadow(ctx, item)) continue;
                if (!WriteItem(hPrinter, ctx, item, iniPath, &writes)) failed = true;
                continue;
            }
            if ((id == ITM_zdmLogCodeUse || id == ITM_zdmLogCode) && PrnIsConnection(ctx) &&
                ItmGetRawValue(ctx, ITM_zdmServerLogCode) == 0)
                continue;
            if (changeTest && SameAsShadow(ctx, item)) continue;
            if (InRange(id, kActionGroup.first, kActionGroup.last)) {
                if (id == kActionGroup.first) actionMet = true;
                continue;
            }
            if (!WriteItem(hPrinter, ctx, item, iniPath, &writes)) failed = true;
        }
        if (actionMet)
            if (ItemDescriptor* first = ItmFindDescriptor(ctx, kActionGroup.first)) {
                GroupForm form(first, kActionGroup.name, kActionGroup.valueType);
                if (!WriteItem(hPrinter, ctx, first, iniPath, &writes)) failed = true;
            }
        if (!writes.Flush()) failed = true;
        PrnPassRecord record{section, how};
        CtxFireModuleEvent(ctx, kPrnEventItemsSaved, &record);
    }
    if (section == 3 && (flags & ~kPrnSaveForce) == 0 && !PrnSaveItems(hPrinter, ctx, 3, kPrnSaveMemberKeys))
        failed = true;
    return failed ? 0 : 1;
}

int PrnSaveSections3And1(HANDLE hPrinter, DriverContext* ctx) {
    const int third = PrnSaveItems(hPrinter, ctx, 3, 0);
    const int first = PrnSaveItems(hPrinter, ctx, 1, 0);
    return third && first ? 1 : 0;
}

int PrnSaveItemsAndFonts(HANDLE hPrinter, DriverContext* ctx) {
    const int items = PrnSaveItems(hPrinter, ctx, 2, 0);
    const int fonts = PrnSaveChangedFontTables(hPrinter, ctx);
    return items && fonts ? 1 : 0;
}

int PrnSaveSection2AndFonts(HANDLE hPrinter, DriverContext* ctx) {
    const int items = PrnSaveItems(hPrinter, ctx, 2, 0);
    const int fonts = PrnSaveFontTables(hPrinter, ctx);
    return items && fonts ? 1 : 0;
}

int PrnReadItemByMemberName(HANDLE hPrinter, DriverContext* ctx, const ItemDescriptor* item) {
    if (!ctx || !item || !item->side || !item->side->memberKey || !item->side->memberKey[0]) return 0;
    ItemDescriptor copy = *item;  // the member key for this one read; the row stays as it is
    copy.storageName = item->side->memberKey;
    return PrnReadItem(hPrinter, ctx, &copy, kPrnLoadPlain, nullptr);
}

int PrnWriteItemByMemberName(HANDLE hPrinter, DriverContext* ctx, const ItemDescriptor* item) {
    if (!ctx || !item || !item->side || !item->side->memberKey || !item->side->memberKey[0]) return 0;
    ItemDescriptor copy = *item;
    copy.storageName = item->side->memberKey;
    return PrnWriteItemData(hPrinter, ctx, &copy);
}

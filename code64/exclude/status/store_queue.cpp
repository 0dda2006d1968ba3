/*
 * Collects item stores while a StoreQueue is open on the thread, and writes them together at
 * Commit. ApiQueueItemStore captures an item's bytes at the time of the call; without an open
 * queue for that context it writes at once. Commit writes the entries in order and, if one fails,
 * puts earlier INI values back. Until then ApiReapplyQueuedStores can copy the queued bytes into
 * the context again. Queues nest, and the innermost one receives the stores.
 */
#include "status/store_queue.h"

#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"

#include "windows.h"

#include <algorithm>
#include <cstring>

namespace zunt::api {
namespace {

constexpr std::uint32_t kLastActionItem = 226;  // zdmAction15: the last bit of the action word

thread_local StoreQueue* tOpenQueue = nullptr;
thread_local DriverContext* tOpenContext = nullptr;

// Writes one entry: its bytes stand in the member for the time of the write.
int WriteEntry(DriverContext* ctx, HANDLE hPrinter, StoreQueue::Entry& entry) {
    // Set only now because the entry was moved into the queue, and a pointer into its key taken
    // earlier could have gone stale.
    entry.item.storageName = entry.key.c_str();
    std::uint8_t* member = ItmGetMemberAddress(ctx, &entry.item);
    std::vector<std::uint8_t> live;
    if (member) {
        // The member may have changed since the store was queued, so its present value is kept
        // aside and restored whether or not the write succeeds.
        live.assign(member, member + entry.bytes.size());
        std::memcpy(member, entry.bytes.data(), entry.bytes.size());
    }
    const int ok = PrnWriteItem(hPrinter, ctx, &entry.item, entry.iniPath.empty() ? nullptr : entry.iniPath.c_str());
    if (member) std::memcpy(member, live.data(), live.size());
    return ok;
}

// What an INI store held before a commit wrote it: the text, or nothing.
struct Previous {
    bool inIni = false;
    bool present = false;
    std::u16string section, key, path, text;
};

// Must run before the entry is written. For other storage kinds inIni stays false, which makes
// PutBack do nothing.
Previous ReadPrevious(DriverContext* ctx, const StoreQueue::Entry& entry) {
    Previous previous;
    if (entry.item.storageKind != kStorageSettingsIni) return previous;
    previous.inIni = true;
    previous.section = entry.item.storageSection && entry.item.storageSection[0] ? entry.item.storageSection
                                                                                 : CtxGetPrinterName(ctx);
    previous.key = entry.key;
    previous.path = entry.iniPath.empty() ? CtxGetSettingsIniPath(ctx) : entry.iniPath.c_str();
    WCHAR text[1024] = {};
    // Used as the default of the read, so that a missing key can be told from one with empty text.
    const WCHAR* sentinel = u"\x1\x2zunt-missing\x2\x1";
    IniReadString(previous.section.c_str(), previous.key.c_str(), sentinel, text, 1024, previous.path.c_str());
    previous.present = std::u16string_view(text) != sentinel;
    if (previous.present) previous.text = text;
    return previous;
}

void PutBack(const Previous& previous) {
    if (!previous.inIni) return;
    IniWriteString(previous.section.c_str(), previous.key.c_str(), previous.present ? previous.text.c_str() : nullptr,
                   previous.path.c_str());
}

// Whether the merge's load of the stored items (the device-mode items kept in the
// settings INI) reads this store back into the item: its own key, or for the action bits
// the one word under "zdmAction".
bool LoadReadsBack(DriverContext* ctx, const StoreQueue::Entry& entry) {
    // The key is compared with the context's own descriptor, since the queued store may have been
    // given a different key.
    const ItemDescriptor* live = ItmFindDescriptor(ctx, static_cast<std::uint16_t>(entry.item.id));
    if (!live || live->storageKind != kStorageSettingsIni || entry.item.storageKind != kStorageSettingsIni) return false;
    if (ItmTypeSection(live->type) != 1) return false;
    if (entry.item.id >= ITM_zdmActionSecurity && entry.item.id <= kLastActionItem) return entry.key == u"zdmAction";
    return live->storageName && entry.key == live->storageName;
}

}  // namespace

StoreQueue::StoreQueue(DriverContext* ctx) : ctx_(ctx), outer_(tOpenQueue) {
    tOpenQueue = this;
    tOpenContext = ctx;
}

// Does not commit, so entries still queued are dropped. Nested queues must be destroyed in reverse
// order on the thread that opened them.
StoreQueue::~StoreQueue() {
    tOpenQueue = outer_;
    tOpenContext = outer_ ? outer_->ctx_ : nullptr;
}

bool StoreQueue::Commit(HANDLE hPrinter) {
    std::vector<Previous> written;
    for (Entry& entry : entries_) {
        Previous previous = ReadPrevious(ctx_, entry);
        if (!WriteEntry(ctx_, hPrinter, entry)) {
            PutBack(previous);
            // Newest first, because a key may occur twice: if A was overwritten by B and then C,
            // undoing C gives B and undoing B gives A.
            for (auto it = written.rbegin(); it != written.rend(); ++it) PutBack(*it);
            entries_.clear();
            return false;
        }
        written.push_back(std::move(previous));
    }
    entries_.clear();
    return true;
}

int ApiQueueItemStore(DriverContext* ctx, const ItemDescriptor& item, const WCHAR* key, const WCHAR* iniPath) {
    StoreQueue::Entry entry;
    entry.item = item;
    entry.key = key ? key : (item.storageName ? item.storageName : u"");
    if (iniPath) entry.iniPath = iniPath;
    ItemDescriptor probe = item;
    if (const std::uint8_t* member = ItmGetMemberAddress(ctx, &probe)) {
        // A numeric read takes the width of its value type, whatever the size field says.
        const std::uint32_t valueType = ItmTypeValueType(item.type);
        std::uint32_t size = ItmTypeSize(item.type);
        // A type size of 1 with value type 3 thus captures 4 bytes; a size of 0 still captures
        // one.
        if (valueType == 2 || valueType == 5) size = std::max<std::uint32_t>(size, 2);
        if (valueType == 3 || valueType == 6) size = std::max<std::uint32_t>(size, 4);
        entry.bytes.assign(member, member + (size ? size : 1));
    }
    if (tOpenQueue && tOpenContext == ctx) {
        tOpenQueue->entries_.push_back(std::move(entry));
        // Reports only that the store was queued; a failing write shows up in Commit.
        return 1;
    }
    return WriteEntry(ctx, ctx->hPrinter, entry);
}

void ApiReapplyQueuedStores(DriverContext* ctx) {
    if (!tOpenQueue || tOpenContext != ctx) return;
    // Goes in queue order, so the last store of an item wins. The entries stay queued for Commit.
    for (const StoreQueue::Entry& entry : tOpenQueue->entries_) {
        if (!LoadReadsBack(ctx, entry)) continue;
        ItemDescriptor probe = entry.item;
        if (std::uint8_t* member = ItmGetMemberAddress(ctx, &probe))
            std::memcpy(member, entry.bytes.data(), entry.bytes.size());
    }
}

}  // namespace zunt::api

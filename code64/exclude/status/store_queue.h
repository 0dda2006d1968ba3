// Stores that a status set writes beside the device mode (the print method, the action
// word, the preview switch): they are queued while the set runs and written, in order,
// only when the set succeeds; a write that fails puts back what the earlier writes of
// the same commit replaced and fails the set. Outside a set they are written at once.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zunt::api {

// The scope of one set: stores queued while it lives are committed by Commit().
class StoreQueue {
 public:
    explicit StoreQueue(DriverContext* ctx);
    ~StoreQueue();
    StoreQueue(const StoreQueue&) = delete;
    StoreQueue& operator=(const StoreQueue&) = delete;
    // True when every queued store was written (or none was queued).
    bool Commit(HANDLE hPrinter);
    std::size_t Size() const { return entries_.size(); }

    struct Entry {
        ItemDescriptor item;       // the descriptor as the store sees it
        std::u16string key;        // its storage name
        std::u16string iniPath;
        std::vector<std::uint8_t> bytes;  // the member's bytes when queued
    };

 private:
    friend int ApiQueueItemStore(DriverContext*, const ItemDescriptor&, const WCHAR*, const WCHAR*);
    friend void ApiReapplyQueuedStores(DriverContext*);
    DriverContext* ctx_;
    StoreQueue* outer_;
    std::vector<Entry> entries_;
};

// Writes the item to its store under `key` (the item's own storage name when null), as
// the descriptor says; queued while a StoreQueue of the context is open. 1 queued or
// written, 0 when a direct write failed.
int ApiQueueItemStore(DriverContext* ctx, const ItemDescriptor& item, const WCHAR* key, const WCHAR* iniPath);

// A merge inside a set loads the stored items again, from stores the queue has not
// written yet: this puts the queued values back into the items whose load reads those
// stores, as if they had been written first. Nothing happens outside a set.
void ApiReapplyQueuedStores(DriverContext* ctx);

}  // namespace zunt::api

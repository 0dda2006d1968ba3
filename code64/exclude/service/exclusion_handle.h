// The exclusion handle that an outside application holds: a driver context of its own on
// one printer, the items the current PJL command state tracks with their values, the base
// text and the pending change lines. Also the working text buffer of the engine.
#pragma once
#include "core/handle_owners.h"
#include "core/sys_memory.h"
#include "zunt/context/driver_context.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

// Items 1..724 can be tracked (index = item id - 1); only items up to 722 live in the
// context, 723 and 724 are tracked alone.
inline constexpr std::int32_t kExcItemCount = 724;
inline constexpr std::uint32_t kExcLastContextItem = 722;

// A text of the handle: `length` counts the bytes with the terminating NUL; 0 means none,
// and then there is no text either.
class ExcText {
public:
    // A copy of `text` (a NUL is added); false when memory ran out, which leaves no text.
    bool Assign(std::string_view text);
    void Clear();
    bool Empty() const { return length_ == 0; }
    const char* Text() const { return text_ ? text_.get() : ""; }
    std::int32_t Length() const { return length_; }

private:
    SysMemoryPtr<char> text_;
    std::int32_t length_ = 0;
};

// Releases the handle's context: parked, then the process's cache purged, so a reopen
// reads the stored settings again.
struct ExcContextCloser {
    void operator()(DriverContext* ctx) const;
};
using ExcContextPtr = std::unique_ptr<DriverContext, ExcContextCloser>;

struct ExcHandle {
    // Held by every export for the whole call: one handle used by two threads at once is
    // the caller's mistake, and must cost them waiting, not memory.
    std::mutex use;
    // Set by the free under `use`: a call that waited for it finds the handle gone.
    bool freed = false;
    // The printer outlives the context that holds its handle (members go in reverse).
    ScopedPrinter printer;
    ExcContextPtr context;
    std::int32_t itemCount = kExcItemCount;
    std::array<std::uint8_t, kExcItemCount> tracked{};  // 1: the item is part of the command state
    std::array<std::int32_t, kExcItemCount> values{};   // the tracked stored values
    ExcText base;
    ExcText change;

    DriverContext* Context() const { return context.get(); }
};

// Opens a handle on the printer (ANSI name, at most 260 characters), with a context read
// afresh and the device asked when its information is missing; null on any failure.
ExcHandle* ExcOpenHandle(const char* printerName);
// Releases everything the handle holds and the handle, once no call is using it. Null,
// and a pointer this library did not hand out, do nothing.
void ExcCloseHandle(ExcHandle* handle);
// The pointer is a handle this library handed out and has not freed: the exports accept
// no other, so a stale or foreign pointer fails instead of being read.
bool ExcIsLiveHandle(const ExcHandle* handle);

// One export's use of a handle: the handle's lock held from the lookup to the end of the
// call, and the handle kept alive meanwhile. Empty (false) for a pointer that is not a
// live handle, also when the handle was freed while the call waited for it.
class ExcHandleUse {
public:
    explicit ExcHandleUse(const ExcHandle* handle);
    explicit operator bool() const { return handle_ != nullptr; }
    ExcHandle& operator*() const { return *handle_; }
    ExcHandle* operator->() const { return handle_; }

private:
    std::shared_ptr<ExcHandle> keep_;
    std::unique_lock<std::mutex> lock_;
    ExcHandle* handle_ = nullptr;
};

// Replaces the context with a fresh one: the device information comes from the stored
// state (asked of the device only with `queryFlag` 1) and the user code from the
// job-control library. -1 when the context cannot be opened (the handle then has none).
std::int32_t ExcReopenContext(ExcHandle* handle, int queryFlag);
// Clears the tracking and both texts; with `reopen` also reopens the context (query flag
// 0). -1 when that reopen fails.
std::int32_t ExcResetHandle(ExcHandle* handle, bool reopen);

// --- Tracking -----------------------------------------------------------------------------

bool ExcIsTracked(const ExcHandle& handle, std::uint64_t item);
// The tracked value; 0 for an item that is not tracked.
std::int32_t ExcTrackedValue(const ExcHandle& handle, std::uint64_t item);
// Marks the item tracked with the value; items outside 1..724 are ignored.
void ExcTrackValue(ExcHandle& handle, std::uint64_t item, std::int32_t value);
// The item is not tracked or holds another tracked value.
bool ExcValueDiffers(const ExcHandle& handle, std::uint64_t item, std::int32_t value);
// Every tracked item that lives in the context takes its stored value again.
void ExcRefreshTracked(ExcHandle& handle);

// --- Working text -----------------------------------------------------------------------------

// Zero-filled, 4,096 bytes at first, grown to at least twice its size in whole steps of
// 4,096 bytes so that an addition and a NUL always fit;
// `Length` does not count the NUL behind the text (except NULs appended as bytes). A
// growth that fails leaves the text as it was, drops the append and marks the buffer
// failed.
class PjlTextBuffer {
public:
    static constexpr std::int32_t kStep = 4096;

    PjlTextBuffer();
    bool Append(std::string_view text);
    // One zero byte, counted.
    bool AppendNul();
    // Takes the text back to `length` bytes (a partial line).
    void TakeBack(std::int32_t length);
    void Clear() { TakeBack(0); }

    std::int32_t Length() const { return length_; }
    std::int32_t Capacity() const { return capacity_; }
    const char* Text() const { return text_ ? text_.get() : ""; }
    std::string_view View() const { return {Text(), static_cast<std::size_t>(length_)}; }
    // Some growth failed since the buffer was made.
    bool Failed() const { return failed_; }

private:
    bool Reserve(std::size_t more);

    SysMemoryPtr<char> text_;
    std::int32_t capacity_ = 0;
    std::int32_t length_ = 0;
    bool failed_ = false;
};

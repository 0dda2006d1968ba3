/*
 * Manages the life of an exclusion handle, the item values it tracks and the text storage used
 * with it. An opened handle is entered in a process-wide map. A later use finds it there, takes
 * its mutex and then looks at its freed flag; closing takes it out of the map before waiting for
 * that same mutex. The map's lock is let go before a handle's mutex is taken, so a long call on
 * one handle does not hold up the lookup of another.
 */
#include "service/exclusion_handle.h"

#include "api/api_helpers.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_cache.h"
#include "lifecycle/context_life.h"

#include "windows.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

using zunt::api::ApiReadJobControlValue;
using zunt::api::ApiRefreshDeviceState;
using zunt::api::ApiWideToAnsi;

// --- Texts ------------------------------------------------------------------------------------

bool ExcText::Assign(std::string_view text) {
    // The old text goes before the copy is made, so `text` must not view this object's own bytes.
    Clear();
    SysMemoryPtr<char> copy(static_cast<char*>(SysAllocZeroed(text.size() + 1)));
    if (!copy) return false;
    std::memcpy(copy.get(), text.data(), text.size());
    text_ = std::move(copy);
    // "ABC" gives 4. An empty `text` gives 1, so Empty() is false after it: a stored empty text
    // differs from no text.
    length_ = static_cast<std::int32_t>(text.size() + 1);
    return true;
}

void ExcText::Clear() {
    text_.reset();
    length_ = 0;
}

// --- Handle -----------------------------------------------------------------------------------

void ExcContextCloser::operator()(DriverContext* ctx) const {
    CtxClose(ctx);
    CtxPurgeCache(1);
}

namespace {

// The job-control library's user code, when it has one, into zdmUserCode: at most 8
// bytes of the system code page.
void LoadUserCode(ExcHandle& handle) {
    std::uint16_t wide[16] = {};
    if (!ApiReadJobControlValue(handle.printer.get(), 1, 1, wide)) return;
    char ansi[9] = {};
    // The user code is optional: a failed read or conversion leaves the item as the context had
    // it, and the reopen still succeeds.
    if (!ApiWideToAnsi(reinterpret_cast<const WCHAR*>(wide), ansi, sizeof ansi)) return;
    if (ItemDescriptor* item = ItmFindDescriptor(handle.Context(), ITM_zdmUserCode))
        ItmWriteMemberBytes(handle.Context(), item, ansi, std::strlen(ansi) + 1);
}

// The handles handed out and not yet freed. The registry shares each handle with the
// calls using it, so a free that another thread's call is waiting on leaves the memory
// until that call has seen the handle gone.
std::mutex& LiveHandlesLock() {
    static std::mutex lock;
    return lock;
}
std::unordered_map<const ExcHandle*, std::shared_ptr<ExcHandle>>& LiveHandles() {
    static std::unordered_map<const ExcHandle*, std::shared_ptr<ExcHandle>> handles;
    return handles;
}

// The pointer serves as a map key and is not dereferenced, so a stale one can be asked about. The
// shared reference is copied under the lock, which keeps a concurrent close from destroying the
// handle between lookup and use.
std::shared_ptr<ExcHandle> FindLive(const ExcHandle* handle) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> guard(LiveHandlesLock());
    const auto found = LiveHandles().find(handle);
    return found == LiveHandles().end() ? nullptr : found->second;
}

}  // namespace

bool ExcIsLiveHandle(const ExcHandle* handle) { return FindLive(handle) != nullptr; }

// `keep_` is declared before `lock_`, so on destruction the mutex is unlocked before the reference
// that may be the last one goes; the other way round the mutex could die while locked.
ExcHandleUse::ExcHandleUse(const ExcHandle* handle) : keep_(FindLive(handle)) {
    if (!keep_) return;
    lock_ = std::unique_lock<std::mutex>(keep_->use);
    // A close may have won the mutex after the lookup, so being found in the map is not enough.
    if (!keep_->freed) handle_ = keep_.get();
}

std::int32_t ExcReopenContext(ExcHandle* handle, int queryFlag) {
    if (!handle) return -1;
    // Closed in a step of its own: a single reset with the new context would open that first and
    // close the old one, with its cache purge, afterwards.
    handle->context.reset();
    handle->context.reset(CtxOpen(handle->printer.get(), handle->printer.get(), nullptr, CTX_KIND_EXCLUSION));
    if (!handle->context) return -1;
    ApiRefreshDeviceState(handle->Context(), queryFlag);
    LoadUserCode(*handle);
    return 0;
}

// The printer stays open in both cases. Without `reopen` the context is left alone too, which is
// what the close relies on before it releases the context itself.
std::int32_t ExcResetHandle(ExcHandle* handle, bool reopen) {
    if (!handle) return -1;
    handle->tracked.fill(0);
    handle->values.fill(0);
    handle->base.Clear();
    handle->change.Clear();
    return reopen ? ExcReopenContext(handle, 0) : 0;
}

ExcHandle* ExcOpenHandle(const char* printerName) {
    if (!printerName) return nullptr;
    // A name that does not fit is not cut: a cut name could open another printer.
    WCHAR name[260] = {};
    // The length -1 makes the count include the NUL, so a name of up to 259 wide units fits; a
    // longer one yields 0 and the open fails.
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, printerName, -1, name, 260) <= 0) return nullptr;
    std::unique_ptr<ExcHandle> handle(new (std::nothrow) ExcHandle);
    if (!handle) return nullptr;
    if (!OpenPrinterW(name, handle->printer.receive(), nullptr) || !handle->printer) return nullptr;
    if (ExcReopenContext(handle.get(), 1) != 0) return nullptr;
    handle->itemCount = kExcItemCount;
    // Kept because the move below empties `handle`.
    ExcHandle* const opened = handle.get();
    try {
        // If the shared owner or the map entry cannot be allocated, unwinding destroys the handle
        // with its context and printer, so a null result leaves nothing open.
        std::shared_ptr<ExcHandle> shared(std::move(handle));
        std::lock_guard<std::mutex> guard(LiveHandlesLock());
        LiveHandles().emplace(opened, std::move(shared));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return opened;
}

void ExcCloseHandle(ExcHandle* handle) {
    std::shared_ptr<ExcHandle> closing;
    {
        // Taking the entry out under the lock lets one close win: a second one for the same
        // pointer finds nothing and returns.
        std::lock_guard<std::mutex> guard(LiveHandlesLock());
        const auto found = handle ? LiveHandles().find(handle) : LiveHandles().end();
        if (found == LiveHandles().end()) return;
        closing = std::move(found->second);
        LiveHandles().erase(found);
    }
    // Waits for a call in progress; calls still waiting then find the handle freed. The
    // memory goes with the last of them.
    std::lock_guard<std::mutex> use(closing->use);
    // Set while the mutex is held, so a waiting call sees it as soon as it gets the lock.
    closing->freed = true;
    ExcResetHandle(closing.get(), false);
    // The context was opened with the printer's handle and has to go first.
    closing->context.reset();
    closing->printer.reset();
}

// --- Tracking ---------------------------------------------------------------------------------

namespace {
// The lower bound also protects the index: item 0 would wrap in `item - 1`.
bool Trackable(std::uint64_t item) { return item >= 1 && item <= static_cast<std::uint64_t>(kExcItemCount); }
}  // namespace

bool ExcIsTracked(const ExcHandle& handle, std::uint64_t item) {
    return Trackable(item) && handle.tracked[item - 1] != 0;
}

std::int32_t ExcTrackedValue(const ExcHandle& handle, std::uint64_t item) {
    // A tracked item may hold 0 as well; ExcIsTracked tells the two apart.
    return ExcIsTracked(handle, item) ? handle.values[item - 1] : 0;
}

void ExcTrackValue(ExcHandle& handle, std::uint64_t item, std::int32_t value) {
    if (!Trackable(item)) return;
    handle.tracked[item - 1] = 1;
    handle.values[item - 1] = value;
}

bool ExcValueDiffers(const ExcHandle& handle, std::uint64_t item, std::int32_t value) {
    // An item outside the range can't be tracked, so 725 differs from whatever value is given.
    return !ExcIsTracked(handle, item) || handle.values[item - 1] != value;
}

void ExcRefreshTracked(ExcHandle& handle) {
    DriverContext* ctx = handle.Context();
    if (!ctx) return;
    for (std::uint32_t item = 1; item <= kExcLastContextItem; ++item)
        if (handle.tracked[item - 1])
            handle.values[item - 1] = static_cast<std::int32_t>(ItmGetRawValue(ctx, static_cast<std::uint16_t>(item)));
}

// --- Working text -----------------------------------------------------------------------------

PjlTextBuffer::PjlTextBuffer() {
    text_.reset(static_cast<char*>(SysAllocZeroed(kStep)));
    if (text_)
        capacity_ = kStep;
    else
        failed_ = true;
}

bool PjlTextBuffer::Reserve(std::size_t more) {
    // The extra byte is for the NUL behind the text, which is not in `length_`.
    const std::size_t needed = static_cast<std::size_t>(length_) + more + 1;
    if (text_ && needed <= static_cast<std::size_t>(capacity_)) return true;
    // At least doubled, in whole steps: a long list of lines costs a copy per doubling,
    // not one per step.
    constexpr std::size_t kMost = 0x7FFFFFFFu;
    // With 4,096 bytes full to 4,000, adding 100 needs 4,101 and gives 8,192; adding 6,000 needs
    // 10,001, and one more step gives 12,288.
    std::size_t grown = std::max<std::size_t>(static_cast<std::size_t>(capacity_) * 2, kStep);
    while (grown < needed) grown += kStep;
    // Doubling may pass the limit although the text itself would fit, so the size is cut to the
    // largest that the 32-bit counters can hold.
    if (grown > kMost && needed <= kMost) grown = kMost;
    if (grown > kMost) {
        failed_ = true;
        return false;
    }
    SysMemoryPtr<char> bigger(static_cast<char*>(SysAllocZeroed(grown)));
    if (!bigger) {
        failed_ = true;
        return false;
    }
    // The new block is zero-filled, so copying the counted bytes also leaves a NUL behind them.
    if (text_) std::memcpy(bigger.get(), text_.get(), static_cast<std::size_t>(length_));
    text_ = std::move(bigger);
    capacity_ = static_cast<std::int32_t>(grown);
    return true;
}

bool PjlTextBuffer::Append(std::string_view text) {
    if (!Reserve(text.size())) return false;
    std::memcpy(text_.get() + length_, text.data(), text.size());
    length_ += static_cast<std::int32_t>(text.size());
    text_.get()[length_] = '\0';
    return true;
}

bool PjlTextBuffer::AppendNul() {
    if (!Reserve(1)) return false;
    // The first NUL is counted and the second is the usual one behind the text: "ab" goes from
    // length 2 to 3.
    text_.get()[length_++] = '\0';
    text_.get()[length_] = '\0';
    return true;
}

void PjlTextBuffer::TakeBack(std::int32_t length) {
    // This can shorten but not lengthen. The capacity and the failed mark stay, so a cleared
    // buffer still reports an earlier failure.
    if (length < 0 || length >= length_) return;
    length_ = length;
    if (text_) text_.get()[length_] = '\0';
}

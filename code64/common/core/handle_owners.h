// Owners of the Windows handles the core opens, one per handle kind: each closes its
// handle with that kind's own call, once, on every way out of a scope. And the two-call
// size protocol of the Windows calls that fill a caller's buffer.
#pragma once
#include "core/sys_memory.h"

#include "windows.h"
#include "winspool.h"

#include <cstdint>
#include <utility>
#include <vector>

// A handle of kind `Kind` (a WinHandleKind below): Kind::Handle is its type, Kind::None()
// the value that holds nothing (what the opening call answers on failure),
// Kind::Close(handle) its release.
template <typename Kind>
class WinOwner {
public:
    using Handle = typename Kind::Handle;

    WinOwner() noexcept = default;
    explicit WinOwner(Handle handle) noexcept : handle_(handle) {}
    WinOwner(WinOwner&& other) noexcept : handle_(other.release()) {}
    WinOwner& operator=(WinOwner&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    WinOwner(const WinOwner&) = delete;
    WinOwner& operator=(const WinOwner&) = delete;
    ~WinOwner() { reset(); }

    Handle get() const noexcept { return handle_; }
    // Null and INVALID_HANDLE_VALUE both hold nothing, whichever the opening call answers.
    explicit operator bool() const noexcept { return IsOpen(handle_); }
    Handle release() noexcept { return std::exchange(handle_, Kind::None()); }
    void reset(Handle handle = Kind::None()) noexcept {
        const Handle old = std::exchange(handle_, handle);
        if (IsOpen(old)) Kind::Close(old);
    }
    // For the calls that hand the new handle back through a pointer: closes what is
    // held and gives the place to write the new one.
    Handle* receive() noexcept {
        reset();
        return &handle_;
    }

private:
    static bool IsOpen(Handle handle) noexcept {
        return handle != nullptr && static_cast<const void*>(handle) != static_cast<const void*>(INVALID_HANDLE_VALUE);
    }
    Handle handle_ = Kind::None();
};

// A handle kind: its type, the call that releases it, and whether its opening call
// answers INVALID_HANDLE_VALUE (else null) on failure.
template <typename H, auto CloseCall, bool kInvalidOnFailure = false>
struct WinHandleKind {
    using Handle = H;
    static Handle None() noexcept {
        if constexpr (kInvalidOnFailure) return INVALID_HANDLE_VALUE;
        else return nullptr;
    }
    static void Close(Handle handle) noexcept { CloseCall(handle); }
};

using ScopedFile = WinOwner<WinHandleKind<HANDLE, &CloseHandle, true>>;     // CreateFileW
using ScopedFind = WinOwner<WinHandleKind<HANDLE, &FindClose, true>>;       // FindFirstFileW
using ScopedObject = WinOwner<WinHandleKind<HANDLE, &CloseHandle>>;         // tokens, mappings, mutexes
using ScopedKey = WinOwner<WinHandleKind<HKEY, &RegCloseKey>>;              // opened or created keys
using ScopedPrinter = WinOwner<WinHandleKind<HANDLE, &ClosePrinter>>;       // OpenPrinterW, AddPrinterW
using ScopedModule = WinOwner<WinHandleKind<HMODULE, &FreeLibrary>>;        // LoadLibrary*
using ScopedView = WinOwner<WinHandleKind<const void*, &UnmapViewOfFile>>;  // MapViewOfFile

// GetProcAddress as the entry point's own type (null when missing).
template <typename Fn>
Fn ModuleEntry(HMODULE module, const char* name) {
    // Through the generic function type, which converts to any other without complaint.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The answer of a BOOL call as an error code: ERROR_SUCCESS or its last error.
inline DWORD WinStatusOf(BOOL ok) { return ok ? ERROR_SUCCESS : GetLastError(); }

// A buffer of `size` zero bytes in `buffer`; null when there is no memory.
inline BYTE* WinSizeBuffer(std::vector<BYTE>& buffer, DWORD size) {
    buffer.assign(size, 0);
    return buffer.data();
}
inline BYTE* WinSizeBuffer(SysMemoryPtr<BYTE>& buffer, DWORD size) {
    buffer.reset(static_cast<BYTE*>(SysAllocZeroed(size)));
    return buffer.get();
}

// How often a query asks again when the size it needs grows between two calls.
inline constexpr int kWinQueryRounds = 4;

// The two-call size protocol: `call(BYTE* buffer, DWORD size, DWORD* needed)` answers an
// error code (WinStatusOf for BOOL calls); ERROR_INSUFFICIENT_BUFFER or ERROR_MORE_DATA
// with the size it needs in *needed. First asked without a buffer, then with one of the
// needed size; when the value grew in between (another process changed it), asked again
// with the new size, at most kWinQueryRounds times. Answers the last call's code; on
// ERROR_SUCCESS `buffer` holds the result in its first `size` bytes (size 0 and buffer
// untouched when the call needed no buffer at all).
template <typename Buffer, typename Call>
DWORD WinQuerySized(Buffer& buffer, DWORD& size, Call call) {
    size = 0;
    DWORD needed = 0;
    DWORD status = call(nullptr, 0, &needed);
    for (int round = 0; round < kWinQueryRounds; ++round) {
        if ((status != ERROR_INSUFFICIENT_BUFFER && status != ERROR_MORE_DATA) || needed <= size) break;
        BYTE* data = WinSizeBuffer(buffer, needed);
        if (!data) return ERROR_NOT_ENOUGH_MEMORY;
        size = needed;
        status = call(data, size, &needed);
    }
    return status;
}

// A spooler-style record, whose strings point into its own block, in the core's memory
// (free with SysFreeMemory): `call(BYTE* buffer, DWORD size, DWORD* needed)` answers a
// BOOL. A record nearly always fits a first block of kWinFirstRecordBlock bytes, which is
// then the caller's: one call instead of the two of the size protocol; otherwise
// WinQuerySized asks. The bytes the record uses in *used; null when the call fails or
// gives nothing.
inline constexpr DWORD kWinFirstRecordBlock = 4096;
template <typename Call>
BYTE* WinQueryRecord(Call call, DWORD* used = nullptr) {
    SysMemoryPtr<BYTE> first(static_cast<BYTE*>(SysAllocZeroed(kWinFirstRecordBlock)));
    if (!first) return nullptr;
    DWORD needed = 0;
    if (call(first.get(), kWinFirstRecordBlock, &needed)) {
        if (needed == 0) return nullptr;
        if (used) *used = needed;
        return first.release();
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return nullptr;
    first.reset();
    SysMemoryPtr<BYTE> buffer;
    DWORD size = 0;
    const DWORD status = WinQuerySized(buffer, size, [&](BYTE* data, DWORD capacity, DWORD* need) {
        return WinStatusOf(call(data, capacity, need));
    });
    if (status != ERROR_SUCCESS || size == 0) return nullptr;
    if (used) *used = size;
    return buffer.release();
}

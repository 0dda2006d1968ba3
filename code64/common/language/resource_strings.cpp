/*
 * Loads strings from the context's resource libraries and keeps the last core warning. Each
 * library is loaded on first request into a slot of the context and reused until
 * ResFreeResourceModules empties both slots; a failed load leaves the slot null. Warnings go into
 * one mutex-guarded record shared by all contexts, then to the handler set by
 * MsgSetWarningHandler, if there is one.
 */
#include "language/resource_strings.h"

#include "context/feature_modules.h"
#include "core/driver_record.h"
#include "core/handle_owners.h"
#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "language/decorated_strings.h"
#include "printer/printer_info.h"
#include "storage/printer_paths.h"

#include "dialogs/windlg.h"
#include "modules/modules.h"
#include "modules/resources.h"
#include "strings/strings.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

std::size_t WideLength(const WCHAR* text) { return text ? std::char_traits<WCHAR>::length(text) : 0; }

}  // namespace

namespace {

// Loads a language library as a resource library: its resources are read, its code is
// never run.
HMODULE LoadResourceLibrary(HMODULE& slot, const WCHAR* path) {
    if (slot) return slot;
    if (!path || !path[0]) return nullptr;
    slot = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    return slot;
}

// Set at the interface library's attach, read by every thread.
std::atomic<MsgWarningHandler> g_warningHandler{nullptr};

}  // namespace

HMODULE ResGetResourceModule(DriverContext* ctx) {
    if (!ctx) return nullptr;
    // The path is looked up only while the slot is empty, since a loaded handle is returned
    // without reading it.
    return LoadResourceLibrary(ctx->resourceLibrary, ctx->resourceLibrary ? nullptr : CtxGetResourceDllPath(ctx));
}

HMODULE ResGetNeutralResourceModule(DriverContext* ctx) {
    if (!ctx) return nullptr;
    return LoadResourceLibrary(ctx->neutralResourceLibrary,
                               ctx->neutralResourceLibrary ? nullptr : CtxGetNeutralResourceDllPath(ctx));
}

void ResLoadString(DriverContext* ctx, std::uint16_t id, WCHAR* buffer, std::int32_t capacity, int decorate) {
    // A capacity of 0 must not reach LoadStringW, which would then store a pointer to the resource
    // in the buffer instead of text.
    if (!buffer || capacity < 1) return;
    buffer[0] = 0;
    const HMODULE library = ResGetResourceModule(ctx);
    if (!library) return;
    if (LoadStringW(reinterpret_cast<HINSTANCE>(library), id, buffer, capacity) <= 0) buffer[0] = 0;
    if (decorate) ResDecorateString(ctx, id, buffer, capacity);
}

void ResUseDecimalComma(WCHAR* text) {
    if (!text) return;
    for (std::size_t i = WideLength(text); i > 0; --i) {
        WCHAR& c = text[i - 1];
        // The scan starts at the end, so "1.5 (8.27)" becomes "1.5 (8,27)": text before the last
        // '(' is not touched.
        if (c == u'(') break;
        if (c == u'.') c = u',';
    }
}

void ResFreeResourceModules(DriverContext* ctx) {
    if (!ctx) return;
    // Taken out of the context; their owners free them.
    const ScopedModule resources(std::exchange(ctx->resourceLibrary, nullptr));
    const ScopedModule neutral(std::exchange(ctx->neutralResourceLibrary, nullptr));
}


namespace {

struct WarningRecord {
    std::mutex lock;
    MsgRecordedWarning last{};
};

WarningRecord& Warnings() {
    static WarningRecord record;
    return record;
}

}  // namespace

void MsgSetWarningHandler(MsgWarningHandler handler) { g_warningHandler.store(handler, std::memory_order_release); }

std::int32_t MsgWarningWithText(DriverContext* ctx, HWND parent, std::uint16_t id, const WCHAR* text) {
    {
        WarningRecord& record = Warnings();
        const std::lock_guard guard(record.lock);
        record.last.id = id;
        ++record.last.count;
        // Keeps at most 260 characters and a terminator; a null text counts as length 0 and
        // records an empty string. The handler below still gets the uncut text.
        const std::size_t n = std::min(WideLength(text), std::size(record.last.text) - 1);
        std::copy_n(text ? text : u"", n, record.last.text);
        record.last.text[n] = 0;
    }
    // The record's lock is already released here, so a handler may read the record or raise
    // another warning without deadlocking.
    const MsgWarningHandler handler = g_warningHandler.load(std::memory_order_acquire);
    return handler ? handler(ctx, parent, id, text) : IDOK;
}

MsgRecordedWarning MsgGetRecordedWarning() {
    WarningRecord& record = Warnings();
    const std::lock_guard guard(record.lock);
    return record.last;
}

void MsgClearRecordedWarnings() {
    WarningRecord& record = Warnings();
    const std::lock_guard guard(record.lock);
    record.last = MsgRecordedWarning{};
}

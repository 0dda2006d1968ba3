/*
 * Binds the print-server library into a caller-owned state and runs queries through the bound
 * entries. The state must start zero-filled; SrvLoadLibrary fills the entry pointers, then
 * SrvAskServerType stores the server type and narrow printer name that SrvCopyServerPrinterData
 * passes on. The copy also uses the state's connection, which is read here but not set. The pull
 * tests stand apart: they look at the registry, the library file and the printer data without
 * loading anything.
 */
#include "storage/server_library.h"

#include "core/ansi_text.h"
#include "core/handle_owners.h"
#include "core/sys_memory.h"
#include "printer/printer_info.h"
#include "storage/printer_data.h"
#include "storage/system_info.h"

#include "windows.h"
#include "winspool.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

constexpr WCHAR kSwitchKey[] = u"Software\\TAVIK\\Norv Printer Driver";
constexpr WCHAR kSwitchValue[] = u"QLBIDI_FLG";
constexpr std::int32_t kNarrowBytes = 260;

// Fn is deduced from the state's field, so the field's declared type decides how the entry is
// called; nothing checks it against the export.
template <typename Fn>
bool Bind(HMODULE module, const char* name, Fn& entry) {
    entry = ModuleEntry<Fn>(module, name);
    return entry != nullptr;
}

}  // namespace

bool SrvGetLibraryPath(WCHAR* buffer, std::uint32_t capacity) {
    if (!buffer || capacity == 0) return false;
    buffer[0] = 0;
    WCHAR system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    const std::size_t name = std::char_traits<char16_t>::length(kPrintServerLibrary);
    // GetSystemDirectoryW returns the size it needs when the buffer is too small, so n >= MAX_PATH
    // is a failure, not a length. The sum counts the backslash and the terminator: 19 characters
    // of C:\Windows\system32 and a 12-character name need 19 + 1 + 12 + 1 = 33 units.
    if (n == 0 || n >= MAX_PATH || n + 1 + name + 1 > capacity) return false;
    std::memcpy(buffer, system, n * sizeof(WCHAR));
    buffer[n] = u'\\';
    std::memcpy(buffer + n + 1, kPrintServerLibrary, (name + 1) * sizeof(WCHAR));
    return true;
}

bool SrvLoadLibrary(ServerLibraryState* state) {
    if (!state) return false;
    WCHAR path[MAX_PATH];
    if (!SrvGetLibraryPath(path, MAX_PATH)) return false;
    // Owns the library until every entry is bound, so each early return frees it.
    ScopedModule module(LoadLibraryW(path));
    if (!module) return false;
    HMODULE m = module.get();
    // The chain stops at the first missing export, which leaves the entries before it pointing
    // into a library about to be unloaded.
    const bool all = Bind(m, "QLRegFileGetSize", state->regFileGetSize) &&
                     Bind(m, "QLRegFileGetData", state->regFileGetData) &&
                     Bind(m, "QLGetPrinterData", state->getPrinterData) &&
                     Bind(m, "QLGetPrinterDataSize", state->getPrinterDataSize) &&
                     Bind(m, "QLDevmode", state->devmode) && Bind(m, "QLDevmodeSize", state->devmodeSize) &&
                     Bind(m, "QLSetDevmode", state->setDevmode) &&
                     Bind(m, "QLSaveDevmodeClear", state->saveDevmodeClear) &&
                     Bind(m, "QLGetDataFile", state->getDataFile) &&
                     Bind(m, "QLPrintConfigDisConnect", state->disconnect) &&
                     Bind(m, "QLPrintConfigConnect", state->connect) &&
                     Bind(m, "QLPrintConfigConnectEx", state->connectEx) &&
                     Bind(m, "QLSaveInformationClear", state->saveInformationClear) &&
                     Bind(m, "QLClientOSType", state->clientOsType) &&
                     Bind(m, "QLGetServerType", state->getServerType);
    if (!all) {
        // On a zero-filled state module is still null here, so this call only clears the entries
        // bound so far; the ScopedModule frees the library on return.
        SrvUnloadLibrary(state);
        return false;
    }
    state->module = module.release();
    return true;
}

// The cleared range runs from the first field through module, so a second call finds a null module
// and frees nothing. The fields behind it, from serverType on, keep their values.
void SrvUnloadLibrary(ServerLibraryState* state) {
    if (!state) return;
    if (state->module) FreeLibrary(state->module);
    // The entries go with the library; what the library handed back stays.
    std::memset(static_cast<void*>(state), 0, offsetof(ServerLibraryState, module) + sizeof(HMODULE));
}

ServerLibraryScope::ServerLibraryScope()
    : state(static_cast<ServerLibraryState*>(SysAllocZeroed(sizeof(ServerLibraryState)))) {}

// The unload comes first because the module handle lives in the block freed next.
ServerLibraryScope::~ServerLibraryScope() {
    SrvUnloadLibrary(state);
    SysFreeMemory(state);
}

std::uint8_t SrvAskServerType(ServerLibraryState* state, DriverContext* ctx) {
    if (!state || !state->getServerType || !ctx) return 0;
    const WCHAR* printer = CtxGetPrinterName(ctx);
    if (!printer) return 0;
    // The name buffer's size is passed in bytes, two for each WCHAR.
    const std::int32_t answer =
        state->getServerType(printer, kServerPrinterNameChars * 2, kServerInformationBytes, state->serverPrinter,
                             state->serverInformation);
    // Terminated here whatever the library wrote, because the conversion below reads up to a
    // terminator.
    state->serverPrinter[kServerPrinterNameChars - 1] = 0;
    ResWideToAnsi(state->serverPrinterNarrow, state->serverPrinter, kNarrowBytes);
    state->serverPrinterNarrow[kNarrowBytes - 1] = 0;
    // Only the low byte is kept: an answer of 0x0102 becomes 2. A result of 0 can be the answer
    // itself or a missing argument, entry or printer name.
    state->serverType = static_cast<std::uint8_t>(answer & 0xFF);
    return state->serverType;
}

bool SrvIsPullEnabled(DriverContext*) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSwitchKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ScopedKey owner(key);
    DWORD value = 0, type = 0, size = sizeof value;
    // A value longer than four bytes fails the query, and a shorter one fails the size test, so
    // value is compared only when it was filled whole.
    if (RegQueryValueExW(key, kSwitchValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        size != sizeof value || value != 1)
        return false;
    WCHAR path[MAX_PATH];
    return SrvGetLibraryPath(path, MAX_PATH) && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

std::int32_t SrvGetPullState(DriverContext* ctx) {
    if (!ctx || !SysDetectTerminalServer(ctx->hPrinter) || !SrvIsPullEnabled(ctx)) return 0;
    std::uint32_t connected = 0;
    // The conditional applies to the whole && expression, so a failed read gives 2, just as a
    // value other than 1 does.
    return PrnGetData(ctx->hPrinter, &connected, sizeof connected, u"TervadConnection") && connected == 1 ? 1 : 2;
}

int SrvCopyServerPrinterData(HANDLE hPrinter, const WCHAR* name, DWORD* type, void* out, DWORD expectedSize,
                             DWORD* outSize, DWORD registryType, void* serverState) {
    auto* state = static_cast<ServerLibraryState*>(serverState);
    if (!state || !name || !state->getPrinterDataSize || !state->getPrinterData) return 0;
    char key[kNarrowBytes], value[kNarrowBytes];
    ResWideToAnsi(key, u"PrinterDriverData", kNarrowBytes);
    ResWideToAnsi(value, name, kNarrowBytes);
    key[kNarrowBytes - 1] = value[kNarrowBytes - 1] = 0;
    std::uint32_t size = 0;
    // The library's data calls report success as 0, the reverse of this function's own result.
    if (state->getPrinterDataSize(state->connection, state->serverType, state->serverPrinterNarrow, key, value,
                                  &size) != 0 ||
        size == 0)
        return 0;
    SysMemoryPtr<BYTE> data(static_cast<BYTE*>(SysAllocZeroed(size)));
    if (!data) return 0;
    // The size is compared before anything is stored or copied: with expectedSize 4 and a server
    // value of 8 bytes, the local value and the outputs stay untouched. It also bounds the copy
    // below, so out needs room for expectedSize bytes.
    if (state->getPrinterData(state->connection, state->serverType, state->serverPrinterNarrow, key, value, size,
                              data.get()) != 0 ||
        size != expectedSize)
        return 0;
    SetPrinterDataW(hPrinter, const_cast<LPWSTR>(name), registryType, data.get(), size);
    if (type) *type = registryType;
    if (out) std::memcpy(out, data.get(), size);
    if (outSize) *outSize = size;
    return 1;
}

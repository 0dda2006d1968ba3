/*
 * Decides which UI plug-ins take part for a printer and loads their libraries. Two checks deal
 * with the one `varno` identifier: one reads the printer data, the other searches the plug-in list
 * of the driver directory. PlugQueryUiControls walks the "UIControl" list, passes each path it
 * tries through PlugLoadLibrary, and turns the answers into item values. PlugLoadLibrary accepts a
 * path only after two text checks, first its form and then its folder, and the second relies on
 * the first.
 */
#include "install/ui_plugins.h"

#include "core/ansi_text.h"
#include "core/handle_owners.h"
#include "install/plugin_list.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "storage/printer_paths.h"
#include "zunt/plugins/ui_plugin_interface.h"

#include "windows.h"
#include "winspool.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A byte count, as GetPrinterDataW expects: 260 bytes are 130 UTF-16 units.
constexpr std::size_t kIdBytes = 260;  // a "PluginID%d" value: UTF-16 text of at most 260 bytes

// The size must be exactly four bytes: a shorter value would fill only part of the number, and a
// longer one makes the call fail.
bool ReadPrinterDword(HANDLE printer, const WCHAR* name, std::uint32_t* value) {
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(value), sizeof *value,
                           &needed) == ERROR_SUCCESS &&
           needed == sizeof *value;
}

// The spooler's printer-driver directory (the folder of every installed driver's files).
std::u16string DriversRoot() {
    // The size is passed in bytes, not characters. Level 1 returns the directory as a plain
    // string. On failure the result is empty, which IsBelow treats as containing nothing.
    WCHAR buffer[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(buffer), sizeof buffer, &needed))
        return {};
    return buffer;
}

// `path` lies below `folder` (compared without case); `folder` may end in a backslash.
bool IsBelow(const std::u16string& path, std::u16string folder) {
    while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
    // The character after the folder's length must be a backslash, otherwise a sibling would
    // match: for the folder "C:\drv", the path "C:\drv2\a.dll" has '2' at index 6 and is refused.
    // At least one character must follow the backslash.
    if (folder.empty() || path.size() <= folder.size() + 1 || path[folder.size()] != u'\\') return false;
    return lstrcmpiW(path.substr(0, folder.size()).c_str(), folder.c_str()) == 0;
}

// A full path ("X:\...") whose components are all names: no empty, "." or ".." one.
bool IsPlainFullPath(const std::u16string& path) {
    if (path.size() < 4 || path[1] != u':' || path[2] != u'\\') return false;
    std::size_t start = 3;
    // The bound includes path.size() so that a trailing backslash is caught: "C:\a\" leaves start
    // at 5, equal to the size, and the empty last part is refused.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(u'\\', start), path.size());
        const std::u16string part = path.substr(start, end - start);
        if (part.empty() || part == u"." || part == u"..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

int PlugIsVarnoUiAssigned(DriverContext* ctx) {
    if (!ctx || !ctx->hPrinter) return 0;
    std::uint32_t count = 0;
    if (!ReadPrinterDword(ctx->hPrinter, u"PluginIDCount", &count)) return 0;
    for (std::uint32_t n = 0; n < count; ++n) {
        char narrow[24];
        std::snprintf(narrow, sizeof narrow, "PluginID%u", n);
        WCHAR name[24] = {};
        ResAnsiToWide(name, narrow, static_cast<std::int32_t>(std::size(name)));
        // One unit more than the call may fill, and all zero, so the text is terminated even when
        // the stored value is not.
        WCHAR id[kIdBytes / 2 + 1] = {};
        DWORD type = 0, needed = 0;
        if (GetPrinterDataW(ctx->hPrinter, name, &type, reinterpret_cast<LPBYTE>(id), kIdBytes, &needed) !=
            ERROR_SUCCESS)
            break;
        // The comparison is exact, unlike the one in PlugFindVarnoUiPath, which ignores case. The
        // search ends at the first number that cannot be read, even if the count promises more.
        if (std::u16string(id) == kVarnoUiPluginIdWide) return 1;
    }
    return 0;
}

bool PlugGetDriverDirectoryAnsi(DriverContext* ctx, char* directory) {
    if (!directory) return false;
    directory[0] = '\0';
    const WCHAR* wide = ctx ? CtxGetDriverDirectory(ctx) : nullptr;
    if (!wide || !wide[0]) return false;
    ResWideToAnsi(directory, wide, kPlugPathBytes);
    // `directory` must have room for kPlugPathBytes. The last byte is set to zero here, so strlen
    // below stays inside the buffer.
    directory[kPlugPathBytes - 1] = '\0';
    const std::size_t n = std::strlen(directory);
    if (n && directory[n - 1] == '\\') directory[n - 1] = '\0';  // the backslash goes
    return true;
}

int PlugFindVarnoUiPath(DriverContext* ctx, char* path) {
    char directory[kPlugPathBytes];
    if (!PlugGetDriverDirectoryAnsi(ctx, directory)) return 0;
    PluginList* list = ListPlugins("VarnoUI", directory);
    if (!list) return 0;
    int found = 0;
    for (std::uint32_t i = 0; i < list->count; ++i) {
        const PluginEntry* entry = list->entries[i];
        if (!entry->id || lstrcmpiA(entry->id, kVarnoUiPluginId) != 0) continue;
        if (entry->path) {
            if (path) {
                std::strncpy(path, entry->path, kPlugPathBytes - 1);
                path[kPlugPathBytes - 1] = '\0';
            }
            found = 1;
        }
        // An entry with the identifier but without a path gives 0; later entries with the same
        // identifier are not tried.
        break;  // the first entry of the id decides
    }
    PlugFreePluginList(list);
    return found;
}

// The caller owns the module returned and has to free it; PlugQueryUiControls does so through
// ScopedModule.
HMODULE PlugLoadLibrary(DriverContext* ctx, const char* path) {
    if (!path || !path[0]) return nullptr;
    WCHAR wide[kPlugPathBytes] = {};
    ResAnsiToWide(wide, path, static_cast<std::int32_t>(kPlugPathBytes));
    std::u16string full(wide);
    // Slashes become backslashes before the checks, since both split the path at backslashes only.
    for (char16_t& c : full)
        if (c == u'/') c = u'\\';
    if (!IsPlainFullPath(full)) return nullptr;
    const WCHAR* driverDirectory = ctx ? CtxGetDriverDirectory(ctx) : nullptr;
    if (!IsBelow(full, DriversRoot()) && !(driverDirectory && IsBelow(full, driverDirectory))) return nullptr;
    return LoadLibraryW(full.c_str());
}

void PlugQueryUiControls(DriverContext* ctx) {
    if (!ctx) return;
    bool copyGuard = false, watermark = false;
    char directory[kPlugPathBytes];
    PluginList* list = PlugGetDriverDirectoryAnsi(ctx, directory) ? ListPlugins("UIControl", directory) : nullptr;
    // The first plug-in to take a function settles it. Later ones are asked only about the
    // function still open, and the loop ends once both are taken.
    for (std::uint32_t i = 0; list && i < list->count && !(copyGuard && watermark); ++i) {
        const PluginEntry* entry = list->entries[i];
        if (!entry->path) continue;
        ScopedModule library(PlugLoadLibrary(ctx, entry->path));
        if (!library) continue;
        auto getInterface = ModuleEntry<UiCtrlGetInterfaceFn>(library.get(), "UICTRLGetInterface");
        auto dispose = ModuleEntry<UiCtrlDisposeInterfaceFn>(library.get(), "UICTRLDisposeInterface");
        void** table = nullptr;
        if (!getInterface || !dispose || !getInterface(kUiPluginInterfaceVersion, &table) || !table) continue;
        // The entry constants count from 1, the table from 0.
        auto open = reinterpret_cast<UiCtrlOpenFn>(table[kUiCtrlOpenEntry - 1]);
        auto close = reinterpret_cast<UiCtrlCloseFn>(table[kUiCtrlCloseEntry - 1]);
        auto query = reinterpret_cast<UiCtrlQueryFn>(table[kUiCtrlQueryEntry - 1]);
        void* handle = nullptr;
        const std::int32_t opened = open ? open(ctx->hPrinter, &handle) : 0;
        if (opened && handle && query) {
            std::uint32_t taken = 0;
            if (!copyGuard && query(handle, kUiCtrlCopyGuard, &taken) && taken) copyGuard = true;
            // Cleared again so that the copy guard's answer cannot pass for the watermark's.
            taken = 0;
            if (!watermark && query(handle, kUiCtrlWatermark, &taken) && taken) watermark = true;
        }
        // The handle is closed first, then the table is disposed of, both while the library is
        // still loaded.
        if (opened && close) close(handle);
        dispose(table);
    }
    PlugFreePluginList(list);
    // Both take-over items are written on every run, so a plug-in since removed resets them to 0.
    // The driver's own functions are only switched off here, never back on.
    ItmSetRawValue(ctx, ITM_zdmFunc2SelectUICtrlCopyGuard, copyGuard ? 1 : 0);
    if (copyGuard) ItmSetRawValue(ctx, ITM_zdmFuncSelectCopyProtect, 0);
    ItmSetRawValue(ctx, ITM_zdmFunc2SelectUICtrlWaterMark, watermark ? 1 : 0);
    if (watermark) ItmSetRawValue(ctx, ITM_zdmFuncSelectWaterMark, 0);
}

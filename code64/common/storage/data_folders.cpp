/*
 * Works out the folders for the driver's writable files and composes names inside them. The public
 * lookups mostly differ in how they learn whether the printer is a connection, then meet in shared
 * helpers that try their sources in order and keep the first that yields a folder. Profile and
 * machine lookups can lead into each other, and a thread-local flag breaks that circle. The
 * settings folder and the copy name both choose between user and machine locations by the same
 * terminal-server test, but only the former falls back when the user folder is missing.
 */
#include "storage/data_folders.h"

#include "core/handle_owners.h"
#include "storage/driver_registry.h"
#include "storage/path_compose.h"
#include "storage/path_names.h"
#include "storage/security_records.h"
#include "storage/system_info.h"

#include "optional/shell.h"
#include "windows.h"

#include <memory>
#include <string>
#include <string_view>

namespace {

struct TaskMemory {
    CoTaskMemFreeFn free = nullptr;
    PWSTR path = nullptr;
    ~TaskMemory() {
        if (free && path) free(path);
    }
};

// The pseudo handles that GetCurrentProcess and GetCurrentThread return; they need no closing.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// The result is the length of the text asked for, not a count of what the buffer took, so a caller
// that reads the buffer back by this length must first compare it with the size. It is 0 when the
// buffer ends up empty.
std::uint32_t Put(WCHAR* buffer, std::uint32_t size, std::u16string_view text) {
    PathPutText(buffer, size, text);
    return buffer && size && buffer[0] ? static_cast<std::uint32_t>(text.size()) : 0;
}

std::uint32_t Empty(WCHAR* buffer, std::uint32_t size) { return Put(buffer, size, {}); }

// Set while this thread looks up a machine data folder. A connection's client folder may
// name the user's profile, and the profile lookup falls back to the machine data folder:
// inside the machine lookup that fallback gives no folder, so the two never call each
// other without end.
thread_local bool t_inMachineLookup = false;

class MachineLookupScope {
 public:
    // The earlier value is kept and put back, so the end of a nested scope does not clear the flag
    // while an outer lookup is still running.
    MachineLookupScope() : outer_(t_inMachineLookup) { t_inMachineLookup = true; }
    ~MachineLookupScope() { t_inMachineLookup = outer_; }
    MachineLookupScope(const MachineLookupScope&) = delete;
    MachineLookupScope& operator=(const MachineLookupScope&) = delete;

 private:
    bool outer_;
};

// The three sources of the machine data folder, after the connection test.
std::uint32_t MachineDataDir(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter, bool connection) {
    if (!buffer || size == 0) return 0;
    MachineLookupScope scope;
    if (connection && PathFromPrinterDataDir(hPrinter, u"_ZUNTDirectoryClient", buffer, size) == 1)
        return static_cast<std::uint32_t>(std::char_traits<WCHAR>::length(buffer));
    // The bound keeps the byte count within 31 bits: at most 0x3FFFFFFF characters, or 0x7FFFFFFE
    // bytes. A larger buffer skips the registry and gets the root folder. An empty registry value
    // is passed over in the same way.
    if (size <= 0x7FFFFFFFu / sizeof(WCHAR) && SysReadDriverRegistry(u"_ZUNTDirectory", buffer, size * sizeof(WCHAR)) &&
        buffer[0])
        return static_cast<std::uint32_t>(std::char_traits<WCHAR>::length(buffer));
    return PathGetRootDataDir(buffer, size);
}

std::uint32_t DataDir(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter, bool connection) {
    if (SysIsNt5OrLater()) return MachineDataDir(buffer, size, hPrinter, connection);
    return PathGetSystemDirectory(buffer, size);
}

// The strict flag matters only after the system gave no profile: it stops the fallback to the
// machine data folder.
int QueryUserProfileDir(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter, bool strict) {
    if (!buffer || size == 0) return 0;
    bool found = false;
    if (ScopedModule userenv{LoadLibraryW(u"UserEnv.dll")}) {
        // The thread token is the client's while the spooler impersonates it.
        HANDLE raw = nullptr;
        // The process token is taken only when the thread has none. After any other failure the
        // token stays null and the lookup counts as not found, so an impersonated client is not
        // given the profile of the process account.
        if (!OpenThreadToken(kCurrentThread, TOKEN_QUERY, TRUE, &raw) && GetLastError() == ERROR_NO_TOKEN)
            OpenProcessToken(kCurrentProcess, TOKEN_QUERY, &raw);
        ScopedObject token(raw);
        auto get = ModuleEntry<GetUserProfileDirectoryWFn>(userenv.get(), "GetUserProfileDirectoryW");
        // The call overwrites its length argument, so it gets a copy and size stays intact for the
        // clearing and the fallback below.
        DWORD length = size;
        found = token && get && get(token.get(), buffer, &length) && buffer[0];
    }
    if (found) return 1;
    Empty(buffer, size);
    if (strict || t_inMachineLookup) return 0;
    return PathGetMachineDataDirOfHandle(buffer, size, hPrinter) ? 1 : 0;
}

// Steps 2 to 4 of the per-user data folder (the settings-INI shortcut left to the caller).
std::uint32_t UserDataDirFromSystem(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter) {
    if (!buffer || size == 0) return 0;
    WCHAR base[MAX_PATH] = {};
    if (SysIsVistaOrLater()) {
        // From Vista on, a missing LocalLow folder ends the lookup; the profile folder is not
        // tried instead.
        if (!PathGetLocalAppDataLow(base, MAX_PATH)) return Empty(buffer, size);
        return Put(buffer, size, std::u16string(base) + u'\\' + kDataFolderLeaf);
    }
    // This is the form with the fallback, so base may be the machine data folder: on NT 5 a base
    // of C:\_zunt gives C:\_zunt\_zunt.
    if (!PathGetUserProfileDir(base, MAX_PATH, hPrinter)) return Empty(buffer, size);
    if (SysIsNt5OrLater()) return Put(buffer, size, std::u16string(base) + u'\\' + kDataFolderLeaf);
    WCHAR system[MAX_PATH] = {};
    if (!PathGetSystemDirectory(system, MAX_PATH)) return Empty(buffer, size);
    return Put(buffer, size,
               std::u16string(system) + u"\\tavik\\" + kDataFolderLeaf + u'\\' + PathFindLeaf(base));
}

}  // namespace

std::uint32_t PathGetRootDataDir(WCHAR* buffer, std::uint32_t size) {
    if (!buffer || size == 0) return 0;
    WCHAR system[MAX_PATH] = {};
    if (PathGetSystemDirectory(system, MAX_PATH) < 3) return Empty(buffer, size);
    return Put(buffer, size, std::u16string(system, 3) + kDataFolderLeaf);
}

std::uint32_t PathGetMachineDataDir(WCHAR* buffer, std::uint32_t size, DriverContext* ctx) {
    // Without a context there is no handle and no connection, so the search starts at the registry
    // value.
    return MachineDataDir(buffer, size, ctx ? ctx->hPrinter : nullptr, ctx && PrnIsConnection(ctx));
}

std::uint32_t PathGetMachineDataDirOfHandle(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter) {
    return MachineDataDir(buffer, size, hPrinter, hPrinter && PrnIsConnectionOfHandle(hPrinter));
}

std::uint32_t PathGetMachineDataDirOfInfo(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter,
                                          const PRINTER_INFO_2W* info) {
    // The connection test uses the caller's printer info; the handle serves only to read the
    // client folder from the printer data.
    return MachineDataDir(buffer, size, hPrinter, PrnIsConnectionInfo(info));
}

std::uint32_t PathGetDataDir(WCHAR* buffer, std::uint32_t size, DriverContext* ctx) {
    return DataDir(buffer, size, ctx ? ctx->hPrinter : nullptr, ctx && PrnIsConnection(ctx));
}

std::uint32_t PathGetDataDirOfHandle(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter) {
    return DataDir(buffer, size, hPrinter, hPrinter && PrnIsConnectionOfHandle(hPrinter));
}

std::uint32_t PathGetDataDirOfInfo(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter, const PRINTER_INFO_2W* info) {
    return DataDir(buffer, size, hPrinter, PrnIsConnectionInfo(info));
}

std::uint32_t PathGetUserDataDir(WCHAR* buffer, std::uint32_t size, DriverContext* ctx) {
    if (!buffer || size == 0) return 0;
    // An absolute INI path decides alone: D:\data\a.ini gives D:\data, and one without a backslash
    // gives an empty result instead of going on to the system folders.
    if (ctx && ctx->work && PathIsAbsolute(ctx->work->settingsIniPath)) {
        const std::u16string_view ini(ctx->work->settingsIniPath);
        const std::size_t slash = ini.rfind(u'\\');
        if (slash == std::u16string_view::npos) return Empty(buffer, size);
        return Put(buffer, size, ini.substr(0, slash));
    }
    return UserDataDirFromSystem(buffer, size, ctx ? ctx->hPrinter : nullptr);
}

std::uint32_t PathGetUserDataDirOfHandle(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter) {
    return UserDataDirFromSystem(buffer, size, hPrinter);
}

int PathGetLocalAppDataLow(WCHAR* buffer, std::uint32_t size) {
    if (!buffer) return 0;
    ScopedModule shell{LoadLibraryW(u"shell32.dll")};
    ScopedModule ole{LoadLibraryW(u"ole32.dll")};
    if (!shell || !ole) return 0;
    auto known = ModuleEntry<ShGetKnownFolderPathFn>(shell.get(), "SHGetKnownFolderPath");
    // Declared after the module owners, so it is destroyed before them: the path is freed while
    // ole32.dll, which holds the free function, is still loaded.
    TaskMemory result;
    result.free = ModuleEntry<CoTaskMemFreeFn>(ole.get(), "CoTaskMemFree");
    if (!known || !result.free) return 0;
    if (known(FOLDERID_LocalAppDataLow, 0, nullptr, &result.path) != S_OK || !result.path) return 0;
    const std::u16string_view path(result.path);
    // A path that would leave no place for the terminator is refused, not cut: 259 characters fit
    // a size of 260, 260 do not.
    if (path.size() >= size) return 0;
    PathPutText(buffer, size, path);
    return 1;
}

int PathGetUserProfileDir(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter) {
    return QueryUserProfileDir(buffer, size, hPrinter, false);
}

int PathGetUserProfileDirStrict(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter) {
    return QueryUserProfileDir(buffer, size, hPrinter, true);
}

bool PathUsesUserDataDir(DriverContext* ctx) {
    if (!ctx || !ctx->work) return false;
    return SysIsTerminalServer(ctx->hPrinter) && !(ctx->work->kind & CTX_KIND_MACHINE_SETTINGS);
}

std::uint32_t PathGetSettingsDir(WCHAR* buffer, std::uint32_t size, DriverContext* ctx) {
    // A user folder that cannot be found is no error here; the data folder then fills the same
    // buffer.
    if (PathUsesUserDataDir(ctx))
        if (std::uint32_t n = PathGetUserDataDir(buffer, size, ctx)) return n;
    return PathGetDataDir(buffer, size, ctx);
}

WCHAR* PathInDataDir(WCHAR* buffer, std::uint32_t size, const WCHAR* name, DriverContext* ctx) {
    if (!buffer || !name || size == 0) return buffer;
    const std::u16string leaf(name);  // the name may be the buffer itself
    const std::uint32_t n = PathGetDataDir(buffer, size, ctx);
    // The length may exceed what the buffer holds, and building the string from that many
    // characters would then read past its end.
    if (n == 0 || n >= size) return PathPutText(buffer, size, {});
    return PathPutText(buffer, size, std::u16string(buffer, n) + u'\\' + leaf);
}

int PathMakeDataCopyName(WCHAR* buffer, const WCHAR* name, std::uint32_t size, DriverContext* ctx) {
    if (!buffer || !name || size == 0) return 0;
    const std::u16string given(name);
    WCHAR folder[MAX_PATH] = {};
    // There is no second try in the data folder: when the user folder is missing the call fails,
    // so a user's copy does not land in the shared place.
    const std::uint32_t n = PathUsesUserDataDir(ctx) ? PathGetUserDataDir(folder, MAX_PATH, ctx)
                                                      : PathGetDataDir(folder, MAX_PATH, ctx);
    if (n == 0) return 0;
    const std::u16string copy = std::u16string(folder, n) + u'\\' + PathFindLeaf(given.c_str());
    WCHAR composed[MAX_PATH + 8] = {};
    if (copy.size() >= MAX_PATH) return 0;
    PathPutText(composed, MAX_PATH + 8, copy);
    // With the folder C:\_zunt, the name D:\in\office.ini becomes C:\_zunt\office.zsr; the source
    // folder plays no part, so equal leaf names share one copy.
    if (!PathReplaceExtension(buffer, size, composed, u"zsr")) {
        PathPutText(buffer, size, {});
        return 0;
    }
    return 1;
}

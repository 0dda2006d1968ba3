/*
 * Reads and writes values under HKEY_LOCAL_MACHINE and turns stored bytes from there or from
 * printer data into terminated text. SysReadRegistryValue and SysWriteRegistryValue open the key
 * anew on each call, and the driver key, companion and setup functions are thin layers over them.
 * Text read from the driver key or from printer data passes through TextOfBytes, since a stored
 * string may lack its terminator. PathFromPrinterDataDir goes on from such text to a folder and
 * copies it out only once it is known to fit.
 */
#include "storage/driver_registry.h"

#include "core/handle_owners.h"
#include "storage/data_folders.h"
#include "storage/path_compose.h"

#include "windows.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool IsFolder(const std::u16string& path) {
    WIN32_FIND_DATAW data{};
    // The find handle is a temporary, gone after this condition; the attributes below come from
    // the filled data.
    if (!ScopedFind(FindFirstFileW(path.c_str(), &data))) return false;
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Text of at most `units` characters from bytes that may lack their terminator.
std::u16string TextOfBytes(const BYTE* bytes, DWORD length) {
    // An odd last byte is dropped: 7 bytes give 3 characters.
    std::u16string text(length / sizeof(WCHAR), u'\0');
    std::memcpy(text.data(), bytes, text.size() * sizeof(WCHAR));
    // Cuts at the first zero; without one, the string's own terminator ends the count.
    text.resize(std::char_traits<WCHAR>::length(text.c_str()));
    return text;
}

}  // namespace

bool SysReadRegistryValue(const WCHAR* key, const WCHAR* name, void* buffer, DWORD* size) {
    if (!key || !buffer || !size) return false;
    ScopedKey opened;
    if (RegOpenKeyW(HKEY_LOCAL_MACHINE, key, opened.receive()) != ERROR_SUCCESS) return false;
    // The type is not asked for, so the caller must know what the value holds. A value larger than
    // the buffer fails with ERROR_MORE_DATA.
    return RegQueryValueExW(opened.get(), name, nullptr, nullptr, static_cast<BYTE*>(buffer), size) == ERROR_SUCCESS;
}

bool SysWriteRegistryValue(const WCHAR* key, const WCHAR* name, const void* data, DWORD size, DWORD type) {
    if (!key || !data) return false;
    ScopedKey opened;
    if (RegCreateKeyW(HKEY_LOCAL_MACHINE, key, opened.receive()) != ERROR_SUCCESS) return false;
    return RegSetValueExW(opened.get(), name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

bool SysReadDriverRegistry(const WCHAR* name, WCHAR* buffer, DWORD size) {
    if (!buffer || size < sizeof(WCHAR)) return false;
    std::vector<BYTE> bytes(size);
    DWORD length = size;
    if (!SysReadRegistryValue(kDriverRegistryKey, name, bytes.data(), &length)) return false;
    const std::u16string text = TextOfBytes(bytes.data(), length);
    // A value stored without a terminator needs one more unit: 4 characters in 8 bytes need 10, so
    // a size of 8 fails and the caller's buffer stays untouched.
    if ((text.size() + 1) * sizeof(WCHAR) > size) return false;
    std::char_traits<WCHAR>::copy(buffer, text.c_str(), text.size() + 1);
    return true;
}

bool SysWriteDriverRegistry(const WCHAR* name, const WCHAR* text, DWORD byteCount) {
    return SysWriteRegistryValue(kDriverRegistryKey, name, text, byteCount, REG_SZ);
}

int SysIsCompanionInstalled(std::uint32_t kind, DriverContext*) {
    const WCHAR* key = kind == 2   ? u"Software\\TAVIK\\Toolhub\\Stackmate"
                       : kind == 8 ? u"Software\\TAVIK\\Toolhub\\Preview"
                                   : nullptr;
    if (!key) return 0;
    std::uint32_t value = 0;
    DWORD size = sizeof value;
    if (!SysReadRegistryValue(key, kind == 2 ? u"INSTALL_COUNT" : u"VERSION", &value, &size)) return 0;
    return value != 0 ? 1 : 0;
}

int SysIsSaveDeviceSetupOn(DriverContext*) {
    std::uint32_t value = 0;
    DWORD size = sizeof value;
    if (!SysReadRegistryValue(u"Software\\TAVIK\\ZuntDrvCustomSetup", u"SaveDeviceSetup", &value, &size)) return 0;
    return (value & 0xFFFF) == 1 ? 1 : 0;
}

bool PrnReadStoredPrinterName(HANDLE hPrinter, WCHAR* buffer) {
    if (!hPrinter || !buffer) return false;
    BYTE bytes[522] = {};
    DWORD type = 0, needed = 0;
    WCHAR valueName[] = u"ZUNTPrinterName";
    if (GetPrinterDataW(hPrinter, valueName, &type, bytes, sizeof bytes, &needed) != ERROR_SUCCESS) return false;
    const std::u16string text = TextOfBytes(bytes, needed < sizeof bytes ? needed : sizeof bytes);
    // The caller's 261 units hold at most 260 characters and the terminator; 522 bytes without a
    // zero would make 261 characters.
    if (text.size() >= 261) return false;
    std::char_traits<WCHAR>::copy(buffer, text.c_str(), text.size() + 1);
    return true;
}

int PathFromPrinterDataDir(HANDLE hPrinter, const WCHAR* name, WCHAR* out, std::uint32_t capacity) {
    if (!hPrinter || !name) return 0;
    BYTE bytes[520] = {};
    DWORD type = 0, needed = 0;
    std::u16string valueName(name);
    if (GetPrinterDataW(hPrinter, valueName.data(), &type, bytes, sizeof bytes, &needed) != ERROR_SUCCESS) return 0;
    const std::u16string value = TextOfBytes(bytes, needed < sizeof bytes ? needed : sizeof bytes);
    if (value.empty()) return 0;

    static constexpr std::u16string_view kRoot = u"%SYSTEMROOT%", kProfile = u"%USERPROFILE%";
    std::u16string folder;
    if (PathStartsWithIgnoringCase(value, kProfile)) {
        WCHAR user[MAX_PATH] = {};
        const std::uint32_t n = PathGetUserDataDirOfHandle(user, MAX_PATH, hPrinter);
        if (n == 0) return -1;
        // Refuses a length from 219 on, as 219 + 41 = 260.
        if (n + 41 >= MAX_PATH) return 0;
        folder.assign(user, n);  // the per-user folder itself, whatever follows the prefix
    } else {
        if (PathStartsWithIgnoringCase(value, kRoot)) {
            WCHAR windows[MAX_PATH] = {};
            const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
            if (n == 0 || n >= MAX_PATH) return 0;
            // With the Windows directory C:\Windows, %SYSTEMROOT%\data gives C:\Windows\data; the
            // rest is joined as written, with no backslash added.
            folder = std::u16string(windows, n) + value.substr(kRoot.size());
            if (folder.size() >= MAX_PATH) return 0;
        } else {
            folder = value;
        }
        // At most 212 characters pass, as 213 + 47 reaches 260. Only this folder must exist; the
        // subfolder appended below is not looked for.
        if (folder.size() + 47 >= MAX_PATH || !IsFolder(folder)) return 0;
        if (folder.back() != u'\\') folder += u'\\';
        folder += u"_zunt";
    }
    // Without out the call only tells whether the folder is usable, and capacity plays no part.
    if (!out) return 1;
    if (folder.size() >= capacity) return 0;
    PathPutText(out, capacity, folder);
    return 1;
}

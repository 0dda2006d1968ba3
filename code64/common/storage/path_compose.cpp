/*
 * Joins a directory, taken from Windows or from the printer's driver information, with a name and
 * writes the path into the caller's buffer. Composed text ends in PathPutText, which stores the
 * whole text with its terminator or leaves the buffer empty, so half a path is never left behind.
 * The functions that work in place finish reading the old text before they overwrite it. Nothing
 * is kept between calls.
 */
#include "storage/path_compose.h"

#include "core/sys_memory.h"
#include "printer/printer_info.h"

#include "windows.h"

#include <string>

namespace {

using Getter = UINT(WINAPI*)(LPWSTR, UINT);

// The directory from `get`, "\" and the name, when all fits.
WCHAR* InDirectory(Getter get, WCHAR* buffer, std::uint32_t size, const WCHAR* name) {
    if (!buffer || !name || size == 0) return buffer;
    // The directory lands in the buffer before the name is read, so the name must not lie in that
    // buffer.
    const UINT n = get(buffer, size);
    // For a buffer that is too small these Windows calls return the size needed, not a length, so
    // n >= size counts as failure just like 0.
    if (n == 0 || n >= size) return PathPutText(buffer, size, {});
    std::u16string path(buffer, n);
    path += u'\\';
    path += name;
    return PathPutText(buffer, size, path);
}

std::u16string SystemDirectory() {
    WCHAR directory[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(directory, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? std::u16string() : std::u16string(directory, n);
}

}  // namespace

WCHAR* PathPutText(WCHAR* buffer, std::uint32_t size, std::u16string_view text) {
    if (!buffer || size == 0) return buffer;
    // The extra one is the terminator: 259 characters fit a size of 260, 260 do not.
    if (text.size() + 1 > size) {
        buffer[0] = 0;
        return buffer;
    }
    // A move, not a copy, so the text may overlap the buffer.
    std::char_traits<WCHAR>::move(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    return buffer;
}

bool PathStartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        WCHAR a = text[i], b = prefix[i];
        if (a >= u'a' && a <= u'z') a = static_cast<WCHAR>(a - 32);
        if (b >= u'a' && b <= u'z') b = static_cast<WCHAR>(b - 32);
        if (a != b) return false;
    }
    return true;
}

// The tests run left to right, so an empty name stops before its second character is read.
bool PathIsAbsolute(const WCHAR* name) { return name && name[0] && name[1] == u':'; }

int PathGetSystemWindowsDirectory(WCHAR* buffer, std::uint32_t size) {
    GetSystemWindowsDirectoryW(buffer, size);
    return 1;
}

std::uint32_t PathGetSystemDirectory(WCHAR* buffer, std::uint32_t size, DriverContext*) {
    const UINT n = GetSystemDirectoryW(buffer, size);
    return n < size ? n : 0;
}

WCHAR* PathInWindowsDir(WCHAR* buffer, std::uint32_t size, const WCHAR* name) {
    return InDirectory(GetWindowsDirectoryW, buffer, size, name);
}

WCHAR* PathInSystemDir(WCHAR* buffer, std::uint32_t size, const WCHAR* name) {
    return InDirectory(GetSystemDirectoryW, buffer, size, name);
}

WCHAR* PathGetDriverDirOfHandle(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter) {
    if (!buffer || size == 0) return buffer;
    SysMemoryPtr<DRIVER_INFO_3W> info(static_cast<DRIVER_INFO_3W*>(PrnGetDriverInfo(hPrinter, 3)));
    if (!info || !info->pDriverPath) return PathPutText(buffer, size, {});
    std::u16string_view path(info->pDriverPath);
    const std::size_t slash = path.rfind(u'\\');
    // The view points into the block that info owns, so it is used before info goes. The closing
    // backslash stays, and callers append a name directly: C:\d\x.dll gives C:\d\.
    return PathPutText(buffer, size, slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash + 1));
}

WCHAR* PathInDriverDir(WCHAR* buffer, std::uint32_t size, const WCHAR* name, HANDLE hPrinter) {
    if (!buffer || !name || size == 0) return buffer;
    WCHAR directory[MAX_PATH] = {};
    if (!PathGetDriverDirOfHandle(directory, MAX_PATH, hPrinter)[0]) return PathPutText(buffer, size, {});
    return PathPutText(buffer, size, std::u16string(directory) + name);
}

WCHAR* PathInSystemDirParent(WCHAR* buffer, std::uint32_t size, const WCHAR* name) {
    if (!buffer || !name || size == 0) return buffer;
    std::u16string_view rest(name);
    std::size_t ups = 0;
    while (rest.substr(0, 3) == u"..\\") {
        rest.remove_prefix(3);
        ++ups;
    }
    const std::u16string rest_copy(rest);  // the name may be the buffer itself
    const std::u16string directory = SystemDirectory();
    if (directory.empty() || directory.size() >= size || ups == 0) return PathPutText(buffer, size, {});
    // Back from the end to the n-th separator, the last one counting first.
    std::size_t cut = directory.size();
    for (std::size_t i = 0; i < ups; ++i) {
        // For C:\WINDOWS\system32 (19 characters) one step cuts at 10, two at 2, and a third finds
        // nothing and empties the buffer. The test for 0 keeps cut - 1 from wrapping round to a
        // search of the whole string.
        cut = cut == 0 ? std::u16string::npos : directory.rfind(u'\\', cut - 1);
        if (cut == std::u16string::npos) return PathPutText(buffer, size, {});
    }
    return PathPutText(buffer, size, directory.substr(0, cut) + u'\\' + rest_copy);
}

WCHAR* PathInSystemDrive(WCHAR* buffer, std::uint32_t size, const WCHAR* rest, DriverContext*) {
    if (!buffer || !rest || size == 0) return buffer;
    const std::u16string tail(rest);
    const std::u16string directory = SystemDirectory();
    if (directory.size() < 3) return PathPutText(buffer, size, {});
    return PathPutText(buffer, size, directory.substr(0, 3) + tail);
}

WCHAR* PathInSystemRoot(WCHAR* buffer, std::uint32_t size, const WCHAR* rest, DriverContext*) {
    if (!buffer || !rest) return buffer;
    // PathInWindowsDir writes the directory into the buffer before it reads the name, so a tail
    // inside that buffer would be lost without this copy.
    const std::u16string tail(rest);
    return PathInWindowsDir(buffer, size, tail.c_str());
}

bool PathExpandSystemPrefix(WCHAR* name, std::uint32_t size, DriverContext* ctx) {
    if (!name) return false;
    if (PathIsAbsolute(name)) return true;
    // The name is both source and destination; the expansion reads its tail from this copy.
    const std::u16string given(name);
    if (given.size() >= MAX_PATH) return false;
    static constexpr std::u16string_view kDrive = u"%SYSTEMDRIVE%", kRoot = u"%SYSTEMROOT%";
    if (PathStartsWithIgnoringCase(given, kDrive))
        PathInSystemDrive(name, size, given.c_str() + kDrive.size(), ctx);
    else if (PathStartsWithIgnoringCase(given, kRoot))
        PathInSystemRoot(name, size, given.c_str() + kRoot.size(), ctx);
    else
        return false;
    // An expansion that failed has emptied the name, whereas the earlier false returns leave it as
    // it was.
    return name[0] != 0;
}

WCHAR* PathMakeDriverDirRelative(WCHAR* path, std::uint32_t capacity, DriverContext* ctx) {
    if (!path || capacity == 0 || !ctx || PathIsAbsolute(path)) return path;
    WCHAR dir[MAX_PATH] = {};
    PathGetDriverDirOfHandle(dir, MAX_PATH, ctx->hPrinter);
    if (!dir[0]) return path;
    const std::u16string result = std::u16string(dir) + path;
    // Checked here because PathPutText would empty a path that does not fit, and this one has to
    // stay unchanged.
    if (result.size() < capacity) PathPutText(path, capacity, result);
    return path;
}

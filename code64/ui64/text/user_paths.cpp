/*
 * Joins a per-user data folder and a file name in the caller's buffer.
 */
#include "text/user_paths.h"

#include "storage/data_folders.h"

#include <string_view>

WCHAR* PathInUserDataDir(WCHAR* buffer, std::uint32_t size, const WCHAR* name, HANDLE hPrinter) {
    if (!buffer || !name || size == 0) return buffer;
    const std::uint32_t length = PathGetUserDataDirOfHandle(buffer, size, hPrinter);
    // With size 10 and a folder of 4, a name of 4 just fits: 4 + 1 + 4 + 1. Testing length >= size
    // first keeps size - length from wrapping.
    const std::u16string_view leaf(name);
    // The folder, "\", the name and the terminator must all fit.
    if (length == 0 || length >= size || buffer[0] == 0 || leaf.size() + 2 > size - length) {
        buffer[0] = 0;
        return buffer;
    }
    buffer[length] = u'\\';
    leaf.copy(buffer + length + 1, leaf.size());
    buffer[length + 1 + leaf.size()] = 0;
    return buffer;
}

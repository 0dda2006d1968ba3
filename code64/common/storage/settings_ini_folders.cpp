/*
 * Forwards each settings-folder lookup, by context, printer handle or printer info, to the
 * matching data-folder function, narrowing the buffer capacity to the 32-bit count that function
 * takes.
 */
#include "storage/settings_ini_folders.h"

#include "storage/data_folders.h"
#include "storage/system_info.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Clamps instead of casting, since a cast drops the high bits: a capacity of 0x100000000 would
// turn into 0, while the clamp gives 0xFFFFFFFF. The result is never larger than the real
// capacity.
std::uint32_t Size(std::size_t capacity) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(capacity, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

bool CtxSettingsIniOnTerminalServer(HANDLE hPrinter) { return SysIsTerminalServer(hPrinter); }

std::size_t CtxSettingsIniUserFolder(DriverContext* ctx, WCHAR* buffer, std::size_t capacity) {
    return PathGetUserDataDir(buffer, Size(capacity), ctx);
}
std::size_t CtxSettingsIniUserFolderOfHandle(HANDLE hPrinter, WCHAR* buffer, std::size_t capacity) {
    return PathGetUserDataDirOfHandle(buffer, Size(capacity), hPrinter);
}
std::size_t CtxSettingsIniMachineFolder(DriverContext* ctx, WCHAR* buffer, std::size_t capacity) {
    return PathGetDataDir(buffer, Size(capacity), ctx);
}
std::size_t CtxSettingsIniMachineFolderOfHandle(HANDLE hPrinter, WCHAR* buffer, std::size_t capacity) {
    return PathGetDataDirOfHandle(buffer, Size(capacity), hPrinter);
}
std::size_t CtxSettingsIniMachineFolderOfInfo(HANDLE hPrinter, const PRINTER_INFO_2W* info, WCHAR* buffer,
                                              std::size_t capacity) {
    return PathGetDataDirOfInfo(buffer, Size(capacity), hPrinter, info);
}

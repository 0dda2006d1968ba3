// The device-information cache zuntdev.ini, loaded as a settings file of its own kind
// (declared with the context's other calls in context/context_seams.h), and the
// printer-data mark of device information held in printer data.
#include "context/context_seams.h"
#include "printer/printer_info.h"
#include "settingsfiles/settings_files.h"
#include "storage/data_folders.h"
#include "storage/ini_access.h"

#include "windows.h"
#include "winspool.h"

#include <array>

namespace {

// "BidiFlag" of the printer's section; `absent` when the section has no such key (or the
// cache or the printer name cannot be had).
UINT CachedBidiFlag(DriverContext* ctx, INT absent) {
    if (!ctx) return static_cast<UINT>(absent);
    std::array<WCHAR, MAX_PATH> path{};
    const WCHAR* printer = CtxGetPrinterName(ctx);
    if (!printer || !printer[0] ||
        !PathInDataDir(path.data(), static_cast<std::uint32_t>(path.size()), u"zuntdev.ini", ctx)[0])
        return static_cast<UINT>(absent);
    return IniReadInt(printer, u"BidiFlag", absent, path.data());
}

}  // namespace

int BidiLoadDeviceCache(DriverContext* ctx) {
    if (!ctx) return 0;
    std::array<WCHAR, MAX_PATH> path{};
    if (!PathInDataDir(path.data(), static_cast<std::uint32_t>(path.size()), u"zuntdev.ini", ctx)[0]) return 0;
    return SfileLoad(ctx->hPrinter, path.data(), SFILE_DEVICE_CACHE, ctx) ? 1 : 0;
}

int BidiDeleteDeviceCache(DriverContext* ctx) {
    std::array<WCHAR, MAX_PATH> path{};
    const WCHAR* printer = ctx ? CtxGetPrinterName(ctx) : nullptr;
    if (!printer || !printer[0] ||
        !PathInDataDir(path.data(), static_cast<std::uint32_t>(path.size()), u"zuntdev.ini", ctx)[0])
        return 0;
    return IniWriteString(printer, nullptr, nullptr, path.data()) ? 1 : 0;
}

// The key is read with the default 7, which the driver never writes.
int BidiHasDeviceCache(DriverContext* ctx) { return CachedBidiFlag(ctx, 7) != 7 ? 1 : 0; }

int BidiIsDeviceCacheFilled(DriverContext* ctx) { return CachedBidiFlag(ctx, 0) != 0 ? 1 : 0; }

int BidiHasDeviceInfo(HANDLE hPrinter, DriverContext*) {
    std::uint32_t flag = 0;
    DWORD type = 0, needed = 0;
    WCHAR name[] = u"BidiFlag";
    if (GetPrinterDataW(hPrinter, name, &type, reinterpret_cast<BYTE*>(&flag), sizeof flag, &needed) !=
            ERROR_SUCCESS ||
        needed != sizeof flag)
        return 0;
    return (flag & 1) != 0 ? 1 : 0;
}

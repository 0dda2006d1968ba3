/*
 * Moves a printer's device items between the context and an INI file through the settings-file
 * load and save. The function bits travel beside them by direct INI calls on the section named
 * after the printer, so loading and saving must see the same printer name.
 */
#include "settingsfiles/device_cache.h"

#include "items/devmode_members.h"
#include "printer/printer_info.h"
#include "settingsfiles/settings_files.h"
#include "storage/device_info.h"
#include "storage/ini_access.h"

#include "windows.h"
#include "winspool.h"

#include <array>
#include <string>

int BidiLoadDeviceCacheFrom(const WCHAR* path, DriverContext* ctx) {
    if (!ctx || !path || !path[0]) return 0;
    const int loaded = SfileLoad(ctx->hPrinter, path, SFILE_DEVICE_CACHE, ctx) ? 1 : 0;
    const WCHAR* printer = CtxGetPrinterName(ctx);
    // Runs even when the load failed: a section without the key sets the bits to 0. The cast keeps
    // the low eight bits, so a stored 257 becomes 1.
    if (printer && printer[0]) DmSetBidiFuncBits(ctx, static_cast<std::uint8_t>(IniReadInt(printer, u"BidiFunc", 0, path)));
    return loaded;
}

int BidiLoadDeviceCacheFile(DriverContext* ctx) {
    std::array<WCHAR, MAX_PATH> path{};
    return BidiLoadDeviceCacheFrom(BidiGetDeviceCachePath(ctx, path.data()), ctx);
}

int BidiSaveDeviceCache(DriverContext* ctx) {
    std::array<WCHAR, MAX_PATH> path{};
    const WCHAR* printer = ctx ? CtxGetPrinterName(ctx) : nullptr;
    if (!printer || !printer[0] || !BidiGetDeviceCachePath(ctx, path.data())[0]) return 0;
    const int saved = SfileSave(ctx->hPrinter, path.data(), SFILE_DEVICE_CACHE, ctx) ? 1 : 0;
    const std::u16string bits = [&] {
        std::string digits = std::to_string(DmGetBidiFuncBits(ctx));
        return std::u16string(digits.begin(), digits.end());
    }();
    IniWriteString(printer, u"BidiFlag", u"1", path.data());
    IniWriteString(printer, u"BidiFunc", bits.c_str(), path.data());
    IniWriteString(printer, u"BidiExFlag", u"1", path.data());
    return saved;
}

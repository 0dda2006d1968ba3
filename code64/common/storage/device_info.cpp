/*
 * Keeps the marks of a device query in two stores, binary values in the printer's spooler data and
 * an INI section named after the printer, and picks the store to answer from. The cache readers go
 * through CacheKey, which turns a failure into the default it was given, so they have no error
 * path of their own. The two tray functions choose the store by the same test, so a mark lands
 * where the next question looks for it. The one piece of shared state is the loader pointer; until
 * it is set, BidiLoadDeviceCache returns 0.
 */
#include "storage/device_info.h"

#include "items/devmode_members.h"
#include "printer/printer_info.h"
#include "storage/data_folders.h"
#include "storage/ini_access.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"

#include "windows.h"
#include "winspool.h"

#include <array>
#include <atomic>

namespace {

constexpr WCHAR kFlag[] = u"BidiFlag";
constexpr WCHAR kFunc[] = u"BidiFunc";
constexpr WCHAR kExFlag[] = u"BidiExFlag";
// Read as the default of a key the driver never writes with that value.
constexpr UINT kAbsent = 7;

std::atomic<BidiDeviceCacheLoader> g_loader{nullptr};

// A value of exactly `size` bytes.
BOOL ReadExact(HANDLE hPrinter, const WCHAR* name, void* out, DWORD size) {
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(name), &type, static_cast<LPBYTE>(out), size, &needed) !=
        ERROR_SUCCESS)
        return FALSE;
    // A longer value has already failed with ERROR_MORE_DATA; this refuses a shorter one, which
    // the call accepts: a 1-byte BidiFlag read into 4 bytes gives needed 1.
    return needed == size;
}

// The key of the printer's cache section, read with `absent` as the default; `absent`
// also when the cache or the printer name cannot be had.
UINT CacheKey(DriverContext* ctx, const WCHAR* key, UINT absent) {
    std::array<WCHAR, MAX_PATH> path{};
    const WCHAR* printer = ctx ? CtxGetPrinterName(ctx) : nullptr;
    if (!printer || !printer[0] || !BidiGetDeviceCachePath(ctx, path.data())[0]) return absent;
    return IniReadInt(printer, key, static_cast<INT>(absent), path.data());
}

bool IsConnection(const DriverContext* ctx) { return DmGetConnectionFlag(ctx) == 1; }

// A switch of the language section: on only for exactly 1, in a settings INI on a drive.
int SwitchIsOn(DriverContext* ctx, const WCHAR* key) {
    const WCHAR* ini = ctx ? CtxGetSettingsIniPath(ctx) : nullptr;
    const WCHAR* section = ctx ? CtxGetLanguageCode(ctx) : nullptr;
    // ini[0] is tested first so that an empty path is not read past its terminator. A network path
    // has a backslash, not a colon, at index 1 and leaves the switch off.
    if (!ini || !ini[0] || ini[1] != u':' || !section) return 0;
    return IniReadInt(section, key, 1, ini) == 1 ? 1 : 0;
}

}  // namespace

BOOL BidiGetFlagValue(HANDLE hPrinter, std::uint32_t* value) {
    return value && ReadExact(hPrinter, kFlag, value, sizeof *value);
}
BOOL BidiSetFlagValue(HANDLE hPrinter, const std::uint32_t* value) {
    return value && PrnSetBinaryData(hPrinter, value, sizeof *value, kFlag);
}
BOOL BidiGetFuncValue(HANDLE hPrinter, std::uint8_t* value) {
    return value && ReadExact(hPrinter, kFunc, value, sizeof *value);
}
BOOL BidiSetFuncValue(HANDLE hPrinter, const std::uint8_t* value) {
    return value && PrnSetBinaryData(hPrinter, value, sizeof *value, kFunc);
}
BOOL BidiGetExFlagValue(HANDLE hPrinter, std::uint32_t* value) {
    return value && ReadExact(hPrinter, kExFlag, value, sizeof *value);
}
BOOL BidiSetExFlagValue(HANDLE hPrinter, const std::uint32_t* value) {
    return value && PrnSetBinaryData(hPrinter, value, sizeof *value, kExFlag);
}

int BidiHasDeviceInfo(HANDLE hPrinter, DriverContext*) {
    std::uint32_t flag = 0;
    return BidiGetFlagValue(hPrinter, &flag) && (flag & 1) != 0 ? 1 : 0;
}

int BidiCanWritePrinterData(DriverContext* ctx) {
    if (!ctx) return 0;
    std::uint32_t flag = 0;
    DWORD type = 0, needed = 0;
    WCHAR name[] = u"BidiFlag";
    // A missing BidiFlag ends the probe here with 0, so the right to write is found only when the
    // value exists.
    if (GetPrinterDataW(ctx->hPrinter, name, &type, reinterpret_cast<BYTE*>(&flag), sizeof flag, &needed) !=
        ERROR_SUCCESS)
        return 0;
    // The type and length from the read go back unchanged, so the probe leaves the value as it
    // was.
    return SetPrinterDataW(ctx->hPrinter, name, type, reinterpret_cast<BYTE*>(&flag), needed) == ERROR_SUCCESS;
}

WCHAR* BidiGetDeviceCachePath(DriverContext* ctx, WCHAR* buffer) {
    if (!buffer) return buffer;
    buffer[0] = 0;
    if (ctx) PathInDataDir(buffer, MAX_PATH, u"zuntdev.ini", ctx);
    return buffer;
}

// BidiFlag=0 still counts as a cache here, since 0 differs from the default 7;
// BidiIsDeviceCacheFilled answers 0 for the same section.
int BidiHasDeviceCache(DriverContext* ctx) { return CacheKey(ctx, kFlag, kAbsent) != kAbsent ? 1 : 0; }

int BidiIsDeviceCacheFilled(DriverContext* ctx) { return CacheKey(ctx, kFlag, 0) != 0 ? 1 : 0; }

int BidiDeleteDeviceCache(DriverContext* ctx) {
    std::array<WCHAR, MAX_PATH> path{};
    const WCHAR* printer = ctx ? CtxGetPrinterName(ctx) : nullptr;
    if (!printer || !printer[0] || !BidiGetDeviceCachePath(ctx, path.data())[0]) return 0;
    return IniWriteString(printer, nullptr, nullptr, path.data()) ? 1 : 0;
}

int BidiLoadDeviceCache(DriverContext* ctx) {
    // One load into a local, so the pointer tested is the pointer called even if another thread
    // swaps it in between.
    const BidiDeviceCacheLoader loader = g_loader.load(std::memory_order_acquire);
    return loader && ctx ? loader(ctx) : 0;
}

// The release store pairs with the acquire load in BidiLoadDeviceCache, so a thread that sees the
// pointer also sees what was written before it was installed.
void BidiSetDeviceCacheLoader(BidiDeviceCacheLoader loader) { g_loader.store(loader, std::memory_order_release); }

int BidiIsTrayOverridden(DriverContext* ctx) {
    if (!ctx) return 1;
    bool taken;
    const UINT cached = IsConnection(ctx) ? kAbsent : CacheKey(ctx, kExFlag, kAbsent);
    if (cached != kAbsent) {
        // Any nonzero cached value counts, while printer data is judged by bit 0 alone: a 2 means
        // taken here but not there.
        taken = cached != 0;
    } else {
        std::uint32_t flag = 0;
        taken = BidiGetExFlagValue(ctx->hPrinter, &flag) && (flag & 1) != 0;
    }
    // A caller who cannot write printer data never applies the device's defaults.
    if (!taken && !BidiCanWritePrinterData(ctx)) taken = true;
    return taken ? 1 : 0;
}

void BidiMarkTrayOverride(DriverContext* ctx) {
    if (!ctx) return;
    // A key found here proves that the printer name and the cache path could be had, so the write
    // below uses them untested.
    if (!IsConnection(ctx) && CacheKey(ctx, kExFlag, kAbsent) != kAbsent) {
        std::array<WCHAR, MAX_PATH> path{};
        IniWriteString(CtxGetPrinterName(ctx), kExFlag, u"1", BidiGetDeviceCachePath(ctx, path.data()));
        return;
    }
    const std::uint32_t one = 1;
    BidiSetExFlagValue(ctx->hPrinter, &one);
}

int BidiIsQueryEnabled(DriverContext* ctx) { return SwitchIsOn(ctx, u"bIsBIDISupportForZUNT"); }

int BidiIsModelCheckEnabled(DriverContext* ctx) { return SwitchIsOn(ctx, u"bIsBIDISupportForZUNTModel"); }

std::int32_t BidiSetQueryState(DriverContext* ctx) {
    DmSetDeviceInfoFlag(ctx, BidiIsQueryEnabled(ctx) ? 1 : 0);
    return 1;
}

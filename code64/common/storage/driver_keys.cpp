/*
 * Records file names, the driver and printer names and a permission value in the printer's spooler
 * data, and fills in missing print log defaults in the registry. The graphics, help and log names
 * come from DRIVER_INFO_3 through DriverInfoLeaf, which leaves the leaf in the context's
 * textBuffer for StoreText to write; each such call overwrites that buffer. Text from the model
 * goes through StoreModelText instead, which leaves the terminator out of the stored size.
 */
#include "storage/driver_keys.h"

#include "core/sys_memory.h"
#include "printer/printer_info.h"
#include "storage/driver_registry.h"
#include "storage/ini_access.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"

#include "windows.h"
#include "winspool.h"

#include <iterator>
#include <string>

namespace {

constexpr WCHAR kPrintLogKey[] = u"Software\\TAVIK\\PrintLog";
constexpr int kSpoolLibrarySlot = 3;
constexpr int kSettingsIniSlot = 2;

// A path C:\x\drv.dll gives drv.dll, and text without a backslash comes back whole. Null or a
// trailing backslash gives an empty leaf, which DriverInfoLeaf treats as failure.
std::u16string Leaf(const WCHAR* path) {
    if (!path) return {};
    const std::u16string_view text(path);
    const std::size_t slash = text.rfind(u'\\');
    return std::u16string(slash == std::u16string_view::npos ? text : text.substr(slash + 1));
}

// The leaf of a DRIVER_INFO_3 path member, kept in the work area's text buffer.
bool DriverInfoLeaf(DriverContext* ctx, bool help, WCHAR* buffer) {
    if (!ctx || !ctx->work) return false;
    SysMemoryPtr<DRIVER_INFO_3W> info(static_cast<DRIVER_INFO_3W*>(PrnGetDriverInfo(ctx->hPrinter, 3)));
    if (!info) return false;
    // The path strings point into the block that info owns, so the leaf is copied out before that
    // block is freed.
    const std::u16string leaf = Leaf(help ? info->pHelpFile : info->pDriverPath);
    if (leaf.empty()) return false;
    CtxCopyField(ctx->work->textBuffer, std::size(ctx->work->textBuffer), leaf.c_str());
    if (buffer) CtxCopyField(buffer, MAX_PATH, leaf.c_str());
    return true;
}

// REG_SZ with its terminating zero.
bool StoreText(HANDLE hPrinter, const WCHAR* name, const std::u16string& text) {
    // The size is in bytes: drv.dll has 7 characters, so (7 + 1) * 2 = 16.
    return PrnSetStringData(hPrinter, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)), name);
}

bool StoreModelText(HANDLE hPrinter, DriverContext* ctx, int slot, const WCHAR* name) {
    const std::u16string text = ModelText(*ctx->model, slot);
    // Stored without the terminating zero, as the spooler's readers of these expect.
    return PrnSetStringData(hPrinter, text.c_str(), static_cast<DWORD>(text.size() * sizeof(WCHAR)), name);
}

}  // namespace

bool PrnGetDriverFileLeaf(void*, WCHAR* buffer, void*, DriverContext* ctx) { return DriverInfoLeaf(ctx, false, buffer); }
bool PrnGetHelpFileLeaf(void*, WCHAR* buffer, void*, DriverContext* ctx) { return DriverInfoLeaf(ctx, true, buffer); }

bool PrnRegisterDriverFiles(HANDLE hPrinter, DriverContext* ctx) {
    if (!ctx || !ctx->model) return false;
    // Both results are taken before they are combined, so the second write is tried even when the
    // first fails. The last two calls write through ctx->hPrinter, not the hPrinter argument.
    const bool spool = StoreModelText(hPrinter, ctx, kSpoolLibrarySlot, u"SPLUserModePrinterDriver");
    const bool ini = StoreModelText(hPrinter, ctx, kSettingsIniSlot, u"DriverIniFileName");
    PrnStoreGraphicsFileName(ctx);
    PrnStoreEdFileName(ctx);
    return spool && ini;
}

bool PrnStoreGraphicsFileName(DriverContext* ctx) {
    if (!DriverInfoLeaf(ctx, false, nullptr)) return false;
    // Success above proves that ctx and ctx->work are set.
    return StoreText(ctx->hPrinter, u"DriverGRFileName", ctx->work->textBuffer);
}

bool PrnStoreHelpFileName(DriverContext* ctx) {
    if (!DriverInfoLeaf(ctx, true, nullptr)) return false;
    return StoreText(ctx->hPrinter, u"HelpFileName", ctx->work->textBuffer);
}

bool PrnStoreEdFileName(DriverContext* ctx) {
    if (!ctx) return false;
    WCHAR name[27] = {};
    // A missing key gives the empty default, which is stored all the same, as a lone terminator of
    // 2 bytes.
    IniReadString(u"DriversFileName", u"DriverEDFileName", u"", name, std::size(name), CtxGetModelIniPath(ctx));
    return StoreText(ctx->hPrinter, u"DriverEDFileName", name);
}

bool PrnGetHelpFileNameOfHandle(WCHAR* buffer, std::uint32_t size, HANDLE hPrinter) {
    if (!buffer || size == 0) return false;
    const std::u16string name = PrnGetHelpFileName(hPrinter);
    // One unit is kept for the terminator: size 8 takes 7 characters, and a longer name is
    // refused, not cut.
    if (name.empty() || name.size() >= size) return false;
    CtxCopyField(buffer, size, name.c_str());
    return true;
}

bool PrnGetHelpFileNameOf(WCHAR* buffer, std::uint32_t size, DriverContext* ctx) {
    return ctx && PrnGetHelpFileNameOfHandle(buffer, size, ctx->hPrinter);
}

bool PrnStoreDriverName(HANDLE hPrinter) {
    SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(hPrinter, 2)));
    if (!info || !info->pDriverName) return false;
    return StoreText(hPrinter, u"DriverName", info->pDriverName);
}

bool PrnStorePrinterName(HANDLE hPrinter) {
    SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(hPrinter, 2)));
    if (!info || !info->pPrinterName) return false;
    return StoreText(hPrinter, u"ZUNTPrinterName", info->pPrinterName);
}

bool PrnGetStoredPrinterName(HANDLE hPrinter, WCHAR* buffer, DriverContext* ctx) {
    if (buffer) return PrnReadStoredPrinterName(hPrinter, buffer);
    return ctx && ctx->work && PrnReadStoredPrinterName(hPrinter, ctx->work->printerName);
}

bool PrnSetPermission(HANDLE hPrinter, const void* data, DWORD size) {
    return PrnSetTypedData(hPrinter, data, size, REG_DWORD, u"Permission");
}

bool PrnStoreLogFileName(int flag, DriverContext* ctx) {
    SysEnsurePrintLogDefaults(ctx);
    if (!flag) return true;
    if (!DriverInfoLeaf(ctx, false, nullptr)) return false;
    std::u16string name = ctx->work->textBuffer;
    // Only the last extension is replaced: drv.x.dll becomes drv.x.log, and a name without a dot
    // just gains .log.
    const std::size_t dot = name.rfind(u'.');
    name = (dot == std::u16string::npos ? name : name.substr(0, dot)) + u".log";
    return StoreText(ctx->hPrinter, u"LogFileName", name);
}

int SysEnsurePrintLogDefaults(DriverContext*) {
    WCHAR directory[MAX_PATH + 1] = {};
    // The size offered is one unit short of the array, 520 of 522 bytes, so the last unit stays
    // zero and ends a value stored without its terminator.
    DWORD size = sizeof directory - sizeof(WCHAR);
    if (!SysReadRegistryValue(kPrintLogKey, u"LogFileDirectory", directory, &size) || !directory[0]) {
        WCHAR windows[MAX_PATH] = {};
        const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
        // GetWindowsDirectoryW returns 0 on failure and the size needed when the buffer is too
        // small, so only a count below MAX_PATH is a length.
        if (n > 0 && n < MAX_PATH) {
            const std::u16string path = std::u16string(windows, n) + u"\\temp\\PrintLog";
            SysWriteRegistryValue(kPrintLogKey, u"LogFileDirectory", path.c_str(),
                                  static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR)), REG_SZ);
        }
    }
    std::uint32_t maximum = 0;
    // The read above may have changed size, so it is set anew. Only a failed read counts as
    // missing here: a stored 0 is kept.
    size = sizeof maximum;
    if (!SysReadRegistryValue(kPrintLogKey, u"MaxLogFileSize", &maximum, &size)) {
        const std::uint32_t standard = 64;
        SysWriteRegistryValue(kPrintLogKey, u"MaxLogFileSize", &standard, sizeof standard, REG_DWORD);
    }
    return 1;
}

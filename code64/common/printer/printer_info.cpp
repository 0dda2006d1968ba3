/*
 * Reads printer and driver records from the spooler and keeps the names, language code and
 * attributes a context needs in its work area. The Prn functions hand back whole records in
 * buffers the caller frees. The Ctx getters for names look at the work area first, ask for a level
 * 2 record only when the field is empty, and return a pointer into the work area, not into the
 * record, which is freed before they return. The CtxQuery functions need no context and write to
 * the caller's buffer instead.
 */
#include "printer/printer_info.h"

#include "core/driver_record.h"
#include "core/handle_owners.h"
#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "printer/language_codes.h"

#include "base/errors.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

void* PrnGetPrinterInfo(HANDLE hPrinter, std::uint32_t level) {
    if (!hPrinter) return nullptr;
    return WinQueryRecord([&](BYTE* buffer, DWORD size, DWORD* needed) {
        return GetPrinterW(hPrinter, level, buffer, size, needed);
    });
}

void* JcGetPrinterInfo(HANDLE hPrinter, std::uint32_t level) { return PrnGetPrinterInfo(hPrinter, level); }

void* PrnGetDriverInfo(HANDLE hPrinter, std::uint32_t level) {
    if (!hPrinter) return nullptr;
    auto query = [&](BYTE* buffer, DWORD size, DWORD* needed) {
        return GetPrinterDriverW(hPrinter, nullptr, level, buffer, size, needed);
    };
    std::uint32_t size = 0;
    // Only level 3 can be answered from the scope's record. It is copied so that the caller owns a
    // buffer to free, just as after a spooler query.
    const DRIVER_INFO_3W* scoped = level == 3 ? CoreScopedDriverRecord(hPrinter, &size) : nullptr;
    return scoped ? CoreCopyDriverRecord(scoped, size) : WinQueryRecord(query);
}

void CtxCopyField(WCHAR* field, std::size_t capacity, const WCHAR* text) {
    if (!field || capacity == 0) return;
    std::size_t n = 0;
    // One unit is held back for the terminator: with capacity 4, "abcdef" stops at n = 3 and
    // leaves "abc" plus a zero.
    if (text)
        while (n + 1 < capacity && text[n]) {
            field[n] = text[n];
            ++n;
        }
    // Clears the whole tail, not just one unit, so nothing of a longer earlier text stays behind.
    // Null text therefore empties the field.
    std::fill(field + n, field + capacity, WCHAR{0});
}

void PrnCachePrinterInfo(const PRINTER_INFO_2W* info, DriverContext* ctx) {
    if (!info || !ctx || !ctx->work) return;
    ContextWorkArea& w = *ctx->work;
    // 0 means not known yet; a record with a server name gives 1, one without gives 2.
    if (w.connectionState == 0) w.connectionState = info->pServerName && info->pServerName[0] ? 1 : 2;
    if (!w.printerName[0] && info->pPrinterName) CtxCopyField(w.printerName, std::size(w.printerName), info->pPrinterName);
    if (!w.driverName[0] && info->pDriverName) CtxCopyField(w.driverName, std::size(w.driverName), info->pDriverName);
    // Attributes need their own flag because 0 is a possible value and cannot stand for "not
    // known".
    if (!w.attributesKnown) {
        w.attributesKnown = 1;
        w.attributes = info->Attributes;
    }
}

const WCHAR* CtxGetPrinterName(DriverContext* ctx) {
    if (!ctx || !ctx->work) return u"";
    if (!ctx->work->printerName[0]) {
        SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(ctx->hPrinter, 2)));
        // If the query failed the name stays empty, so the next call asks the spooler again.
        PrnCachePrinterInfo(info.get(), ctx);
    }
    return ctx->work->printerName;
}

const WCHAR* CtxGetDriverName(DriverContext* ctx) {
    if (!ctx || !ctx->work) return u"";
    if (!ctx->work->driverName[0]) {
        SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(ctx->hPrinter, 2)));
        // An empty driver name counts as missing. Without a model either, the field stays empty
        // and is returned so.
        if (info && info->pDriverName && info->pDriverName[0])
            CtxCopyField(ctx->work->driverName, std::size(ctx->work->driverName), info->pDriverName);
        else if (ctx->model)
            CtxCopyField(ctx->work->driverName, std::size(ctx->work->driverName),
                         ModelText(*ctx->model, kModelDefaultDriverName));
    }
    return ctx->work->driverName;
}

const WCHAR* CtxGetLanguageCode(DriverContext* ctx) {
    if (!ctx || !ctx->work) return u"us";
    // Without a record there is no zdmLanguageID yet: the code found at creation stands.
    if (!ctx->devmode) return ctx->work->languageCode;
    CtxCopyField(ctx->work->languageCode, std::size(ctx->work->languageCode), ResGetLanguageCode(ctx));
    return ctx->work->languageCode;
}

void CtxSetLanguageCodeFromResource(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    const bool fromDriver =
        zunt::CoreLibraryKind() == zunt::LibraryKind::Interface && ctx->work->mode == 1;
    const WCHAR* code = fromDriver ? ResGetHelpFileLanguageCode(ctx) : ResGetPrinterHelpLanguageCode(ctx);
    CtxCopyField(ctx->work->languageCode, std::size(ctx->work->languageCode), code);
}

WCHAR* CtxCopyPrinterName(WCHAR* buffer, std::uint32_t capacity, const PRINTER_INFO_2W* info) {
    if (!buffer) return nullptr;
    if (info && info->pPrinterName) {
        const std::u16string_view name(info->pPrinterName);
        // A name that does not fit is refused whole, not cut: 259 characters plus the terminator
        // fill a capacity of 260, while 260 characters copy nothing.
        if (name.size() < capacity) std::copy(name.data(), name.data() + name.size() + 1, buffer);
    }
    return buffer;
}

WCHAR* CtxQueryPrinterName(HANDLE hPrinter, WCHAR* buffer, std::uint32_t capacity) {
    if (!buffer) return nullptr;
    // A failed query gives a null record, which leaves the buffer untouched; the returned pointer
    // is the buffer either way and does not tell success.
    SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(hPrinter, 2)));
    return CtxCopyPrinterName(buffer, capacity, info.get());
}

WCHAR* CtxQueryDriverName(HANDLE hPrinter, WCHAR* buffer) {
    if (!buffer) return nullptr;
    // The buffer's size is a contract with the caller, since no capacity is passed. CtxCopyField
    // writes all 260 units even for a short name.
    constexpr std::size_t kCapacity = 260;
    SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(hPrinter, 2)));
    // A name longer than the buffer is cut, as the work area's field cuts it; only a
    // printer without one gives the model's default.
    const bool named = info && info->pDriverName && info->pDriverName[0];
    CtxCopyField(buffer, kCapacity,
                 named ? info->pDriverName : ModelText(CtxGetModelConstants(), kModelDefaultDriverName));
    return buffer;
}

std::u16string PrnGetDataText(HANDLE hPrinter, const WCHAR* name) {
    if (!hPrinter || !name) return {};
    // GetPrinterDataW takes the value name as a non-const pointer, hence the copy.
    std::u16string valueName(name);
    DWORD type = 0, size = 0;
    std::vector<BYTE> bytes;
    const DWORD status = WinQuerySized(bytes, size, [&](BYTE* buffer, DWORD capacity, DWORD* needed) {
        return GetPrinterDataW(hPrinter, valueName.data(), &type, buffer, capacity, needed);
    });
    if (status != ERROR_SUCCESS || type != REG_SZ || size < sizeof(WCHAR)) return {};
    // Up to the first terminator, or the whole value when it has none.
    std::u16string text((size + 1) / sizeof(WCHAR), u'\0');
    // The text was sized by rounding up, so an odd byte count fits: 5 bytes give 3 units, which is
    // 6 bytes.
    std::memcpy(text.data(), bytes.data(), size);
    return std::u16string(text.c_str());
}

std::u16string PrnGetHelpFileName(HANDLE hPrinter) { return PrnGetDataText(hPrinter, u"HelpFileName"); }

int InstHasClientName(HANDLE hPrinter) {
    if (!hPrinter) return 0;
    WCHAR name[260] = {};
    DWORD type = 0, needed = 0;
    WCHAR valueName[] = u"ClientName";
    // The size passed is one character short of the zeroed array, 518 of 520 bytes, so the name
    // stays terminated even if the stored value is not. A longer value makes the call fail and
    // counts as no client name.
    if (GetPrinterDataW(hPrinter, valueName, &type, reinterpret_cast<BYTE*>(name), sizeof name - sizeof(WCHAR),
                        &needed) != ERROR_SUCCESS)
        return 0;
    return name[0] ? 1 : 0;
}

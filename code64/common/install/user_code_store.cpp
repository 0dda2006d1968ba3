/*
 * Moves the printer's log code from its store into the device mode items. The store is chosen by
 * the "ServerUse" byte in the printer data: if set, the code comes from there, otherwise from the
 * options INI. The load functions change items, and the INI one may also write missing keys;
 * UcodeReadStoredCode makes the same choice but only fills the caller's buffer. Text reaches the
 * items through ItmSetTerminatedString, which keeps it within the member.
 */
#include "install/user_code_store.h"

#include "core/ansi_text.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "storage/data_folders.h"
#include "storage/file_utils.h"
#include "storage/ini_access.h"
#include "storage/system_info.h"

#include "winspool.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr WCHAR kOptionsIni[] = u"zuntopt.ini";
constexpr WCHAR kMruSection[] = u"TAVIK UserCode";
constexpr std::size_t kIniText = 260;
constexpr DWORD kUserCodeBytes = 9;

// A printer-data value of exactly `size` bytes, zero when absent or shorter.
void ReadPrinterBytes(HANDLE printer, const WCHAR* name, void* out, DWORD size) {
    std::memset(out, 0, size);
    std::vector<BYTE> value(size, 0);
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, const_cast<WCHAR*>(name), &type, value.data(), size, &needed) == ERROR_SUCCESS)
        std::memcpy(out, value.data(), std::min(needed, size));
}

}  // namespace

bool ItmSetTerminatedString(DriverContext* ctx, std::uint16_t id, const WCHAR* text) {
    ItemDescriptor* item = ItmFindDescriptor(ctx, id);
    if (!item || !ItmGetMemberAddress(ctx, item)) return false;
    const std::size_t capacity = ItmTypeSize(item->type);
    if (capacity == 0) return false;
    std::vector<char> narrow(capacity, 0);
    // The buffer has one zero byte more than the conversion may fill. For an item of 9 bytes, at
    // most 8 bytes of text are written; null text counts as empty.
    ResWideToAnsi(narrow.data(), text ? text : u"", static_cast<std::int32_t>(capacity - 1));
    ItmWriteMemberBytes(ctx, item, narrow.data(), strnlen(narrow.data(), capacity - 1));
    return true;
}

int UcodeLoadForPrinter(DriverContext* ctx) {
    if (!ctx || PrnIsConnection(ctx)) return 0;
    std::uint8_t serverUse = 0;
    ReadPrinterBytes(ctx->hPrinter, u"ServerUse", &serverUse, 1);
    // With the byte absent or zero, the INI decides and its result is passed on.
    if (!serverUse) return UcodeLoadFromOptionsIni(ctx);
    std::uint8_t use = 0;
    ReadPrinterBytes(ctx->hPrinter, u"UserCodeUse", &use, 1);
    ItmSetRawValue(ctx, ITM_zdmLogCodeUse, use);
    std::array<char, kUserCodeBytes + 1> code{};  // the stored 9 bytes need not end in a zero
    ReadPrinterBytes(ctx->hPrinter, u"UserCode", code.data(), kUserCodeBytes);
    std::array<WCHAR, kUserCodeBytes + 1> wide{};
    // The conversion is limited to 9 units of a zeroed buffer of 10, so the last unit stays zero.
    ResAnsiToWide(wide.data(), code.data(), static_cast<std::int32_t>(kUserCodeBytes));
    ItmSetTerminatedString(ctx, ITM_zdmLogCode, wide.data());
    return 1;
}

int UcodeLoadFromOptionsIni(DriverContext* ctx) {
    if (!ctx) return 0;
    std::array<WCHAR, kIniText> file{};
    if (!PathInDataDir(file.data(), kIniText, kOptionsIni, ctx) || !file[0]) return 0;
    const WCHAR* printer = CtxGetPrinterName(ctx);
    if (!printer || !printer[0]) return 0;
    std::array<WCHAR, kIniText> code{};
    std::uint32_t use = 0;
    if (PathFileExists(file.data())) {
        std::array<WCHAR, kIniText> probe{}, mru{};
        // Only the presence of the key is tested here. A stored "0" counts as present, while an
        // empty value counts as absent and is replaced below.
        const bool hasCode = IniReadString(printer, u"UserCode", u"", probe.data(), kIniText, file.data()) > 0;
        const bool hasMru = IniReadString(kMruSection, u"MRUUserCode", u"", mru.data(), kIniText, file.data()) > 0;
        if (hasCode) {
            use = IniReadInt(printer, u"UserCode", 0, file.data());
            IniReadString(printer, u"UserCodeString", u"", code.data(), kIniText, file.data());
        } else {
            // The most recently used code is offered as text only: `use` stays 0, so it is not
            // active until something sets "UserCode".
            if (hasMru) code = mru;
            IniWriteString(printer, u"UserCode", u"0", file.data());
            IniWriteString(printer, u"UserCodeString", code.data(), file.data());
        }
    } else {
        IniWriteString(printer, u"UserCode", u"0", file.data());
        IniWriteString(printer, u"UserCodeString", u"", file.data());
        IniWriteString(kMruSection, u"MRUUserCode", u"", file.data());
    }
    // Read after the branches, so it covers a file just created as well; a missing key gives 0.
    const std::uint32_t fixed = IniReadInt(printer, u"UserCodeFIX", 0, file.data());
    ItmSetRawValue(ctx, ITM_zdmLogCodeUse, use);
    ItmSetTerminatedString(ctx, ITM_zdmLogCode, code.data());
    ItmSetTerminatedString(ctx, ITM_zdmDllLogCode, code.data());
    DmSetUserCodeFixedFlag(ctx, fixed ? 1 : 0);
    return 1;
}

int UcodeReadStoredCode(DriverContext* ctx, WCHAR* code, std::size_t chars) {
    if (!code || chars == 0) return 0;
    // Emptied first, so each later return of 0 leaves an empty string.
    code[0] = 0;
    if (!ctx || PrnIsConnection(ctx)) return 0;
    std::array<WCHAR, kIniText> text{};
    std::uint8_t serverUse = 0;
    ReadPrinterBytes(ctx->hPrinter, u"ServerUse", &serverUse, 1);
    if (serverUse) {
        std::uint8_t use = 0;
        ReadPrinterBytes(ctx->hPrinter, u"UserCodeUse", &use, 1);
        std::array<char, kUserCodeBytes + 1> narrow{};
        ReadPrinterBytes(ctx->hPrinter, u"UserCode", narrow.data(), kUserCodeBytes);
        // With "UserCodeUse" at 0 the text stays empty, yet the result is still 1: the source was
        // read, and no code is in use.
        if (use) ResAnsiToWide(text.data(), narrow.data(), static_cast<std::int32_t>(kUserCodeBytes));
    } else {
        std::array<WCHAR, kIniText> file{};
        const WCHAR* printer = CtxGetPrinterName(ctx);
        if (!PathInDataDir(file.data(), kIniText, kOptionsIni, ctx) || !file[0] || !printer || !printer[0]) return 0;
        if (PathFileExists(file.data()) && IniReadInt(printer, u"UserCode", 0, file.data()) != 0)
            IniReadString(printer, u"UserCodeString", u"", text.data(), kIniText, file.data());
    }
    std::size_t n = 0;
    // Cuts the text to the caller's buffer: with chars = 10, at most 9 characters and the zero.
    for (; n + 1 < chars && text[n]; ++n) code[n] = text[n];
    code[n] = 0;
    return 1;
}

int UcodeTakeAsUserCode(DriverContext* ctx) {
    std::array<WCHAR, kUserCodeBytes + 1> code{};
    // An empty code counts as none, so zdmUserCode is left as it was.
    if (!UcodeReadStoredCode(ctx, code.data(), code.size()) || !code[0]) return 0;
    return ItmSetTerminatedString(ctx, ITM_zdmUserCode, code.data()) ? 1 : 0;
}

int UcodeSyncIniIfEnabled(DriverContext*) { return 1; }
int UcodeLoadIfEnabled(DriverContext*) { return 1; }
void UcodeQueryProviderIfEnabled(DriverContext*) {}
void UcodeSaveIfEnabled(DriverContext*) {}

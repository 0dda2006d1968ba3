/*
 * Answers small questions from a context's raw item values and writes a few derived items back.
 * The item questions read their values afresh on every call and keep nothing between calls. Two
 * constant tables chain the system code page to a character set and that to a language index. The
 * last part loads a library from the system directory, asks it about the context's printer and
 * stores the answer bits as items, and also compares the path of this process with the shell's.
 */
#include "items/model_predicates.h"

#include "core/handle_owners.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/units.h"

#include "windows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>

namespace {


std::uint64_t Raw(DriverContext* ctx, std::uint16_t id) { return ItmGetRawValue(ctx, id); }

struct CharsetLanguage {
    std::int32_t charset;
    std::int32_t language;
};
// Two character sets may share an index: 129 and 130 both give 13. Character set 163, which code
// page 1258 yields, has no row here, so that code page ends at language 0.
constexpr CharsetLanguage kCharsetLanguages[] = {
    {128, 1}, {0, 2},   {238, 3},  {161, 4},  {204, 5},  {162, 6},  {186, 7},
    {134, 8}, {136, 9}, {177, 10}, {178, 11}, {222, 12}, {130, 13}, {129, 13},
};

// The ANSI code pages and their character sets, as TCI_SRCCODEPAGE translates them.
struct CodePageCharset {
    std::uint32_t codePage;
    std::int32_t charset;
};
constexpr CodePageCharset kCodePageCharsets[] = {
    {1252, 0},   {1250, 238}, {1251, 204}, {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178},
    {1257, 186}, {1258, 163}, {874, 222},  {932, 128},  {936, 134},  {949, 129},  {950, 136},
    {1361, 130},
};

constexpr std::uint16_t kSubstitutionItems[] = {
    13,   123,  125,  127,  342,  346,  408,  918,  923,  997,   998,   999,   1003,  1005,  1006, 1007,
    1008, 1009, 1120, 1124, 1128, 1132, 1136, 1140, 1144, 1148, 1152, 1156, 10276, 10277, 10278, 10279,
    10280, 10288,
};

// Folds any nonzero raw value to 1, so the lock questions below answer strictly 0 or 1.
int LockBit(DriverContext* ctx, std::uint16_t id) { return Raw(ctx, id) != 0 ? 1 : 0; }

// Whether a text item holds anything; the copy is wiped afterwards, as it may be a
// password.
bool HasText(DriverContext* ctx, std::uint16_t id, std::size_t bytes) {
    ItemDescriptor* item = ItmFindDescriptor(ctx, id);
    if (!item) return false;
    // Starts zeroed, so the text counts as empty if the read leaves the buffer untouched.
    std::array<WCHAR, 193> buffer{};
    // The size comes in bytes and is turned into characters: 258 bytes give 129, and 386 give 193,
    // which is the whole buffer. Anything larger is clipped to the buffer.
    const std::size_t capacity = std::min(buffer.size(), bytes / sizeof(WCHAR));
    ItmGetString(ctx, item, buffer.data(), capacity);
    const bool filled = buffer[0] != 0;
    // The writes go through a volatile pointer because the buffer is not read again, and the
    // compiler could otherwise drop plain stores to it.
    volatile WCHAR* wipe = buffer.data();
    for (std::size_t i = 0; i < buffer.size(); ++i) wipe[i] = 0;
    return filled;
}

}  // namespace

bool ItmIsInchRegion(DriverContext* ctx) {
    const bool inch = Raw(ctx, ITM_zdmDriverType) != 0 && Raw(ctx, ITM_zdmLocaleID) != 0;
    // Only the value 1 inverts the answer. With driver type and locale both nonzero the result is
    // true, and 1 here makes it false; with either of them zero, 1 makes it true.
    return Raw(ctx, ITM_zdmHiddenFunc16) == 1 ? !inch : inch;
}

std::uint32_t ItmGetAuthEntryMask(DriverContext* ctx, std::uint32_t which) {
    if (!ctx || Raw(ctx, ITM_zdmPrnFuncAuthenticationMode) == 0) return 0;
    std::uint32_t mask = 0;
    // Each text is read only when its bit is asked for. With `which` 7, user name and password
    // filled and secure mode off, the result is 3, and the network key is not read at all.
    if ((which & 1) && HasText(ctx, ITM_wdmAuthenticationUserName, 258)) mask |= 1;
    if ((which & 2) && HasText(ctx, ITM_wdmAuthenticationPassword, 386)) mask |= 2;
    if ((which & 4) && Raw(ctx, ITM_zdmPrnFuncAuthenticationSecureMode) &&
        HasText(ctx, ITM_wdmAuthenticationNetworkKey, 66))
        mask |= 4;
    return mask;
}

std::int32_t ItmCharsetLanguage(std::int32_t charset) {
    const auto* row = std::ranges::find(kCharsetLanguages, charset, &CharsetLanguage::charset);
    return row == std::end(kCharsetLanguages) ? 0 : row->language;
}

std::int32_t ItmCodePageCharset(std::uint32_t codePage) {
    const auto* row = std::ranges::find(kCodePageCharsets, codePage, &CodePageCharset::codePage);
    return row == std::end(kCodePageCharsets) ? -1 : row->charset;
}

std::int32_t ItmGetCodePageLanguage() {
    const std::int32_t charset = ItmCodePageCharset(GetACP());
    // Character set 0 is a real one (code page 1252 gives 0, then language 2), so only a negative
    // value means that the code page is unknown.
    return charset < 0 ? 0 : ItmCharsetLanguage(charset);
}

void ItmSetCharsetLanguage(DriverContext* ctx, std::uint16_t item) {
    ItmSetRawValue(ctx, item, static_cast<std::uint32_t>(ItmGetCodePageLanguage()));
}

void ItmSetCharsetLanguages(DriverContext* ctx, std::uint32_t flags) {
    if (flags & 1) ItmSetCharsetLanguage(ctx, ITM_zdmAuthUserNameCharSet);
    if (flags & 2) ItmSetCharsetLanguage(ctx, ITM_zdmAuthPasswordCharSet);
}

bool ItmHasValueSubstitution(std::uint16_t item) {
    return std::ranges::find(kSubstitutionItems, item) != std::end(kSubstitutionItems);
}

bool ItmHasAnyLock(DriverContext* ctx) {
    // Relies on the lock items having consecutive ids between these two bounds; a lock item
    // numbered outside them would not be noticed.
    for (std::uint16_t id = ITM_zdmLock000InfoBitDefault; id <= ITM_zdmLock001InfoBit7; ++id)
        if (Raw(ctx, id) != 0) return true;
    return false;
}

std::uint32_t ItmGetLockInfo(DriverContext* ctx) { return static_cast<std::uint32_t>(Raw(ctx, ITM_zdmLockInfoLockInfo)); }
int ItmIsDefaultLocked(DriverContext* ctx) { return LockBit(ctx, ITM_zdmLock000InfoBitDefault); }
int ItmIsTrayLocked(DriverContext* ctx) { return LockBit(ctx, ITM_zdmLock000InfoBitTray); }
int ItmIsMediaLocked(DriverContext* ctx) { return LockBit(ctx, ITM_zdmLock000InfoBitMedia); }
int ItmIsNupKindLocked(DriverContext* ctx) { return LockBit(ctx, ITM_zdmLock000InfoBitNupKind); }
int ItmIsNupKindAllLocked(DriverContext* ctx) { return LockBit(ctx, ITM_zdmLock000InfoBitNupKindAll); }
int ItmIsDuplexLocked(DriverContext* ctx) { return LockBit(ctx, ITM_zdmLock000InfoBitDuplex); }
int ItmIsPrintTypeLocked(DriverContext* ctx) { return LockBit(ctx, ITM_zdmLock000InfoBitPrintType); }
int ItmIsResolutionLocked(DriverContext* ctx) { return LockBit(ctx, ITM_zdmLock000InfoBitResolution); }
int ItmIsColorLocked(DriverContext* ctx) { return LockBit(ctx, ITM_zdmLock001InfoBitColor); }

bool ItmIsValidInputChar(std::uint16_t ch, int kind) {
    constexpr std::uint16_t kBackspace = 8;
    // Tested before the range check, which would refuse it as a code below 32.
    if (ch == kBackspace) return kind == 1 || kind == 2;
    const bool eightBitPrintable = ch >= 32 && ch < 256;
    if (kind == 1) return eightBitPrintable && ch != '"';
    if (kind == 2) return eightBitPrintable;
    return false;
}

std::uint32_t ItmGetCustomFuncBit(DriverContext* ctx, std::uint16_t item) {
    if (item < ITM_wdmCustomFunc0 || item > ITM_wdmCustomFunc0 + 31) return 0;
    // Hands back the low 32 bits of the raw value as stored, not folded to 0 or 1.
    return static_cast<std::uint32_t>(Raw(ctx, item));
}

bool CtxGetBuildSwitch(int number) { return number == 1; }

void ItmSetTrayOrientItem(std::int32_t, std::uint16_t item, std::uint64_t value, DriverContext* ctx) {
    ItmSetRawValue(ctx, item, value);
}

namespace {

// `name` in the system code page, cut after the last whole character that fits in
// `maxBytes` (a name too long for the library's buffer is cut, not dropped).
std::string NarrowNameCut(const WCHAR* name, std::size_t maxBytes) {
    std::string out;
    // Converts one character at a time so that the cut never splits a multi-byte one. With a limit
    // of 259 and two-byte characters, 129 of them fill 258 bytes and the next would make 260, so
    // the result stops at 258.
    for (std::size_t i = 0; name[i];) {
        // A surrogate pair must be converted as a unit. Looking at name[i + 1] stays within the
        // text, as name[i] is not the terminator.
        const bool pair = name[i] >= 0xD800 && name[i] <= 0xDBFF && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF;
        const int units = pair ? 2 : 1;
        char bytes[8];
        const int n = WideCharToMultiByte(CP_ACP, 0, name + i, units, bytes, sizeof bytes, nullptr, nullptr);
        // A failed conversion also ends the loop, keeping what was converted so far.
        if (n <= 0 || out.size() + static_cast<std::size_t>(n) > maxBytes) break;
        out.append(bytes, static_cast<std::size_t>(n));
        i += static_cast<std::size_t>(units);
    }
    return out;
}

}  // namespace

void CtxQueryPrintNotification(DriverContext* ctx, std::uint32_t flags) {
    if (!ctx || !ctx->work) return;
    bool supported = false;
    WCHAR system[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // Only the library in the system directory: a bare name could be found elsewhere.
    std::u16string path;
    // On success the length excludes the terminator; for a buffer too small it is the size
    // required, and on failure 0. In the last two cases the path stays empty and nothing is
    // loaded.
    if (length > 0 && length < MAX_PATH) path = std::u16string(system, length) + u"\\" + kPrintNotificationLibrary;
    const ScopedModule library(path.empty() ? nullptr : LoadLibraryW(path.c_str()));
    if (library) {
        auto capabilityFn =
            ModuleEntry<PrintNotificationCapabilityFn>(library.get(), "QLGetPrintNotificationCapability");
        auto valueFn = ModuleEntry<PrintNotificationValueFn>(library.get(), "QLGetPrintNotificationValue");
        if (capabilityFn && valueFn) {
            // One byte less than MAX_PATH leaves room for the terminator.
            const std::string name = NarrowNameCut(ctx->work->printerName, MAX_PATH - 1);
            std::uint32_t capability = 0;
            if (capabilityFn(name.c_str(), &capability) == 0) {
                supported = true;
                // Bit 0 goes to the first item and bit 1 to the second: a capability of 2 stores 0
                // and 1.
                ItmSetRawValue(ctx, ITM_zdmSupportFunc2SelectJobComplete, capability & 1);
                ItmSetRawValue(ctx, ITM_zdmSupportFunc2SelectJobErr, (capability >> 1) & 1);
                std::uint32_t value = 0;
                // When the caller sets flag bit 0, or the value call fails, the two current-value
                // items keep what they held.
                if (!(flags & 1) && valueFn(&value) == 0) {
                    ItmSetRawValue(ctx, ITM_zdmFunc2SelectJobComplete, value & 1);
                    ItmSetRawValue(ctx, ITM_zdmFunc2SelectJobErr, (value >> 1) & 1);
                }
            }
        }
    }
    // Reached alike for a missing library, a missing entry and a failed capability call. Only the
    // support items are cleared; the current values stay as they are.
    if (!supported) {
        ItmSetRawValue(ctx, ITM_zdmSupportFunc2SelectJobComplete, 0);
        ItmSetRawValue(ctx, ITM_zdmSupportFunc2SelectJobErr, 0);
    }
}

bool CtxIsInExplorer() {
    WCHAR module[MAX_PATH + 1] = {};
    WCHAR windows[MAX_PATH + 1] = {};
    const DWORD moduleLength = GetModuleFileNameW(nullptr, module, MAX_PATH);
    const UINT windowsLength = GetWindowsDirectoryW(windows, MAX_PATH);
    // A length of MAX_PATH or more means that the path did not fit, so a cut path is never
    // compared; the answer is then false.
    if (moduleLength == 0 || moduleLength >= MAX_PATH || windowsLength == 0 || windowsLength >= MAX_PATH) return false;
    const std::u16string shell = std::u16string(windows, windowsLength) + u"\\explorer.exe";
    // Compares the full path without regard to case, so a program named explorer.exe in another
    // directory does not match.
    return lstrcmpiW(module, shell.c_str()) == 0;
}

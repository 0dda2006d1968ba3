/*
 * Answers questions about the Windows version, terminal services, administrator rights and the
 * printer behind a handle or context. Version tests ask GetVersionExW afresh, except the NT 5
 * answer, which like the terminal-server answer stays in a process-wide atomic until
 * SysForgetSystemAnswers clears both. Printer facts come from a level 2 printer record, and those
 * asked through a context are kept in its work area. A failed query usually reads as no, but
 * PrnIsLocalOfHandle and PrnIsRenamed can turn a missing answer into yes.
 */
#include "storage/system_info.h"

#include "core/handle_owners.h"
#include "core/sys_memory.h"
#include "printer/printer_info.h"
#include "storage/driver_registry.h"
#include "storage/path_compose.h"
#include "storage/security_records.h"

#include "windows.h"

#include <atomic>
#include <string>

namespace {

// Per-process answers: 0 not asked yet, 1 yes, 2 no. Racing first callers compute the
// same answer.
std::atomic<int> g_nt5Answer{0};
std::atomic<int> g_terminalServerAnswer{0};

bool GetVersionEx(OSVERSIONINFOEXW& v) {
    v = OSVERSIONINFOEXW{};
    // GetVersionExW tells the two structures apart by this size, so it must be set before the call
    // and match the type really passed.
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v)) != FALSE;
}

bool GetVersion(OSVERSIONINFOW& v) {
    v = OSVERSIONINFOW{};
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExW(&v) != FALSE;
}

bool AskTerminalHelper(HANDLE hPrinter) {
    WCHAR directory[MAX_PATH] = {};
    if (!PathGetDriverDirOfHandle(directory, MAX_PATH, hPrinter)[0]) return false;
    // The name is joined without a separator, so the directory has to end in one.
    const std::u16string path = std::u16string(directory) + kTseHelperName;
    if (path.size() >= MAX_PATH) return false;
    ScopedModule library{LoadLibraryW(path.c_str())};
    if (!library) return false;
    auto helper = ModuleEntry<TseHelperFn>(library.get(), kTseHelperExport);
    // The module stays loaded until library goes out of scope, after the call. Only a result of
    // exactly 1 means yes.
    return helper && helper() == 1;
}

bool AskTerminalSuite() {
    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    want.wSuiteMask = VER_SUITE_TERMINAL;
    // VER_AND demands that every suite bit set in want is present on the system; here that is the
    // one terminal bit.
    const ULONGLONG condition = VerSetConditionMask(0, VER_SUITENAME, VER_AND);
    return VerifyVersionInfoW(&want, VER_SUITENAME, condition) != FALSE;
}

// Windows' pseudo-handles of the current process and thread.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

struct SelfImpersonation {
    bool active = ImpersonateSelf(SecurityImpersonation) != FALSE;
    ~SelfImpersonation() {
        if (active) RevertToSelf();
    }
};

}  // namespace

static_assert(sizeof(OSVERSIONINFOW) == 276 && sizeof(OSVERSIONINFOEXW) == 284);

bool SysGetOsVersion(OSVERSIONINFOW* info) {
    if (!info) return false;
    *info = OSVERSIONINFOW{};
    info->dwOSVersionInfoSize = sizeof *info;
    return GetVersionExW(info) != FALSE;
}

bool SysIsNt5OrLater() {
    int answer = g_nt5Answer.load(std::memory_order_acquire);
    if (answer == 0) {
        OSVERSIONINFOW v;
        // A failed query is stored as 2 as well, so it is not repeated until the answers are
        // forgotten.
        answer = GetVersion(v) && v.dwMajorVersion >= 5 ? 1 : 2;
        g_nt5Answer.store(answer, std::memory_order_release);
    }
    return answer == 1;
}

bool SysIsVistaOrLater() {
    OSVERSIONINFOW v;
    // Versions 5.1 and 5.2 are still no; 6.0 is the first yes.
    return GetVersion(v) && v.dwMajorVersion > 5;
}

bool SysIsWin9x() {
    OSVERSIONINFOW v;
    return GetVersion(v) && v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

bool SysIsWin2000BeforeSp4() {
    OSVERSIONINFOEXW v;
    return GetVersionEx(v) && v.dwMajorVersion == 5 && v.dwMinorVersion == 0 && v.wServicePackMajor < 4;
}

bool SysIsWin2000Sp4() {
    OSVERSIONINFOEXW v;
    return GetVersionEx(v) && v.dwMajorVersion == 5 && v.dwMinorVersion == 0 && v.wServicePackMajor == 4;
}

bool SysIsNt52ServerOrLater() {
    OSVERSIONINFOEXW v;
    if (!GetVersionEx(v)) return false;
    // From major 6 on the product type no longer counts: a 6.0 workstation is a yes, a 5.2
    // workstation a no.
    if (v.dwMajorVersion >= 6) return true;
    return v.dwMajorVersion == 5 && v.dwMinorVersion >= 2 && v.wProductType != VER_NT_WORKSTATION;
}

bool SysDetectTerminalServer(HANDLE hPrinter) {
    if (hPrinter && SysIsNt52ServerOrLater()) return AskTerminalHelper(hPrinter);
    return AskTerminalSuite();
}

bool SysIsTerminalServer(HANDLE hPrinter) {
    int answer = g_terminalServerAnswer.load(std::memory_order_acquire);
    if (answer == 0) {
        // The handle matters only while no answer is stored. A first call with a null handle keeps
        // the suite answer for later calls that do pass a handle.
        answer = SysDetectTerminalServer(hPrinter) ? 1 : 2;
        g_terminalServerAnswer.store(answer, std::memory_order_release);
    }
    return answer == 1;
}

void SysForgetSystemAnswers() {
    g_nt5Answer.store(0, std::memory_order_release);
    g_terminalServerAnswer.store(0, std::memory_order_release);
}

bool SysIsAdministrator(DriverContext* ctx) {
    if (ctx && ctx->work && ctx->work->checkAdministrator == 0) return true;
    return SysCheckAdminToken();
}

bool SysCheckAdminToken() {
    // AccessCheck accepts only an impersonation token, which this gives the thread. Declared
    // first, it is destroyed last, so the token is closed before the thread reverts.
    SelfImpersonation impersonation;
    HANDLE rawToken = nullptr;
    if (!OpenThreadToken(kCurrentThread, TOKEN_QUERY, FALSE, &rawToken)) {
        if (GetLastError() != ERROR_NO_TOKEN || !OpenProcessToken(kCurrentProcess, TOKEN_QUERY, &rawToken))
            return false;
    }
    ScopedObject token(rawToken);
    // Administrators get rights 1 and 2 (mapped from generic read and write); the check
    // asks for right 1.
    OwnedDescriptor descriptor = SecBuildSingleAceDescriptor(SecAdministratorsSid(), 3, 0, true);
    if (!descriptor) return false;
    GENERIC_MAPPING mapping{1, 2, 0, 3};
    // Room for a PRIVILEGE_SET with one entry: 4 + 4 + 12 bytes. AccessCheck wants the buffer even
    // when no privilege plays a part.
    std::uint8_t privilegeBytes[20] = {};
    DWORD privilegeLength = sizeof privilegeBytes;
    DWORD granted = 0;
    BOOL status = FALSE;
    if (!AccessCheck(descriptor.get(), token.get(), 1, &mapping, reinterpret_cast<PRIVILEGE_SET*>(privilegeBytes),
                     &privilegeLength, &granted, &status))
        return false;
    // The return value of AccessCheck says only that the check ran; status holds the verdict.
    return status != FALSE;
}

bool PrnGetAdminChange(HANDLE hPrinter, std::uint32_t* value) {
    if (!hPrinter || !value) return false;
    DWORD type = 0, needed = 0;
    WCHAR name[] = u"AdminChange";
    std::uint32_t read = 0;
    if (GetPrinterDataW(hPrinter, name, &type, reinterpret_cast<BYTE*>(&read), sizeof read, &needed) != ERROR_SUCCESS)
        return false;
    *value = read;
    // A stored 0 also returns false but sets *value, while a failed read leaves *value untouched.
    return read != 0;
}

std::uint32_t PrnTestAttributes(std::uint32_t mask, DriverContext* ctx) {
    if (!ctx || !ctx->work) return 0;
    if (!ctx->work->attributesKnown) {
        SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(ctx->hPrinter, 2)));
        if (!info) return 0;
        // This call has to fill in the attributes, because the result below is read from the work
        // area and not from info.
        PrnCachePrinterInfo(info.get(), ctx);
    }
    return mask & ctx->work->attributes;
}

bool PrnIsBidiEnabled(DriverContext* ctx) { return PrnTestAttributes(PRINTER_ATTRIBUTE_ENABLE_BIDI, ctx) != 0; }

// Asks the spooler on every call and leaves connectionState alone; PrnIsConnection is the one that
// remembers the answer.
bool PrnQueryConnection(DriverContext* ctx) {
    if (!ctx) return false;
    SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(ctx->hPrinter, 2)));
    PrnCachePrinterInfo(info.get(), ctx);
    return PrnIsConnectionInfo(info.get());
}

bool PrnIsConnection(DriverContext* ctx) {
    if (!ctx || !ctx->work) return false;
    ContextWorkArea& w = *ctx->work;
    if (w.connectionState == 0) w.connectionState = PrnQueryConnection(ctx) ? 1 : 2;
    return w.connectionState == 1;
}

bool PrnHandleIsConnection(HANDLE hPrinter) {
    SysMemoryPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(PrnGetPrinterInfo(hPrinter, 2)));
    return PrnIsConnectionInfo(info.get());
}

bool PrnIsConnectionOfHandle(HANDLE hPrinter) { return PrnHandleIsConnection(hPrinter); }
bool PrnIsLocalOfHandle(HANDLE hPrinter) { return !PrnHandleIsConnection(hPrinter); }

bool PrnIsConnectionInfo(const PRINTER_INFO_2W* info) {
    return info && info->pServerName && info->pServerName[0];
}

bool PrnIsRenamed(HANDLE hPrinter, const PRINTER_INFO_2W* info) {
    if (!info || PrnIsConnectionInfo(info) || InstHasClientName(hPrinter)) return false;
    WCHAR stored[261] = {};
    // A printer without a stored name counts as renamed, so true does not prove that an earlier
    // name exists.
    if (!PrnReadStoredPrinterName(hPrinter, stored)) return true;
    if (!info->pPrinterName) return true;
    return lstrcmpiW(stored, info->pPrinterName) != 0;
}

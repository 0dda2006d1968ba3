// What the storage code asks of the system: Windows version tests, the terminal-server
// and administrator tests, and the printer facts a context keeps (connection, attributes,
// renamed printer). The spooler record helpers themselves live in printer/printer_info.h.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// ---- Windows version (GetVersionExW) ----
bool SysGetOsVersion(OSVERSIONINFOW* info);
// Major version 5 or later; answered once per process (a failing query counts as no).
bool SysIsNt5OrLater();
bool SysIsVistaOrLater();
bool SysIsWin9x();
bool SysIsWin2000BeforeSp4();
bool SysIsWin2000Sp4();
// Major 6 or later, or 5.2 and later with a product type other than workstation.
bool SysIsNt52ServerOrLater();

// ---- Terminal server ----
// On 5.2 servers and later with a printer handle: the terminal-services helper
// "zunttse.dll" in the printer's driver directory answers; a missing library or entry
// means no. Otherwise the system's terminal suite bit.
bool SysDetectTerminalServer(HANDLE hPrinter);
// SysDetectTerminalServer once per process, with the first caller's handle.
bool SysIsTerminalServer(HANDLE hPrinter);
// The export of the terminal-services helper and its signature.
inline constexpr char kTseHelperExport[] = "_IsTSE_WMICOM_ZUNT_Printer_Driver";
inline constexpr char16_t kTseHelperName[] = u"zunttse.dll";
using TseHelperFn = int(WINAPI*)(void);

// ---- Administrator ----
// Yes without a test for a context opened with CTX_OPEN_NO_ADMIN_CHECK; else the token test.
bool SysIsAdministrator(DriverContext* ctx);
// AccessCheck of the caller's token against a descriptor that grants BUILTIN\Administrators
// only; any failure on the way is no.
bool SysCheckAdminToken();
// Printer data "AdminChange" (4 bytes): true when read and not zero.
bool PrnGetAdminChange(HANDLE hPrinter, std::uint32_t* value);

// ---- Printer facts ----
// mask & attributes, from the work area when known, else from the spooler (and cached).
std::uint32_t PrnTestAttributes(std::uint32_t mask, DriverContext* ctx);
bool PrnIsBidiEnabled(DriverContext* ctx);
// A printer connection (PRINTER_INFO_2 names a server); remembered in the context. No
// record counts as local.
bool PrnIsConnection(DriverContext* ctx);
bool PrnQueryConnection(DriverContext* ctx);
bool PrnHandleIsConnection(HANDLE hPrinter);
bool PrnIsConnectionOfHandle(HANDLE hPrinter);
bool PrnIsLocalOfHandle(HANDLE hPrinter);
bool PrnIsConnectionInfo(const PRINTER_INFO_2W* info);
// A local, non-client printer whose stored "ZUNTPrinterName" is missing or differs
// (ignoring case) from its name now.
bool PrnIsRenamed(HANDLE hPrinter, const PRINTER_INFO_2W* info);

// Forgets the answers kept per process (versions, terminal server), so a test can change
// the machine and ask again.
void SysForgetSystemAnswers();

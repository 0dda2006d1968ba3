/*
 * Turns a row number into the access a printer is opened with, and returns each opened printer as
 * an owner that is empty on failure. Callers unsure of their rights pass several rows and get the
 * first handle that opens. The connection test uses the same opening path for one short question.
 * The two impersonation calls form a pair: the token from the first has to reach the second.
 */
#include "events/printer_access.h"

#include "storage/system_info.h"

#include "spooler/winddiui.h"

#include <array>

namespace {

constexpr DWORD kAll = PRINTER_ALL_ACCESS;
constexpr DWORD kRead = PRINTER_READ;
constexpr DWORD kServer = SERVER_ALL_ACCESS;
constexpr DWORD kUse = PRINTER_ACCESS_USE;

constexpr std::array<PRINTER_DEFAULTSW, 13> kPrinterDefaults = {{
    {nullptr, nullptr, kAll},     // 1 DrvConvertDevMode, local printer
    {nullptr, nullptr, kRead},    // 2 DrvConvertDevMode, connection
    {nullptr, nullptr, kRead},    // 3 connection test by name
    {nullptr, nullptr, kAll},     // 4 DrvUpgradePrinter
    {nullptr, nullptr, kAll},     // 5 ADD_CONNECTION
    {nullptr, nullptr, kRead},    // 6 ADD_CONNECTION, second try
    {nullptr, nullptr, kAll},     // 7 DELETE_CONNECTION
    {nullptr, nullptr, kServer},  // 8 DELETE_CONNECTION, second try
    {nullptr, nullptr, kUse},     // 9 DELETE_CONNECTION, third try
    {nullptr, nullptr, kAll},     // 10 INITIALIZE
    {nullptr, nullptr, kAll},     // 11 DELETE
    {nullptr, nullptr, kServer},  // 12 DELETE, second try
    {nullptr, nullptr, kUse},     // 13 DELETE, third try
}};

}  // namespace

// Rows count from 1, so row 4 reads index 3. A row of 0 or 14 makes at() throw instead of reading
// outside the table.
const PRINTER_DEFAULTSW& PrinterDefaults(int row) { return kPrinterDefaults.at(static_cast<std::size_t>(row - 1)); }

ScopedPrinter UiOpenPrinter(const WCHAR* name, int row) {
    if (!name) return ScopedPrinter();
    // The spooler takes the record as input only.
    PRINTER_DEFAULTSW defaults = PrinterDefaults(row);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(name), &printer, &defaults)) return ScopedPrinter();
    return ScopedPrinter(printer);
}

// Rows are tried in the order given, so the widest access belongs first; a later row is used only
// after the earlier ones failed. A null name or an empty list gives an empty owner.
ScopedPrinter UiOpenPrinterFirst(const WCHAR* name, std::initializer_list<int> rows) {
    for (int row : rows)
        if (ScopedPrinter printer = UiOpenPrinter(name, row)) return printer;
    return ScopedPrinter();
}

int UiIsConnectionByName(const WCHAR* name) {
    const ScopedPrinter printer = UiOpenPrinter(name, kDefaultsConnectionTest);
    return printer && PrnIsConnectionOfHandle(printer.get()) ? 1 : 0;
}

HANDLE UiRevertToSelf() { return RevertToPrinterSelf(); }

void UiImpersonateClient(HANDLE token) {
    if (token) ImpersonatePrinterClient(token);
}

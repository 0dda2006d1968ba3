// How the interface workers open printers outside a sheet or job (the access each asks
// for, by the number of its row in PrinterDefaults), and the spooler's impersonation
// around work done under the spooler's own identity.
#pragma once
#include "core/handle_owners.h"

#include <cstdint>
#include <initializer_list>

// Rows of PrinterDefaults, by who opens with them.
enum PrinterDefaultsRow : int {
    kDefaultsConvertLocal = 1,
    kDefaultsConvertConnection = 2,
    kDefaultsConnectionTest = 3,
    kDefaultsUpgrade = 4,
    kDefaultsAddConnection = 5,
    kDefaultsAddConnectionRead = 6,
    kDefaultsDeleteConnection = 7,
    kDefaultsDeleteConnectionServer = 8,
    kDefaultsDeleteConnectionUse = 9,
    kDefaultsInitialize = 10,
    kDefaultsDelete = 11,
    kDefaultsDeleteServer = 12,
    kDefaultsDeleteUse = 13,
};

// The 13 PRINTER_DEFAULTSW records (no data type, no device mode).
const PRINTER_DEFAULTSW& PrinterDefaults(int row);
// Opens `name` with row `row`; an empty owner when it does not open (or name is null).
ScopedPrinter UiOpenPrinter(const WCHAR* name, int row);
// The first of `rows` with which `name` opens.
ScopedPrinter UiOpenPrinterFirst(const WCHAR* name, std::initializer_list<int> rows);
// 1 when the printer `name` (opened with row 3) is a connection; 0 for a null name or
// a printer that does not open.
int UiIsConnectionByName(const WCHAR* name);

// RevertToPrinterSelf: the client's token, handed back by UiImpersonateClient.
HANDLE UiRevertToSelf();
// ImpersonatePrinterClient(token) when the token is not null.
void UiImpersonateClient(HANDLE token);

// The spooler's own identity for a scope: reverted at construction, the client's given
// back at its end, on every path.
class SpoolerIdentityScope {
public:
    SpoolerIdentityScope() : token_(UiRevertToSelf()) {}
    ~SpoolerIdentityScope() { UiImpersonateClient(token_); }
    SpoolerIdentityScope(const SpoolerIdentityScope&) = delete;
    SpoolerIdentityScope& operator=(const SpoolerIdentityScope&) = delete;

private:
    HANDLE token_;
};

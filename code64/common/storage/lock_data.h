// The settings-lock feature's printer data (the locked values and the saved default
// record "LockDefaultData"), the authentication mode, and the user information file
// that gives the special items wdmSpecial1-16.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr char16_t kLockDefaultDataName[] = u"LockDefaultData";

// "AuthenticationMode" (4 bytes). True when read.
bool PrnGetAuthenticationMode(HANDLE hPrinter, std::uint32_t* out);
// "LockDefaultData" into the work area's defaultDevmode; false when it has none or the
// value cannot be read whole (the reference record then stays as it was).
bool PrnLoadLockDefaultData(HANDLE hPrinter, DriverContext* ctx);
// Stores defaultDevmode without its secrets (passwords, network key and their check
// copies) and list references: printer data is readable by every user of the printer.
bool PrnStoreLockDefaultData(HANDLE hPrinter, DriverContext* ctx);
// Copies a record loaded from "LockDefaultData" (or another stored copy) over a live
// record of the context, keeping the live record's secrets and font-list items, which
// the stored copy does not carry.
void PrnCopyStoredRecordIntoLive(DevmodeRecord* live, const DevmodeRecord* stored);
// The grouped lock byte of item 10418 or 10426 ("zdmLock000InfoBit" / "zdmLock001InfoBit").
// 0 for another id or no buffer; else whether the 1-byte read succeeded.
int PrnGetLockBits(HANDLE hPrinter, std::uint8_t* out, std::uint16_t item);
// The locked values in table order: each lock that is set reads (or writes) its values;
// the first value that fails ends the call with 0 (earlier ones stay applied). 1.
int PrnApplyLockData(HANDLE hPrinter, DriverContext* ctx);
int PrnStoreLockData(HANDLE hPrinter, DriverContext* ctx);

// Items 1169-1184 from the user information file that the model INI names: the items
// whose build feature bit is set read "Function<k+1>" of the section that the file's
// [Common] "SectionName" selects (User, Driver or Printer, any case); every other item,
// and every item from the first failure on, is 0.
void PrnLoadUserInfo(DriverContext* ctx);

// The custom-media items back to their empty state: the number of entries takes the
// maximum, every slot the plain media kind, no attribute and an empty name.
void PrnResetCustomMediaItems(DriverContext* ctx);

// Small questions the rest of the driver asks about the current settings: the output
// paper and the fit to it, the region, the lock state, filled-in authentication texts,
// accepted input characters, the fixed build switches and the print system's job
// notices. None reports an error: what is missing gives the neutral answer.
#pragma once
#include "zunt/context/driver_context.h"
#include "zunt/model/model_tables.h"

#include <cstdint>

// Output paper codes 1024 (same as input) to 1028 (fitted to the fit paper).
inline constexpr std::uint32_t kOutPaperSameAsInput = 1024;
inline constexpr std::uint32_t kOutPaperFitLast = 1028;

bool ItmIsInchRegion(DriverContext* ctx);

// Bit 0 user name, bit 1 password, bit 2 network key (only in secure mode), each only
// when asked for and filled in; 0 while authentication is off.
std::uint32_t ItmGetAuthEntryMask(DriverContext* ctx, std::uint32_t which);
// Flag 1: zdmAuthUserNameCharSet, flag 2: zdmAuthPasswordCharSet := the language index
// of the system code page.
void ItmSetCharsetLanguages(DriverContext* ctx, std::uint32_t flags);
void ItmSetCharsetLanguage(DriverContext* ctx, std::uint16_t item);
std::int32_t ItmGetCodePageLanguage();
// The language index of a character set (0 when the table has none).
std::int32_t ItmCharsetLanguage(std::int32_t charset);
// The character set of an ANSI code page, as Windows translates it; -1 for none.
std::int32_t ItmCodePageCharset(std::uint32_t codePage);

bool ItmHasValueSubstitution(std::uint16_t item);

// Locks: items 10418-10433.
bool ItmHasAnyLock(DriverContext* ctx);
std::uint32_t ItmGetLockInfo(DriverContext* ctx);
int ItmIsDefaultLocked(DriverContext* ctx);
int ItmIsTrayLocked(DriverContext* ctx);
int ItmIsMediaLocked(DriverContext* ctx);
int ItmIsNupKindLocked(DriverContext* ctx);
int ItmIsNupKindAllLocked(DriverContext* ctx);
int ItmIsDuplexLocked(DriverContext* ctx);
int ItmIsPrintTypeLocked(DriverContext* ctx);
int ItmIsResolutionLocked(DriverContext* ctx);
int ItmIsColorLocked(DriverContext* ctx);

// Kind 1: printable 8-bit characters but '"', and backspace. Kind 2: any 8-bit
// character from the space up, and backspace. Other kinds accept nothing.
bool ItmIsValidInputChar(std::uint16_t ch, int kind);
// wdmCustomFunc0-31 (1462-1493); 0 for other ids.
std::uint32_t ItmGetCustomFuncBit(DriverContext* ctx, std::uint16_t item);

// Fixed build switches: only switch 1 (preset refresh after a package install) is on.
bool CtxGetBuildSwitch(int number);
inline constexpr bool CtxUseFreeSizeSubstitution() { return false; }
inline constexpr bool CtxIsAltTrayNote() { return false; }
void ItmSetTrayOrientItem(std::int32_t tray, std::uint16_t item, std::uint64_t value, DriverContext* ctx);

// The print-notification library in the system directory and its two entries.
inline constexpr char16_t kPrintNotificationLibrary[] = u"QLPNInf.dll";
using PrintNotificationCapabilityFn = int (*)(const char* printerName, std::uint32_t* capability);
using PrintNotificationValueFn = int (*)(std::uint32_t* value);
// Capability bits into 562/563; unless flags bit 0, the current values into 530/531.
// Without the library or on a failed capability call 562 and 563 read 0.
void CtxQueryPrintNotification(DriverContext* ctx, std::uint32_t flags);
// Whether this process is the shell (Windows directory\explorer.exe).
bool CtxIsInExplorer();

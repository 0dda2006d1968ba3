// The batch install: an administrator pre-configures printers with ZUNT.ini in the system
// directory. A printer's section (section = printer name) carries one-shot keys (a
// default settings package, the user code, user ID and owner, the authentication
// settings, the data and spool folders); the printer initialisation applies each once and
// deletes it, and records "BatchInstallDone" in the batch INI, the settings INI and
// printer data. Without a batch section the model INI's package default file applies.
// The data-folder and spool keys are honoured the same way in the printer's section of
// the model INI, which is read first.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// BatchKeepFlags: what loading the batch package keeps of what the batch keys set.
inline constexpr std::uint8_t kBatchKeepAuthenticationMode = 0x01;
inline constexpr std::uint8_t kBatchKeepSecureMode = 0x02;
inline constexpr std::uint8_t kBatchKeepNetworkKey = 0x04;
inline constexpr std::uint8_t kBatchNetworkKeyCleared = 0x08;
inline constexpr std::uint8_t kBatchKeepUserName = 0x10;
inline constexpr std::uint8_t kBatchUserNameCleared = 0x20;

// Whether the section has no pending key: "DefaultZst", "SetUserID" and "SetOwnerID" empty
// and every other one-shot key absent ("*"). True also for a missing file or section.
bool InstNoPendingBatchKeys(const WCHAR* iniPath, const WCHAR* section);
// The batch INI exists and has pending keys for the printer.
bool InstHasPendingBatchKeys(const WCHAR* printerName);
bool InstHasPendingBatchKeysOfContext(DriverContext* ctx);
// The same test on the printer's section of the model INI in its driver directory.
bool InstModelIniHasBatchKeys(const WCHAR* printerName, HANDLE hPrinter);
// The batch INI has a non-empty section for the printer, with pending keys.
bool InstHasBatchSection(HANDLE hPrinter);

// Clears the file's read-only attribute, so the driver's markers can be written.
void InstClearReadOnly(const WCHAR* path);

// Printer data "BatchInstallDone" (4 bytes) reads non-zero.
bool InstIsBatchInstallDone(HANDLE hPrinter, std::int32_t reserved);
// "BatchInstallDone" := value (decimal) in the section. False when the write fails.
bool InstWriteBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, std::int32_t value);
// The same, and with `hPrinter` printer data "BatchInstallDone" (4 bytes) too.
bool InstMarkBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, std::int32_t value, HANDLE hPrinter);

// The batch section of the printer: the package's presets and quality files installed, the
// user code and identity keys applied, then the spool folder of the model INI's and the
// batch INI's section. 0 when the batch INI is missing or keys are pending without a
// "DefaultZst" (then the section is marked done); else 1.
int InstRunBatchInstall(DriverContext* ctx);
// The batch package loaded into the device mode (keeping what the batch keys set), its
// lists, free sizes and stamps installed, its job values handed to the open job-control
// handle and left in printer data for the next full open; the section then marked done
// and its "DefaultZst" recorded as "DefaultZstName". With `replay` on a terminal server a
// processed section's package (the settings INI's "DefaultZst") is loaded again for the
// user. 1 when a package was applied.
int InstApplyBatchDefaultZst(std::uint32_t listFlags, DriverContext* ctx, std::int32_t replay);
// The model INI's package default file: its lists installed and "BatchInstallDone" set
// (1 on success, else 0) in the settings INI and, unless call type 2, printer data; the
// batch section's "DefaultZstName" and "BatchInstallDone" deleted. 1.
int InstApplyModelDefaultZst(std::uint32_t listFlags, std::int32_t callType, DriverContext* ctx);
// A package into the device mode: its settings, its default-item block and the
// UI-mode-change flag of its zdmUIModeChange.
void InstLoadDefaultZst(const WCHAR* package, DriverContext* ctx);
// A package's free sizes / stamps of the language into the settings INI.
void InstLoadFreeSizesOfFile(const WCHAR* package, DriverContext* ctx);
void InstLoadStampsOfFile(const WCHAR* package, DriverContext* ctx);

// "SetUserCode": up to 8 digits become the user code; present and empty clears it; any
// other value is dropped. The key is deleted. 1.
int InstApplyBatchUserCode(const WCHAR* iniPath, const WCHAR* section, DriverContext* ctx);
// "SetUserID", "SetOwnerID" and the authentication keys, each checked, applied and
// deleted; the changed job values handed to the open job-control handle.
void InstApplyBatchIdentity(const WCHAR* iniPath, const WCHAR* section, DriverContext* ctx);
// "SpoolDirectory" (with "SpoolDirectoryAll") of the section into printer data or the
// driver's registry key; both keys deleted with the file's time kept.
void InstApplySpoolDirectory(const WCHAR* iniPath, const WCHAR* section, DriverContext* ctx);
// "ZUNTDirectory" (registry "_ZUNTDirectory") and, for a local printer,
// "ZUNTDirectoryClient" (printer data "_ZUNTDirectoryClient") of the section; both keys
// deleted with the file's time kept.
void InstApplyDataDirectory(HANDLE hPrinter, const WCHAR* section, const WCHAR* iniPath);

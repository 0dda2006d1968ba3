// The install-options INI zuntopt.ini of the machine data folder: the display language,
// default paper, unit and user code an installer left for a printer (section = printer
// name), applied once to a new or renamed printer; where it gives nothing the user's
// locale decides. And the install-time repairs of the printer's settings INI: the user's
// default paths and free-size and stamp lists whose stored entries are incomplete.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Loads the printer's section into the context's install options when "ZuntInstDone" is
// exactly 0 and "DispLang" is present, then marks it applied ("ZuntInstDone" = 1). A
// section with a value that is not what its key takes (a language id the driver does not
// know, a paper the printer does not offer, a unit other than 0 and 1, user-code flags
// other than 0 and 1, a user code longer than 8 characters) is refused whole and left as
// it stands. True when the section was applied.
bool InstReadInstallOptions(const WCHAR* printerName, DriverContext* ctx);
// The display language of the user's locale (the help file's when the locale's is not the
// driver's), with the locale's country class, unit and paper, into the install options.
void InstComputeLocaleDefaults(DriverContext* ctx);
// The section applied, or the locale's defaults written into it; the help file's language
// and the model's variant then have the last word, and the items of language, locale,
// unit and paper size take the result.
void InstApplyInstallOptions(const WCHAR* printerName, DriverContext* ctx);
// The section written again from the context's items (a renamed printer) and applied. 1.
int InstRewriteInstallOptions(const WCHAR* printerName, DriverContext* ctx);
// Mode 2: "UserCode" and "UserCodeFIX" := 0, true. Mode 0: the same with an empty
// "UserCodeString"; then a user code in use (items 10002 and 10003) is written as fixed:
// true. False otherwise (also for other modes).
bool InstWriteUserCodeOptions(const WCHAR* printerName, std::int32_t mode, DriverContext* ctx);
// The per-user settings INI's "DrvDefJobMergePath" and "DrvDefPreviewPath" of the printer:
// its per-user data folder's "QLP" and "PREVIEW". 1, or 0 when a path cannot be built.
int InstWriteUserDefaultPaths(HANDLE hPrinter);
// Free sizes and stamps of the settings INI with an entry that misses a value the entry
// needs are written again from the model's defaults (the context's record left as it
// was). False when a path, the printer name or the language section is missing.
bool InstRepairFreeSizesAndStamps(DriverContext* ctx);

// The driver's side of the UI plug-ins: whether the `varno` UI plug-in is assigned to the
// printer and installed, and the query of the "UIControl" plug-ins that may take the copy
// guard and the watermark over. The interface library adds the `varno` page itself
// (ui64/sheets/varno_page.h); everything here runs in all three libraries.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr std::uint32_t kPlugPathBytes = 260;

// Printer data "PluginIDCount" and "PluginID0", "PluginID1", ... name the `varno`
// plug-in's identifier exactly: 1, else 0.
int PlugIsVarnoUiAssigned(DriverContext* ctx);
// The first "VarnoUI" plug-in listed with the `varno` identifier (any case) has an install
// path: 1 with the path copied into `path` (kPlugPathBytes) when one is given, else 0.
int PlugFindVarnoUiPath(DriverContext* ctx, char* path);
// Asks every "UIControl" plug-in with a path whether it takes the copy guard and the
// watermark over, then sets the two take-over items; a function taken over switches the
// driver's own off (items 79 and 60 := 0). A plug-in that cannot be loaded or bound
// counts as absent.
void PlugQueryUiControls(DriverContext* ctx);

// The driver directory as ANSI text without its trailing backslash (kPlugPathBytes).
bool PlugGetDriverDirectoryAnsi(DriverContext* ctx, char* directory);
// Loads a plug-in library by its listed path. Only a full path inside the driver's
// folders (the spooler's printer-driver directory or the context's driver directory),
// without "." or ".." components, is loaded: a plug-in list is outside input, and a
// library loaded runs its code in the caller's process. Null otherwise or when the load
// fails.
HMODULE PlugLoadLibrary(DriverContext* ctx, const char* path);

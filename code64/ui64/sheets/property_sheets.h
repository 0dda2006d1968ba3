// The printing-preferences (document) and printer-properties (device) sheets: what each
// does for the reasons of the property-sheet protocol, the pages it adds, and the commit
// an apply runs.
#pragma once
#include "zunt/context/driver_context.h"

#include "propsheet/compstui.h"

#include <cstdint>

inline constexpr std::uint16_t kSheetDocument = 1;
inline constexpr std::uint16_t kSheetDevice = 2;

// The document sheet's reasons (the call with a PROPSHEETUI_INFO).
LONG UiDocumentSheetReason(PPROPSHEETUI_INFO info, LPARAM lParam);

// One page per page record of the kind that is not hidden; the number added, 0 without
// a context, a work area, or the sheet's callback and handle.
int UiAddPropertyPages(DriverContext* ctx, std::uint16_t pageKind);

// The commit an apply on the main page runs; the job-value step's result.
int PrnCommitDeviceSettings(DriverContext* ctx);
int PrnCommitJobValues(DriverContext* ctx);
int PrnCommitDeviceOptions(DriverContext* ctx);
int PrnSaveDeviceOptions(DriverContext* ctx, std::int32_t kind);
int PrnCommitPrinterState(DriverContext* ctx);
int PrnRefreshAndSave(DriverContext* ctx, std::int32_t kind);
int PrnWriteOutputAndSections(DriverContext* ctx);

// What a sheet's frame holds beyond the context's life in the sheet (brushes, cursors,
// the chapter table, the cancel copy) given back; the frame cleared.
void UiReleaseSheetFrame(DriverContext* ctx);

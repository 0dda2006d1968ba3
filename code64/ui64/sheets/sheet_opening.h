// What the sheets and the document-properties path do first: the opening checks of a
// printer, the preparation of a context's device mode, the environment flags of a
// document request, and the loader of the property-sheet service.
#pragma once
#include "core/sys_memory.h"
#include "zunt/context/driver_context.h"

#include "propsheet/compstui.h"
#include "spooler/winddiui.h"

#include <cstdint>

// The opening checks: the printer's PRINTER_INFO_2 (kept in `info`, freed with it),
// whether the printer was renamed, and, when not, the per-user settings check. False
// (the caller answers -1) when the information cannot be read or the check refuses.
struct SheetOpening {
    SysMemoryPtr<PRINTER_INFO_2W> info;
    bool nameChanged = false;
};
bool UiRunOpeningChecks(HANDLE hPrinter, SheetOpening* out);

// The context's device mode made usable: rebuilt from the defaults when it has another
// size or is of another model or a version that cannot be upgraded, upgraded in place
// when it is an older minor version of this model. False when the context has no
// compiled description (the caller closes it and answers -1).
bool UiPrepareContextDevmode(DriverContext* ctx);

// The environment flags of a document request or the document sheet: user default and
// OS class, no permission, the two companion applications (remembered for after a merge)
// and the provider user-code flag.
struct DocumentFlags {
    std::uint8_t binder = 0;
    std::uint8_t preview = 0;
    std::uint8_t provider = 0;
};
DocumentFlags UiSetDocumentFlags(DriverContext* ctx, DWORD fMode);
// After a merge: the remembered answers set again (the merge may overwrite them).
void UiRestoreDocumentFlags(DriverContext* ctx, const DocumentFlags& flags);

// Loads "compstui.dll", calls CommonPropertySheetUIW(owner, function, header, pResult)
// and frees it: the service's answer, or -1 when it or its entry is missing (pResult is
// then left as it was).
LONG UiCallCommonPropertySheet(HWND owner, PFNPROPSHEETUI function, LPARAM header, LONG* pResult);

/*
 * Turns a help request on one control into a WinHelp call: the page window's user data gives the
 * context, and the context's page table gives the control record with both ids.
 */
#include "sheets/control_help.h"

#include "items/page_finders.h"
#include "kinds/control_kinds.h"
#include "storage/printer_paths.h"
#include "zunt/context/driver_context.h"

void UiShowControlHelp(HWND pageWindow, HWND controlWindow, UINT message) {
    if (!pageWindow || !controlWindow) return;
    auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(pageWindow, DWLP_USER));
    if (!ctx) return;
    PageRecord* page = CtxFindPageByWindow(ctx->pages, pageWindow);
    ControlRecord* control = page ? CtxFindControlByWindow(ctx->pages, page, controlWindow) : nullptr;
    // Either of the two low state bits suppresses help, so states 1, 2 and 3 all end here.
    if (!control || (control->state & 0x3) != 0) return;
    // WinHelp's pair list: {control id, help context id}, ended by a zero pair.
    DWORD pairs[4] = {control->controlId, control->helpId, 0, 0};
    const auto data = reinterpret_cast<ULONG_PTR>(pairs);
    if (message == WM_HELP)
        WinHelpW(controlWindow, CtxGetHelpFilePath(ctx), HELP_WM_HELP, data);
    else
        WinHelpW(control->kind == kKindGroupFrame ? pageWindow : controlWindow, CtxGetHelpFilePath(ctx), HELP_CONTEXTMENU,
                 data);
}

// The modeless progress dialog of the device query.
#include "language/resource_strings.h"
#include "messages/message_box.h"
#include "printer/printer_info.h"

namespace {
constexpr WORD kProgressDialog = 4006;
constexpr int kProgressText = 5005;
}  // namespace

HWND MsgShowProgress(DriverContext* ctx, std::uint16_t textId) {
    if (!ctx || !ctx->work) return nullptr;
    HMODULE library = ResGetResourceModule(ctx);
    if (!library) return nullptr;
    // No dialog procedure: the dialog only shows its text; no window is disabled.
    HWND dialog = CreateDialogParamW(reinterpret_cast<HINSTANCE>(library), MAKEINTRESOURCEW(kProgressDialog),
                                     GetActiveWindow(), nullptr, 0);
    if (!dialog) return nullptr;
    WCHAR* text = ctx->work->textBuffer;
    ResLoadString(ctx, textId, text, static_cast<std::int32_t>(std::size(ctx->work->textBuffer)), 1);
    SetWindowTextW(dialog, CtxGetPrinterName(ctx));
    SetDlgItemTextW(dialog, kProgressText, text);
    return dialog;
}

BOOL MsgCloseProgress(HWND dialog) { return DestroyWindow(dialog); }

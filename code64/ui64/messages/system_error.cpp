// The system's text of an error code in a box.
#include "messages/message_box.h"
#include "printer/printer_info.h"

// Fetches the system's message for an error code, shows it in a warning box, and skips the box
// when no text came back.
int MsgShowSystemError(DriverContext* ctx, DWORD code, HWND owner) {
    WCHAR* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (length && text) MessageBoxW(owner, text, ctx ? CtxGetPrinterName(ctx) : u"", MB_ICONWARNING);
    // FormatMessageW allocated this buffer itself, so it goes back through LocalFree.
    if (text) LocalFree(text);
    return 1;
}

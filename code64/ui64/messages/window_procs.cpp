// The reset of the dialog controls' window procedures, which the pages and sub-dialogs
// run when an outside application that needs it is running.
#include "messages/message_box.h"

namespace {

// Top-level window classes of the outside application whose presence asks for the reset.
constexpr const WCHAR* kResetWindowClasses[] = {u"CorelDRAW 8.0", u"CorelDRAW 9.0", nullptr};
constexpr int kClassNameChars = 48;

bool ResetAsked() {
    for (const WCHAR* const* name = kResetWindowClasses; *name; ++name)
        if (FindWindowW(*name, nullptr)) return true;
    return false;
}

}  // namespace

const WCHAR* const* UiResetWindowClasses() { return kResetWindowClasses; }

void UiResetChildWindowProcs(DriverContext*, HWND dialog) {
    if (!dialog || !ResetAsked()) return;
    for (HWND child = GetTopWindow(dialog); child; child = GetWindow(child, GW_HWNDNEXT)) {
        WCHAR name[kClassNameChars + 1] = {};
        if (GetClassNameW(child, name, kClassNameChars + 1) <= 0) continue;
        WNDCLASSEXW registered{};
        registered.cbSize = sizeof registered;
        // A null instance finds only the system's classes (buttons, edits and the like).
        if (!GetClassInfoExW(nullptr, name, &registered) || !registered.lpfnWndProc) continue;
        SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(registered.lpfnWndProc));
    }
}

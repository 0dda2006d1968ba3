// The sheet's OK button when a preset is to be saved first (bits 31 and 30 of the
// pending-update word when the page is created): a page made by the page procedure
// inside a sheet window with the standard buttons.
#include "context/feature_modules.h"
#include "items/item_access.h"
#include "messages/message_box.h"
#include "sheets/page_dialog.h"
#include "sheets/property_sheets.h"
#include "ui_fixture.h"

#include "controls/wincontrols.h"
#include "propsheet/prsht.h"
#include "user/winuser.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

using SheetOkButtonTest = UiTest;

std::u16string Text(HWND window) {
  WCHAR text[128]{};
  GetWindowTextW(window, text, 128);
  return text;
}

// A window procedure of the sheet's own, put on its buttons before the page comes; it
// hands everything on to the button's class procedure.
WNDPROC g_buttonClassProc = nullptr;

LRESULT CALLBACK SheetButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(g_buttonClassProc, window, message, wParam, lParam);
}

TEST_F(SheetOkButtonTest, BothSaveBitsGiveANewButtonLeftOfOkAndOkTheSecondCommand) {
  WNDCLASSEXW button{};
  button.cbSize = sizeof button;
  ASSERT_TRUE(GetClassInfoExW(nullptr, u"Button", &button));
  g_buttonClassProc = button.lpfnWndProc;
  const auto classProc = reinterpret_cast<LONG_PTR>(button.lpfnWndProc);
  const auto ownProc = reinterpret_cast<LONG_PTR>(&SheetButtonProc);
  const struct {
    const char* what;
    bool listedApplication;  // a window of a class the reset list names is open
    LONG_PTR okProc;         // OK's window procedure after the page is made
  } rows[] = {
      {"no listed application: the buttons keep the sheet's procedure", false, ownProc},
      {"a listed application: the buttons get their class procedure back", true, classProc},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    WNDCLASSEXW outside{};
    outside.cbSize = sizeof outside;
    outside.lpfnWndProc = DefWindowProcW;
    outside.lpszClassName = UiResetWindowClasses()[0];
    HWND application = nullptr;
    if (row.listedApplication) {
      ASSERT_NE(RegisterClassExW(&outside), 0);
      application = CreateWindowExW(0, outside.lpszClassName, u"Drawing", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                    nullptr, nullptr, nullptr, nullptr);
      ASSERT_NE(application, nullptr);
    }
    HWND sheet = CreateWindowExW(0, u"Static", u"sheet", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sheet, nullptr);
    HWND ok = CreateWindowExW(0, u"Button", u"OK", WS_CHILD | BS_DEFPUSHBUTTON, 200, 260, 60, 20, sheet,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
    HWND cancel = CreateWindowExW(0, u"Button", u"Cancel", WS_CHILD, 270, 260, 60, 20, sheet,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), nullptr, nullptr);
    ASSERT_TRUE(ok && cancel);
    SetWindowLongPtrW(ok, GWLP_WNDPROC, ownProc);
    HWND page = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 390, 250, sheet, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    CtxAddPendingUpdates(ctx(), (1u << 31) | (1u << 30));

    PROPSHEETPAGEW psp{};
    psp.dwSize = PROPSHEETPAGEW_V3_SIZE;
    psp.pszTemplate = MAKEINTRESOURCEW(1002);
    psp.lParam = reinterpret_cast<LPARAM>(ctx());
    UiPropertyPageProc(page, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&psp));

    // OK widened to 80 keeping its right edge, then carrying the second command.
    RECT okRect{};
    GetWindowRect(ok, &okRect);
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&okRect), 2);
    EXPECT_EQ(okRect.right, 260);
    EXPECT_EQ(okRect.left, 180);
    EXPECT_EQ(GetDlgCtrlID(ok), IDC_SAVEPRESET_NAMED);
    EXPECT_EQ(Text(ok), Load(373, false));
    // The new button one pitch (OK's left to Cancel's left) left of OK, without the default
    // style, with OK's procedure (or the class's, once reset).
    HWND added = GetDlgItem(sheet, IDC_SAVEPRESET_NEW);
    ASSERT_NE(added, nullptr);
    RECT addedRect{};
    GetWindowRect(added, &addedRect);
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&addedRect), 2);
    EXPECT_EQ(addedRect.left, 180 - (270 - 180));
    EXPECT_EQ(addedRect.top, 260);
    EXPECT_EQ(Text(added), Load(372, false));
    EXPECT_EQ(GetWindowLongPtrW(added, GWL_STYLE) & BS_DEFPUSHBUTTON, 0);
    EXPECT_EQ(GetWindowLongPtrW(ok, GWLP_WNDPROC), row.okProc);
    EXPECT_EQ(GetWindowLongPtrW(added, GWLP_WNDPROC), row.okProc);
    // Both bits used; OK now saves a preset first.
    const auto pending = static_cast<std::uint32_t>(CtxGetPendingUpdates(ctx()));
    EXPECT_EQ(pending & ((1u << 31) | (1u << 30)), 0u);
    EXPECT_NE(pending & (1u << 23), 0u);

    DestroyWindow(sheet);
    UiReleaseSheetFrame(ctx());
    CtxClearPendingUpdates(ctx(), 1u << 23);
    if (application) {
      DestroyWindow(application);
      UnregisterClassW(outside.lpszClassName, nullptr);
    }
  }
}

}  // namespace
}  // namespace zunt::test

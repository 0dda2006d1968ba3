/*
 * Opens one page of the sample model in a real dialog and lets a test drive it. OpenPage makes a
 * plain window in place of the sheet, creates the page's dialog in it with the context as
 * parameter, refreshes the page and handles the waiting messages; Control, Window, Notify and
 * DrawButton then work on that page and need it open. The sheet window's procedure is replaced to
 * count change notices in a static counter. ClosePage undoes all this, and runs before each
 * opening and at teardown.
 */
#include "page_fixture.h"

#include "items/item_access.h"
#include "kinds/control_kinds.h"
#include "language/resource_strings.h"
#include "sheets/page_dialog.h"
#include "sheets/property_sheets.h"

#include "controls/wincontrols.h"
#include "dialogs/windlg.h"
#include "gdi/wingdi.h"
#include "propsheet/prsht.h"

namespace zunt::test {

int PageTest::sheetChanged_ = 0;

namespace {

// The procedure the sheet window had before SheetProc replaced it; SheetProc passes every message
// on to it.
WNDPROC g_staticProc = nullptr;

// The window standing for the sheet counts the pages' change notices.
LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) ++PageTest::sheetChanged_;
  return CallWindowProcW(g_staticProc, window, message, wParam, lParam);
}

}  // namespace

// The page is closed first, because ClosePage still needs the context of the base fixture.
void PageTest::TearDown() {
  ClosePage();
  UiTest::TearDown();
}

HWND PageTest::OpenPage(std::uint16_t id) {
  ClosePage();
  UiPrepareSheetTables(ctx());
  sheet_ = CreateWindowExW(0, u"Static", u"sheet", WS_POPUP | WS_VISIBLE | SS_NOTIFY, 0, 0, 600, 500, nullptr, nullptr, nullptr,
                           nullptr);
  g_staticProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(sheet_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SheetProc)));
  // Zeroed before the dialog is created, so notices sent while the page opens and refreshes are
  // counted too.
  sheetChanged_ = 0;
  ctx()->currentPage = id;
  window_ = CreateDialogParamW(reinterpret_cast<HINSTANCE>(ResGetResourceModule(ctx())), MAKEINTRESOURCEW(id), sheet_,
                               UiPageDialogProc, reinterpret_cast<LPARAM>(ctx()));
  page_ = CtxFindPage(ctx(), id);
  if (window_) {
    ShowWindow(window_, SW_SHOW);
    UiRefreshPage(ctx(), page_, 1);
    Pump();
  }
  return window_;
}

void PageTest::ClosePage() {
  // Destroying the sheet takes the page's dialog with it. The page record belongs to the context
  // and outlives the window, so its handle is cleared below.
  if (sheet_) DestroyWindow(sheet_);
  Pump();
  sheet_ = window_ = nullptr;
  if (page_) page_->hwnd = nullptr;
  page_ = nullptr;
  UiReleaseSheetFrame(ctx());
}

void PageTest::Pump() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

ControlRecord* PageTest::Control(std::uint16_t id) { return CtxFindControl(ctx(), page_, id); }

std::vector<COLORREF> PageTest::DrawButton(ControlRecord* button, int* width) {
  RECT client{};
  GetClientRect(button->hwnd, &client);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made to match the screen, since a new memory context holds only a monochrome bitmap and would
  // lose the colours. The pixel at x, y ends up at index y * width + x.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(nullptr, screen);
  HANDLE old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = button->controlId;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = button->hwnd;
  item.hDC = dc;
  item.rcItem = client;
  EXPECT_EQ(CtlDispatchMessage(ctx(), page_, button, WM_DRAWITEM, button->controlId, reinterpret_cast<LPARAM>(&item)), 1);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x) pixels.push_back(GetPixel(dc, x, y));
  *width = client.right;
  // The old bitmap goes back first: a bitmap still selected into a device context cannot be
  // deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

HWND PageTest::Window(std::uint16_t id) { return window_ ? GetDlgItem(window_, id) : nullptr; }

void PageTest::Notify(std::uint16_t id, std::uint16_t code) {
  SendMessageW(window_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Window(id)));
  Pump();
}

}  // namespace zunt::test

// The printer-properties sheet opened as the spooler opens it (the library's entry through
// the property-sheet service), by a user who may change the printer and by one who may
// not.
#include "entry/workers.h"
#include "items/devmode_members.h"
#include "printer/printer_info.h"
#include "sheets/sheet_seams.h"
#include "ui_fixture.h"

#include "dialogs/windlg.h"
#include "propsheet/prsht.h"
#include "user/winuser.h"
#include "winspool.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

using SheetOpeningTest = UiTest;

// What the sheet's context says while the sheet is up; the person then cancels.
struct Seen {
  int noPermission = -1;
};

void CALLBACK InSheet(UINT kind, HWND window, LPVOID context) {
  auto* seen = static_cast<Seen*>(context);
  if (kind != ZUNT_MODAL_PROPSHEET) {
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return;
  }
  HWND page = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
  if (auto* ctx = page ? reinterpret_cast<DriverContext*>(GetWindowLongPtrW(page, DWLP_USER)) : nullptr)
    seen->noPermission = DmGetNoPermissionFlag(ctx);
  PostMessageW(window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

TEST_F(SheetOpeningTest, WithoutTheRightToChangeThePrinterTheFlagIsSetAndNoPresetRefreshRuns) {
  std::u16string name = CtxGetPrinterName(ctx());
  const struct {
    const char* what;
    DWORD access;
    int noPermission;
    long presetRefreshes;  // of the device sheet's opening
  } rows[] = {
      {"an administrator", PRINTER_ALL_ACCESS, 0, 1},
      {"a user who may only print", PRINTER_ACCESS_USE, 1, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, row.access};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
    const long before = SheetSeamCalls("InstRunPresetRefresh2");
    Seen seen;
    ZuntUserSetModalHook(InSheet, &seen);
    // Cancelled: nothing confirmed.
    EXPECT_FALSE(UiPrinterProperties(nullptr, printer));
    ZuntUserSetModalHook(nullptr, nullptr);
    EXPECT_EQ(seen.noPermission, row.noPermission);
    EXPECT_EQ(SheetSeamCalls("InstRunPresetRefresh2") - before, row.presetRefreshes);
    ClosePrinter(printer);
  }
}

}  // namespace
}  // namespace zunt::test

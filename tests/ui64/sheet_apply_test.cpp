// The apply of the printing-preferences sheet: every created page hears PSN_APPLY, but
// only the page whose dialog came first commits the settings and tells the sheet its
// result; the device mode it hands the application carries no job value.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "sheets/page_dialog.h"
#include "sheets/property_sheets.h"
#include "ui_fixture.h"

#include "dialogs/windlg.h"
#include "propsheet/compstui.h"
#include "propsheet/prsht.h"
#include "user/winuser.h"
#include "winspool.h"

#include <gtest/gtest.h>
#include <vector>

namespace zunt::test {
namespace {

using SheetApplyTest = UiTest;

constexpr std::size_t kUserCodeAt = 606;  // zdmUserCode in the device mode handed out
constexpr std::size_t kUserCodeBytes = 9;

// The property-sheet service's side: the results it is told.
std::vector<LPARAM> g_results;

LONG_PTR CALLBACK ComPropSheet(HANDLE, UINT function, LPARAM, LPARAM lParam2) {
  if (function == CPSFUNC_SET_RESULT) g_results.push_back(lParam2);
  return 1;
}

// A page as the property-sheet service makes it: a child dialog of the sheet whose
// WM_INITDIALOG carries the page's PROPSHEETPAGEW.
HWND MakePage(DriverContext* ctx, HWND sheet, std::uint16_t id) {
  struct alignas(4) {
    DLGTEMPLATE head;
    WORD menu = 0, windowClass = 0, title = 0;
  } empty{};
  empty.head.style = WS_CHILD;
  empty.head.cx = 250;
  empty.head.cy = 200;
  PROPSHEETPAGEW psp{};
  psp.dwSize = PROPSHEETPAGEW_V3_SIZE;
  psp.pszTemplate = MAKEINTRESOURCEW(id);
  psp.lParam = reinterpret_cast<LPARAM>(ctx);
  return CreateDialogIndirectParamW(nullptr, &empty.head, sheet, UiPropertyPageProc, reinterpret_cast<LPARAM>(&psp));
}

TEST_F(SheetApplyTest, OnlyTheFirstPageCommitsAndTheOutputCarriesNoJobValue) {
  g_results.clear();
  std::vector<BYTE> out(1236, 0xAB);
  SheetFrameState& frame = ctx()->work->frame;
  frame.sheetCallback = reinterpret_cast<void*>(&ComPropSheet);
  frame.sheetHandle = &g_results;
  frame.sheetKind = 1;
  frame.outputCapacity = static_cast<std::uint32_t>(out.size());
  ctx()->work->requestOutput = reinterpret_cast<DEVMODEW*>(out.data());
  ctx()->work->requestMode = DM_OUT_BUFFER;  // DM_COPY
  ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_zdmUserCode), u"4711");

  HWND sheet = CreateWindowExW(0, u"Static", u"sheet", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sheet, nullptr);
  HWND paper = MakePage(ctx(), sheet, 1002);
  HWND layout = MakePage(ctx(), sheet, 1003);
  ASSERT_TRUE(paper && layout);
  ASSERT_EQ(frame.mainPage, 1002);

  const struct {
    const char* what;
    HWND page;
    int committed;
    std::size_t results;  // told to the sheet so far
    bool written;         // the application's device mode
  } rows[] = {
      {"the second page: its check alone", layout, 0, 0, false},
      {"the first page: the settings committed, the result 1", paper, 1, 1, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = sheet;
    notify.hdr.code = PSN_APPLY;
    UiPageDialogProc(row.page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
    EXPECT_EQ(GetWindowLongPtrW(row.page, DWLP_MSGRESULT), PSNRET_NOERROR);
    EXPECT_EQ(frame.applied, 1);
    EXPECT_EQ(frame.committed, row.committed);
    ASSERT_EQ(g_results.size(), row.results);
    if (row.results) {
      EXPECT_EQ(g_results.back(), 1);
    }
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmSize == 220, row.written);
  }
  EXPECT_EQ(std::vector<BYTE>(out.begin() + kUserCodeAt, out.begin() + kUserCodeAt + kUserCodeBytes),
            std::vector<BYTE>(kUserCodeBytes, 0));

  DestroyWindow(sheet);
  UiReleaseSheetFrame(ctx());
}

// The device page's apply with the tray lock: the substitution rows are walked up to the
// first of value 0; a row whose tray (an option value of the source item, 839 stored as
// 262) is the locked tray and whose condition item is set marks item 10417. The model's
// own list has no rows.
TEST_F(SheetApplyTest, TheTrayLockWalksTheSubstitutionRows) {
  constexpr std::uint16_t kSmallPaperLock = 10417, kTrayLock = 10419, kLockedTray = 1202;
  const ValueSubstitutionRow matching[] = {{6, 0, 10419}, {839, 0, 10419}, {0, 0, 0}};
  const ValueSubstitutionRow noCondition[] = {{839, 0, 0}, {0, 0, 0}};
  const ValueSubstitutionRow endedBefore[] = {{6, 0, 10419}, {0, 0, 0}, {839, 0, 10419}, {0, 0, 0}};
  struct Case {
    const char* what;
    std::uint64_t trayLock;
    int lockByte;  // -1: none stored
    const ValueSubstitutionRow* rows;
    std::uint64_t before, after;
  };
  const Case cases[] = {
      {"tray lock off clears the mark", 0, 0, matching, 1, 0},
      {"a matching row marks", 1, 0, matching, 0, 1},
      {"the lock byte's bit 1 skips the walk", 1, 2, matching, 0, 0},
      {"no lock byte stored skips the walk", 1, -1, matching, 0, 0},
      {"a row without condition item does not mark", 1, 0, noCondition, 0, 0},
      {"rows after value 0 are not read", 1, 0, endedBefore, 0, 0},
      {"no match leaves a mark as it was", 1, 0, endedBefore, 1, 1},
      {"the model's list", 1, 0, ItmGetValueSubstitutions(), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WCHAR name[] = u"zdmLock000InfoBit";
    if (c.lockByte < 0) {
      DeletePrinterDataW(ctx()->hPrinter, name);
    } else {
      BYTE byte = static_cast<BYTE>(c.lockByte);
      ASSERT_EQ(SetPrinterDataW(ctx()->hPrinter, name, REG_BINARY, &byte, 1), static_cast<DWORD>(ERROR_SUCCESS));
    }
    ItmSetRawValue(ctx(), kTrayLock, c.trayLock);
    ItmSetRawValue(ctx(), kLockedTray, 262);
    ItmSetRawValue(ctx(), kSmallPaperLock, c.before);
    UiCheckTrayLockSubstitution(ctx(), c.rows);
    EXPECT_EQ(ItmGetRawValue(ctx(), kSmallPaperLock), c.after);
  }
}

}  // namespace
}  // namespace zunt::test

// The printer-properties sheet opened as the spooler opens it (the library's entry through
// the property-sheet service), by a user who may change the printer and by one who may
// not.
#include "entry/workers.h"
#include "items/devmode_members.h"
#include "printer/printer_info.h"
#include "storage/printer_paths.h"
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
    const char16_t* presetRefresh;  // "PresetRefresh" the device sheet's opening leaves
  } rows[] = {
      {"an administrator", PRINTER_ALL_ACCESS, 0, u"1"},
      {"a user who may only print", PRINTER_ACCESS_USE, 1, u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, row.access};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
    // The one-time refresh of the default presets has not run yet.
    const WCHAR* ini = CtxGetSettingsIniPath(ctx());
    ASSERT_TRUE(WritePrivateProfileStringW(name.c_str(), u"PresetRefresh", nullptr, ini));
    Seen seen;
    ZuntUserSetModalHook(InSheet, &seen);
    // Cancelled: nothing confirmed.
    EXPECT_FALSE(UiPrinterProperties(nullptr, printer));
    ZuntUserSetModalHook(nullptr, nullptr);
    EXPECT_EQ(seen.noPermission, row.noPermission);
    WCHAR refreshed[8] = {};
    GetPrivateProfileStringW(name.c_str(), u"PresetRefresh", u"", refreshed, 8, ini);
    EXPECT_EQ(std::u16string(refreshed), row.presetRefresh);
    ClosePrinter(printer);
  }
}

// The first opening of the device sheet after the package was installed refreshes the
// preset list once: the package's default presets missing from it join it (the first,
// the standard one, never), and later openings leave the list as the user keeps it.
TEST_F(SheetOpeningTest, TheFirstOpeningAddsTheMissingDefaultPresetsOnce) {
  std::u16string name = CtxGetPrinterName(ctx());
  const WCHAR* ini = CtxGetSettingsIniPath(ctx());
  auto read = [&](const std::u16string& key) {
    WCHAR out[300] = {};
    GetPrivateProfileStringW(name.c_str(), key.c_str(), u"", out, 300, ini);
    return std::u16string(out);
  };
  ASSERT_EQ(read(u"Count"), u"5");
  ASSERT_TRUE(WritePrivateProfileStringW(name.c_str(), u"PresetRefresh", nullptr, ini));
  // The user kept Standard and the poster preset only.
  ASSERT_TRUE(WritePrivateProfileStringW(name.c_str(), u"PresetList1", read(u"PresetList2").c_str(), ini));
  ASSERT_TRUE(WritePrivateProfileStringW(name.c_str(), u"PresetList1Name", u"Poster photo", ini));
  ASSERT_TRUE(WritePrivateProfileStringW(name.c_str(), u"Count", u"2", ini));

  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
  auto open = [&] {
    Seen seen;
    ZuntUserSetModalHook(InSheet, &seen);
    EXPECT_FALSE(UiPrinterProperties(nullptr, printer));
    ZuntUserSetModalHook(nullptr, nullptr);
  };
  open();
  EXPECT_EQ(read(u"Count"), u"5");
  const char16_t* names[] = {u"Standard", u"Poster photo", u"CAD drawing", u"Check plot draft", u"Tracing paper"};
  for (int n = 0; n < 5; ++n)
    EXPECT_EQ(read(u"PresetList" + std::u16string(1, u'0' + n) + u"Name"), names[n]) << n;
  EXPECT_EQ(read(u"PresetRefresh"), u"1");
  std::uint32_t marker = 0;
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(printer, const_cast<LPWSTR>(u"PresetRefresh"), &type, reinterpret_cast<BYTE*>(&marker),
                            sizeof marker, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(marker, 1u);

  ASSERT_TRUE(WritePrivateProfileStringW(name.c_str(), u"Count", u"2", ini));
  open();
  EXPECT_EQ(read(u"Count"), u"2");
  ClosePrinter(printer);
}

}  // namespace
}  // namespace zunt::test

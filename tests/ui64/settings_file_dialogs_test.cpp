// The settings-file dialogs opened by the sub-dialog launcher from a page, with a person
// typing names and pressing Store, Read, Delete or OK in the classic dialog and answering
// its message boxes.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "person_fixture.h"
#include "printer/printer_info.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/settings_files.h"
#include "sheets/file_dialogs.h"
#include "sheets/sub_dialogs.h"
#include "storage/folder_security.h"
#include "storage/ini_access.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"
#include "support/sample_printer.h"

#include "base/machine.h"
#include "controls/wincontrols.h"
#include "files/files.h"
#include "modules/chosen_file.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

constexpr std::uint16_t kStorePage = 4002, kImportPage = 4001, kSpoolPage = 4015;
constexpr WORD kStore = 5001, kRead = 5002, kDelete = 5003;
constexpr std::uint16_t kPaperA1 = 38, kPaperA0 = 13036;

std::optional<std::string> MachineFile(const std::u16string& path) {
  win::MappedPath mapped;
  if (win::MapWindowsPath(path.c_str(), mapped) != ERROR_SUCCESS) return std::nullopt;
  std::ifstream in(mapped.host, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Types a name into the dialog's name field and presses a button (0: OK).
void TypeAndPress(HWND dialog, const std::u16string& name, WORD button) {
  SetDlgItemTextW(dialog, edt1, name.c_str());
  SendMessageW(dialog, WM_COMMAND, button ? button : IDOK, 0);
}

class SettingsFileDialogsTest : public PersonPageTest {
 protected:
  void SetUp() override {
    PersonPageTest::SetUp();
    ASSERT_TRUE(PathCreateMachineDataDir(ctx()));
    CreateDirectoryW(u"C:\\Data", nullptr);
    // The store dialog opens where the last choice was made.
    UiRememberFileFolder(ctx(), CtxFindPage(ctx(), kStorePage), u"C:\\Data\\earlier.zst");
    windowsAtStart_ = ZuntUserWindowCount();
  }
  void TearDown() override {
    // Every dialog and box the person met is gone again.
    EXPECT_EQ(ZuntUserWindowCount(), windowsAtStart_);
    PersonPageTest::TearDown();
  }
  // A settings file of the current settings, as Store writes it.
  void Store(const std::u16string& path, std::uint32_t flags = 0) {
    ASSERT_TRUE(SfileSave(ctx()->hPrinter, path.c_str(), flags, ctx()));
  }
  // A preset entry of the printer's list naming `path`.
  void ListPreset(const std::u16string& path, const char16_t* name) {
    Store(path, SFILE_PRESET);
    UcfAppendPreset(ctx(), path.c_str(), name, u"");
  }
  int Open(std::uint16_t page) { return UiOpenSubDialog(ctx(), kPageKindModal, page, window_); }
  std::u16string Formatted(std::uint16_t id, const std::u16string& insert) {
    std::u16string text = String(id);
    const std::size_t at = text.find(u"%s");
    if (at != std::u16string::npos) text.replace(at, 2, insert);
    return text;
  }

  UINT windowsAtStart_ = 0;
};

// The store-and-read page, case by case: the name typed, the button, the answers given,
// the boxes shown and whether the dialog stayed open, chose a file, or stored one.
TEST_F(SettingsFileDialogsTest, TheStoreAndReadPageChecksEachButton) {
  struct Case {
    const char* what;
    const char16_t* existing;  // a settings file there before, or null
    bool listed;               // that file is a preset of the printer
    const char16_t* typed;
    WORD button;
    std::vector<int> answers;
    std::vector<std::uint16_t> boxes;  // string ids shown, in order
    bool stayedOpen;
    int result;
    const char16_t* storedAt;  // a settings file there afterwards, or null
  };
  const Case cases[] = {
      {"OK with no button pressed stores", nullptr, false, u"draft", 0, {}, {}, false, TRUE,
       u"C:\\Data\\draft.zst"},
      {"Store of a name without a dot adds .zst", nullptr, false, u"draft", kStore, {}, {}, false, TRUE,
       u"C:\\Data\\draft.zst"},
      {"another extension asks, and OK takes .zst", nullptr, false, u"draft.txt", kStore, {IDOK}, {10025},
       false, TRUE, u"C:\\Data\\draft.zst"},
      {"another extension asks, and Cancel stays", nullptr, false, u"draft.txt", kStore, {IDCANCEL}, {10025},
       true, FALSE, nullptr},
      {"Store over a file asks, and Cancel stays", u"C:\\Data\\plan.zst", false, u"PLAN.zst", kStore,
       {IDCANCEL}, {10026}, true, FALSE, nullptr},
      {"Store over a file asks, and OK stores", u"C:\\Data\\plan.zst", false, u"C:\\Data\\plan.zst", kStore, {IDOK},
       {10026}, false, TRUE, u"C:\\Data\\plan.zst"},
      {"Read of a missing file stays open", nullptr, false, u"C:\\Data\\missing.zst", kRead, {}, {10023}, true, FALSE,
       nullptr},
      {"Read of a file takes it", u"C:\\Data\\plan.zst", false, u"C:\\Data\\plan.zst", kRead, {}, {}, false, TRUE,
       nullptr},
      {"Delete of a missing file stays open", nullptr, false, u"C:\\Data\\missing.zst", kDelete, {}, {10027}, true,
       FALSE, nullptr},
      {"Delete of a listed file deletes nothing", u"C:\\Data\\listed.zst", true, u"C:\\Data\\listed.zst", kDelete, {},
       {375}, true, FALSE, nullptr},
      {"Delete asks, and Cancel keeps the file", u"C:\\Data\\plan.zst", false, u"C:\\Data\\plan.zst", kDelete,
       {IDCANCEL}, {10028}, true, FALSE, nullptr},
      {"an empty name is refused for Store", nullptr, false, u"", kStore, {}, {10024}, true, FALSE, nullptr},
      {"a name ending in a backslash is refused", nullptr, false, u"C:\\Data\\", kStore, {}, {10024}, true, FALSE,
       nullptr},
      {"a pattern lists, and chooses nothing", nullptr, false, u"*.zst", kStore, {}, {}, true, FALSE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(u"C:\\Data\\draft.zst");
    DeleteFileW(u"C:\\Data\\plan.zst");
    IniWriteString(CtxGetPrinterName(ctx()), u"Count", u"0", CtxGetSettingsIniPath(ctx()));
    if (c.existing) {
      if (c.listed) ListPreset(c.existing, u"Listed");
      else Store(c.existing);
    }
    const std::optional<std::string> before = c.existing ? MachineFile(c.existing) : std::nullopt;
    person_ = Person{};
    person_.answers.assign(c.answers.begin(), c.answers.end());
    person_.inFileDialog = [&](HWND dialog) { TypeAndPress(dialog, c.typed, c.button); };

    EXPECT_EQ(Open(kStorePage), c.result);
    EXPECT_EQ(person_.fileDialogs, 1);
    EXPECT_EQ(person_.fileDialogStayedOpen, c.stayedOpen);
    std::vector<std::u16string> expected;
    for (std::uint16_t id : c.boxes) expected.push_back(id == 10023 ? Formatted(id, c.typed) : String(id));
    EXPECT_EQ(person_.boxes, expected);
    for (const std::u16string& caption : person_.captions) EXPECT_EQ(caption, kSamplePrinter);
    if (c.storedAt) {
      EXPECT_FALSE(MachineFile(c.storedAt).value_or("").empty());
    } else if (!c.existing) {
      EXPECT_FALSE(MachineFile(u"C:\\Data\\draft.zst").has_value());
    }
    // A file the dialog did not replace or delete is left byte for byte.
    if (c.existing && !c.storedAt && c.button != kRead) {
      EXPECT_EQ(MachineFile(c.existing), before);
    }
    if (c.existing && c.listed) DeleteFileW(c.existing);
  }
}

TEST_F(SettingsFileDialogsTest, ReadTakesTheFilesSettingsAndCancelUndoesNothingStored) {
  ItmSetValue(ctx(), ITM_dmPaperSize, kPaperA0);
  Store(u"C:\\Data\\a0.zst");
  ItmSetValue(ctx(), ITM_dmPaperSize, kPaperA1);
  person_.inFileDialog = [&](HWND dialog) { TypeAndPress(dialog, u"C:\\Data\\a0.zst", kRead); };
  EXPECT_EQ(Open(kStorePage), TRUE);
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmPaperSize), kPaperA0);
  EXPECT_EQ(ears_.events[35], 1);
  EXPECT_EQ(std::u16string(UcfGetChosenFilePath(ctx())), u"C:\\Data\\a0.zst");
  EXPECT_EQ(UcfGetChosenFileNameOffset(), 8);
  // The folder of the choice comes back the next time under the page's key.
  WCHAR folder[MAX_PATH] = {};
  UiRecallFileFolder(ctx(), CtxFindPage(ctx(), kStorePage), folder);
  EXPECT_EQ(std::u16string(folder), u"C:\\Data");

  // Cancel puts back what the dialog changed.
  ItmSetValue(ctx(), ITM_dmPaperSize, kPaperA1);
  person_.inFileDialog = [&](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); };
  EXPECT_EQ(Open(kStorePage), FALSE);
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmPaperSize), kPaperA1);
  EXPECT_EQ(ears_.events[34], 1);
}

TEST_F(SettingsFileDialogsTest, DeleteOfAListedFileLeavesEveryListedFileAsItWas) {
  IniWriteString(CtxGetPrinterName(ctx()), u"Count", u"0", CtxGetSettingsIniPath(ctx()));
  const std::u16string listed[] = {u"C:\\Data\\one.zst", u"C:\\Data\\two.zst"};
  for (const std::u16string& file : listed) ListPreset(file, u"Kept");
  Store(u"C:\\Data\\free.zst");
  std::vector<std::optional<std::string>> before;
  for (const std::u16string& file : listed) before.push_back(MachineFile(file));

  person_.inFileDialog = [&](HWND dialog) { TypeAndPress(dialog, u"c:\\data\\TWO.ZST", kDelete); };
  EXPECT_EQ(Open(kStorePage), FALSE);
  EXPECT_EQ(person_.boxes, std::vector<std::u16string>{String(375)});
  for (std::size_t i = 0; i < std::size(listed); ++i) EXPECT_EQ(MachineFile(listed[i]), before[i]);

  // A file no list names goes, after the question.
  person_ = Person{};
  person_.answers = {IDOK};
  person_.inFileDialog = [&](HWND dialog) { TypeAndPress(dialog, u"C:\\Data\\free.zst", kDelete); };
  EXPECT_EQ(Open(kStorePage), TRUE);
  EXPECT_EQ(person_.boxes, std::vector<std::u16string>{String(10028)});
  EXPECT_FALSE(MachineFile(u"C:\\Data\\free.zst").has_value());
}

TEST_F(SettingsFileDialogsTest, ImportingMoreFilesThanSixteenPresetsHoldIsRefused) {
  IniWriteString(CtxGetPrinterName(ctx()), u"Count", u"0", CtxGetSettingsIniPath(ctx()));
  for (int i = 0; i < 14; ++i) ListPreset(u"C:\\Data\\p" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".zst", u"P");
  for (const char16_t* name : {u"C:\\Data\\x.zst", u"C:\\Data\\y.zst", u"C:\\Data\\z.zst"}) Store(name, SFILE_PRESET);
  // The import dialog opens where the last import was taken from.
  UiRememberFileFolder(ctx(), CtxFindPage(ctx(), kImportPage), u"C:\\Data\\x.zst");

  person_.inFileDialog = [&](HWND dialog) { TypeAndPress(dialog, u"x.zst y.zst z.zst", 0); };
  EXPECT_EQ(Open(kImportPage), FALSE);
  EXPECT_EQ(person_.boxes, std::vector<std::u16string>{String(10049)});
  EXPECT_TRUE(person_.fileDialogStayedOpen);

  person_ = Person{};
  person_.inFileDialog = [&](HWND dialog) { TypeAndPress(dialog, u"x.zst y.zst", 0); };
  EXPECT_EQ(Open(kImportPage), TRUE);
  EXPECT_TRUE(person_.boxes.empty());
  // The modules find the folder, then the names after the offset.
  const std::u16string chosen = UcfGetChosenFilePath(ctx());
  EXPECT_EQ(chosen, u"C:\\Data x.zst y.zst");
  EXPECT_EQ(chosen.substr(static_cast<std::size_t>(UcfGetChosenFileNameOffset())), u"x.zst y.zst");
}

// The spool-folder page: OK with no name takes the folder shown; the Windows directory's
// "temp", in any letter case, is stored as the empty default. The dialog always closes as
// cancelled.
TEST_F(SettingsFileDialogsTest, TheSpoolFolderPageStoresTheFolderShown) {
  CreateDirectoryW(u"C:\\Windows\\TEMP", nullptr);
  CreateDirectoryW(u"C:\\Spool", nullptr);
  struct Case {
    const char16_t* start;   // the printer's folder before
    const char16_t* enter;   // the subfolder opened in the folder list, or null
    const char16_t* stored;  // the printer's folder after
  } cases[] = {
      {u"C:\\Windows", u"TEMP", u""},
      {u"C:\\WINDOWS\\temp", nullptr, u""},
      {u"C:\\Windows", nullptr, u"C:\\Windows"},
      {u"C:\\", u"Spool", u"C:\\Spool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.stored, c.stored + std::char_traits<char16_t>::length(c.stored)));
    PrnSetStringData(ctx()->hPrinter, c.start, static_cast<DWORD>((std::char_traits<char16_t>::length(c.start) + 1) * 2),
                     u"SpoolDirectory");
    person_ = Person{};
    person_.inFileDialog = [&](HWND dialog) {
      if (c.enter) {
        HWND folders = GetDlgItem(dialog, lst2);
        const LRESULT at = SendMessageW(folders, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(c.enter));
        ASSERT_GE(at, 0);
        SendMessageW(folders, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(lst2, LBN_DBLCLK), reinterpret_cast<LPARAM>(folders));
      }
      TypeAndPress(dialog, u"", 0);
    };
    EXPECT_EQ(Open(kSpoolPage), FALSE);
    EXPECT_FALSE(person_.fileDialogStayedOpen);
    WCHAR stored[MAX_PATH] = {u'?'};
    EXPECT_TRUE(PrnGetData(ctx()->hPrinter, stored, sizeof stored, u"SpoolDirectory"));
    EXPECT_EQ(std::u16string(stored), c.stored);
    EXPECT_EQ(ItmGetValue(ctx(), ITM_wdmSpoolDirectoryAll), 0u);
  }
}

}  // namespace
}  // namespace zunt::test

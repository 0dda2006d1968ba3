// What the settings-file dialogs know of their pages, their folders and the printer's
// listed settings files.
#include "person_fixture.h"
#include "printer/printer_info.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/presets.h"
#include "sheets/file_dialogs.h"
#include "storage/folder_security.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "support/sample_printer.h"

#include "base/machine.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace zunt::test {
namespace {

// Builds a page that has only an id and flags; every other field is zero, so no window or context
// stands behind it.
PageRecord PageWith(std::uint16_t id, std::uint16_t flags) {
  PageRecord page{};
  page.pageId = id;
  page.flags = flags;
  return page;
}

// Maps the Windows path to the host's file and reads it in binary, so line ends stay as stored and
// two reads can be compared byte for byte. A failed mapping leaves the output untouched; a file
// that can't be opened empties it and returns false. An empty file still counts as read.
bool ReadMachineFile(const WCHAR* windowsPath, std::string& out) {
  win::MappedPath mapped;
  if (win::MapWindowsPath(windowsPath, mapped) != ERROR_SUCCESS) return false;
  std::ifstream in(mapped.host, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return static_cast<bool>(in);
}

using FileDialogsTest = UiTest;

TEST_F(FileDialogsTest, PatternsExtensionsAndFolderKeys) {
  struct Case {
    std::uint16_t id, flags;
    const char16_t* pattern;
    const char16_t* key;  // null: none
    const char16_t* name;
    bool matches;
  };
  // The id alone doesn't decide the answer: page 4003 gives *.bmp with flag 0x400 but *.zcm with
  // 0x4000, each with its own folder key. Pages 4001 and 4002 share a pattern yet keep separate
  // keys. The name "zst" fails because it lacks the dot.
  const Case cases[] = {
      {4001, 0x100, u"*.zst", u"OpenFilePath", u"draft.zst", true},
      {4002, 0x200, u"*.zst", u"SaveFilePath", u"DRAFT.ZST", true},
      {4002, 0x200, u"*.zst", u"SaveFilePath", u"draft.zsx", false},
      {4002, 0x200, u"*.zst", u"SaveFilePath", u"zst", false},
      {4003, 0x400, u"*.bmp", u"RefFilePath", u"logo.Bmp", true},  // each letter in either case
      {4003, 0x400, u"*.bmp", u"RefFilePath", u"logo.bnp", false},
      {4003, 0x4000, u"*.zcm", u"RefFile2Path", u"a.zcm", true},
      {4007, 0x800, u"*.zpo", nullptr, u"form.zpo", true},
      {4008, 0x1000, u"*.zpo", u"ZporefPath", u"form.zst", false},
      {4009, 0x2000, u"*.zst", u"ZstSavePath", u"a.zst", true},
      {4015, 0x8000, u"*.zst", nullptr, u"a.zst", true},
      {1037, 0x4, u"*.zpo", nullptr, u"b.zpo", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    const PageRecord page = PageWith(c.id, c.flags);
    EXPECT_EQ(std::u16string(UiGetFileDialogFilter(&page)), c.pattern);
    const WCHAR* key = UiGetFileFolderKey(&page);
    // A missing key is compared as an empty text, so the check fails cleanly rather than building
    // a string from null.
    if (c.key) EXPECT_EQ(std::u16string(key ? key : u""), c.key);
    else EXPECT_EQ(key, nullptr);
    EXPECT_EQ(UiHasDialogExtension(&page, c.name), c.matches);
  }
}

TEST_F(FileDialogsTest, EachRememberedFolderComesBackUnderItsOwnKey) {
  const PageRecord open = PageWith(4001, 0x100), save = PageWith(4002, 0x200), image = PageWith(4003, 0x400),
                   overlay = PageWith(4007, 0x800);
  // All the folders are stored before the first is recalled, so an entry that overwrote another's
  // key would show up below.
  UiRememberFileFolder(ctx(), &open, u"C:\\Users\\Public\\Imports\\a.zst");
  UiRememberFileFolder(ctx(), &save, u"D:\\draft.zst");
  UiRememberFileFolder(ctx(), &image, u"C:\\Pictures\\logo.bmp");
  UiRememberFileFolder(ctx(), &overlay, u"C:\\Forms\\form.zpo");  // no key: nothing kept
  WCHAR folder[MAX_PATH] = {};
  // The result is above 0 when a folder was found, and 0 for the overlay page, which has no key.
  EXPECT_GT(UiRecallFileFolder(ctx(), &open, folder), 0u);
  EXPECT_EQ(std::u16string(folder), u"C:\\Users\\Public\\Imports");
  UiRecallFileFolder(ctx(), &save, folder);
  EXPECT_EQ(std::u16string(folder), u"D:\\");  // a drive root keeps its backslash
  UiRecallFileFolder(ctx(), &image, folder);
  EXPECT_EQ(std::u16string(folder), u"C:\\Pictures");
  EXPECT_EQ(UiRecallFileFolder(ctx(), &overlay, folder), 0u);
}

TEST_F(FileDialogsTest, AListedFileIsInUseAndNothingIsWritten) {
  ASSERT_TRUE(PathCreateMachineDataDir(ctx()));
  // The list's count is set to 0 before the preset is appended, and the save at index 0 follows
  // the append.
  IniWriteString(CtxGetPrinterName(ctx()), u"Count", u"0", CtxGetSettingsIniPath(ctx()));
  WCHAR file[kUlistPresetFileNameChars] = {};
  ASSERT_TRUE(UlistMakePresetFileName(ctx(), file));
  UcfAppendPreset(ctx(), file, u"Posters", u"");
  UlistSavePreset(ctx(), 0);
  ASSERT_TRUE(WriteMachineFile(u"C:\\Users\\Public\\other.zst", "[ZUNT]\r\n"));
  std::string before;
  // Taken once the preset is saved, so any later difference comes from the queries below.
  ASSERT_TRUE(ReadMachineFile(file, before));

  std::u16string upper(file);
  // Only a to z are changed, by subtracting 32 ('a' 97 becomes 'A' 65); the drive colon,
  // backslashes, digits and dot stay as they are.
  for (char16_t& c : upper) c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  EXPECT_EQ(UiIsSettingsFileInUse(ctx(), file), 1);
  EXPECT_EQ(UiIsSettingsFileInUse(ctx(), upper.c_str()), 1);  // the same file by another spelling
  // This file exists but is not in the printer's list, and the next one doesn't exist at all;
  // neither is in use.
  EXPECT_EQ(UiIsSettingsFileInUse(ctx(), u"C:\\Users\\Public\\other.zst"), 0);
  EXPECT_EQ(UiIsSettingsFileInUse(ctx(), u"C:\\Users\\Public\\missing.zst"), 0);
  std::string after;
  ASSERT_TRUE(ReadMachineFile(file, after));
  EXPECT_EQ(after, before);

  // This check takes no context: it depends on the path alone and not on the printer's list.
  EXPECT_EQ(UiCanOpenFile(file), 1);
  EXPECT_EQ(UiCanOpenFile(u"C:\\Users\\Public\\missing.zst"), 0);
  EXPECT_EQ(UiCanOpenFile(u"C:\\Users\\Public\\\u4E2D.zst"), 0);  // no ANSI name for it
}

}  // namespace
}  // namespace zunt::test

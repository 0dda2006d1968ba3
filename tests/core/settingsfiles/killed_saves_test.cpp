// Saves killed half-way, as a user ends a program or a machine loses power: a program
// saves two sets of settings in turn until it is killed, twenty times at points spread
// over its saves. Each file it writes is then whole, the one or the other, and nothing
// else is left in the folders it writes.
#include "core/library_kind.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/process_setup.h"
#include "machine_fixture.h"
#include "printer/printer_info.h"
#include "rules_test_support.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/settings_files.h"
#include "settingsfiles/settings_packages.h"
#include "storage/data_folders.h"
#include "storage/fast_ini.h"
#include "storage/folder_security.h"
#include "storage/printer_paths.h"
#include "storage/settings_lock.h"

#include "windows.h"

#include <array>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

constexpr int kTries = 20;
constexpr char16_t kSaved[] = u"C:\\ProgramData\\Plans\\office.zsd";

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::string FileBytes(const std::u16string& path) {
  char* buffer = FastIniReadFile(path.c_str());
  std::string bytes = buffer ? buffer : "<missing>";
  FastIniFree(buffer);
  return bytes;
}

// Every name below `folder`, with its sub-folders' names as "sub\name".
std::set<std::u16string> NamesBelow(const std::u16string& folder, const std::u16string& prefix = u"") {
  std::set<std::u16string> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::u16string leaf = found.cFileName;
    if (leaf == u"." || leaf == u"..") continue;
    names.insert(prefix + leaf);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      names.merge(NamesBelow(folder + u"\\" + leaf, prefix + leaf + u"\\"));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

// The names, one line each, for a failure's message.
std::string Listed(const std::set<std::u16string>& names) {
  std::string text;
  for (const std::u16string& name : names) text += "\n  " + Narrow(name);
  return text;
}

// Settings a user would choose: version 0 or 1 of a plan's print settings.
void Choose(DriverContext* ctx, int version) {
  ItmSetRawValue(ctx, ITM_dmCopies, version == 0 ? 2 : 5);
  ItmSetRawValue(ctx, ITM_zdmFuncSelectScale, 1);
  ItmSetRawValue(ctx, ITM_zdmScaleH, version == 0 ? 120 : 150);
  ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_zdmHFString), version == 0 ? u"Draft plans" : u"Final plans");
}

class KilledSavesTest : public TwoContextsTest {
 protected:
  void SetUp() override {
    TwoContextsTest::SetUp();
    if (HasFatalFailure()) return;
    CoreSetLibraryKind(LibraryKind::Interface);
    CreateSettingsIniFolder();
    ASSERT_TRUE(PathCreateMachineDataDir(a()));
    std::array<WCHAR, MAX_PATH> folder{};
    ASSERT_GT(PathGetDataDir(folder.data(), MAX_PATH, a()), 0u);
    dataFolder_ = folder.data();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\ProgramData\\Plans", nullptr));
    // The saves from an empty preset list: entry 0 is the test's own.
    UcfClearPresetList(a());
    // The process keeps one handle of the settings mutex: made again on this machine.
    SysFreeLocks();
    SysInitLocks();
  }

  // `save(version)` writes version 0 or 1; `files` are the files it writes. Each version
  // is saved once here to know its bytes; then a program saves the versions in turn and
  // is killed, kTries times, at points spread over the length of one save.
  void KillWhileSaving(const std::function<void(DriverContext*, int)>& save, const std::vector<std::u16string>& files,
                       const std::vector<std::u16string>& folders) {
    std::vector<std::array<std::string, 2>> whole(files.size());
    bool differ = false;
    // A context's first save loads what it reads once (the chapter data and its limits):
    // the killed program's saves, and so the versions, are the ones after it.
    save(a(), 1);
    const auto started = std::chrono::steady_clock::now();
    for (int version = 0; version < 2; ++version) {
      save(a(), version);
      for (std::size_t f = 0; f < files.size(); ++f) whole[f][version] = FileBytes(files[f]);
    }
    const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - started).count() / 2;
    for (std::size_t f = 0; f < files.size(); ++f) {
      EXPECT_NE(whole[f][0], "<missing>") << Narrow(files[f]);
      differ = differ || whole[f][0] != whole[f][1];
    }
    ASSERT_TRUE(differ) << "the versions must differ";
    std::vector<std::set<std::u16string>> names;
    for (const std::u16string& folder : folders) names.push_back(NamesBelow(folder));

    for (int attempt = 0; attempt < kTries; ++attempt) {
      const auto delay = static_cast<unsigned>(oneSave * (2 * attempt + 1) / (2 * kTries));
      ASSERT_TRUE(KillChildAfterReady(
          [&](const std::function<void()>& ready) {
            ready();
            for (int version = 0;; version ^= 1) save(a(), version);
          },
          delay))
          << attempt;
      for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string now = FileBytes(files[f]);
        EXPECT_TRUE(now == whole[f][0] || now == whole[f][1])
            << Narrow(files[f]) << " after a kill at " << delay << " us:\n"
            << now;
      }
      for (std::size_t i = 0; i < folders.size(); ++i)
        EXPECT_EQ(NamesBelow(folders[i]), names[i]) << Narrow(folders[i]) << " after a kill at " << delay << " us";
    }
  }

  std::u16string dataFolder_;
};

TEST_F(KilledSavesTest, APlainSettingsFileSaveLeavesTheOldFileOrTheNew) {
  const std::u16string defaults = dataFolder_ + u"\\zuntdef.txt";
  KillWhileSaving(
      [](DriverContext* ctx, int version) {
        Choose(ctx, version);
        SfileSave(ctx->hPrinter, kSaved, 0, ctx);
      },
      {kSaved, defaults}, {u"C:\\ProgramData\\Plans", dataFolder_});
}

TEST_F(KilledSavesTest, APresetSaveLeavesTheOldFileOrTheNew) {
  // Entry 0 of the preset list, as the sheet stores it again under its name.
  WCHAR file[kUlistPresetFileNameChars] = {};
  ASSERT_TRUE(UlistMakePresetFileName(a(), file));
  UcfAppendPreset(a(), file, u"Plans", u"Site drawings");
  ItmSetString(a(), ItmFindDescriptor(a(), ITM_wdmPresetName), u"Plans");
  ItmSetString(a(), ItmFindDescriptor(a(), ITM_wdmPresetComment), u"Site drawings");
  KillWhileSaving(
      [](DriverContext* ctx, int version) {
        Choose(ctx, version);
        UlistSavePreset(ctx, 0);
      },
      {file}, {dataFolder_});
}

// What a package export leaves visible: the list beside the saved file, and every file of
// the folder it names, with the export's own folder name and time digits taken out so
// that two exports of the same settings compare equal. Empty when the list names nothing.
std::map<std::string, std::string> PackageNamedBy(const std::u16string& list) {
  std::map<std::string, std::string> seen;
  WCHAR named[MAX_PATH] = {};
  GetPrivateProfileStringW(u"ScenarioInstallData", u"DefaultZst", u"", named, MAX_PATH, list.c_str());
  const std::u16string zsb = named;
  const std::size_t slash = zsb.rfind(u'\\');
  if (slash == std::u16string::npos || zsb.size() < slash + 8) return seen;
  const std::u16string folder = zsb.substr(0, slash);
  const std::string leaf = Narrow(folder.substr(folder.rfind(u'\\') + 1));
  std::u16string digits = zsb.substr(slash + 2, 6);
  const std::string d = Narrow(digits);
  SfileNextPackageName(digits.data());
  const std::string q = Narrow(digits);
  const auto plain = [&](std::string text) {
    for (const auto& [from, to] : {std::pair{leaf, std::string("<folder>")}, {"Z" + d, std::string("Z<d>")},
                                   {"Z" + q, std::string("Z<q>")}})
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
  };
  seen["list"] = plain(FileBytes(list));
  for (const std::u16string& name : NamesBelow(folder)) seen[plain(Narrow(name))] = plain(FileBytes(folder + u"\\" + name));
  return seen;
}

// The settings-file dialog's save: a package of the printer's lists, then the file itself.
void SaveWithPackage(DriverContext* ctx, int version) {
  Choose(ctx, version);
  WCHAR p[MAX_PATH] = {};
  if (!SfileMakePackagePath(kSaved, p, ctx) || !SfileSave(ctx->hPrinter, p, SFILE_SAVE_LANGUAGE, ctx) ||
      !SfileExportPackage(kSaved, p, ctx))
    PathRemoveFolderOfFile(p);
  SfileSave(ctx->hPrinter, kSaved, 0, ctx);
}

TEST_F(KilledSavesTest, APackageExportLeavesTheOldPackageOrTheNewAndTheNextExportTidiesUp) {
  // A printer with a preset, a quality entry and the free sizes a package carries.
  const std::u16string ini = Ini(), language = CtxGetLanguageCode(a());
  WCHAR preset[kUlistPresetFileNameChars] = {};
  ASSERT_TRUE(UlistMakePresetFileName(a(), preset));
  UcfAppendPreset(a(), preset, u"Plans", u"Site drawings");
  UlistSavePreset(a(), 0);
  const std::u16string quality = dataFolder_ + u"\\fine.zsq";
  ASSERT_TRUE(SfileSave(a()->hPrinter, quality.c_str(), SFILE_QUALITY, a()));
  const WCHAR* printer = CtxGetSectionName(a());
  ASSERT_TRUE(WritePrivateProfileStringW(printer, u"QualityList0", quality.c_str(), ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(printer, u"QualityList0Name", u"Fine lines", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(printer, u"QualityCount", u"1", ini.c_str()));
  for (int i = 0; i < 10; ++i) {
    const std::u16string section = u"FreeSize" + std::u16string(1, char16_t(u'0' + i)) + language;
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmFreeSizeWidth", u"8410", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmFreeSizeLength", u"11890", ini.c_str()));
  }
  const std::u16string list = u"C:\\ProgramData\\Plans\\office.lst";
  const std::u16string root = dataFolder_ + u"\\zunt";

  std::array<std::map<std::string, std::string>, 2> whole;
  std::array<std::string, 2> saved;
  const auto started = std::chrono::steady_clock::now();
  for (int version = 0; version < 2; ++version) {
    SaveWithPackage(a(), version);
    whole[version] = PackageNamedBy(list);
    saved[version] = FileBytes(kSaved);
    ASSERT_EQ(whole[version].size(), 4u) << "list, default file, preset, quality file";
    EXPECT_EQ(NamesBelow(root).size(), 4u) << "one package folder and its three files";
  }
  ASSERT_NE(whole[0], whole[1]);
  const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - started).count() / 2;

  for (int attempt = 0; attempt < kTries; ++attempt) {
    const auto delay = static_cast<unsigned>(oneSave * (2 * attempt + 1) / (2 * kTries));
    ASSERT_TRUE(KillChildAfterReady(
        [&](const std::function<void()>& ready) {
          ready();
          for (int version = 0;; version ^= 1) SaveWithPackage(a(), version);
        },
        delay))
        << attempt;
    const auto now = PackageNamedBy(list);
    EXPECT_TRUE(now == whole[0] || now == whole[1]) << "the package after a kill at " << delay << " us";
    const std::string file = FileBytes(kSaved);
    EXPECT_TRUE(file == saved[0] || file == saved[1]) << "the saved file after a kill at " << delay << " us";
    EXPECT_EQ(NamesBelow(u"C:\\ProgramData\\Plans"), (std::set<std::u16string>{u"office.lst", u"office.zsd"}));
    // A folder the killed export left goes with the next export.
    SaveWithPackage(a(), attempt & 1);
    EXPECT_EQ(PackageNamedBy(list), whole[attempt & 1]);
    EXPECT_EQ(NamesBelow(root).size(), 4u) << "after the export that followed a kill at " << delay << " us: "
                                            << Listed(NamesBelow(root));
  }
}

}  // namespace
}  // namespace zunt::test

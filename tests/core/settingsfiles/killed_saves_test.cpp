// Saves killed half-way, as a user ends a program or a machine loses power: a program
// saves two sets of settings in turn until it is killed, twenty times at points spread
// over its saves. Each file it writes is then whole, the one or the other, and nothing
// else is left in the folders it writes.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/library_kind.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "machine_fixture.h"
#include "storage/printer_paths.h"
#include "printer/printer_info.h"
#include "rules_test_support.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/settings_files.h"
#include "storage/data_folders.h"
#include "storage/folder_security.h"
#include "storage/fast_ini.h"
#include "lifecycle/process_setup.h"
#include "storage/settings_lock.h"
#include "windows.h"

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

}  // namespace
}  // namespace zunt::test

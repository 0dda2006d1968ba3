// Two programs add to the same user list at once: the preset list, the quality list and
// the stamp list each end with every entry either of them added, each under its own
// number.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/process_setup.h"
#include "machine_fixture.h"
#include "printer/printer_info.h"
#include "rules_test_support.h"
#include "settingsfiles/condition_sections.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/stamps.h"
#include "storage/printer_paths.h"
#include "storage/settings_lock.h"

#include "windows.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

constexpr int kEach = 12;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Entry i of child c: "A0" .. "A11" and "B0" .. "B11".
std::u16string EntryName(int child, int i) { return Wide(std::string(1, static_cast<char>('A' + child)) + std::to_string(i)); }

class ListRacesTest : public TwoContextsTest {
 protected:
  // The list holds all 24 presets, each once, with its file and comment.
  void ExpectEveryPresetListedOnce() {
    ASSERT_EQ(Read(kSamplePrinter, u"Count"), u"24");
    std::set<std::u16string> seen;
    for (int n = 0; n < 2 * kEach; ++n) {
      const std::u16string key = u"PresetList" + Wide(std::to_string(n));
      const std::u16string name = Read(kSamplePrinter, key + u"Name");
      EXPECT_EQ(Read(kSamplePrinter, key), u"C:\\Presets\\" + name + u".zst") << n;
      EXPECT_EQ(Read(kSamplePrinter, key + u"Comment"), name + u" comment") << n;
      seen.insert(name);
    }
    EXPECT_EQ(seen, AllNames());
  }
  void SetUp() override {
    TwoContextsTest::SetUp();
    if (HasFatalFailure()) return;
    CreateSettingsIniFolder();
    // The presets' files are stored there: a preset whose file cannot be written is not listed.
    CreateDirectoryW(u"C:\\Presets", nullptr);
    // The lists start empty: the model's stamps the installation stored go.
    DeleteFileW(Ini());
    // The process keeps one handle of the settings mutex: made again on this machine,
    // where the children find it.
    SysFreeLocks();
    SysInitLocks();
  }
  std::u16string Read(const std::u16string& section, const std::u16string& key) {
    WCHAR out[300] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", out, 300, Ini());
    return out;
  }
  // Each child adds its twelve entries through its own context.
  void AddFromTwoPrograms(const std::function<void(DriverContext*, const std::u16string& name)>& add) {
    const std::vector<int> codes = ExitCodesOfChildrenAtOnce(2, [&](int child) {
      DriverContext* ctx = child == 0 ? a() : b();
      for (int i = 0; i < kEach; ++i) add(ctx, EntryName(child, i));
      return 0;
    });
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
  }
  static std::set<std::u16string> AllNames() {
    std::set<std::u16string> names;
    for (int child = 0; child < 2; ++child)
      for (int i = 0; i < kEach; ++i) names.insert(EntryName(child, i));
    return names;
  }
};

TEST_F(ListRacesTest, TwoProgramsAddingPresetsKeepEveryEntry) {
  AddFromTwoPrograms([](DriverContext* ctx, const std::u16string& name) {
    UcfAppendPreset(ctx, (u"C:\\Presets\\" + name + u".zst").c_str(), name.c_str(), (name + u" comment").c_str());
  });
  ExpectEveryPresetListedOnce();
}

TEST_F(ListRacesTest, TwoProgramsAddingQualityEntriesKeepEveryEntry) {
  AddFromTwoPrograms([](DriverContext* ctx, const std::u16string& name) {
    UlistAppendQualityEntry(ctx, (u"C:\\Quality\\" + name + u".zsq").c_str(), name.c_str());
  });
  ASSERT_EQ(Read(kSamplePrinter, u"QualityCount"), u"24");
  std::set<std::u16string> seen;
  for (int n = 0; n < 2 * kEach; ++n) {
    const std::u16string key = u"QualityList" + Wide(std::to_string(n));
    const std::u16string name = Read(kSamplePrinter, key + u"Name");
    EXPECT_EQ(Read(kSamplePrinter, key), u"C:\\Quality\\" + name + u".zsq") << n;
    seen.insert(name);
  }
  EXPECT_EQ(seen, AllNames());
}

TEST_F(ListRacesTest, TwoProgramsAddingStampsKeepEveryStamp) {
  AddFromTwoPrograms([](DriverContext* ctx, const std::u16string& name) {
    ItmSetRawValue(ctx, ITM_zdmWmKind, 1);
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmWmCharName), name.c_str());
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmWmChar), (name + u" text").c_str());
    if (UlistAppendStamp(ctx) < 0) _exit(3);
  });
  const std::u16string language = CtxGetLanguageCode(a());
  ASSERT_EQ(Read(language, u"StampCount"), u"24");
  const WCHAR* nameKey = ItmGetMemberName(a(), ITM_wdmWmCharName);
  const WCHAR* textKey = ItmGetMemberName(a(), ITM_wdmWmChar);
  std::set<std::u16string> seen;
  for (int n = 0; n < 2 * kEach; ++n) {
    const std::u16string section = u"Stamp" + Wide(std::to_string(n)) + language;
    const std::u16string name = Read(section, nameKey);
    EXPECT_EQ(Read(section, textKey), name + u" text") << Narrow(section);
    EXPECT_EQ(Read(section, ItmGetMemberName(a(), ITM_zdmWmID)), Wide(std::to_string(n))) << Narrow(section);
    seen.insert(name);
  }
  EXPECT_EQ(seen, AllNames());
}

// A program that reads the count and saves its stamp at that number, as the settings-file
// load does with a stamp past the end: the save reads the count again under the lock, so
// a stamp another program added meanwhile is not written over. Both ways a program may
// count: reading the count before each stamp, or once before all of its own.
TEST_F(ListRacesTest, TwoProgramsSavingStampsAtTheCountTheyReadKeepEveryStamp) {
  for (const bool countOnce : {false, true}) {
    SCOPED_TRACE(countOnce ? "count read once" : "count read before each stamp");
    const std::u16string language = CtxGetLanguageCode(a());
    ASSERT_TRUE(UlistSetStampCount(a(), 0));
    const std::vector<int> codes = ExitCodesOfChildrenAtOnce(2, [&](int child) {
      DriverContext* ctx = child == 0 ? a() : b();
      const std::int32_t first = UlistGetStampCount(ctx);
      for (int i = 0; i < kEach; ++i) {
        const std::u16string name = EntryName(child, i);
        ItmSetRawValue(ctx, ITM_zdmWmKind, 1);
        ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmWmCharName), name.c_str());
        ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmWmChar), (name + u" text").c_str());
        if (!UlistSaveStamp(ctx, countOnce ? first + i : UlistGetStampCount(ctx))) return 3;
      }
      return 0;
    });
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
    ASSERT_EQ(Read(language, u"StampCount"), u"24");
    const WCHAR* nameKey = ItmGetMemberName(a(), ITM_wdmWmCharName);
    std::set<std::u16string> seen;
    for (int n = 0; n < 2 * kEach; ++n) {
      const std::u16string section = u"Stamp" + Wide(std::to_string(n)) + language;
      EXPECT_EQ(Read(section, ItmGetMemberName(a(), ITM_zdmWmID)), Wide(std::to_string(n))) << Narrow(section);
      seen.insert(Read(section, nameKey));
    }
    EXPECT_EQ(seen, AllNames());
  }
}

// A preset saved as the sheet saves a new one: appended without its name, then its name
// and comment saved into the entry the append made. Each program writes only its own
// entry, however the two interleave.
TEST_F(ListRacesTest, TwoProgramsSavingNewPresetsKeepEveryName) {
  AddFromTwoPrograms([](DriverContext* ctx, const std::u16string& name) {
    const std::int32_t n = UcfAppendPreset(ctx, (u"C:\\Presets\\" + name + u".zst").c_str(), u"", u"");
    if (n < 0) _exit(3);
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmPresetName), name.c_str());
    ItmSetString(ctx, ItmFindDescriptor(ctx, ITM_wdmPresetComment), (name + u" comment").c_str());
    UlistSavePreset(ctx, n);
  });
  ExpectEveryPresetListedOnce();
}

}  // namespace
}  // namespace zunt::test

// Rewriting every user list of the sample printer after an upgrade: presets, a quality
// entry, stamps and free sizes are written again by this driver, the context's record
// stays, the printer's section is marked for a preset refresh, printer data is left
// alone on a connection, and a preset file that the shared settings INI names outside
// the data folders is never written.
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "printer/printer_info.h"
#include "rules_test_support.h"
#include "settingsfiles/free_size_store.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/quality_lists.h"
#include "settingsfiles/stamps.h"
#include "settingsfiles/user_list_reload.h"
#include "storage/fast_ini.h"
#include "storage/printer_paths.h"

#include "windows.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

constexpr char16_t kStale[] = u"StaleKey";
constexpr char16_t kOutside[] = u"C:\\Shared\\outside.zst";

std::string FileBytes(const std::u16string& path) {
  char* buffer = FastIniReadFile(path.c_str());
  std::string bytes = buffer ? buffer : "";
  FastIniFree(buffer);
  return bytes;
}

// The name of the file's first section, where a settings-file save puts its section.
std::u16string FirstSection(const std::u16string& path) {
  const std::string bytes = FileBytes(path);
  const std::size_t open = bytes.find('['), close = bytes.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return {};
  return std::u16string(bytes.begin() + static_cast<std::ptrdiff_t>(open) + 1,
                        bytes.begin() + static_cast<std::ptrdiff_t>(close));
}

// Printer data as name -> type and bytes, for a before-and-after comparison.
std::vector<std::pair<std::u16string, std::vector<BYTE>>> PrinterData(HANDLE printer) {
  std::vector<std::pair<std::u16string, std::vector<BYTE>>> all;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256] = {};
    std::vector<BYTE> data(64 * 1024);
    DWORD nameBytes = 0, type = 0, dataBytes = 0;
    if (EnumPrinterDataW(printer, i, name, sizeof name, &nameBytes, &type, data.data(), static_cast<DWORD>(data.size()),
                         &dataBytes) != ERROR_SUCCESS)
      break;
    data.resize(dataBytes);
    data.push_back(static_cast<BYTE>(type));
    all.emplace_back(name, std::move(data));
  }
  return all;
}

class UserListReloadTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    ctx_ = OpenFull();
    ASSERT_TRUE(ctx_);
    ini_ = CtxGetSettingsIniPath(ctx());
    folder_ = ini_.substr(0, ini_.rfind(u'\\'));
    CreateDirectoryW(folder_.c_str(), nullptr);
    CreateDirectoryW(u"C:\\Shared", nullptr);
    printer_ = CtxGetPrinterName(ctx());
  }
  DriverContext* ctx() { return ctx_.get(); }
  void Set(const std::u16string& section, const char16_t* key, const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key, value.c_str(), ini_.c_str()));
  }
  // A key that only an older driver's write could have left: gone once the section is
  // written again.
  void MarkStale(const std::u16string& section, const std::u16string& file) {
    ASSERT_FALSE(section.empty());
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), kStale, u"1", file.c_str()));
  }
  bool IsStale(const std::u16string& section, const std::u16string& file) {
    WCHAR value[8] = {};
    GetPrivateProfileStringW(section.c_str(), kStale, u"", value, 8, file.c_str());
    return value[0] != 0;
  }
  // Presets 0 (inside the data folder) and 1 (named outside it), a quality entry, five
  // stamps and ten free sizes, each marked stale.
  void MakeLists() {
    // The tests build their own lists: the user qualities installed with the printer are
    // set aside.
    for (const std::int32_t n : UlistStoredQualityEntries(ctx())) {
      const std::string digits = std::to_string(n);
      const std::u16string key = u"QualityList" + std::u16string(digits.begin(), digits.end());
      ASSERT_TRUE(WritePrivateProfileStringW(printer_.c_str(), key.c_str(), nullptr, ini_.c_str()));
      ASSERT_TRUE(WritePrivateProfileStringW(printer_.c_str(), (key + u"Name").c_str(), nullptr, ini_.c_str()));
    }
    const std::u16string preset = folder_ + u"\\user0000.zst";
    const std::u16string quality = folder_ + u"\\fine.zsq";
    Set(printer_, u"Count", u"2");
    Set(printer_, u"PresetList0", preset);
    Set(printer_, u"PresetList0Name", u"Posters");
    Set(printer_, u"PresetList1", kOutside);
    Set(printer_, u"PresetList1Name", u"Shared");
    UlistSavePresetFile(ctx(), 0);
    UlistSavePresetFile(ctx(), 1);
    Set(printer_, u"QualityCount", u"1");
    Set(printer_, u"QualityList0", quality);
    Set(printer_, u"QualityList0Name", u"Fine");
    UlistSaveQualityFile(ctx(), 0);
    for (std::int32_t n = 0; n < 5; ++n) UlistSaveStamp(ctx(), n);
    for (std::int32_t n = 0; n < 10; ++n) UlistSaveFreeSize(ctx(), n);

    MarkStale(FirstSection(preset), preset);
    MarkStale(FirstSection(quality), quality);
    MarkStale(FirstSection(kOutside), kOutside);
    for (std::int32_t n = 0; n < 5; ++n) MarkStale(u"Stamp" + Digit(n) + u"us", ini_);
    for (std::int32_t n = 0; n < 10; ++n) MarkStale(u"FreeSize" + Digit(n) + u"us", ini_);
    files_ = {preset, quality};
  }
  static std::u16string Digit(std::int32_t n) { return std::u16string(1, static_cast<char16_t>(u'0' + n)); }
  std::vector<std::uint8_t> Record() {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(ctx()->devmode);
    return std::vector<std::uint8_t>(bytes, bytes + DmGetRecordSize());
  }

  ContextPtr ctx_;
  std::u16string ini_, folder_, printer_;
  std::vector<std::u16string> files_;
};

TEST_F(UserListReloadTest, EveryListIsWrittenAgainAndTheRecordStays) {
  MakeLists();
  const std::string outside = FileBytes(kOutside);
  ASSERT_FALSE(outside.empty());
  ItmSetRawValue(ctx(), ITM_dmCopies, 3);
  const std::vector<std::uint8_t> record = Record();
  ASSERT_NE(GetPrivateProfileIntW(printer_.c_str(), u"PresetRefresh", 0, ini_.c_str()), 1u);
  ASSERT_TRUE(IsStale(u"Stamp2us", ini_));

  EXPECT_EQ(UlistReloadAll(nullptr, ctx()), 1);
  for (const std::u16string& file : files_) EXPECT_FALSE(IsStale(FirstSection(file), file)) << std::string(file.begin(), file.end());
  for (std::int32_t n = 0; n < 5; ++n) EXPECT_FALSE(IsStale(u"Stamp" + Digit(n) + u"us", ini_)) << n;
  for (std::int32_t n = 0; n < 10; ++n) EXPECT_FALSE(IsStale(u"FreeSize" + Digit(n) + u"us", ini_)) << n;
  EXPECT_EQ(FileBytes(kOutside), outside);  // named outside the data folders: never written
  EXPECT_EQ(GetPrivateProfileIntW(printer_.c_str(), u"PresetRefresh", 0, ini_.c_str()), 1u);
  EXPECT_EQ(Record(), record);
  EXPECT_EQ(std::u16string(CtxGetPrinterName(ctx())), printer_);
}

TEST_F(UserListReloadTest, PrinterDataIsStoredFirstOnlyForALocalPrinter) {
  // A section-2 value the record holds and printer data does not yet.
  ItmSetRawValue(ctx(), ITM_zdmPrinterMemory, 512);
  const auto before = PrinterData(Printer());

  ctx()->work->connectionState = 1;  // what the context remembers of a connection
  EXPECT_EQ(UlistReloadAll(nullptr, ctx()), 1);
  EXPECT_EQ(PrinterData(Printer()), before);

  ctx()->work->connectionState = 2;
  EXPECT_EQ(UlistReloadAll(Printer(), ctx()), 1);
  EXPECT_NE(PrinterData(Printer()), before);
}

// Every user may write the settings INI: a count is taken as 0 to 65,534 ...
TEST_F(UserListReloadTest, ListCountsAreReadWithinWhatAPackageLists) {
  struct Case {
    const char16_t* text;
    std::int32_t count;
  };
  for (const Case& c : {Case{u"12", 12}, Case{u"65534", 65534}, Case{u"65535", 65534}, Case{u"2147483647", 65534},
                        Case{u"4294967295", 0}, Case{u"-5", 0}, Case{u"", 0}}) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    Set(u"us", u"StampCount", c.text);
    Set(printer_, u"QualityCount", c.text);
    Set(printer_, u"Count", c.text);
    EXPECT_EQ(UlistGetStampCount(ctx()), c.count);
    EXPECT_EQ(UlistGetQualityCount(ctx()), c.count);
    EXPECT_EQ(UlistGetPresetCount(ctx()), c.count);
  }
}

// ... and the refresh walks only the entries stored, found from the file's names: a count
// of two thousand million with six stamps and two quality entries, one far behind the
// others, ends at once with each of them written again.
TEST_F(UserListReloadTest, TheRefreshWalksOnlyTheEntriesStored) {
  MakeLists();
  const std::u16string far = folder_ + u"\\far.zsq";
  Set(printer_, u"QualityList4000", far);
  Set(printer_, u"QualityList4000Name", u"Far");
  UlistSaveQualityFile(ctx(), 4000);
  MarkStale(FirstSection(far), far);
  UlistSaveStamp(ctx(), 4000);
  MarkStale(u"Stamp4000us", ini_);
  // Names that only look like entries.
  Set(printer_, u"QualityList07Name", u"leading zero");
  Set(printer_, u"QualityList5Comment", u"another key");
  Set(u"Stamp05us", u"zdmWmKind", u"1");
  Set(u"Stamp6de", u"zdmWmKind", u"1");
  Set(printer_, u"QualityCount", u"2147483647");
  Set(u"us", u"StampCount", u"2147483647");

  EXPECT_EQ(UlistStoredQualityEntries(ctx()), (std::vector<std::int32_t>{0, 4000}));
  EXPECT_EQ(UlistStoredStampNumbers(ctx()), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 4000}));
  EXPECT_EQ(UlistReloadAll(nullptr, ctx()), 1);
  EXPECT_FALSE(IsStale(FirstSection(files_[1]), files_[1]));
  EXPECT_FALSE(IsStale(FirstSection(far), far));
  for (std::int32_t n = 0; n < 5; ++n) EXPECT_FALSE(IsStale(u"Stamp" + Digit(n) + u"us", ini_)) << n;
  EXPECT_FALSE(IsStale(u"Stamp4000us", ini_));
}
}  // namespace
}  // namespace zunt::test

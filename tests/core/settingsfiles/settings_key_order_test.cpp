// A settings file whose section holds its keys in another order than a save writes them,
// or lacks some (a file of an older version, one edited by hand), loads on the sample
// printer exactly as the same keys in the order of a save.
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules_test_support.h"
#include "settingsfiles/settings_files.h"
#include "storage/fast_ini.h"

#include "windows.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

constexpr char16_t kFile[] = u"C:\\ProgramData\\office.zsd";

void WriteBytes(const WCHAR* path, const std::string& bytes) {
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(f);
}

// A saved file cut into its first section's header line, its key lines and what follows.
struct SavedFile {
  std::string header;
  std::vector<std::string> keys;
  std::string rest;
};

SavedFile Cut(const std::string& bytes) {
  SavedFile file;
  std::size_t at = bytes.find('\n') + 1;
  file.header = bytes.substr(0, at);
  while (at < bytes.size() && bytes[at] != '[') {
    const std::size_t end = bytes.find('\n', at);
    const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
    file.keys.push_back(bytes.substr(at, next - at));
    at = next;
  }
  file.rest = bytes.substr(at);
  return file;
}

std::string Join(const SavedFile& file, const std::vector<std::string>& keys) {
  std::string bytes = file.header;
  for (const std::string& key : keys) bytes += key;
  return bytes + file.rest;
}

using SettingsKeyOrderTest = TwoContextsTest;

TEST_F(SettingsKeyOrderTest, ShuffledAndMissingKeysLoadAsTheSameKeysInSavedOrder) {
  ItmSetRawValue(a(), ITM_dmCopies, 3);
  ItmSetRawValue(a(), ITM_zdmFuncSelectScale, 1);
  ItmSetRawValue(a(), ITM_zdmScaleH, 150);
  ItmSetString(a(), ItmFindDescriptor(a(), ITM_zdmHFString), u"Quarterly report");
  ASSERT_TRUE(SfileSave(Printer(), kFile, 0, a()));
  const SavedFile saved = Cut(ReadMachineText(kFile));
  ASSERT_GT(saved.keys.size(), 500u);
  // The keys a check below reads, and the header's, are never the ones left out.
  const auto keptAlways = [](const std::string& line) {
    for (const char* key : {"Zst", "dmCopies=", "zdmScaleH=", "zdmFuncSelectScale=", "zdmHFString="})
      if (line.starts_with(key)) return true;
    return false;
  };

  for (const int leftOutEvery : {0, 3, 2}) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < saved.keys.size(); ++i)
      if (leftOutEvery == 0 || i % leftOutEvery != 1 || keptAlways(saved.keys[i])) kept.push_back(saved.keys[i]);
    std::vector<std::string> shuffled = kept;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));

    std::vector<std::vector<std::uint8_t>> records;
    for (const auto* keys : {&kept, &shuffled}) {
      WriteBytes(kFile, Join(saved, *keys));
      ContextPtr ctx = OpenFull();
      ASSERT_TRUE(ctx);
      ASSERT_TRUE(SfileLoad(Printer(), kFile, 0, ctx.get())) << leftOutEvery;
      EXPECT_EQ(CtxGetLastError(ctx.get()), 0) << leftOutEvery;
      EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_dmCopies), 3u) << leftOutEvery;
      EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmScaleH), 150u) << leftOutEvery;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(ctx->devmode);
      records.emplace_back(bytes, bytes + DmGetRecordSize());
    }
    EXPECT_TRUE(records[0] == records[1]) << "left out every " << leftOutEvery;
  }
}

}  // namespace
}  // namespace zunt::test

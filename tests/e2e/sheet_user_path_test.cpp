// The preferences sheet as a person meets it through an application that keeps its device
// mode in a file: OK with nothing changed hands the device mode back as it came, and the
// preset box of each settings page applies the preset picked in it.
#include "sheet_machine_test.h"

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class SheetUserPathTest : public SheetMachineTest {};

// The first sheet starts from the printer's settings and reports nothing changed; the
// device mode it gave comes back byte for byte from a sheet whose pages were all looked
// at, and so does one kept from the user's own default settings (its call flag set).
TEST_F(SheetUserPathTest, OkWithoutAChangeGivesTheDeviceModeBackByteForByte) {
  HostResult r = Sheet("ok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("OK: 0 changed members of the output device mode\n"), std::string::npos) << r.out;
  const std::vector<char> first = Bytes(DevmodeFile());
  ASSERT_EQ(first.size(), 1236u);

  r = Sheet("page 1002\npage 1003\npage 1004\npage 1005\npage 1006\npage 1007\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("OK: 0 changed members of the output device mode\n"), std::string::npos) << r.out;
  EXPECT_EQ(Bytes(DevmodeFile()), first);

  // The byte of the environment flags that says the user's default settings were edited.
  constexpr std::size_t kUserDefaultFlagAt = 1219;
  std::vector<char> fromDefaults = first;
  fromDefaults[kUserDefaultFlagAt] = 1;
  WriteBytes(DevmodeFile(), fromDefaults);
  r = Sheet("ok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Bytes(DevmodeFile()), fromDefaults);
}

// A preset picked in the box of each settings page, by the mouse, is applied (its tray,
// output tray and media) and stays chosen, as the same preset picked as a tile.
TEST_F(SheetUserPathTest, ThePresetBoxOfEachSettingsPageAppliesThePresetPicked) {
  const struct {
    int page, box;
  } boxes[] = {{1002, 2036}, {1003, 2078}, {1004, 2095}, {1005, 2109}};
  for (const auto& b : boxes) {
    std::remove(DevmodeFile().c_str());
    const HostResult r =
        Sheet("page " + std::to_string(b.page) + "\nchoose " + std::to_string(b.box) + " CAD drawing\nok\n");
    ASSERT_EQ(r.code, 0) << b.page << r.out;
    for (const char* change : {"  zdmPresetNo (item 37): 0 -> 1\n", "  dmDefaultSource (item 13): 7 -> 287\n",
                               "  zdmOutputTrayID (item 53): 0 -> 40\n"})
      EXPECT_NE(r.out.find(change), std::string::npos) << b.page << change << r.out;
    const HostResult again = Sheet("page " + std::to_string(b.page) + "\nlook " + std::to_string(b.box) + "\nok\n");
    ASSERT_EQ(again.code, 0) << again.out;
    EXPECT_NE(again.out.find("shows:\n    CAD drawing\n"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("OK: 0 changed members"), std::string::npos) << again.out;
  }
}

}  // namespace
}  // namespace zunt::test

// The preferences sheet as a person meets it through an application that keeps its device
// mode in a file: OK with nothing changed hands the device mode back as it came, the preset
// box of each settings page applies the preset picked in it, the copies stay a number the
// printer takes, a text keeps what the code page has, the preset manager says that its
// list is stored at once, and a script that outlives the sheet fails on its line.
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

  r = Sheet("page 1002\npage 1003\npage 1004\npage 1005\npage 1006\nok\n");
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

// Copies the printer does not take: 0 is held at the least (1), and 100 is refused with
// one box, after which the field shows the copies it had.
TEST_F(SheetUserPathTest, CopiesStayANumberThePrinterTakes) {
  HostResult r = Sheet("page 1002\ntype 2030 0\nkey tab\nlook 2030\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("dmCopies"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("shows:\n    1"), std::string::npos) << r.out;

  r = Sheet("page 1002\ntype 2030 100\nkey tab\nanswer ok\nlook 2030\npage 1003\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  std::size_t boxes = 0;
  for (std::size_t at = r.out.find("message box \"The output tray holds at most 99"); at != std::string::npos;
       at = r.out.find("message box \"The output tray holds at most 99", at + 1))
    ++boxes;
  EXPECT_EQ(boxes, 1u) << r.out;
  EXPECT_NE(r.out.find("shows:\n    1"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("dmCopies"), std::string::npos) << r.out;
}

// A preset name typed with characters the code page (1252) lacks keeps the others in their
// order, and the preset list names the preset so.
TEST_F(SheetUserPathTest, APresetNameKeepsTheCharactersTheCodePageHasInOrder) {
  const struct {
    const char* typed;
    const char* kept;
  } names[] = {{"ab\xE5\xB1\xB1" "cd", "abcd"}, {"x\xF0\x9F\x98\x80y", "xy"}, {"Caf\xC3\xA9 A0", "Caf\xC3\xA9 A0"}};
  for (const auto& n : names) {
    const HostResult r = Sheet(std::string("page 1001\nclick 2002\nchoose 2139 #1\ntype 2145 ") + n.typed + "\nlook 2145\nclick 8\nok\n");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(std::string("shows:\n    ") + n.kept + "\n"), std::string::npos) << n.kept << r.out;
    const HostResult listed = RunHost("settings get 56 number=2");
    EXPECT_NE(listed.out.find(std::string("  name \"") + n.kept + "\"\n"), std::string::npos) << listed.out;
  }
}

// The preset manager's list is written as it changes, whatever closes the sheet: its
// hints say so, and a preset deleted in a cancelled sheet stays deleted.
TEST_F(SheetUserPathTest, ThePresetManagerSaysItsListIsStoredAtOnce) {
  const HostResult r = Sheet("page 1001\nclick 2002\nchoose 2139 #4\nhover 2140\nhover 2139\nclick 2140\nanswer ok\nclick 8\ncancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("hint \"Delete the selected preset. It leaves the list at once: Cancel does not bring it back.\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Cancel does not undo a change."), std::string::npos) << r.out;
  EXPECT_NE(RunHost("settings get 56 number=5").out.find("status 56: -1\n"), std::string::npos);
}

// A preset picked in the manager's list, or the one chosen after a delete there, is the
// job's preset: its settings and its number reach the device mode together.
TEST_F(SheetUserPathTest, ThePresetTheManagerLeavesChosenIsTheJobsPreset) {
  const struct {
    const char* script;
    const char* preset;
  } cases[] = {
      {"page 1001\nclick 2002\nchoose 2139 #1\nclick 8\nok\n", "  zdmPresetNo (item 37): 0 -> 1\n"},
      {"page 1001\nclick 2002\nchoose 2139 #2\nclick 2140\nanswer ok\nclick 8\nok\n", "  zdmPresetNo (item 37): 0 -> 2\n"},
  };
  for (const auto& c : cases) {
    std::remove(DevmodeFile().c_str());
    const HostResult r = Sheet(c.script);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(c.preset), std::string::npos) << c.script << r.out;
    EXPECT_NE(r.out.find("  dmDefaultSource (item 13): 7 -> 287\n"), std::string::npos) << c.script << r.out;
  }
}

// A script that goes on after the sheet closed, or ends with a box open, fails on its line
// and says what was in front.
TEST_F(SheetUserPathTest, AScriptThatOutlivesTheSheetFailsOnItsLine) {
  HostResult r = Sheet("page 1002\nok\nanswer ok\ncancel\n");
  EXPECT_NE(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("script line 3: the sheet closed before this line, after line 2 ran in the sheet on page 1002; "
                       "2 lines were not run"),
            std::string::npos)
      << r.out;

  r = Sheet("page 1002\ntype 2030 100\nkey tab\n");
  EXPECT_NE(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("script line 3: the script ended with message box \"The output tray holds at most 99"),
            std::string::npos)
      << r.out;

  r = Sheet("page 1002\ntype 2030 100\nok\n");
  EXPECT_NE(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("script line 3 (ok): message box \"The output tray holds at most 99"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace zunt::test

// The presets as a person meets them in the sample printer's sheets: a preset picked from
// the paper page's choice or as a tile of the presets page is applied and stays chosen, one saved through the save dialog
// is listed for the next program that asks, and the preset manager reorders and deletes.
#include "device_answers.h"
#include "run_host.h"
#include "support/machine_fixture.h"

#include "windows.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class PresetSheetTest : public MachineTest {
 protected:
  HostResult Sheet(const std::string& script) {
    const std::string path = MachineRoot() + "/script.txt";
    std::ofstream(path, std::ios::binary) << script;
    return RunHost("sheet --out '" + MachineRoot() + "/pictures' --script '" + path + "'");
  }
};

// The choice lists the printer's presets by name; the second ("CAD drawing": roll 1 to the
// stacker), reached with the arrow key and taken with Enter (which the dropped list keeps
// for itself: the sheet's OK is not pressed), is applied at once, and the device mode keeps
// it chosen.
TEST_F(PresetSheetTest, APresetPickedOnThePaperPageIsAppliedAndStaysChosen) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r = Sheet("page 1002\nclick 2036\nkey down\nkey enter\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char* change : {"  zdmPresetNo (item 37): 0 -> 1\n", "  dmDefaultSource (item 13): 7 -> 287\n",
                             "  zdmOutputTrayID (item 53): 0 -> 40\n"})
    EXPECT_NE(r.out.find(change), std::string::npos) << change << r.out;
}

// A tile picked on the presets page applies its preset and stays chosen, also a tile the
// list shows only after scrolling; a tray then changed by hand on the same page drops the
// preset.
TEST_F(PresetSheetTest, ATilePickedOnThePresetsPageStaysChosenUntilASettingIsChangedByHand) {
  const struct {
    const char* script;
    std::vector<const char*> changes;
  } cases[] = {
      {"choose 2001 #1\n",
       {"  zdmPresetNo (item 37): 0 -> 1\n", "  dmDefaultSource (item 13): 7 -> 287\n",
        "  zdmOutputTrayID (item 53): 0 -> 40\n"}},
      {"choose 2001 #4\n",
       {"  zdmPresetNo (item 37): 0 -> 4\n", "  dmDefaultSource (item 13): 7 -> 287\n",
        "  zdmMediaType (item 54): 1 -> 263\n"}},
      {"choose 2001 #1\nchoose 2007 Roll 2\n",
       {"  zdmPresetNo (item 37): 0 -> -1\n", "  dmDefaultSource (item 13): 7 -> 288\n",
        "  zdmOutputTrayID (item 53): 0 -> 40\n"}},
  };
  ASSERT_EQ(RunHost("install").code, 0);
  for (const auto& c : cases) {
    const HostResult r = Sheet(std::string("page 1001\n") + c.script + "ok\n");
    ASSERT_EQ(r.code, 0) << c.script << r.out;
    for (const char* change : c.changes) EXPECT_NE(r.out.find(change), std::string::npos) << c.script << change << r.out;
  }
}

// A preset saved under a new name joins the list after the printer's five; a second
// program lists it by that name.
TEST_F(PresetSheetTest, APresetSavedThroughTheDialogIsListedInTheNextProgram) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r = Sheet("page 1002\nclick 2038\ntype 2452 Night plots\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dialog \"Save preset\": "), std::string::npos) << r.out;
  const HostResult listed = RunHost("settings get 56 number=6");
  ASSERT_EQ(listed.code, 0) << listed.out;
  EXPECT_NE(listed.out.find("  name \"Night plots\"\n"), std::string::npos) << listed.out;
}

// On the preset manager's page the second preset moves down a place and is then deleted
// (the question answered with OK): the list keeps the others in their order, one fewer, and its last keys are emptied.
TEST_F(PresetSheetTest, ThePresetManagerMovesAndDeletesAPreset) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r = Sheet("page 1001\nclick 2002\nchoose 2139 #1\nclick 2144\nclick 2140\nanswer ok\nclick 8\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  const char* const names[] = {"Standard", "Poster photo", "Check plot draft", "Tracing paper"};
  for (int n = 1; n <= 4; ++n) {
    const HostResult listed = RunHost("settings get 56 number=" + std::to_string(n));
    EXPECT_NE(listed.out.find("  name \"" + std::string(names[n - 1]) + "\"\n"), std::string::npos) << listed.out;
  }
  EXPECT_NE(RunHost("settings get 56 number=5").out.find("status 56: -1\n"), std::string::npos);
}

// A preset that cannot be stored, its folder write-protected, says why in the system's
// words and keeps the sheet open on the settings not stored; nothing is listed.
TEST_F(PresetSheetTest, APresetThatCannotBeStoredSaysWhyAndKeepsTheSheetOpen) {
  ASSERT_EQ(RunHost("install").code, 0);
  // The data folder of the settings INI and the preset files: read, never written.
  SECURITY_DESCRIPTOR descriptor{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  std::vector<std::uint8_t> acl(256);
  ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl.data()), static_cast<DWORD>(acl.size()), ACL_REVISION));
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  ASSERT_TRUE(AddAccessAllowedAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION,
                                  FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, everyone));
  FreeSid(everyone);
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE));
  ASSERT_TRUE(SetFileSecurityW(u"C:\\_zunt", DACL_SECURITY_INFORMATION, &descriptor));

  const HostResult r = Sheet("page 1002\nclick 2038\ntype 2452 Night plots\nok\nanswer ok\npicture after\ncancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  message box \"Access is denied."), std::string::npos) << r.out;
  // The box answered, the sheet is still in front.
  EXPECT_NE(r.out.find("  picture \"after\" on page 1002"), std::string::npos) << r.out;
  EXPECT_NE(RunHost("settings get 56 number=6").out.find("status 56: -1\n"), std::string::npos);
}

// Delete asks first; Cancel keeps the preset listed where it was.
TEST_F(PresetSheetTest, DeleteAsksAndCancelKeepsThePreset) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r = Sheet("page 1001\nclick 2002\nchoose 2139 #2\nclick 2140\nanswer cancel\nclick 8\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  message box \"Do you want to delete the selected preset from the list?"), std::string::npos)
      << r.out;
  EXPECT_NE(RunHost("settings get 56 number=3").out.find("  name \"Poster photo\"\n"), std::string::npos);
  EXPECT_NE(RunHost("settings get 56 number=5").out.find("  name \"Tracing paper\"\n"), std::string::npos);
}

// The presets page's buttons: "Standard" goes back to the first preset; "Change..." opens the
// preset's own pages starting on the layout page, whose Cancel leaves the preset as it was.
TEST_F(PresetSheetTest, ThePresetsPageButtonsDoWhatTheySay) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult standard = Sheet("page 1001\nchoose 2001 #1\nclick 2034\nok\n");
  ASSERT_EQ(standard.code, 0) << standard.out;
  EXPECT_NE(standard.out.find("OK: 0 changed members"), std::string::npos) << standard.out;

  const HostResult change = Sheet("page 1001\nchoose 2001 #1\nclick 2003\npicture nested\ncancel\nok\n");
  ASSERT_EQ(change.code, 0) << change.out;
  EXPECT_NE(change.out.find("  picture \"nested\" in \"ZUNT Sample\""), std::string::npos) << change.out;
  EXPECT_NE(change.out.find("  zdmPresetNo (item 37): 0 -> 1\n"), std::string::npos) << change.out;
}

// "Manage..." opens the preset manager as a dialog of its own; the tiles' shortcut menu
// (the right button on a tile) offers it and "Change...", and each entry does what its
// button does: the manager opens on the tile chosen, "Change..." opens the preset's pages.
TEST_F(PresetSheetTest, ManageAndTheTilesMenuOpenTheManagerAndThePresetsPages) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r = Sheet(
      "page 1001\nclick 2002\nlook 2145\nclick 8\n"
      "rclick 2001 #1\npicture tilemenu\nmenu Manage presets...\nlook 2145\nclick 8\n"
      "rclick 2001 #0\nmenu #1\npicture nested\ncancel\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::size_t first = r.out.find("  dialog \"Manage presets\": ");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control 2145 in \"Manage presets\" shows:\n    Standard\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  shortcut menu \"Manage presets...\", \"Change...\": "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  picture \"tilemenu\" in a shortcut menu: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control 2145 in \"Manage presets\" shows:\n    CAD drawing\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  picture \"nested\" in \"ZUNT Sample\""), std::string::npos) << r.out;

  // A script that asks for an entry the menu lacks, or a tile out of view, is told so.
  const HostResult words = Sheet("page 1001\nrclick 2001 #0\nmenu Print now\n");
  EXPECT_NE(words.out.find("the menu has no entry \"Print now\""), std::string::npos) << words.out;
  const HostResult hidden = Sheet("page 1001\nrclick 2001 #3\n");
  EXPECT_NE(hidden.out.find("entry 3 of control 2001 is out of view"), std::string::npos) << hidden.out;
}

// The tiles' menu taken with the keys, as a menu is: the arrows move the highlight (which
// the menu's picture shows) and Enter takes it, the letter an entry marks takes that entry
// at once, and Escape closes the menu with nothing taken.
TEST_F(PresetSheetTest, TheTilesMenuTakesItsKeys) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r = Sheet(
      "page 1001\nrclick 2001 #1\nkey down\nkey down\nkey up\npicture lit\nkey return\nlook 2145\nclick 8\n"
      "rclick 2001 #0\nkey c\npicture nested\ncancel\n"
      "click 2034\nrclick 2001 #1\nkey escape\nlook 2408\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("control 2145 in \"Manage presets\" shows:\n    CAD drawing\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  picture \"nested\" in \"ZUNT Sample\""), std::string::npos) << r.out;
  // Escape left the presets page in front, the second tile chosen by the press that opened
  // the menu.
  EXPECT_NE(r.out.find("control 2408 on page 1001 shows:\n    CAD drawing\n"), std::string::npos) << r.out;
  // The highlighted entry is drawn in the selection's colours: the first, after down, down
  // and up, is "Manage presets...".
  EXPECT_NE(r.out.find("  picture \"lit\" in a shortcut menu: "), std::string::npos) << r.out;
}

// "From printer" in the manager asks the printer that answers over its link: nothing is
// warned of, and the trays the printer reports (roll 1 its first chapter separator) are
// still the sheet's after the manager applied its preset and was closed (the device's
// items it kept aside are stored back by "Manage...").
TEST_F(PresetSheetTest, FromPrinterOverAnAnsweringPrinterKeepsItsTrays) {
  ASSERT_EQ(RunHost("install").code, 0);
  ASSERT_TRUE(AnswerOverTheLink(CoverAndSeparatorOnRoll1()));
  const HostResult r = Sheet(
      "page 1001\nclick 2002\nchoose 2139 #2\nclick 2141\nclick 8\npage 1005\nclick 2113\n"
      "choose 2771 Roll 1   (separator feed 1)\ncancel\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("message box"), std::string::npos) << r.out;
}

// On a printer without a link the manager's "From the printer" says that the printer could
// not be asked, as the trays page does, and then still brings the presets up to date: the
// manager stays open on the first preset.
TEST_F(PresetSheetTest, FromPrinterWithoutALinkSaysThePrinterCouldNotBeAsked) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r = Sheet("page 1001\nclick 2002\nchoose 2139 #2\nclick 2141\nanswer ok\nlook 2145\nclick 8\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::size_t warned = r.out.find("  message box \"The device information could not be read from the printer.");
  ASSERT_NE(warned, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control 2145 in \"Manage presets\" shows:\n    Standard\n", warned), std::string::npos) << r.out;
}

}  // namespace
}  // namespace zunt::test

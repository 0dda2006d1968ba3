// `zunthost sheet`: the sample printer's sheets opened as an application opens them, a
// person's script played in them, each page drawn as a PNG and the device mode's changes
// reported.
#include "package_copy.h"
#include "render.h"  // ReadPng
#include "run_host.h"
#include "support/machine_fixture.h"
#include "zunt/devmode/devmode_record.h"

#include "dialogs/windlg.h"  // IDOK
#include "winspool.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class SheetCommandTest : public MachineTest {
 protected:
  std::string Dir() const { return MachineRoot() + "/pictures"; }
  std::string Script(const std::string& text) const {
    const std::string path = MachineRoot() + "/script.txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string expected_;
};

// The pictures the command names, one "  page ID "TITLE": PATH" line each.
std::vector<std::string> PicturePaths(const std::string& out) {
  std::vector<std::string> paths;
  for (std::size_t at = 0; (at = out.find("\n  page ", at)) != std::string::npos; ++at) {
    const std::size_t path = out.find("\": ", at) + 3, end = out.find('\n', at + 1);
    paths.push_back(out.substr(path, end - path));
  }
  return paths;
}

// The colours of a picture, up to `most`.
std::size_t Colours(const zunt::raster::Surface& s, std::size_t most) {
  std::set<std::uint32_t> seen;
  for (int y = 0; y < s.height && seen.size() < most; ++y)
    for (int x = 0; x < s.width; ++x) seen.insert(zunt::raster::ReadPixel(s, x, y));
  return seen.size();
}

TEST_F(SheetCommandTest, EveryPageIsDrawnAndCancelChangesNothing) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r = RunHost("sheet --out '" + Dir() + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.rfind("Printing preferences of \"ZUNT Sample\"\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("  page 1002 \"Paper\": " + Dir() + "/1002-paper.png\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nCancel: the application keeps its device mode, no change\n"), std::string::npos) << r.out;
  // One picture a page, each of the whole sheet: the same size, drawn, and each page its own.
  const std::vector<std::string> paths = PicturePaths(r.out);
  ASSERT_GE(paths.size(), 2u) << r.out;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Dir())) files += entry.path().extension() == ".png";
  EXPECT_EQ(files, paths.size());
  std::vector<zunt::raster::Bitmap> pictures;
  for (const std::string& path : paths) {
    std::string error;
    pictures.push_back(zuntrender::ReadPng(path, &error));
    ASSERT_TRUE(pictures.back().Valid()) << path << ": " << error;
    EXPECT_EQ(pictures.back().View().width, pictures.front().View().width) << path;
    EXPECT_EQ(pictures.back().View().height, pictures.front().View().height) << path;
    EXPECT_GE(Colours(pictures.back().View(), 4), 4u) << path;  // caption, face, frames, text
  }
  EXPECT_GT(zuntrender::Compare(pictures[0].View(), pictures[1].View()).differing, 0u);

  // The printer-properties sheet: its own pages.
  const HostResult device = RunHost("sheet --device --out '" + Dir() + "/device'");
  ASSERT_EQ(device.code, 0) << device.out;
  EXPECT_EQ(device.out.rfind("Printer properties of \"ZUNT Sample\"\n", 0), 0u) << device.out;
  EXPECT_FALSE(PicturePaths(device.out).empty()) << device.out;
  EXPECT_NE(device.out.find("\nCancel: nothing stored\n"), std::string::npos) << device.out;
}

// A German printer's pictures are named by their German titles, letters outside ASCII kept
// ("Deckblätter", "Qualität"), signs still dashes.
TEST_F(SheetCommandTest, PictureNamesKeepTheTitlesLetters) {
  const std::filesystem::path package = CopyGermanPackage(std::filesystem::path(MachineRoot()) / "german-package");
  ASSERT_EQ(RunHost("install --package '" + package.string() + "'").code, 0);
  const HostResult r = RunHost("sheet --out '" + Dir() + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char* name : {"1042-deckbl\xc3\xa4tter.png", "1006-qualit\xc3\xa4t.png"}) {
    EXPECT_NE(r.out.find("\": " + Dir() + "/" + name + "\n"), std::string::npos) << name << "\n" << r.out;
    EXPECT_TRUE(std::filesystem::exists(Dir() + "/" + name)) << name;
  }
}

TEST_F(SheetCommandTest, TabbingThroughEveryPageThenOkUpgradesAnOlderMinorVersion) {
  ASSERT_EQ(RunHost("install").code, 0);
  // The printer keeps a device mode of this model written by the version before this one's
  // minor version (as an older driver left it).
  {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"ZUNT Sample"), &printer, &administer));
    const LONG size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(u"ZUNT Sample"), nullptr, nullptr, 0);
    ASSERT_GT(size, static_cast<LONG>(kDmPrivateVersionAt + 4));
    std::vector<BYTE> devmode(static_cast<std::size_t>(size));
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(u"ZUNT Sample"),
                                  reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr, DM_OUT_BUFFER),
              IDOK);
    std::uint32_t version = 0;
    std::memcpy(&version, devmode.data() + kDmPrivateVersionAt, 4);
    ASSERT_GT(version % 100, 0u);
    const std::uint32_t older = version - 1;
    std::memcpy(devmode.data() + kDmPrivateVersionAt, &older, 4);
    PRINTER_INFO_8W kept{reinterpret_cast<DEVMODEW*>(devmode.data())};
    ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&kept), 0));
    ClosePrinter(printer);
    expected_ = "  privateVersion: " + std::to_string(older) + " -> " + std::to_string(version) + "\n";
  }
  const HostResult pages = RunHost("sheet --out '" + Dir() + "'");
  ASSERT_EQ(pages.code, 0) << pages.out;
  std::string tabs, keys = "key tab\nkey tab\nkey tab\nkey shift+tab\n";
  for (std::size_t i = 1; i < PicturePaths(pages.out).size(); ++i) tabs += "page next\n";
  ASSERT_FALSE(tabs.empty());

  // Every page shown, the focus moved through each page's controls with the keyboard.
  std::string everyPage = keys;
  for (std::size_t i = 1; i < PicturePaths(pages.out).size(); ++i) everyPage += "page next\n" + keys;
  const HostResult ok = RunHost("sheet --out '" + Dir() + "' --script '" + Script(everyPage + "ok\n") + "'");
  ASSERT_EQ(ok.code, 0) << ok.out;
  EXPECT_NE(ok.out.find("\nOK: "), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find(expected_), std::string::npos) << ok.out;

  // One page too many: the script stops there, and the sheet is cancelled.
  const HostResult past = RunHost("sheet --out '" + Dir() + "' --script '" + Script(tabs + "page next\nok\n") + "'");
  EXPECT_EQ(past.code, 1) << past.out;
  EXPECT_NE(past.out.find("zunthost: sheet: script line " + std::to_string(PicturePaths(pages.out).size()) +
                          ": no page after this one\n"),
            std::string::npos)
      << past.out;
  const HostResult missing = RunHost("sheet --out '" + Dir() + "' --script '" + Script("click 9999\n") + "'");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("zunthost: sheet: script line 1: no control 9999 on page "), std::string::npos)
      << missing.out;
}

TEST_F(SheetCommandTest, ABrokenScriptOrCommandLineOpensNothing) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string junk = MachineRoot() + "/junk.devmode";
  std::ofstream(junk, std::ios::binary) << "not a device mode";
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"sheet --script '" + Script("page 1002\nclick\n") + "' --out '" + Dir() + "'",
       "zunthost: sheet: " + MachineRoot() + "/script.txt: line 2: click needs a control id\n"},
      {"sheet --script '" + MachineRoot() + "/none.txt' --out '" + Dir() + "'",
       "zunthost: sheet: cannot read the script " + MachineRoot() + "/none.txt\n"},
      {"sheet", "zunthost: sheet: --out DIR is needed\n"},
      {"sheet --out '" + Dir() + "' --colour", "zunthost: sheet: bad argument --colour\n"},
      {"sheet 'No Such Printer' --out '" + Dir() + "'", "zunthost: no printer \"No Such Printer\"\n"},
      {"sheet --out '" + Dir() + "' --devmode '" + junk + "'",
       "zunthost: sheet: " + junk + " is not a device mode (its sizes do not match the file)\n"},
      {"sheet --device --out '" + Dir() + "' --devmode '" + MachineRoot() + "/app.devmode'",
       "zunthost: sheet: --devmode is for the printing-preferences sheet, not --device\n"},
  };
  for (const auto& c : cases) {
    const HostResult r = RunHost(c.args);
    EXPECT_EQ(r.code, 1) << c.args;
    EXPECT_EQ(r.out, c.message) << c.args;
  }
  EXPECT_FALSE(std::filesystem::exists(Dir()));  // refused before anything was made
}

// The sample script a new user would write (samples/new-user.script): the device mode the
// sheet hands back carries exactly what the script chose, and every box of the script
// closed.
TEST_F(SheetCommandTest, ANewUsersFirstJobReachesTheDeviceMode) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r =
      RunHost("sheet --out '" + Dir() + "' --script '" + std::string(ZUNT_SOURCE_DIR) + "/samples/new-user.script'");
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char* change : {"  dmPaperSize (item 8): 1 -> 66\n", "  dmCopies (item 12): 1 -> 5\n",
                             "  dmDefaultSource (item 13): 7 -> 288\n", "  dmCollate (item 19): 0 -> 1\n",
                             "  zdmOutputTrayID (item 53): 0 -> 41\n", "  zdmBrightness (item 138): 0 -> 3\n"})
    EXPECT_NE(r.out.find(change), std::string::npos) << change << r.out;
}

// A tile picked on the presets page leaves the hot cursor showing; a radio button pressed
// after it is taken as a picture's click, and the sheet's OK still closes the sheet.
TEST_F(SheetCommandTest, OkClosesTheSheetAfterATilePickAndARadioButton) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r = RunHost("sheet --out '" + Dir() + "' --script '" +
                               Script("page 1001\nchoose 2001 #1\npage 1002\nchoose 2017 A2\nclick 21\nok\n") + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("stayed open"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  dmPaperSize (item 8): "), std::string::npos) << r.out;
}

// The A1 drawing of samples/landscape-a1.script: the orientation picture turns the sheet
// without a box; at OK the page warns that A1 in landscape comes from a roll, Cancel keeps
// the sheet open and the second OK, taken, closes it with landscape in the device mode.
// The page, both boxes and the picture's hint are drawn.
TEST_F(SheetCommandTest, AnA1DrawingTurnedByItsPictureIsWarnedAboutOnceEachOk) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r =
      RunHost("sheet --out '" + Dir() + "' --script '" + std::string(ZUNT_SOURCE_DIR) + "/samples/landscape-a1.script'");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::size_t orientation = r.out.find("  dmOrientation (item ");
  ASSERT_NE(orientation, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(r.out.find(':', orientation), 9), ": 1 -> 2\n") << r.out;
  std::size_t boxes = 0;
  for (std::size_t at = 0; (at = r.out.find("\n  message box \"A0 and A1 sheets in landscape", at)) != std::string::npos; ++at)
    ++boxes;
  EXPECT_EQ(boxes, 2u) << r.out;
  EXPECT_NE(r.out.find("\n  hint \"Click the picture to change the orientation.\": "), std::string::npos) << r.out;
  for (const std::string& picture : {std::string("1002-paper.png"), std::string("hint-1-2014.png")})
    EXPECT_TRUE(std::filesystem::exists(Dir() + "/" + picture)) << picture << "\n" << r.out;
}

// The bypass is fed by hand: choosing it tells so in a box of its own text, and OK keeps it.
TEST_F(SheetCommandTest, TheBypassTellsThatItIsFedByHand) {
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult r =
      RunHost("sheet --out '" + Dir() + "' --script '" + Script("page 1002\nchoose 2007 #3\nanswer ok\nok\n") + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\n  message box \"Paper from the bypass is fed by hand: place each sheet when the printer asks "
                       "for it.\": "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n  dmDefaultSource (item 13): 7 -> 4\n"), std::string::npos) << r.out;
}

// An application keeps the device mode the sheet hands back and opens the next sheet with
// it: that sheet's pages show the first one's choices as they stood when OK was pressed,
// and a sheet opened without it shows the printer's own settings.
TEST_F(SheetCommandTest, TheKeptDeviceModeOpensTheNextSheetWithItsChoices) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string kept = MachineRoot() + "/app.devmode";
  const HostResult first = RunHost("sheet --out '" + Dir() + "/first' --devmode '" + kept + "' --script '" +
                                   std::string(ZUNT_SOURCE_DIR) + "/samples/new-user.script'");
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_NE(first.out.find("The device mode (" + std::to_string(std::filesystem::file_size(kept)) +
                           " bytes) is kept in " + kept + "\n"),
            std::string::npos)
      << first.out;
  const HostResult second = RunHost("sheet --out '" + Dir() + "/second' --devmode '" + kept + "'");
  ASSERT_EQ(second.code, 0) << second.out;
  EXPECT_NE(second.out.find("\nCancel: the application keeps its device mode, no change\n"), std::string::npos);
  const HostResult fresh = RunHost("sheet --out '" + Dir() + "/fresh'");
  ASSERT_EQ(fresh.code, 0) << fresh.out;
  for (const char* page : {"1002-paper.png", "1004-finishing.png"}) {
    SCOPED_TRACE(page);
    std::string error;
    const auto chosen = zuntrender::ReadPng(Dir() + "/first/" + page, &error);
    const auto reopened = zuntrender::ReadPng(Dir() + "/second/" + page, &error);
    const auto printers = zuntrender::ReadPng(Dir() + "/fresh/" + page, &error);
    ASSERT_TRUE(chosen.Valid() && reopened.Valid() && printers.Valid()) << error;
    EXPECT_EQ(zuntrender::Compare(chosen.View(), reopened.View()).differing, 0u);
    EXPECT_GT(zuntrender::Compare(printers.View(), reopened.View()).differing, 0u);
  }
}

}  // namespace
}  // namespace zunt::test

// The watermarks of the sample printer as a person keeps them on the layout page: a new
// text watermark made in its dialog is stored after the printer's five own ones, where the
// next program finds it; an edited one keeps its place; a deleted one goes once the
// question is answered, and the printer's own ones cannot be deleted; a full list of 32
// takes no more.
#include "run_host.h"
#include "sheet_machine_test.h"

#include "ini/ini.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class WatermarkSheetTest : public SheetMachineTest {
 protected:
  WatermarkSheetTest() : SheetMachineTest(false) {}
  std::string SettingsIni() { return ReadMachineText(u"C:\\_zunt\\zuntuser.ini"); }
  // A section of the settings INI as text, up to the next section.
  std::string Section(const std::string& name) {
    const std::string ini = SettingsIni();
    const std::size_t at = ini.find("[" + name + "]");
    if (at == std::string::npos) return {};
    return ini.substr(at, ini.find("\n[", at + 1) - at);
  }
};

constexpr char kBitmap[] = "colour_colour.bmp";  // an 8-bit bitmap of the package

constexpr char kNewStamp[] =
    "page 1003\nclick 2091\ntype 2310 Checked\ntype 2312 CHECKED BY PM\nchoose 2314 Times New Roman\nok\n";

TEST_F(WatermarkSheetTest, ANewTextWatermarkIsStoredAfterThePrintersOwn) {
  const HostResult r = Sheet(std::string(kNewStamp) + "ok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dialog \"Text watermark\": "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  zdmWmID (item 118): 0 -> 5\n"), std::string::npos) << r.out;

  const std::string stamp = Section("Stamp5us");
  EXPECT_NE(stamp.find("wdmWmCharName=Checked\r\n"), std::string::npos) << stamp;
  EXPECT_NE(stamp.find("wdmWmChar=CHECKED BY PM\r\n"), std::string::npos) << stamp;
  EXPECT_NE(stamp.find("wdmWmFontName=Times New Roman\r\n"), std::string::npos) << stamp;
  EXPECT_NE(Section("us").find("StampCount=6\r\n"), std::string::npos) << Section("us");
  EXPECT_NE(Section("Stamp4us").find("wdmWmCharName=As built\r\n"), std::string::npos) << Section("Stamp4us");
}

// An image watermark keeps its kind, name and file.
TEST_F(WatermarkSheetTest, ANewImageWatermarkIsStoredWithItsKind) {
  std::filesystem::create_directories(MachineRoot() + "/drives/c/Plans");
  std::filesystem::copy_file(PackageDir() + "/pictures/" + kBitmap, MachineRoot() + "/drives/c/Plans/logo.bmp");
  const HostResult r = Sheet("page 1003\nclick 2092\ntype 2339 Site plan\ntype 2341 C:\\Plans\\logo.bmp\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dialog \"Image watermark\": "), std::string::npos) << r.out;
  const std::string stamp = Section("Stamp5us");
  EXPECT_NE(stamp.find("zdmWmKind=2\r\n"), std::string::npos) << stamp;
  EXPECT_NE(stamp.find("wdmWmImageName=Site plan\r\n"), std::string::npos) << stamp;
  EXPECT_NE(stamp.find("wdmWmImage=C:\\Plans\\logo.bmp\r\n"), std::string::npos) << stamp;
}

// The dialog's Default button brings the size and the face back and leaves name and text.
TEST_F(WatermarkSheetTest, TheDefaultButtonBringsTheLookBackAndKeepsTheText) {
  const HostResult r = Sheet(
      "page 1003\nclick 2091\ntype 2310 Checked\ntype 2312 CHECKED\nchoose 2314 Times New Roman\n"
      "type 2322 200\nclick 2330\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string stamp = Section("Stamp5us");
  EXPECT_NE(stamp.find("wdmWmChar=CHECKED\r\n"), std::string::npos) << stamp;
  EXPECT_NE(stamp.find("wdmWmFontPoint=72\r\n"), std::string::npos) << stamp;
  EXPECT_NE(stamp.find("wdmWmFontName=Arial\r\n"), std::string::npos) << stamp;
}

TEST_F(WatermarkSheetTest, ACancelledNewWatermarkStoresNothing) {
  const HostResult r = Sheet("page 1003\nclick 2091\ntype 2310 Checked\ncancel\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(Section("us").find("StampCount=5\r\n"), std::string::npos) << Section("us");
  EXPECT_EQ(SettingsIni().find("Checked"), std::string::npos);
  EXPECT_EQ(r.out.find("zdmWm"), std::string::npos) << r.out;
}

// The edit dialog carries its own title, and the changed watermark keeps its number.
TEST_F(WatermarkSheetTest, AnEditedWatermarkKeepsItsPlace) {
  ASSERT_EQ(Sheet(std::string(kNewStamp) + "ok\n").code, 0);
  const HostResult r = Sheet(
      "page 1003\nchoose 2089 #5\nclick 2090\ntype 2310 Approved\ntype 2312 APPROVED\nlook 2328\ntype 2328 40\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dialog \"Change the text watermark\": "), std::string::npos) << r.out;
  // The density is a whole percent, shown and stored as typed.
  EXPECT_NE(r.out.find("shows:\n    50\n"), std::string::npos) << r.out;
  const std::string stamp = Section("Stamp5us");
  EXPECT_NE(stamp.find("wdmWmCharName=Approved\r\n"), std::string::npos) << stamp;
  EXPECT_NE(stamp.find("wdmWmChar=APPROVED\r\n"), std::string::npos) << stamp;
  EXPECT_NE(stamp.find("wdmWmDensity=40\r\n"), std::string::npos) << stamp;
  EXPECT_NE(Section("us").find("StampCount=6\r\n"), std::string::npos);
  EXPECT_EQ(SettingsIni().find("Checked"), std::string::npos);
}

// Delete asks first; Cancel keeps the watermark, OK removes it and turns the watermark
// off. The printer's own five cannot be deleted: their button is greyed, and the script's
// click on it is refused.
TEST_F(WatermarkSheetTest, DeletingAWatermarkAsksAndLeavesThePrintersOwn) {
  ASSERT_EQ(Sheet(std::string(kNewStamp) + "ok\n").code, 0);
  const HostResult kept = Sheet("page 1003\nchoose 2089 #5\nclick 2406\nanswer cancel\nok\n");
  ASSERT_EQ(kept.code, 0) << kept.out;
  EXPECT_NE(kept.out.find("  message box \"Do you want to delete this watermark?\": "), std::string::npos) << kept.out;
  EXPECT_NE(Section("Stamp5us").find("wdmWmCharName=Checked\r\n"), std::string::npos);

  const HostResult gone = Sheet("page 1003\nclick 2088\nchoose 2089 #5\nclick 2406\nanswer ok\nok\n");
  ASSERT_EQ(gone.code, 0) << gone.out;
  EXPECT_NE(Section("us").find("StampCount=5\r\n"), std::string::npos) << Section("us");
  EXPECT_EQ(gone.out.find("zdmFuncSelectWaterMark"), std::string::npos) << gone.out;

  const HostResult fixed = Sheet("page 1003\nchoose 2089 #4\nclick 2406\nok\n");
  EXPECT_NE(fixed.out.find("control 2406 on page 1003 is hidden or greyed"), std::string::npos) << fixed.out;
  EXPECT_NE(Section("Stamp4us").find("wdmWmCharName=As built\r\n"), std::string::npos);
}

// With 32 watermarks stored the three new buttons are greyed; with 31 a new one is taken.
TEST_F(WatermarkSheetTest, AFullListTakesNoNewWatermark) {
  const std::u16string ini = u"C:\\_zunt\\zuntuser.ini";
  ASSERT_EQ(Sheet("page 1003\nok\n").code, 0);  // the settings INI as a first use leaves it
  for (int i = 5; i < 32; ++i) {
    const std::u16string section = u"Stamp" + std::u16string(1, u'0' + i / 10) + std::u16string(1, u'0' + i % 10) + u"us";
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"zdmWmKind", u"1", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmWmCharName", u"Sheet", ini.c_str()));
  }
  ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"StampCount", u"32", ini.c_str()));
  for (const char* button : {"2091", "2092", "2407"}) {
    const HostResult r = Sheet("page 1003\nclick " + std::string(button) + "\nok\n");
    EXPECT_NE(r.out.find("control " + std::string(button) + " on page 1003 is hidden or greyed"), std::string::npos)
        << r.out;
  }
  ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"StampCount", u"31", ini.c_str()));
  const HostResult r = Sheet(std::string(kNewStamp) + "ok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(Section("Stamp31us").find("wdmWmCharName=Checked\r\n"), std::string::npos) << Section("Stamp31us");
  EXPECT_NE(Section("us").find("StampCount=32\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zunt::test

// The colour profiles of the sample printer as a person keeps them: the colour-quality
// dialog's "Profiles..." lists the profiles shipped for the printer's papers beside the
// printer's own matchings; a profile added with its name and file is chosen for the page
// and kept in the settings INI for the next program; a file that is no profile of this
// printer is refused by the file dialog and by the entry dialog's OK; the shipped
// profiles can be neither changed nor deleted, added ones can.
#include "run_host.h"
#include "sheet_machine_test.h"

#include "windows.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class ColourProfileSheetTest : public SheetMachineTest {
 protected:
  void SetUp() override {
    SheetMachineTest::SetUp();
    const std::string folder = MachineRoot() + "/drives/c/Profiles";
    std::filesystem::create_directories(folder);
    // A profile made for this printer (the shipped one for photo paper under another
    // name), and a text file with the profiles' extension.
    std::filesystem::copy_file(PackageDir() + "/zuntphoto.zcm", folder + "/vinyl.zcm");
    std::ofstream(folder + "/notes.zcm", std::ios::binary) << "Profiles to try on the new roll stock.\r\n";
  }
  static bool Has(const HostResult& r, const std::string& line) { return r.out.find(line) != std::string::npos; }
  // A key of the user's settings INI, as a second program reads it.
  static std::string Ini(const char16_t* section, const char16_t* key) {
    WCHAR out[MAX_PATH] = {};
    GetPrivateProfileStringW(section, key, u"<none>", out, MAX_PATH, u"C:\\_zunt\\zuntuser.ini");
    return std::string(out, out + lstrlenW(out));
  }
  static constexpr char kOpenProfiles[] = "page 1006\nclick 2136\nclick 2283\n";
  static constexpr char kNotAProfile[] = "  message box \"The file is not a colour profile of this printer.";
};

TEST_F(ColourProfileSheetTest, TheShippedProfilesAreListedAndTheOneChosenReachesTheDeviceMode) {
  const HostResult r = Sheet(std::string(kOpenProfiles) + "choose 2256 Coated paper\nok\nok\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r, "  dialog \"Colour profiles\": ")) << r.out;
  EXPECT_TRUE(Has(r, "  zdmColorMatchingMode (item 133): 0 -> 201\n")) << r.out;
  // The installation listed the four profiles of the papers, each file in the driver folder.
  EXPECT_EQ(Ini(u"us", u"CmmCount"), "4");
  EXPECT_EQ(Ini(u"ColorMatching3us", u"zdmColorMatchingMode"), "Tracing paper");
  EXPECT_EQ(Ini(u"ColorMatching1us", u"wdmColorProfilePath"), "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zuntcoat.zcm");

  // The colour-quality dialog's own box shows the profile the next program starts from.
  const HostResult next = Sheet("page 1006\nclick 2136\nlook 2256\ncancel\ncancel\n");
  ASSERT_EQ(next.code, 0) << next.out;
  EXPECT_TRUE(Has(next, "shows:\n    Coated paper\n")) << next.out;
}

TEST_F(ColourProfileSheetTest, AnAddedProfileIsChosenAndKeptAndCanBeChangedAndDeleted) {
  const HostResult added = Sheet(std::string(kOpenProfiles) +
                                 "click 2827\ntype 2823 Banner vinyl\ntype 2825 C:\\Profiles\\vinyl.zcm\nok\nok\nok\nok\nok\n");
  ASSERT_EQ(added.code, 0) << added.out;
  EXPECT_TRUE(Has(added, "  dialog \"Add colour profile\": ")) << added.out;
  EXPECT_TRUE(Has(added, "  zdmColorMatchingMode (item 133): 0 -> 204\n")) << added.out;
  EXPECT_EQ(Ini(u"us", u"CmmCount"), "5");
  EXPECT_EQ(Ini(u"ColorMatching4us", u"zdmColorMatchingMode"), "Banner vinyl");
  EXPECT_EQ(Ini(u"ColorMatching4us", u"wdmColorProfilePath"), "C:\\Profiles\\vinyl.zcm");

  // The next program changes its name; the entry dialog opens on the entry chosen.
  const HostResult changed =
      Sheet(std::string(kOpenProfiles) + "click 2829\nlook 2823\ntype 2823 Backlit film\nok\nok\nok\nok\nok\n");
  ASSERT_EQ(changed.code, 0) << changed.out;
  EXPECT_TRUE(Has(changed, "shows:\n    Banner vinyl\n")) << changed.out;
  EXPECT_EQ(Ini(u"ColorMatching4us", u"zdmColorMatchingMode"), "Backlit film");
  EXPECT_EQ(Ini(u"us", u"CmmCount"), "5");

  // A shipped profile chosen, Delete and Change are greyed. The added one goes, and the
  // box goes back to its first entry.
  for (const char* button : {"2828", "2829"}) {
    const HostResult kept = Sheet(std::string(kOpenProfiles) + "choose 2256 Plain paper\nclick " + button + "\n");
    EXPECT_TRUE(Has(kept, std::string("control ") + button + " in \"Colour profiles\" is hidden or greyed")) << kept.out;
  }
  EXPECT_EQ(Ini(u"us", u"CmmCount"), "5");
  const HostResult deleted = Sheet(std::string(kOpenProfiles) + "choose 2256 Backlit film\nclick 2828\nok\nok\nok\nok\n");
  ASSERT_EQ(deleted.code, 0) << deleted.out;
  EXPECT_EQ(Ini(u"us", u"CmmCount"), "4");
  EXPECT_TRUE(Has(deleted, "  zdmColorMatchingMode (item 133): 204 -> 0\n")) << deleted.out;
}

TEST_F(ColourProfileSheetTest, AFileThatIsNoProfileIsRefusedByTheFileDialogAndByOk) {
  // Browse: the text file is refused and the dialog stays; the profile is taken.
  const HostResult r = Sheet(std::string(kOpenProfiles) +
                             "click 2827\ntype 2823 Notes\nclick 2826\nname C:\\Profiles\\notes.zcm\nok\nanswer ok\n"
                             "name C:\\Profiles\\vinyl.zcm\nok\nlook 2825\n"
                             // Typed over in the field, OK refuses it and the entry dialog stays.
                             "type 2825 C:\\Profiles\\notes.zcm\nok\nanswer ok\nlook 2823\ncancel\nok\nok\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  std::size_t refusals = 0;
  for (std::size_t at = r.out.find(kNotAProfile); at != std::string::npos; at = r.out.find(kNotAProfile, at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 2u) << r.out;
  EXPECT_TRUE(Has(r, "shows:\n    C:\\Profiles\\vinyl.zcm\n")) << r.out;
  EXPECT_TRUE(Has(r, "control 2823 in \"Add colour profile\" shows:\n    Notes\n")) << r.out;
  EXPECT_EQ(Ini(u"us", u"CmmCount"), "4");
}

}  // namespace
}  // namespace zunt::test

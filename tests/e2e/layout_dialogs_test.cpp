// The layout page's dialogs of the sample printer as a person uses them: the header and
// footer dialog's face and margins reach the job's header, its Default button brings the
// description's values back, the page number's place and form go with the page numbers,
// the date's and text's choices of its unfolded part with the date and the text; an
// overlay is listed and stored with the watermarks, its form file checked before the
// dialog closes, and goes to the printer as a form.
#include "job_choices.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class LayoutDialogsTest : public JobMachineTest {
 protected:
  std::string Section(const std::string& name) {
    const std::string ini = ReadMachineText(u"C:\\_zunt\\zuntuser.ini");
    const std::size_t at = ini.find("[" + name + "]");
    if (at == std::string::npos) return {};
    return ini.substr(at, ini.find("\n[", at + 1) - at);
  }
};

// The US sheet takes lengths in inches; the printer's words are in 600-dpi dots.
TEST_F(LayoutDialogsTest, TheHeaderAndFooterDialogsFaceAndMarginsReachTheJob) {
  const HostResult r = Sheet(
      "page 1003\nclick 2094\npicture header-footer\nchoose 2647 Times New Roman\ntype 2396 0.5\ntype 2605 0.25\n"
      "type 2355 1\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dialog \"Header and footer\": "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  zdmHFFontName (item 115): \"Arial\" -> \"Times New Roman\"\n"), std::string::npos) << r.out;
  const std::string job = PrintedHeader(DevmodeFile());
  for (const char* line : {"@PJL SET MARGINODD = 0 \n", "@PJL SET MARGINEVEN = 600 \n", "@PJL SET IMAGESHIFTX = 300 \n",
                           "@PJL SET IMAGESHIFTY = 150 \n"})
    EXPECT_NE(job.find(line), std::string::npos) << line << job;

  // Default: the margins and shifts back to the description's, the face to the default one.
  const HostResult back = Sheet("page 1003\nclick 2094\nclick 2357\nok\nok\n");
  ASSERT_EQ(back.code, 0) << back.out;
  EXPECT_NE(back.out.find("  zdmHFFontName (item 115): \"Times New Roman\" -> \"Arial\"\n"), std::string::npos)
      << back.out;
  const std::string again = PrintedHeader(DevmodeFile());
  for (const char* line : {"@PJL SET MARGINEVEN = 0 \n", "@PJL SET IMAGESHIFTX = 0 \n", "@PJL SET IMAGESHIFTY = 0 \n"})
    EXPECT_NE(again.find(line), std::string::npos) << line << again;

  // Cancel keeps what the dialog held before.
  const HostResult kept = Sheet("page 1003\nclick 2094\ntype 2396 1\ncancel\nok\n");
  ASSERT_EQ(kept.code, 0) << kept.out;
  EXPECT_EQ(kept.out.find("zdmShiftMarginX"), std::string::npos) << kept.out;
}

// A new overlay is stored after the printer's own watermarks as kind 3, with its name and
// form file, and listed under its name; a form file that does not exist is refused and the
// dialog stays open.
TEST_F(LayoutDialogsTest, ANewOverlayIsCheckedStoredAndListed) {
  std::filesystem::create_directories(MachineRoot() + "/drives/c/Forms");
  std::ofstream(MachineRoot() + "/drives/c/Forms/title.zpo") << "form";
  const HostResult r = Sheet(
      "page 1003\nclick 2407\ntype 2584 Title block\ntype 2586 C:\\Forms\\missing.zpo\nok\nanswer ok\n"
      "type 2586 C:\\Forms\\title.zpo\npicture overlay\nok\nlook 2089\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dialog \"Overlay\": "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  message box \"The file cannot be used. Choose a Windows bitmap file.\": "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("    Title block\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  zdmWmKind (item 117): 0 -> 3\n"), std::string::npos) << r.out;
  const std::string stamp = Section("Stamp5us");
  EXPECT_NE(stamp.find("zdmWmKind=3\r\n"), std::string::npos) << stamp;
  EXPECT_NE(stamp.find("wdmWmImageName=Title block\r\n"), std::string::npos) << stamp;
  EXPECT_NE(stamp.find("wdmWmImage=C:\\Forms\\title.zpo\r\n"), std::string::npos) << stamp;
}

// "Browse..." opens the overlay chooser, which hands the form file picked to the dialog.
TEST_F(LayoutDialogsTest, TheOverlayChooserFillsTheFormFile) {
  std::filesystem::create_directories(MachineRoot() + "/drives/c/Forms");
  std::ofstream(MachineRoot() + "/drives/c/Forms/title.zpo") << "form";
  const HostResult r = Sheet(
      "page 1003\nclick 2407\ntype 2584 Title\nclick 2585\nname C:\\Forms\\title.zpo\nok\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  dialog \"Choose the overlay\": "), std::string::npos) << r.out;
  EXPECT_NE(Section("Stamp5us").find("wdmWmImage=C:\\Forms\\title.zpo\r\n"), std::string::npos) << Section("Stamp5us");
}

// The page number's place and form chosen in the dialog go with the page numbers switched
// on in the page's list; the date's and text's part of the dialog is folded away as it
// opens, so the dialog is only as high as the page number and the margins need.
TEST_F(LayoutDialogsTest, ThePageNumbersPlaceAndFormReachTheJob) {
  const HostResult r = Sheet(
      "page 1003\nchoose 2640 #1\nclick 2094\nchoose 2650 Top right\nchoose 2651 Page 1 of 3\n"
      "picture header-footer\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("  zdmHFPagePosi (item 110): 4 -> 2\n"), std::string::npos) << r.out;
  const std::string job = PrintedHeader(DevmodeFile());
  for (const char* line : {"@PJL SET PAGENUMBER=ON\n", "@PJL SET HFPAGEPOSITION = TOPRIGHT \n",
                           "@PJL SET HFPAGEFORM = \"Page &p of &P\" \n"})
    EXPECT_NE(job.find(line), std::string::npos) << line << job;

  // Without page numbers the printer is told no place for them.
  ASSERT_EQ(Sheet("page 1003\nchoose 2640 #1\nok\n").code, 0);
  EXPECT_EQ(PrintedHeader(DevmodeFile()).find("HFPAGEPOSITION"), std::string::npos);
}

// The height of a PNG picture (its IHDR record), 0 when it cannot be read.
std::uint32_t PictureHeight(const std::string& out, const std::string& name) {
  const std::size_t at = out.find("picture \"" + name + "\" in ");
  if (at == std::string::npos) return 0;
  const std::size_t path = out.find(": ", at) + 2;
  std::ifstream in(out.substr(path, out.find('\n', path) - path), std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return 0;
  return std::uint32_t{head[20]} << 24 | std::uint32_t{head[21]} << 16 | std::uint32_t{head[22]} << 8 | head[23];
}

// "More >>" unfolds the date's and text's part: what is chosen there goes with the date
// and the text switched on in the page's list (the date's place and form, the text's
// place, its source and the text typed, whose quotation marks cannot end the job's
// string). "<< Less" folds the part away again and keeps the choices.
TEST_F(LayoutDialogsTest, TheUnfoldedDateAndTextChoicesReachTheJob) {
  const HostResult r = Sheet(
      "page 1003\nchoose 2640 #0\nchoose 2640 #2\nclick 2094\npicture opened\nlook 2505\nclick 2505\nlook 2505\n"
      "choose 3182 Bottom left\nchoose 3183 Day/month/year\nchoose 3185 Bottom right\nchoose 3186 Text typed below\n"
      "type 3187 Site plan \"B\"\npicture unfolded\nclick 2505\nlook 2505\npicture folded\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::size_t more = r.out.find(" shows:\n    More >>\n");
  const std::size_t less = r.out.find(" shows:\n    << Less\n", more);
  ASSERT_NE(more, std::string::npos) << r.out;
  ASSERT_NE(less, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" shows:\n    More >>\n", less), std::string::npos) << r.out;
  const std::uint32_t opened = PictureHeight(r.out, "opened"), unfolded = PictureHeight(r.out, "unfolded");
  EXPECT_GT(opened, 0u) << r.out;
  EXPECT_GT(unfolded, opened);
  EXPECT_EQ(PictureHeight(r.out, "folded"), opened);
  EXPECT_EQ(r.out.find("cut text"), std::string::npos) << r.out;

  const std::string job = PrintedHeader(DevmodeFile());
  EXPECT_NE(job.find("@PJL SET DATESTAMP=ON\n@PJL SET HFDATEPOSITION = BOTTOMLEFT \n@PJL SET HFDATEFORM = DMY \n"
                     "@PJL SET TEXTSTAMP=ON\n@PJL SET HFTEXTPOSITION = BOTTOMRIGHT \n@PJL SET HFTEXTSOURCE = TEXT \n"
                     "@PJL SET HFTEXT = \"Site plan 'B'\" \n"),
            std::string::npos)
      << job;

  // The next sheet's dialog shows the choices; the document's name as the source sends
  // no typed text.
  const HostResult next =
      Sheet("page 1003\nclick 2094\nclick 2505\nlook 3182\nlook 3187\nchoose 3186 Document name\nok\nok\n");
  ASSERT_EQ(next.code, 0) << next.out;
  EXPECT_NE(next.out.find(" shows:\n    Bottom left\n"), std::string::npos) << next.out;
  EXPECT_NE(next.out.find(" shows:\n    Site plan \"B\"\n"), std::string::npos) << next.out;
  const std::string again = PrintedHeader(DevmodeFile());
  EXPECT_NE(again.find("@PJL SET HFTEXTSOURCE = DOCUMENT \n"), std::string::npos) << again;
  EXPECT_EQ(again.find("HFTEXT ="), std::string::npos) << again;
}

// The typed text can be typed only while it is the text's source. The folded part takes
// no focus: Tab goes round the twelve controls a person sees (the face first), so fourteen
// presses land on the page number's place, where seventeen would with the folded five.
TEST_F(LayoutDialogsTest, TheFoldedPartTakesNoFocusAndTheTypedTextOnlyWhileTyped) {
  const HostResult greyed = Sheet(
      "page 1003\nchoose 2640 #0\nchoose 2640 #2\nclick 2094\nclick 2505\nchoose 3186 Document name\n"
      "type 3187 Site plan\n");
  EXPECT_NE(greyed.code, 0) << greyed.out;
  EXPECT_NE(greyed.out.find("line 7: control 3187 in \"Header and footer\" is hidden or greyed"), std::string::npos)
      << greyed.out;

  const HostResult typed =
      Sheet("page 1003\nchoose 2640 #0\nchoose 2640 #2\nclick 2094\nclick 2505\nchoose 3186 Text typed below\n"
            "type 3187 Site plan\nok\nok\n");
  ASSERT_EQ(typed.code, 0) << typed.out;
  std::string tabs;
  for (int i = 0; i < 14; ++i) tabs += "key tab\n";
  const HostResult round = Sheet("page 1003\nclick 2094\n" + tabs + "key down\nok\nok\n");
  ASSERT_EQ(round.code, 0) << round.out;
  EXPECT_NE(round.out.find("  zdmHFPagePosi (item 110): 4 -> 5\n"), std::string::npos) << round.out;
  EXPECT_EQ(round.out.find("zdmHFString"), std::string::npos) << round.out;
}

// An overlay switched on goes to the printer as a form laid under the pages: its file with
// OVERLAY = ON, without the place, density or pages a drawn watermark has.
TEST_F(LayoutDialogsTest, AnOverlayReachesTheJobAsAForm) {
  std::filesystem::create_directories(MachineRoot() + "/drives/c/Forms");
  std::ofstream(MachineRoot() + "/drives/c/Forms/title.zpo") << "form";
  const HostResult r = Sheet(
      "page 1003\nclick 2407\ntype 2584 Title block\ntype 2586 C:\\Forms\\title.zpo\nok\nclick 2088\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string job = PrintedHeader(DevmodeFile());
  EXPECT_NE(job.find("@PJL SET OVERLAY = ON \n@PJL SET WMKIMAGE = \"C:\\Forms\\title.zpo\" \n"), std::string::npos)
      << job;
  EXPECT_EQ(job.find("WMKPOSITION"), std::string::npos) << job;
  EXPECT_EQ(job.find("WMKSCALE"), std::string::npos) << job;
}

}  // namespace
}  // namespace zunt::test

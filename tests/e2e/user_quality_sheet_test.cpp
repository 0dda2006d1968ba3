// The quality page of the sample printer as a person uses it: the user qualities listed
// under the names their files give, one switched on and chosen applying its settings; the
// print mode setting the look of its kind of document; the colour quality stored under a slot;
// the toner-saving densities reaching the job, one by one or by a kind; and the
// document's view of the font substitution, which follows the printer's table.
#include "job_choices.h"
#include "render.h"  // ReadPng
#include "run_host.h"
#include "sheet_machine_test.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class UserQualitySheetTest : public JobMachineTest {};

TEST_F(UserQualitySheetTest, TheUserQualitiesShowTheirNamesAndTheOneChosenApplies) {
  const HostResult r = Sheet("page 1006\nlook 2134\nclick 2133\nchoose 2134 #1\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  // The first three fit the list; the check plot is below them.
  EXPECT_TRUE(Has(r.out, "control 2134 on page 1006 shows:\n    Line drawing\n    Poster\n    Fine detail\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "  zdmUseUserMacro (item 176): 0 -> 1\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "  zdmUserPrintMacro (item 179): 32 -> 33\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "  zdmBrightness (item 138): 0 -> 5\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "  zdmContrast (item 139): 0 -> 5\n")) << r.out;

  // The next program's page shows the quality in use chosen; the check plot brings its
  // 300 dpi and toner saving.
  const HostResult next = Sheet("page 1006\nchoose 2134 #3\nok\n");
  ASSERT_EQ(next.code, 0) << next.out;
  EXPECT_TRUE(Has(next.out, "  zdmUserPrintMacro (item 179): 33 -> 35\n")) << next.out;
  EXPECT_TRUE(Has(next.out, "  zdmFuncSelectTonerSave (item 68): 0 -> 1\n")) << next.out;
}

// Opening the colour quality of a chosen user quality keeps that quality chosen: its file
// notes the list's choice of when it was stored, which is not put back.
TEST_F(UserQualitySheetTest, TheColourQualityOfTheChosenUserQualityKeepsItChosen) {
  const HostResult r = Sheet("page 1006\nclick 2133\nchoose 2134 #2\nclick 2136\nlook 2281\ncancel\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "  control 2281 in \"Colour quality\" shows:\n    Fine detail\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "  zdmUserPrintMacro (item 179): 32 -> 34\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "  dmPrintQuality (item 14): 600 -> 1200\n")) << r.out;
}

TEST_F(UserQualitySheetTest, APrintModeSetsItsLookAndSwitchingTheUserQualityOffBringsItBack) {
  // Photographs: their place in the group is stored, with the photo colour mode and smooth
  // gradations.
  const HostResult photo = Sheet("page 1006\nclick 2127\nok\n");
  ASSERT_EQ(photo.code, 0) << photo.out;
  EXPECT_TRUE(Has(photo.out, "  zdmPrintMacro (item 177): 0 -> 2\n")) << photo.out;
  EXPECT_TRUE(Has(photo.out, "  zdmColorMode (item 134): 0 -> 1\n")) << photo.out;
  EXPECT_TRUE(Has(photo.out, "  zdmDitherType (item 137): 0 -> 2\n")) << photo.out;

  // The next program keeps them: opening and confirming its sheet changes nothing.
  const HostResult again = Sheet("page 1006\nok\n");
  ASSERT_EQ(again.code, 0) << again.out;
  EXPECT_FALSE(Has(again.out, "zdmColorMode")) << again.out;

  // Switched on, the first user quality applies; switched off again, the photographs' look
  // comes back over it, and lines and text then give theirs (the quality's contrast stays).
  const HostResult back = Sheet("page 1006\nclick 2133\nclick 2133\nclick 2126\nok\n");
  ASSERT_EQ(back.code, 0) << back.out;
  EXPECT_FALSE(Has(back.out, "zdmUseUserMacro")) << back.out;
  EXPECT_TRUE(Has(back.out, "  zdmContrast (item 139): 0 -> 10\n")) << back.out;
  EXPECT_TRUE(Has(back.out, "  zdmPrintMacro (item 177): 2 -> 1\n")) << back.out;
  EXPECT_TRUE(Has(back.out, "  zdmColorMode (item 134): 1 -> 2\n")) << back.out;
  EXPECT_TRUE(Has(back.out, "  zdmDitherType (item 137): 2 -> 1\n")) << back.out;
}

TEST_F(UserQualitySheetTest, TonerSavingDensitiesReachTheJob) {
  // Without toner saving the dialog's button is greyed.
  const HostResult greyed = Sheet("page 1006\nclick 2123\n");
  EXPECT_TRUE(Has(greyed.out, "control 2123 on page 1006 is hidden or greyed")) << greyed.out;

  const HostResult r =
      // The sliders run from the normal density (left) to light: text to normal, photographs
      // to light.
      Sheet("page 1006\nclick 2129\nclick 2123\nscroll 3032 left\nscroll 3038 right\nlook 3031\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "  dialog \"Toner saving\": ")) << r.out;
  EXPECT_TRUE(Has(r.out, "control 3031 in \"Toner saving\" shows:\n    2\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "  zdmTonerSaveDensityText (item 604): 1 -> 2\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "  zdmTonerSaveDensityImage (item 606): 1 -> 0\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "zdmTonerSaveDensityLine")) << r.out;

  const std::string header = PrintedHeader(DevmodeFile());
  EXPECT_TRUE(Has(header, "@PJL SET ECONOLEVELTEXT = 2 \n")) << header;
  EXPECT_TRUE(Has(header, "@PJL SET ECONOLEVELLINE = 1 \n")) << header;
  EXPECT_TRUE(Has(header, "@PJL SET ECONOLEVELIMAGE = 0 \n")) << header;
}

// The colour-quality dialog's OK asks where its settings are kept: the name and slot typed
// there make a user quality the list shows and the page chooses. Cancelling that question
// keeps the colour-quality dialog open, and then cancelling it keeps nothing.
TEST_F(UserQualitySheetTest, TheColourQualityIsStoredUnderTheSlotChosen) {
  const HostResult r = Sheet(
      "page 1006\nclick 2136\nchoose 2260 CAD drawings\nok\npicture store\ntype 2455 Site plans\n"
      "choose 2457 #1\nok\nlook 2134\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "  dialog \"Store user quality\": ")) << r.out;
  EXPECT_TRUE(Has(r.out, "  zdmUserPrintMacro (item 179): 32 -> 33\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "  zdmColorMode (item 134): 0 -> 2\n")) << r.out;
  // The second entry is listed by the name it was stored under.
  const std::string listed = "Line drawing\nSite plans\nFine detail\n";
  EXPECT_EQ(Look(r.out, 0), listed) << r.out;
  // The quality is the printer's: the next program lists it too.
  const HostResult next = Sheet("page 1006\nlook 2134\ncancel\n");
  ASSERT_EQ(next.code, 0) << next.out;
  EXPECT_EQ(Look(next.out, 0), listed) << next.out;

  const HostResult cancelled =
      Sheet("page 1006\nclick 2136\nchoose 2260 Photographs\nok\ncancel\npicture again\ncancel\nok\n");
  ASSERT_EQ(cancelled.code, 0) << cancelled.out;
  EXPECT_TRUE(Has(cancelled.out, "  picture \"again\" in \"Colour quality\": ")) << cancelled.out;
  EXPECT_FALSE(Has(cancelled.out, "zdmColorMode")) << cancelled.out;
  EXPECT_FALSE(Has(cancelled.out, "zdmUserPrintMacro")) << cancelled.out;

  // A quality without a name is refused at the store dialog's OK, which stays open until
  // one is typed.
  const HostResult unnamed = Sheet(
      "page 1006\nclick 2136\nchoose 2260 CAD drawings\nok\ntype 2455\nkey delete\nok\nanswer ok\npicture still\n"
      "type 2455 Survey\nok\nlook 2134\nok\n");
  ASSERT_EQ(unnamed.code, 0) << unnamed.out;
  EXPECT_TRUE(Has(unnamed.out, "  message box \"Enter a name for the user quality.\"")) << unnamed.out;
  EXPECT_TRUE(Has(unnamed.out, "  picture \"still\" in \"Store user quality\": ")) << unnamed.out;
  EXPECT_TRUE(Has(Look(unnamed.out, 0), "Survey\n")) << unnamed.out;
}

// The density dialog's sample shows the photograph at the density of photographs: lighter
// at "All light" than at "All normal", where it is drawn as it is.
TEST_F(UserQualitySheetTest, TheDensitySampleLightensWithTheDensity) {
  const HostResult r = Sheet(
      "page 1006\nclick 2129\nclick 2123\nchoose 3029 All light\npicture light\nchoose 3029 All normal\n"
      "picture normal\ncancel\ncancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  // The sample fills the dialog's right quarter; the fields beside it stay left of it.
  const auto sampleLight = [&](const char* name) {
    std::string error;
    const auto picture = zuntrender::ReadPng(MachineRoot() + "/pictures/" + name + ".png", &error);
    EXPECT_TRUE(picture.Valid()) << error;
    if (!picture.Valid()) return std::uint64_t{0};
    const auto& view = picture.View();
    std::uint64_t sum = 0;
    for (std::int32_t y = view.height / 5; y < view.height * 3 / 5; ++y)
      for (std::int32_t x = view.width * 3 / 4; x < view.width; ++x) {
        const auto c = zunt::raster::PixelToRgb(view, zunt::raster::ReadPixel(view, x, y));
        sum += c.r + c.g + c.b;
      }
    return sum;
  };
  EXPECT_GT(sampleLight("light"), sampleLight("normal"));
}

// The density dialog opens with no kind chosen; a kind sets the three densities, which a
// slider then changes one by one, and the job carries what the dialog shows at its OK.
TEST_F(UserQualitySheetTest, TheDensityKindSetsTheThreeDensitiesAtOnce) {
  const HostResult r = Sheet(
      "page 1006\nclick 2129\nclick 2123\nlook 3029\nchoose 3029 All light\nscroll 3032 left\n"
      "picture density\nok\nok\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "  control 3029 in \"Toner saving\" shows no text\n")) << r.out;
  const std::string header = PrintedHeader(DevmodeFile());
  EXPECT_TRUE(Has(header, "@PJL SET ECONOLEVELTEXT = 1 \n")) << header;
  EXPECT_TRUE(Has(header, "@PJL SET ECONOLEVELLINE = 0 \n")) << header;
  EXPECT_TRUE(Has(header, "@PJL SET ECONOLEVELIMAGE = 0 \n")) << header;

  const HostResult sharp =
      Sheet("page 1006\nclick 2123\nchoose 3029 Sharp text, light images\nok\nok\n");
  ASSERT_EQ(sharp.code, 0) << sharp.out;
  const std::string again = PrintedHeader(DevmodeFile());
  EXPECT_TRUE(Has(again, "@PJL SET ECONOLEVELTEXT = 2 \n")) << again;
  EXPECT_TRUE(Has(again, "@PJL SET ECONOLEVELLINE = 1 \n")) << again;
  EXPECT_TRUE(Has(again, "@PJL SET ECONOLEVELIMAGE = 0 \n")) << again;
}

TEST_F(UserQualitySheetTest, TheDocumentsFontSubstitutionShowsThePrintersTable) {
  // The printer's properties give Arial to Times; the document's view shows it and
  // does not let the printer font be chosen.
  const std::string path = MachineRoot() + "/device.txt";
  std::ofstream(path, std::ios::binary) << "page 1009\nchoose 2385 #0\nchoose 2384 Times\nok\n";
  ASSERT_EQ(RunHost("sheet --device --out '" + MachineRoot() + "/pictures' --script '" + path + "'").code, 0);

  const HostResult r = Sheet("page 1005\nclick 2135\nlook 2385\nchoose 2385 #0\nlook 2291\nchoose 2384 Courier\n");
  EXPECT_TRUE(Has(r.out, "  dialog \"Font substitution\": ")) << r.out;
  const std::size_t list = r.out.find("control 2385 in \"Font substitution\" shows:\n    Arial\n    Times\n");
  EXPECT_NE(list, std::string::npos) << r.out;
  EXPECT_TRUE(Has(r.out, "control 2291 in \"Font substitution\" shows:\n    Arial")) << r.out;
  EXPECT_TRUE(Has(r.out, "control 2384 in \"Font substitution\" is hidden or greyed")) << r.out;
}

}  // namespace
}  // namespace zunt::test

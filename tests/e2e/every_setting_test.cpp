// Every setting of the sample printer's printing preferences, set by one person's script to
// something other than its default, then printed with the device mode the application
// keeps and read back: each setting lands where the printer's description puts it (a line
// of the job header or of a page header, the page record) and in that device mode. A
// setting the sample cannot carry to the job says why in its row.
#include "job_choices.h"

#include "base/machine.h"  // ZuntMachineSetSetting: modules the machine leaves out

#include <cstddef>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

// The pages of the preferences sheet in tab order, and the dialogs their buttons open.
constexpr const char* kScript = R"(page 1001
choose 2001 #1
page 1002
choose 2017 A1
choose 2007 Roll 2
choose 2064 Tracing paper
click 21
choose 2053 A2
type 2419 80
type 2421 90
type 2030 3
click 2035
page 1003
click 2084
choose 2085 #2
type 2470 0.5
type 2602 0.25
click 2088
choose 2089 #1
click 2090
type 2322 120
type 2325 30
click 2331
ok
choose 2640 #0
choose 2640 #1
choose 2640 #2
click 2094
click 2505
choose 3182 #3
choose 3183 #2
choose 3185 #5
choose 3186 #2
type 3187 Site plan B
ok
page 1004
choose 2066 #2
click 2104
page 1042
click 2071
click 2716
choose 2441 #1
choose 2440 #0
ok
click 2073
click 2721
choose 2442 #1
choose 2443 #1
ok
click 2722
click 2723
choose 2753 #1
choose 2752 #1
ok
click 2724
click 2725
choose 2845 #1
choose 2846 #0
ok
page 1006
click 22
click 2133
choose 2134 #2
click 2136
choose 2260 #1
choose 2256 #1
choose 2574 #2
choose 2258 #1
click 2820
click 2282
scroll 2264 right
scroll 2267 left
scroll 2270 right
scroll 2273 right
scroll 2275 left
scroll 2277 right
ok
ok
choose 2457 #2
ok
click 2129
click 2130
click 2138
choose 2120 #1
page 1005
type 2116 4711
type 2117 99
click 2110
choose 2240 #1
type 2241 JSMITH
type 2245 1234
ok
type 2527 1234
ok
click 2111
type 3003 jsmith
type 3006 secret
ok
click 2112
click 2113
type 2776 3
click 2801
ok
ok
answer ok
)";

// Where a setting's value goes to the printer.
enum class Lands {
  JobHeader,    // a line of the job header
  ChapterPage,  // a line of the page header of the chapter's first page (page 3)
  PageHeader,   // a line of every page's header
  PageRecord,   // the begin-page record of every page
  NoJobLine,    // nowhere in the job: the reason says why
};

struct Setting {
  const char* what;     // the setting, with its controls
  const char* lines;    // its lines of the script
  Lands lands;
  const char* job;      // the job's lines (each ending in "\n"), the record's text, or the reason
  const char* devmode;  // the changed members of the application's device mode, one a line
};

// One row a setting, in the sheet's tab order; a setting shown on two pages (paper size and
// source on the presets page, the preset boxes of pages 1002-1005) is named once.
const Setting kSettings[] = {
    {"preset (tiles 2001 of 1001, boxes 2036, 2078, 2095, 2109, manager 1007)", "page 1001\nchoose 2001 #1",
     Lands::NoJobLine,
     "a preset is a set of stored settings: picked first, each of its values is then overridden by the rows "
     "below, which leaves no preset chosen (a preset applied reaching the job: PresetSheetTest)",
     "zdmPresetNo (item 37): 0 -> -1"},
    {"paper size 2017", "choose 2017 A1", Lands::JobHeader, "@PJL SET APLPAGESIZE = A1 \n",
     "dmPaperSize (item 8): 1 -> 268"},
    {"custom size (2018, dialog 1017: width, length, feed)", "", Lands::NoJobLine,
     "the paper size's custom value, typed in its own dialog; one paper size a job (CustomPaperSheetTest)", ""},
    {"paper source 2007", "choose 2007 Roll 2", Lands::JobHeader, "@PJL SET TRAY = ROLL2 \n",
     "dmDefaultSource (item 13): 7 -> 288"},
    {"media type 2064", "choose 2064 Tracing paper", Lands::JobHeader, "@PJL SET MEDIATYPE = TRANSLUCENT \n",
     "dmMediaType (item 29): 1 -> 263\nzdmMediaType (item 54): 1 -> 263"},
    {"orientation 20/21 (A1 landscape comes from a roll: the alert answered at OK)", "click 21\nanswer ok",
     Lands::PageHeader, "@PJL SET APLPAGELAYOUT = LANDSCAPE \n", "dmOrientation (item 7): 1 -> 2"},
    {"printed size 2053", "choose 2053 A2", Lands::JobHeader, "@PJL SET PAPER = A2 \n",
     "zdmOutPaperSize (item 46): 1024 -> 66"},
    {"zoom 2419 x 2421", "type 2419 80\ntype 2421 90", Lands::JobHeader,
     "@PJL SET PAPERSCALEW = 80 \n@PJL SET PAPERSCALEH = 90 \n",
     "zdmScaleH (item 89): 100 -> 80\nzdmScaleV (item 90): 100 -> 90"},
    {"copies 2030 (arrows 2031)", "type 2030 3", Lands::JobHeader, "@PJL SET COPIES = 3 \n",
     "dmCopies (item 12): 1 -> 3"},
    {"collate 2035", "click 2035", Lands::JobHeader, "@PJL SET COLLATE = SORT \n",
     "dmCollate (item 19): 0 -> 1\nzdmFuncSelectSort (item 61): 0 -> 1\nzdmSortType (item 119): 0 -> 1"},
    {"pages per sheet 2084 and layout 2085 (landscape: the layouts named as they lie)", "click 2084\nchoose 2085 #2",
     Lands::JobHeader, "@PJL SET NUP = 2IN1P2 \n",
     "zdmFuncSelectNup (item 56): 0 -> 1\nzdmNUPType (item 92): 0 -> 2"},
    {"margins 2470 / 2602 (inches, in dots of 300 dpi)", "type 2470 0.5\ntype 2602 0.25", Lands::JobHeader,
     "@PJL SET MARGINODD = 150 \n@PJL SET MARGINEVEN = 75 \n",
     "zdmMarginOdd (item 98): 0 -> 600\nzdmMarginEven (item 99): 0 -> 300"},
    {"watermark 2088 and stamp 2089", "click 2088\nchoose 2089 #1", Lands::JobHeader,
     "@PJL SET WMKTEXT = \"CONFIDENTIAL\" \n@PJL SET WMKCOLORR = 200 \n@PJL SET WMKPOSITION = CENTER \n"
     "@PJL SET WMKPAGES = ALL \n",
     "zdmFuncSelectWaterMark (item 60): 0 -> 1\nzdmWmID (item 118): 0 -> 1"},
    {"the stamp's look (2090, dialog 1022: size, angle, opaque)",
     "click 2090\ntype 2322 120\ntype 2325 30\nclick 2331", Lands::JobHeader,
     "@PJL SET WMKFONTSIZE = 120 \n@PJL SET WMKANGLE = 30 \n@PJL SET WMKOPAQUE = ON \n", ""},
    {"new text, new image, delete stamp (2091, 2092, 2406)", "", Lands::NoJobLine,
     "they edit the stored stamps; the stamp chosen is the setting (WatermarkSheetTest)", ""},
    {"header and footer: date (list 2640)", "choose 2640 #0", Lands::JobHeader, "@PJL SET DATESTAMP=ON\n",
     "zdmHFFuncSelectDate (item 100): 0 -> 1"},
    {"header and footer: page number (list 2640)", "choose 2640 #1", Lands::JobHeader, "@PJL SET PAGENUMBER=ON\n",
     "zdmHFFuncSelectPage (item 101): 0 -> 1"},
    {"header and footer: text (list 2640)", "choose 2640 #2", Lands::JobHeader, "@PJL SET TEXTSTAMP=ON\n",
     "zdmHFFuncSelectString (item 102): 0 -> 1"},
    {"header and footer dialog 2094, its part unfolded by 2505: the date's place 3182 and form 3183, the text's "
     "place 3185, source 3186 and typed text 3187",
     "click 2094\nclick 2505\nchoose 3182 #3\nchoose 3183 #2\nchoose 3185 #5\nchoose 3186 #2\ntype 3187 Site plan B",
     Lands::JobHeader,
     "@PJL SET HFDATEPOSITION = BOTTOMLEFT \n@PJL SET HFDATEFORM = DMY \n@PJL SET HFTEXTPOSITION = BOTTOMRIGHT \n"
     "@PJL SET HFTEXTSOURCE = TEXT \n@PJL SET HFTEXT = \"Site plan B\" \n",
     "zdmHFDatePosi (item 108): 2 -> 3\nzdmHFDateForm (item 109): 0 -> 2\nzdmHFStrPosi (item 112): 0 -> 5\n"
     "zdmHFStrForm (item 113): 1 -> 2\nzdmHFString (item 114): \"\" -> \"Site plan B\""},
    {"output tray 2066", "choose 2066 #2", Lands::JobHeader, "@PJL SET OUTBIN = LOWER \n",
     "zdmOutputTrayID (item 53): 0 -> 41"},
    {"cut the roll after each page 2104", "click 2104", Lands::JobHeader, "@PJL SET CUTMODE=PAGE\n",
     "zdmFunc2SelectPageSeparation (item 539): 0 -> 1"},
    {"folding 2105", "", Lands::NoJobLine,
     "shown only while the folder is installed (printer properties, options page); the sample has none", ""},
    {"front cover 2071 (dialog 1030: kind, feed)", "click 2071\nclick 2716\nchoose 2441 #1\nchoose 2440 #0",
     Lands::JobHeader, "@PJL SET COVER = PRINT \n@PJL SET COVERTRAY = ROLL1 \n",
     "zdmFuncSelectCover (item 65): 0 -> 1\nzdmCoverType (item 124): 1 -> 2\nzdmCoverInputTray (item 125): 4 -> 287"},
    {"mark sheets 2073 (dialog 1031: kind, feed)", "click 2073\nclick 2721\nchoose 2442 #1\nchoose 2443 #1",
     Lands::JobHeader, "@PJL SET MARKSHEET = PRINT \n@PJL SET MARKSHEETTRAY = ROLL1 \n",
     "zdmFuncSelectMark (item 64): 0 -> 1\nzdmMarkPaperType (item 122): 1 -> 2\nzdmMPInputTray (item 123): 7 -> 287"},
    {"back cover 2722 (dialog 1043: kind, feed)", "click 2722\nclick 2723\nchoose 2753 #1\nchoose 2752 #1",
     Lands::JobHeader, "@PJL SET BACKCOVER = PRINT \n@PJL SET BACKCOVERTRAY = ROLL2 \n",
     "zdmFuncSelectBack (item 66): 0 -> 1\nzdmBackCoverType (item 126): 0 -> 2\n"
     "zdmBackCoverInputTray (item 127): 4 -> 288"},
    {"reverse cover 2724 (dialog 4014: kind, feed)", "click 2724\nclick 2725\nchoose 2845 #1\nchoose 2846 #0",
     Lands::JobHeader, "@PJL SET REVERSECOVER = PRINT \n@PJL SET REVERSECOVERTRAY = ROLL1 \n",
     "zdmFuncSelectReverseCover (item 70): 0 -> 1\nzdmReverseCoverType (item 410): 1 -> 2\n"
     "zdmReverseCoverInputTray (item 408): 4 -> 287"},
    {"resolution 2120 (job header and page record)", "choose 2120 #1", Lands::JobHeader,
     "@PJL SET RESOLUTION=300\n", "dmPrintQuality (item 14): 600 -> 300\nzdmDstResolutionW (item 38): 600 -> 300"},
    {"the page as printed: A1 landscape at 300 dpi, its printable area in dots", "", Lands::PageRecord,
     "begin-page 9815x6898 dots 300x300 dpi", ""},
    {"colour 23/22", "click 22", Lands::JobHeader, "@PJL SET COLORSELECT = MONO \n", "dmColor (item 15): 2 -> 1"},
    {"save toner 2129", "click 2129", Lands::JobHeader, "@PJL SET ECONOMODE=ON\n",
     "zdmFuncSelectTonerSave (item 68): 0 -> 1"},
    {"print text in black 2130", "click 2130", Lands::JobHeader, "@PJL SET BLACKTEXT=OFF\n",
     "zdmCharBlack (item 135): 1 -> 0"},
    {"draft 2138", "click 2138", Lands::JobHeader, "@PJL SET DRAFT=ON\n",
     "zdmQualityFuncReducedToneLevel (item 168): 0 -> 1"},
    {"user quality 2133 and list 2134", "click 2133\nchoose 2134 #2", Lands::NoJobLine,
     "a stored colour quality: its values are the rendering settings of the colour-quality dialog, "
     "which then changes them (the quality chosen gives way to the dialog's own)",
     "zdmUseUserMacro (item 176): 0 -> 1"},
    {"colour quality (2136, dialog 1021: mode, matching, intent, halftone, thin-line correction)",
     "click 2136\nchoose 2260 #1\nchoose 2256 #1\nchoose 2574 #2\nchoose 2258 #1\nclick 2820", Lands::JobHeader,
     "@PJL SET COLORMODE = PHOTO \n@PJL SET COLORMATCHING = VIVID \n@PJL SET RENDERINTENT = RELATIVE \n"
     "@PJL SET HALFTONE = DETAIL \n@PJL SET FINELINECORRECT=ON\n",
     "zdmICMIntent (item 132): 0 -> 2\nzdmColorMatchingMode (item 133): 0 -> 1\nzdmColorMode (item 134): 0 -> 1\n"
     "zdmDitherType (item 137): 0 -> 1\nzdmQualityFuncColorRevision (item 163): 0 -> 1"},
    {"colour balance (2282, dialog 1038: six track bars)",
     "click 2282\nscroll 2264 right\nscroll 2267 left\nscroll 2270 right\nscroll 2273 right\nscroll 2275 left\n"
     "scroll 2277 right",
     Lands::NoJobLine,
     "no PJL word: the rendering applies the balance to the colours it sends, as the preview shows it "
     "(ColourJobTest)",
     "zdmBrightness (item 138): 0 -> 1\nzdmContrast (item 139): 0 -> -1\nzdmSaturation (item 140): 0 -> 1\n"
     "zdmColorBalanceR (item 141): 0 -> 1\nzdmColorBalanceG (item 142): 0 -> -1\nzdmColorBalanceB (item 143): 0 -> 1"},
    {"user code 2116", "type 2116 4711", Lands::JobHeader, "@PJL SET USERCODE = 4711 \n", ""},
    {"log code 2117", "type 2117 99", Lands::NoJobLine,
     "the printer's log code, kept in its install options; it stands for the user code only where the "
     "job-control library cannot be reached (TheLogCodeTypedIsThePrintersUserCode)",
     ""},
    {"print method (2110, dialog 1019: method, user ID, password; 4005 confirms it)",
     "click 2110\nchoose 2240 #1\ntype 2241 JSMITH\ntype 2245 1234\ntype 2527 1234", Lands::JobHeader,
     "@PJL SET PRINTMETHOD = LOCKED \n@PJL SET USERID = JSMITH \n@PJL SET JOBPASSWORD = 1234 \n",
     "zdmPrnMethod (item 209): 0 -> 1"},
    {"printer login (2111, dialog 4022)", "click 2111\ntype 3003 jsmith\ntype 3006 secret", Lands::NoJobLine,
     "the printer here asks no login (a device setting): while it does, the job logs in "
     "(PrintMethodSheetTest.ThePrinterLoginIsConfirmedAndHandedToTheLibrary)", ""},
    {"chapters 2112 (2113, dialog 1044: pages, kind, feed, sheet)", "click 2112\nclick 2113\ntype 2776 3\nclick 2801",
     Lands::ChapterPage,
     "@PJL SET CHAPTERPAGES = 3 \n@PJL SET CHAPTER = SHEET \n@PJL SET CHAPTERTRAY = MANUAL \n"
     "@PJL SET CHAPTERSHEET = OFF \n",
     "zdmFuncSelectChapter (item 69): 0 -> 1"},
    {"summary 2108, settings file 2119, about 2118", "", Lands::NoJobLine, "they show or store settings, set none",
     ""},
    {"preset manager 1007 (name, comment, order, delete, import, store)", "", Lands::NoJobLine,
     "it edits the stored presets, not the job's settings (PresetSheetTest)", ""},
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class EverySettingTest : public JobMachineTest {};

TEST_F(EverySettingTest, EachSettingOfThePreferencesLandsWhereTheDescriptionPutsIt) {
  const HostResult sheet = Sheet(kScript);
  ASSERT_EQ(sheet.code, 0) << sheet.out;
  const PrintedJob job = Print(DevmodeFile(), 4);
  ASSERT_EQ(job.code, 0) << job.out;
  ASSERT_EQ(job.pages.size(), 4u) << job.out;
  ASSERT_EQ(job.records.size(), 4u) << job.out;

  const std::string script = kScript;
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(s.what);
    // The row's lines are the script's, in its order.
    std::size_t from = 0;
    for (const std::string& line : Lines(s.lines)) {
      from = script.find(line + "\n", from);
      ASSERT_NE(from, std::string::npos) << "not in the script: " << line;
    }
    for (const std::string& member : Lines(s.devmode))
      EXPECT_NE(sheet.out.find("  " + member + "\n"), std::string::npos) << member;
    switch (s.lands) {
      case Lands::JobHeader:
        for (const std::string& line : Lines(s.job)) EXPECT_NE(job.header.find(line + "\n"), std::string::npos) << line;
        break;
      case Lands::ChapterPage:
        for (const std::string& line : Lines(s.job)) {
          EXPECT_NE(job.pages[2].find(line + "\n"), std::string::npos) << line;
          EXPECT_EQ(job.pages[1].find(line + "\n"), std::string::npos) << line;
        }
        break;
      case Lands::PageHeader:
        for (const std::string& page : job.pages) EXPECT_NE(page.find(s.job), std::string::npos) << page;
        break;
      case Lands::PageRecord:
        for (const std::string& record : job.records) EXPECT_EQ(record, s.job);
        break;
      case Lands::NoJobLine:
        EXPECT_STRNE(s.job, "") << "a setting that does not reach the job says why";
        break;
    }
  }

  // What the sheet did not change stays as the printer's defaults have it.
  for (const char* line : {"@PJL SET IMAGESHIFTX = 0 \n", "@PJL SET HFPAGEFORM = \"&p\" \n"})
    EXPECT_NE(job.header.find(line), std::string::npos) << line;
}

// The log code typed on the other page becomes the printer's: kept in its install options
// (zuntopt.ini in the machine's data folder), shown by the next sheet, and the job's user
// code when the job-control library cannot be reached. Typed again unchanged, nothing is
// written; a letter is refused as in the user code.
TEST_F(EverySettingTest, TheLogCodeTypedIsThePrintersUserCode) {
  ASSERT_EQ(Sheet("page 1005\ntype 2117 4a2\nok\n").code, 0);
  const std::string options = MachineRoot() + "/drives/c/_zunt/zuntopt.ini";
  auto read = [&] {
    std::ifstream in(options, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string kept = read();
  EXPECT_NE(kept.find("UserCodeString=42\r\n"), std::string::npos) << kept;
  EXPECT_NE(kept.find("UserCode=1\r\n"), std::string::npos) << kept;

  const HostResult next = Sheet("page 1005\nlook 2117\nok\n");
  ASSERT_EQ(next.code, 0) << next.out;
  // A password field: the report shows its mask, as a person sees it, never the code.
  EXPECT_NE(next.out.find("  control 2117 on page 1005 shows:\n    **\n"), std::string::npos) << next.out;
  EXPECT_EQ(read(), kept);

  // With the library the user code typed in 2116 (none here) is the job's; without it,
  // the log code.
  EXPECT_EQ(PrintedHeader(DevmodeFile()).find("USERCODE"), std::string::npos);
  ASSERT_TRUE(ZuntMachineSetSetting("absent_modules", "QARJC64.DLL"));
  EXPECT_NE(PrintedHeader(DevmodeFile()).find("@PJL SET USERCODE = 42 \n"), std::string::npos);
}

// Two ways a preset chosen used to be lost: 0 typed as the copies (held at 1) left no
// preset chosen, and Enter on the dropped preset box pressed OK instead of choosing.
TEST_F(EverySettingTest, ThePresetChosenOutlastsRefusedCopiesAndEnterInItsList) {
  const HostResult zero = Sheet("page 1001\nchoose 2001 #1\npage 1002\ntype 2030 0\nkey tab\nlook 2036\nlook 2030\nok\n");
  ASSERT_EQ(zero.code, 0) << zero.out;
  EXPECT_NE(zero.out.find("  control 2036 on page 1002 shows:\n    CAD drawing\n"), std::string::npos) << zero.out;
  EXPECT_NE(zero.out.find("  control 2030 on page 1002 shows:\n    1\n"), std::string::npos) << zero.out;
  EXPECT_EQ(zero.out.find("zdmPresetNo (item 37): 0 -> -1"), std::string::npos) << zero.out;

  const HostResult enter = Sheet("page 1002\nhover 2036 #2\nkey enter\nlook 2036\nok\n");
  ASSERT_EQ(enter.code, 0) << enter.out;
  EXPECT_NE(enter.out.find("  control 2036 on page 1002 shows:\n    Poster photo\n"), std::string::npos) << enter.out;
  // The sheet starts from the device mode the first run kept (CAD drawing chosen).
  EXPECT_NE(enter.out.find("  zdmPresetNo (item 37): 1 -> 2\n"), std::string::npos) << enter.out;
}

}  // namespace
}  // namespace zunt::test

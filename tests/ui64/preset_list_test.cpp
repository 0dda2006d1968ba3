// The preset tiles of page 1001, the built-in message hook and the re-initialisation of
// list controls after the presets or the settings changed.
#include "description/option_nodes.h"
#include "glue/message_hook.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_kinds.h"
#include "kinds/preset_list.h"
#include "language/resource_strings.h"
#include "person_fixture.h"
#include "printer/printer_info.h"
#include "rules/control_rules.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/presets.h"
#include "storage/folder_security.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"

#include "controls/wincontrols.h"
#include "gdi/wingdi.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

// Drives the preset list of page 1001 through its real window: presets are stored from the
// context's settings, UiReinitPresetControls refills the list from them, and the tests then draw,
// choose or drop tiles and compare the settings before and after. Presets have to be stored before
// that refill, or the list shows the earlier ones. A second fixture skips the sheet: it builds
// page records by hand around plain static windows, calls the built-in message hook on them
// directly and reads the window captions back.
constexpr std::uint16_t kPresetList = 2001;
constexpr std::uint16_t kPaperA1 = 38, kPaperA0 = 13036;  // the hook test's exclusion
// Two different pitches are enough to tell from the settings which preset is in force.
constexpr std::uint16_t kPitchA = 70, kPitchB = 140;  // line pitches: a plain preset member
constexpr std::uint16_t kOnePage = 6230, kTwoPagesLeftFirst = 6231;  // pages per sheet
// Preset numbers run on from 119 by list position, so entry 2 carries 121; 118 means that no
// preset is chosen.
constexpr std::uint64_t kFirstPreset = 119, kNoPreset = 118;

class PresetListTest : public PersonPageTest {
 protected:
  void SetUp() override {
    SetUpPage(1001);
    // A failed ASSERT in SetUpPage returns from that function alone, so without this check the
    // set-up would go on with a page that was not opened.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PathCreateMachineDataDir(ctx()));
  }
  // The preset list made anew, one preset per copy-protection line pitch given (a plain
  // preset member), each stored from the settings.
  void Presets(std::initializer_list<std::uint16_t> pitches) {
    // A count of 0 in the printer's section empties the list, so a second call replaces the
    // presets of the first and numbering starts at 119 again.
    IniWriteString(CtxGetPrinterName(ctx()), u"Count", u"0", CtxGetSettingsIniPath(ctx()));
    for (std::uint16_t pitch : pitches) {
      // The last pitch stays in the settings after the loop; a test that needs another starting
      // value sets it afterwards.
      ItmSetRawValue(ctx(), ITM_zdmCopyProtectLinePitch, pitch);
      StorePreset();
    }
  }
  // One preset more, stored from the settings as they are.
  void StorePreset() {
    WCHAR file[kUlistPresetFileNameChars] = {};
    ASSERT_TRUE(UlistMakePresetFileName(ctx(), file));
    // Taken before the append, the count is the index of the new entry: with two presets stored, n
    // is 2, the name becomes "Preset C" and the save below writes entry 2.
    const std::int32_t n = UlistGetPresetCount(ctx());
    const std::u16string name = u"Preset " + std::u16string(1, static_cast<char16_t>(u'A' + n));
    UcfAppendPreset(ctx(), file, name.c_str(), u"");
    // The save is given just an index, so name and comment have to be in the settings before it.
    ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_wdmPresetName), name.c_str());
    ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_wdmPresetComment), u"");
    UlistSavePreset(ctx(), n);
  }
  HWND List() { return Control(kPresetList)->hwnd; }
  LRESULT Count() { return SendMessageW(List(), LB_GETCOUNT, 0, 0); }
};

TEST_F(PresetListTest, EachStoredPresetIsATileAndDrawingThemChangesNothing) {
  Presets({kPitchA, kPitchB, kPitchA});
  UiReinitPresetControls(ctx());
  ASSERT_EQ(Count(), 3);
  for (LRESULT i = 0; i < 3; ++i)
    EXPECT_EQ(SendMessageW(List(), LB_GETITEMDATA, static_cast<WPARAM>(i), 0), static_cast<LRESULT>(kFirstPreset + i));
  // A tile is drawn with its preset's settings in force, so the record is copied byte by byte here
  // to show that each drawing puts everything back.
  std::vector<std::uint8_t> before(reinterpret_cast<std::uint8_t*>(ctx()->devmode),
                                   reinterpret_cast<std::uint8_t*>(ctx()->devmode) + sizeof(DevmodeRecord));
  // An unchanged depth shows that each snapshot taken for a drawing was also given back.
  const std::int32_t depth = ctx()->work->snapshotDepth;
  for (UINT i = 0; i < 3; ++i) {
    // Entry 1 is drawn as the selected tile and the others as unselected, so both ways of drawing
    // a whole tile are covered, besides the selection change below.
    DrawPresetTile(i, ODA_DRAWENTIRE, i == 1 ? ODS_SELECTED : 0);
    DrawPresetTile(i, ODA_SELECT, ODS_SELECTED);
  }
  EXPECT_EQ(std::memcmp(before.data(), ctx()->devmode, before.size()), 0);
  EXPECT_EQ(ctx()->work->snapshotDepth, depth);
}

// Above its name a tile shows the paper preview of its preset's settings: a preset of one
// page a sheet and one of two draw two pictures, and neither tile is blank above its name.
TEST_F(PresetListTest, EachTileShowsThePaperOfItsPresetAboveTheName) {
  // Emptied by hand, because Presets varies the line pitch and these two presets have to differ in
  // pages per sheet.
  IniWriteString(CtxGetPrinterName(ctx()), u"Count", u"0", CtxGetSettingsIniPath(ctx()));
  for (bool twoUp : {false, true}) {
    // Switch and type change together: the first preset holds 0 and 6230, the second 1 and 6231.
    ItmSetValue(ctx(), ITM_zdmFuncSelectNup, twoUp ? 1 : 0);
    ItmSetValue(ctx(), ITM_zdmNUPType, twoUp ? kTwoPagesLeftFirst : kOnePage);
    StorePreset();
  }
  UiReinitPresetControls(ctx());
  ASSERT_EQ(Count(), 2);
  constexpr int kWidth = 108, kPictureRows = 80;  // the name band takes the rows below
  std::vector<std::vector<COLORREF>> pictures;
  for (UINT entry : {0u, 1u}) {
    SCOPED_TRACE(entry);
    const std::vector<COLORREF> tile = DrawPresetTile(entry, ODA_DRAWENTIRE, 0);
    // The copy below takes the first 108 x 80 = 8640 pixels and would run past the end of a
    // shorter tile.
    ASSERT_GE(tile.size(), static_cast<std::size_t>(kWidth * kPictureRows));
    const std::vector<COLORREF> picture(tile.begin(), tile.begin() + kWidth * kPictureRows);
    const auto drawn = std::count_if(picture.begin(), picture.end(), [](COLORREF c) { return c != RGB(255, 255, 255); });
    // More than a tenth, 864 pixels, must be other than white. A bare one-pixel outline of the
    // picture has 372 and would not pass.
    EXPECT_GT(drawn, static_cast<std::ptrdiff_t>(picture.size() / 10));
    pictures.push_back(picture);
  }
  EXPECT_TRUE(pictures[0] != pictures[1]);
}

TEST_F(PresetListTest, TheSelectedTileShowsTheCurrentTrayUnlessDrawnForTheSelection) {
  // Set before the presets are stored, so both hold tray 150; the later change to 4 touches the
  // current settings alone.
  ItmSetValue(ctx(), ITM_dmDefaultSource, 150);
  Presets({kPitchA, kPitchB});
  UiReinitPresetControls(ctx());
  ASSERT_EQ(Count(), 2);
  ItmSetValue(ctx(), ITM_dmDefaultSource, 4);
  std::vector<std::uint64_t> trays, pitches;
  // Event 47 comes while the tile's settings are in force, so reading the context here shows what
  // the tile is drawn with. After the drawing those values are gone.
  ears_.onActions = [&](DriverContext* c) {
    trays.push_back(ItmGetValue(c, ITM_dmDefaultSource));
    pitches.push_back(ItmGetRawValue(c, ITM_zdmCopyProtectLinePitch));
  };
  DrawPresetTile(1, ODA_DRAWENTIRE, ODS_SELECTED);  // whole: the current tray
  DrawPresetTile(1, ODA_SELECT, ODS_SELECTED);      // for the selection: the preset's
  DrawPresetTile(1, ODA_DRAWENTIRE, 0);             // not selected: the preset's
  // Each drawing raises the event once, which lets the entries below be matched to the three calls
  // by position.
  ASSERT_EQ(trays.size(), 3u);
  EXPECT_EQ(trays, (std::vector<std::uint64_t>{4, 150, 150}));
  EXPECT_EQ(pitches, (std::vector<std::uint64_t>{kPitchB, kPitchB, kPitchB}));
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmDefaultSource), 4u);
}

TEST_F(PresetListTest, AChosenTileAppliesItsPreset) {
  Presets({kPitchA, kPitchB});
  UiReinitPresetControls(ctx());
  // Storing left the pitch at 140, the value of the preset about to be chosen; from 70 the change
  // can be seen.
  ItmSetRawValue(ctx(), ITM_zdmCopyProtectLinePitch, kPitchA);
  // LB_SETCURSEL sends the owner no LBN_SELCHANGE, so the command is handed to the list's handler
  // by the test itself.
  SendMessageW(List(), LB_SETCURSEL, 1, 0);
  const std::int32_t depth = ctx()->work->snapshotDepth;
  EXPECT_EQ(CtlPresetListCommand(ctx(), page_, Control(kPresetList), MAKEWPARAM(kPresetList, LBN_SELCHANGE),
                                 reinterpret_cast<LPARAM>(List())),
            1);
  // List entry 1 is preset number 120.
  EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmPresetNo), kFirstPreset + 1);
  EXPECT_EQ(ItmGetRawValue(ctx(), ITM_zdmCopyProtectLinePitch), kPitchB);
  EXPECT_EQ(ctx()->work->snapshotDepth, depth);
  // A double click is left unhandled, which the handler reports with 0 instead of 1.
  EXPECT_EQ(CtlPresetListCommand(ctx(), page_, Control(kPresetList), MAKEWPARAM(kPresetList, LBN_DBLCLK), 0), 0);
}

TEST_F(PresetListTest, TheIconListsFallBackWhenTheirPresetIsGone) {
  struct Case {
    const char* what;
    std::uint64_t selected;
    std::uint64_t after;
  };
  // With two presets left the valid numbers are 119 and 120: 121 falls back to 119, 120 stays, and
  // 118 stays because it names no preset.
  const Case cases[] = {{"a preset past the ones left", kFirstPreset + 2, kFirstPreset},
                        {"no preset stays", kNoPreset, kNoPreset},
                        {"a preset still there", kFirstPreset + 1, kFirstPreset + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Presets({kPitchA, kPitchB, kPitchA});
    UiReinitPresetControls(ctx());
    ItmSetValue(ctx(), ITM_zdmPresetNo, c.selected);
    // The list is made anew with two entries, so number 121 in the settings points past its end
    // until the controls are re-initialised.
    Presets({kPitchA, kPitchB});  // one deleted
    UiReinitPresetControls(ctx());
    EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmPresetNo), c.after);
    EXPECT_EQ(Count(), 2);
  }
  // Lists of pages not open are passed over, and the stamp list is left alone while no
  // stamp is chosen.
  UiReinitInputTrayControls(ctx());
  UiReinitNupDuplexControls(ctx());
  UiReinitStampList(ctx());
  // Pairs of page and control, ended by a zero pair because no length is passed. Of these pages,
  // 1001 is the one open here.
  const UiReinitEntry none[] = {{1003, 2085}, {9999, 1}, {1001, kPresetList}, {0, 0}};
  UiReinitControls(ctx(), none);
  // Refilling replaces the entries; appending would have given four.
  EXPECT_EQ(Count(), 2);
}

// The hook on pages made for it: captions from the test library.
class MessageHookTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The modules held so far are released before the handle is overwritten. The new library is
    // loaded as a data file: its resources can be read, but none of its code runs.
    ResFreeResourceModules(ctx());
    ctx()->resourceLibrary = LoadLibraryExW(u"zunttestpic.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(ctx()->resourceLibrary, nullptr);
    parent_ = CreateWindowExW(0, u"Static", u"page", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // Destroying the parent also destroys control windows still left under it.
    DestroyWindow(parent_);
    UiTest::TearDown();
  }
  // A page with controls of these ids, each a window captioned "template".
  PageRecord* Page(std::uint16_t id, std::initializer_list<std::uint16_t> controls) {
    // The page record points into this vector, so it gets its full size before the pointer is
    // taken. A further call reuses both and makes the earlier page invalid.
    controls_.assign(controls.size(), ControlRecord{});
    std::size_t i = 0;
    for (std::uint16_t c : controls) {
      controls_[i].controlId = c;
      // The windows get no child id, so a control is reached by the handle in its record and not
      // by GetDlgItem.
      controls_[i].hwnd = CreateWindowExW(0, u"Static", u"template", WS_CHILD, 0, 0, 50, 10, parent_, nullptr,
                                          nullptr, nullptr);
      ++i;
    }
    page_ = PageRecord{};
    page_.pageId = id;
    page_.controls = controls_.data();
    page_.controlCount = static_cast<std::int16_t>(controls_.size());
    page_.hwnd = parent_;
    return &page_;
  }
  std::u16string Caption(std::uint16_t id) {
    for (const ControlRecord& c : controls_)
      if (c.controlId == id) {
        WCHAR text[64] = {};
        GetWindowTextW(c.hwnd, text, 64);
        return text;
      }
    // An id missing from the page gives a text that matches no expected caption.
    return u"(none)";
  }
  HWND parent_ = nullptr;
  std::vector<ControlRecord> controls_;
  PageRecord page_{};
};

// Each window starts with the caption "template", so finding that text afterwards proves that the
// hook left the control alone.
TEST_F(MessageHookTest, CaptionsAtInitDialogOnly) {
  const OptionNode* scale = DescFindOptionNode(ITM_dmScale, ctx());
  ASSERT_NE(scale, nullptr);
  struct Case {
    const char* what;
    std::uint16_t page;
    std::uint32_t message;
    bool withControl;
    std::uint64_t feed;
    bool overlayExcluded;
    std::uint16_t control;
    std::u16string caption;
  };
  const Case cases[] = {
      {"another message", 1011, WM_PAINT, false, 0, false, 2173, u"template"},
      {"a control's message", 1011, WM_INITDIALOG, true, 0, false, 2173, u"template"},
      {"short-edge feed: first radio", 1011, WM_INITDIALOG, false, 0, false, 2173, u"Short edge first"},
      {"short-edge feed: second radio", 1011, WM_INITDIALOG, false, 0, false, 2175, u"Long edge first"},
      {"long-edge feed swaps them", 1011, WM_INITDIALOG, false, 1, false, 2173, u"Long edge first"},
      {"long-edge feed: second radio", 1011, WM_INITDIALOG, false, 1, false, 2175, u"Short edge first"},
      {"overlay shown: the stamp box's caption", 1003, WM_INITDIALOG, false, 0, false, 2088, u"Stamp or overlay"},
      {"overlay excluded: the template's", 1003, WM_INITDIALOG, false, 0, true, 2088, u"template"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The context is shared by all rows, so each round writes every item the outcome depends on.
    ItmSetRawValue(ctx(), ITM_zdmMachineTypeFeed, c.feed);
    // The scale is excluded on A0 at 600 dpi with the manual tray; the overlay button
    // stands on its node.
    ItmSetValue(ctx(), ITM_dmPaperSize, c.overlayExcluded ? kPaperA0 : 66);
    ItmSetValue(ctx(), ITM_dmDefaultSource, c.overlayExcluded ? 4 : 150);
    ItmSetValue(ctx(), ITM_dmPrintQuality, 600);
    ItmSetValue(ctx(), ITM_dmScale, c.overlayExcluded ? 100 : 1000);
    PageRecord* page = c.page == 1011 ? Page(1011, {2173, 2175}) : Page(1003, {2407, 2088});
    // Control 2407 comes first on page 1003. With the scale's node on it, excluding the scale
    // excludes the overlay button too.
    if (c.page == 1003) controls_[0].node = scale;
    EXPECT_EQ(UiBuiltInMessageHook(ctx(), page, c.withControl ? &controls_[0] : nullptr, c.message, 0, 0), 0);
    EXPECT_EQ(Caption(c.control), c.caption);
    // The next round makes new windows and overwrites these handles.
    for (ControlRecord& control : controls_) DestroyWindow(control.hwnd);
  }
  // Without a context or page nothing happens (the start-document message has neither).
  EXPECT_EQ(UiBuiltInMessageHook(nullptr, nullptr, nullptr, 101, 0, 0), 0);
}

}  // namespace
}  // namespace zunt::test

// The preset tiles on a printer whose description asks before a preset feeds coated media
// through the bypass: a tile refused by that alert (Cancel puts the settings back, beeps
// and falls back to the first preset; OK keeps the chosen one), and the selected tile
// drawn whole with the current feed, media, output tray and colour.
#include "description/description_cache.h"
#include "glue/message_hook.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/name_tables.h"
#include "kinds/preset_list.h"
#include "language/resource_strings.h"
#include "person_fixture.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/presets.h"
#include "sheets/page_dialog.h"
#include "sheets/property_sheets.h"
#include "storage/folder_security.h"
#include "support/machine_fixture.h"
#include "support/sample_printer.h"

#include "controls/wincontrols.h"
#include "dialogs/msgbox.h"
#include "gdi/wingdi.h"
#include "user/winuser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

constexpr std::uint16_t kPresetList = 2001;
constexpr std::uint16_t kMediaPlain = 13300, kMediaCoated = 13303;
constexpr std::uint16_t kTrayAuto = 150, kTrayManual = 4;
constexpr std::uint16_t kOutputDefault = 13740, kOutputRear = 13741;
constexpr std::uint16_t kMono = 22, kColour = 23;
constexpr std::uint64_t kFirstPreset = 119;

// The sample's description with one alert more, on the preset list: a preset that would
// feed coated media through the bypass asks first.
std::string DescriptionWithPresetAlert() {
  std::string text = SampleDescriptionText();
  const std::string alerts = "*Alert 5=ManyCopiesAlert:";
  const std::string table = "*Exclusive: {\n";
  const std::size_t at = text.find(alerts), row = text.find(table);
  if (at == std::string::npos || row == std::string::npos) return {};
  text.insert(row + table.size(), "  ZUD_IDC_PRESET_ICONLIST NULL NULL NULL PresetCoatedAlert NULL NULL NULL\n");
  text.insert(at, "*Alert 6=PresetCoatedAlert: { CoatedOnBypass ZUD_CoatedBypassMessage MB_ICONEXCLAMATION "
                  "MB_OKCANCEL AlertAtOnce NULL }\n");
  return text;
}

class PresetTilesTest : public PersonPageTest {
 protected:
  // Page 1001 opened on a context of the variant description, in the frame the fixture
  // made; the modules' ears move over to it.
  void SetUp() override {
    SetUpPage(1001);
    if (HasFatalFailure()) return;
    const std::string variant = DescriptionWithPresetAlert();
    ASSERT_FALSE(variant.empty());
    const UcfModuleEntry ears = ctx()->work->modules->entries[0];
    DestroyWindow(window_);
    ctx()->work->modules->entries[0] = saved_;
    UiReleaseSheetFrame(ctx());
    ctx_.reset();
    DescFreeCache();
    ASSERT_TRUE(WriteMachineFile(std::u16string(kDriverDirectory) + u"zunt510.zpd", variant));
    ctx_ = OpenFull();
    ASSERT_NE(ctx_, nullptr);
    SetLanguage(1);
    SetMetric(true);
    saved_ = ctx()->work->modules->entries[0];
    ctx()->work->modules->entries[0] = ears;
    ctx()->currentPage = 1001;
    page_ = CtxFindPage(ctx(), 1001);
    ASSERT_NE(page_, nullptr);
    window_ = CreateDialogParamW(ResGetResourceModule(ctx()), MAKEINTRESOURCEW(1001), sheet_, UiPageDialogProc,
                                 reinterpret_cast<LPARAM>(ctx()));
    ASSERT_NE(window_, nullptr);
    Pump();
    ASSERT_TRUE(PathCreateMachineDataDir(ctx()));
    // The tiles of the test's own presets: the list the installation filled starts empty.
    UcfClearPresetList(ctx());
  }
  // A preset stored from the settings with this media and tray (and output tray).
  void StorePreset(const char16_t* name, std::uint16_t media, std::uint16_t tray,
                   std::uint16_t output = kOutputDefault) {
    WCHAR file[kUlistPresetFileNameChars] = {};
    ASSERT_TRUE(UlistMakePresetFileName(ctx(), file));
    const std::int32_t n = UlistGetPresetCount(ctx());
    UcfAppendPreset(ctx(), file, name, u"");
    ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_wdmPresetName), name);
    ItmSetValue(ctx(), ITM_zdmMediaType, media);
    ItmSetValue(ctx(), ITM_dmDefaultSource, tray);
    ItmSetValue(ctx(), ITM_zdmOutputTrayID, output);
    UlistSavePreset(ctx(), n);
  }
  HWND List() { return Control(kPresetList)->hwnd; }
  // The sounds made since record `from`: the box's own, then the driver's.
  static std::vector<UINT> Beeps(UINT from = 0) {
    std::vector<UINT> types;
    UINT type = 0;
    for (UINT n = from; ZuntUserBeepRecord(n, &type); ++n) types.push_back(type);
    return types;
  }
};

TEST_F(PresetTilesTest, CancelBeepsAndFallsBackToTheFirstPresetOkKeepsTheChosenOne) {
  StorePreset(u"Plain paper", kMediaPlain, kTrayAuto);
  StorePreset(u"Coated on the bypass", kMediaCoated, kTrayManual);
  UiReinitPresetControls(ctx());
  ASSERT_EQ(SendMessageW(List(), LB_GETCOUNT, 0, 0), 2);
  const struct {
    const char* what;
    int answer;
    std::uint64_t preset, media, tray;
    LRESULT selected;
    bool beep;
  } rows[] = {
      {"Cancel: the first preset, with a beep", IDCANCEL, kFirstPreset, kMediaPlain, kTrayAuto, 0, true},
      {"OK: the chosen preset stays", IDOK, kFirstPreset + 1, kMediaCoated, kTrayManual, 1, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ItmSetValue(ctx(), ITM_zdmPresetNo, kFirstPreset);
    ItmSetValue(ctx(), ITM_zdmMediaType, kMediaPlain);
    ItmSetValue(ctx(), ITM_dmDefaultSource, kTrayAuto);
    const auto before = static_cast<UINT>(Beeps().size());
    person_.answers = {row.answer};
    person_.boxes.clear();
    SendMessageW(List(), LB_SETCURSEL, 1, 0);
    const std::int32_t depth = ctx()->work->snapshotDepth;
    EXPECT_EQ(CtlPresetListCommand(ctx(), page_, Control(kPresetList), MAKEWPARAM(kPresetList, LBN_SELCHANGE),
                                   reinterpret_cast<LPARAM>(List())),
              1);
    ASSERT_EQ(person_.boxes.size(), 1u);
    const MessageRow* message = CtxFindMessageByName(ctx()->messages, "ZUD_CoatedBypassMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(person_.boxes[0], String(message->stringId));
    // The box sounds its icon's sound; a refusal adds the simple beep.
    std::vector<UINT> expected{MB_ICONEXCLAMATION};
    if (row.beep) expected.push_back(0xFFFFFFFFu);
    EXPECT_EQ(Beeps(before), expected);
    EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmPresetNo), row.preset);
    EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmMediaType), row.media);
    EXPECT_EQ(ItmGetValue(ctx(), ITM_dmDefaultSource), row.tray);
    EXPECT_EQ(SendMessageW(List(), LB_GETCURSEL, 0, 0), row.selected);
    EXPECT_EQ(ctx()->work->snapshotDepth, depth);
  }
}

// What a tile shows is what the preset's actions see: the selected tile drawn whole keeps
// the current feed, media, output tray and colour; drawn for a selection change, or not
// selected, it shows the preset's. The settings stay as they were.
TEST_F(PresetTilesTest, TheSelectedTileDrawnWholeKeepsTheCurrentFeedMediaOutputAndColour) {
  ItmSetValue(ctx(), ITM_dmColor, kMono);
  StorePreset(u"Plain paper", kMediaPlain, kTrayAuto);
  StorePreset(u"Coated to the rear", kMediaCoated, kTrayAuto, kOutputRear);
  UiReinitPresetControls(ctx());
  ASSERT_EQ(SendMessageW(List(), LB_GETCOUNT, 0, 0), 2);
  ItmSetValue(ctx(), ITM_dmDefaultSource, kTrayManual);
  ItmSetValue(ctx(), ITM_zdmMediaType, kMediaPlain);
  ItmSetValue(ctx(), ITM_zdmOutputTrayID, kOutputDefault);
  ItmSetValue(ctx(), ITM_dmColor, kColour);
  using Seen = std::vector<std::uint64_t>;
  std::vector<Seen> seen;
  ears_.onActions = [&](DriverContext* c) {
    seen.push_back({ItmGetValue(c, ITM_dmDefaultSource), ItmGetValue(c, ITM_zdmMediaType),
                    ItmGetValue(c, ITM_zdmOutputTrayID), ItmGetValue(c, ITM_dmColor)});
  };
  const Seen current{kTrayManual, kMediaPlain, kOutputDefault, kColour};
  const Seen preset{kTrayAuto, kMediaCoated, kOutputRear, kColour};  // colour is no preset member
  DrawPresetTile(1, ODA_DRAWENTIRE, ODS_SELECTED);
  DrawPresetTile(1, ODA_SELECT, ODS_SELECTED);
  DrawPresetTile(1, ODA_DRAWENTIRE, 0);
  EXPECT_EQ(seen, (std::vector<Seen>{current, preset, preset}));
  EXPECT_EQ((Seen{ItmGetValue(ctx(), ITM_dmDefaultSource), ItmGetValue(ctx(), ITM_zdmMediaType),
                  ItmGetValue(ctx(), ITM_zdmOutputTrayID), ItmGetValue(ctx(), ITM_dmColor)}),
            current);
}

}  // namespace
}  // namespace zunt::test

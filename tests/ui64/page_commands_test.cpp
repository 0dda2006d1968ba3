// The commands a page handles itself: the ends of the sample's sub-dialogs with their
// checks, the page-level alert of an apply, and the preset saves of the sheet's buttons.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "person_fixture.h"
#include "printer/printer_info.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/presets.h"
#include "sheets/page_dialog.h"
#include "sheets/sub_dialogs.h"
#include "storage/folder_security.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "support/machine_fixture.h"
#include "support/sample_printer.h"
#include "userlists/free_sizes.h"

#include "controls/wincontrols.h"
#include "propsheet/prsht.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

constexpr std::uint16_t kPortrait = 20, kLandscape = 21, kPaperA1 = 38;
constexpr WCHAR kStampPath[] = u"C:\\Users\\Public\\stamp.bmp";

class PageCommandsTest : public PersonPageTest {
 protected:
  void SetUp() override {
    PersonPageTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so the failure has to
    // be asked for here before the context is used.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PathCreateMachineDataDir(ctx()));
  }
  // The preset list made anew: entry 0 and then the names given, each with a file.
  void Presets(std::initializer_list<const char16_t*> names, const char16_t* readOnly = nullptr) {
    // With the count back at 0 the list starts empty. The index n is read before each append and
    // so names the entry about to be added: three names get 0, 1 and 2, and the count ends at 3.
    IniWriteString(CtxGetPrinterName(ctx()), u"Count", u"0", CtxGetSettingsIniPath(ctx()));
    for (const char16_t* name : names) {
      WCHAR file[kUlistPresetFileNameChars] = {};
      ASSERT_TRUE(UlistMakePresetFileName(ctx(), file));
      const std::int32_t n = UlistGetPresetCount(ctx());
      UcfAppendPreset(ctx(), file, name, u"");
      // The save writes the name and comment keys from the items.
      ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_wdmPresetName), name);
      ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_wdmPresetComment), u"");
      UlistSavePreset(ctx(), n);
      // The preset is locked by a key in its own file, not in the settings file that holds the
      // list. Without a readOnly name no preset is locked.
      if (readOnly && std::u16string(name) == readOnly)
        IniWriteString(CtxGetPrinterName(ctx()), u"Readonly", u"1", file);
    }
  }
  // Reads the stored list directly, past the code under test's own lookups. An entry that does not
  // exist gives an empty string, and a name is cut at 63 characters.
  std::u16string PresetName(std::int32_t n) {
    WCHAR key[kUlistPresetKeyChars] = {};
    UlistFormatPresetKey(key, n, 1);
    WCHAR out[64] = {};
    IniReadString(CtxGetPrinterName(ctx()), key, u"", out, 64, CtxGetSettingsIniPath(ctx()));
    return out;
  }
  // Whether the OK press of the sheet was posted to the page (taken off the queue).
  bool OkPressPosted() {
    // The queue is emptied of the page's commands to the end, even after a match, so a later call
    // cannot count an old press. Commands of other kinds are removed too and never dispatched.
    MSG msg;
    bool posted = false;
    while (PeekMessageW(&msg, window_, WM_COMMAND, WM_COMMAND, PM_REMOVE)) posted |= LOWORD(msg.wParam) == UIM_PRESSOK;
    return posted;
  }
  // Sends the page the notice a property sheet sends on Apply. A dialog procedure hands its answer
  // back through DWLP_MSGRESULT, so it is read from there and not from the result of SendMessageW.
  LONG_PTR Apply() {
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = sheet_;
    notify.hdr.code = PSN_APPLY;
    SendMessageW(window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
    return GetWindowLongPtrW(window_, DWLP_MSGRESULT);
  }
};

std::string DamagedBitmap() {
  std::string bytes = ReadTestFile(PackageDir() + "/pictures/colour_sample.bmp");
  // A bitmap's information header follows the 14-byte file header and begins with its own size, so
  // byte 14 is the lowest byte of that size. The length check keeps the write inside the string.
  if (bytes.size() > 14) bytes[14] = 12;  // a 12-byte core header
  return bytes;
}

TEST_F(PageCommandsTest, SubDialogsEndOnlyWhenTheirChecksPass) {
  const struct {
    const char* what;
    std::string bitmap;
    bool alertQueued;  // a numeric field's alert waits in the queue when OK is pressed
    bool closesOnOk;
    std::uint16_t box;
  } rows[] = {
      {"a damaged bitmap: 10043, the dialog stays", DamagedBitmap(), false, false, 10043},
      {"a valid bitmap: the dialog closes", ReadTestFile(PackageDir() + "/pictures/colour_sample.bmp"), false, true, 0},
      {"an alert queued: OK is dropped", ReadTestFile(PackageDir() + "/pictures/colour_sample.bmp"), true, false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The file is written anew for each row, since all rows use the same path with different
    // contents.
    ASSERT_TRUE(WriteMachineFile(kStampPath, row.bitmap));
    person_.boxes.clear();
    bool openAfterOk = false;
    // Runs from the modal hook while the sub-dialog is open. The alert is posted but OK is sent,
    // so OK is handled at once with the alert still waiting in the queue. Whether the dialog
    // survived has to be read here: after UiOpenSubDialog returns it is gone in either case.
    person_.inDialog = [&](HWND dialog) {
      SetDlgItemTextW(dialog, 2341, kStampPath);
      if (row.alertQueued) PostMessageW(dialog, UIM_SHOWALERT, 2344, 0);
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
      openAfterOk = CtxFindPage(ctx(), 1023)->hwnd != nullptr;
    };
    // After OK has closed the dialog no further button is posted. Where it stays open, Cancel is
    // posted after the callback to end the modal loop; without it the call below would not return.
    person_.dialogButton = row.closesOnOk ? 0 : IDCANCEL;
    EXPECT_EQ(UiOpenSubDialog(ctx(), kPageKindModal, 1023, window_), row.closesOnOk ? IDOK : IDCANCEL);
    EXPECT_EQ(openAfterOk, !row.closesOnOk);
    if (row.box) {
      ASSERT_EQ(person_.boxes.size(), 1u);
      EXPECT_EQ(person_.boxes[0], String(row.box));
    } else {
      EXPECT_TRUE(person_.boxes.empty());
    }
  }
}

TEST_F(PageCommandsTest, CancelOnTheCustomSizeDialogReloadsTheFreeSizes) {
  // The ten free sizes of the model (the two custom sizes are not in the list).
  FreeSizeEntry before[10];
  // Copied before the dialog opens, as the edit below goes straight into the context's own rows.
  std::memcpy(before, ctx()->work->freeSizes, sizeof before);
  // In the dialog every size is edited (its width and length in the cache).
  person_.inDialog = [&](HWND) {
    for (FreeSizeEntry& row : ctx()->work->freeSizes) std::memset(row.bytes + kFreeSizeRowWidthAt, 0x5A, 8);
  };
  person_.dialogButton = IDCANCEL;
  EXPECT_EQ(UiOpenSubDialog(ctx(), kPageKindModal, 1017, window_), IDCANCEL);
  // Whole rows are compared, so Cancel must bring back the overwritten width and length and leave
  // the other bytes as they were.
  EXPECT_EQ(std::memcmp(before, ctx()->work->freeSizes, sizeof before), 0);
}

// The preset page of the sample's sheet.
class PresetPageTest : public PageCommandsTest {
 protected:
  // Takes the place of the parent's SetUp instead of calling it, because the page to open is 1007.
  // The check and the data directory step are therefore repeated here.
  void SetUp() override {
    SetUpPage(1007);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PathCreateMachineDataDir(ctx()));
  }
};

TEST_F(PresetPageTest, ClosingWithTwoEqualNamesStaysOnTheLaterOneWithItsNameSelected) {
  Presets({u"Standard", u"Plans", u"Plans"});
  SetDlgItemTextW(window_, 2145, u"Plans");
  // The list's item is one bit: the duplicate's entry 2 is not written into it (as 0).
  constexpr std::uint16_t kMaintenanceListItem = 1545;
  ItmSetRawValue(ctx(), kMaintenanceListItem, 1);
  SendMessageW(window_, WM_COMMAND, IDOK, 0);
  // Entry 2 is binary 10, whose lowest bit is 0. Had it been written to the one-bit item, the 1
  // set above would now read 0.
  EXPECT_EQ(ItmGetRawValue(ctx(), kMaintenanceListItem), 1u);
  EXPECT_NE(page_->hwnd, nullptr);
  EXPECT_EQ(GetFocus(), GetDlgItem(window_, 2145));
  // Both start with values that differ from the expected 0 and 5, so a query that wrote nothing
  // would fail. 5 is the length of "Plans": the whole name is selected.
  DWORD start = 1, end = 0;
  SendMessageW(GetDlgItem(window_, 2145), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 5u);
  EXPECT_EQ(ctx()->work->frame.applied, 0);
  // Renamed, the page closes.
  WCHAR key[kUlistPresetKeyChars] = {};
  UlistFormatPresetKey(key, 2, 1);
  // The new name goes straight into the stored list and the edit field is not touched, which is
  // enough for the next OK to close the page.
  IniWriteString(CtxGetPrinterName(ctx()), key, u"Elevations", CtxGetSettingsIniPath(ctx()));
  SendMessageW(window_, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(page_->hwnd, nullptr);
  EXPECT_EQ(ctx()->work->frame.applied, 1);
}

// A1 in landscape raises alert 10042 on Apply. The settings stay the same between the two calls,
// so it comes both times and only the answer decides; the boxes are not cleared, so the second
// count is 2.
TEST_F(PageCommandsTest, APageAlertAnsweredCancelKeepsTheSheetOnThePage) {
  ItmSetValue(ctx(), ITM_dmPaperSize, kPaperA1);
  ItmSetValue(ctx(), ITM_dmOrientation, kLandscape);
  person_.answers = {IDCANCEL};
  EXPECT_EQ(Apply(), PSNRET_INVALID_NOCHANGEPAGE);
  ASSERT_EQ(person_.boxes.size(), 1u);
  EXPECT_EQ(person_.boxes[0], String(10042));
  person_.answers = {IDOK};
  EXPECT_EQ(Apply(), PSNRET_NOERROR);
  EXPECT_EQ(person_.boxes.size(), 2u);
}

TEST_F(PageCommandsTest, PresetSavesByTheirButtons) {
  // In these rows a preset number is the entry's index plus 119: "Plans" at index 1 gives 120, and
  // a fourth preset at index 3 gives 122. A refused save leaves the 118 set before it, and the
  // count, unchanged.
  const struct {
    const char* what;
    WORD command;                    // sent to the page
    const char16_t* typed;           // wdmPresetName before the command (22222)
    std::uint64_t presetBefore;      // zdmPresetNo
    bool sixteen;                    // the list is full
    int answer;                      // of the box, if one comes
    std::uint16_t box;               // string shown, 0 for none
    std::int32_t count;              // presets afterwards
    std::uint64_t presetAfter;
    bool okPressed;
  } rows[] = {
      {"save as new through the save dialog", IDC_SAVEPRESET_NEW, u"Elevations", 118, false, IDOK, 0, 4, 122, true},
      {"the typed name of preset 0 is refused", IDC_SAVEPRESET_NAMED, u"Standard", 118, false, IDOK, 10024, 3, 118,
       false},
      {"a read-only preset's name is refused", IDC_SAVEPRESET_NAMED, u"Locked", 118, false, IDOK, 10024, 3, 118,
       false},
      {"another writable preset's name, Yes: it is overwritten", IDC_SAVEPRESET_NAMED, u"Plans", 118, false, IDYES,
       10032, 3, 120, true},
      {"another writable preset's name, No: refused", IDC_SAVEPRESET_NAMED, u"Plans", 118, false, IDNO, 10032, 3, 118,
       false},
      {"a new name with 16 presets stored: 10049", IDC_SAVEPRESET_NAMED, u"Sections", 118, true, IDOK, 10049, 16, 118,
       false},
      {"the page's own save button (flag bit 25) keeps the sheet open", 2038, u"Details", 118, false, IDOK, 0, 4, 122,
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.sixteen)
      Presets({u"Standard", u"Plans", u"Locked", u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K", u"L",
               u"M"},
              u"Locked");
    else
      Presets({u"Standard", u"Plans", u"Locked"}, u"Locked");
    ItmSetValue(ctx(), ITM_dmOrientation, kPortrait);
    ItmSetValue(ctx(), ITM_zdmPresetNo, row.presetBefore);
    // Set after Presets, which leaves the last name of its list in this item.
    ItmSetString(ctx(), ItmFindDescriptor(ctx(), ITM_wdmPresetName), row.typed);
    person_.boxes.clear();
    person_.answers = {row.answer};
    person_.inDialog = nullptr;
    person_.dialogButton = IDOK;
    // Called for its side effect: a press left over from the row before is taken off the queue, so
    // the check at the end sees only what this command posted.
    OkPressPosted();
    SendMessageW(window_, WM_COMMAND, row.command, 0);
    if (row.box) {
      ASSERT_EQ(person_.boxes.size(), 1u);
      EXPECT_EQ(person_.boxes[0], String(row.box));
    } else {
      EXPECT_TRUE(person_.boxes.empty());
    }
    EXPECT_EQ(UlistGetPresetCount(ctx()), row.count);
    EXPECT_EQ(ItmGetValue(ctx(), ITM_zdmPresetNo), row.presetAfter);
    if (row.count == 4) {
      // The list held three presets, so the new one is at index 3 and must carry the typed name.
      EXPECT_EQ(PresetName(3), row.typed);
    }
    EXPECT_EQ(OkPressPosted(), row.okPressed);
  }
}

}  // namespace
}  // namespace zunt::test

// The sub-dialog launcher's nested sheet and the undoing of a cancelled modal sub-dialog.
#include "items/item_access.h"
#include "items/item_ids.h"
#include "person_fixture.h"
#include "sheets/sub_dialogs.h"

#include "propsheet/prsht.h"

#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

// Opens sub-dialogs through UiOpenSubDialog while person_ plays the user: inDialog runs while the
// dialog is up, and dialogButton is the button that closes it. The tests then check the settings
// and the events recorded in ears_.
constexpr std::uint16_t kFreeSizePage = 1017, kStampTextPage = 1022;
constexpr std::uint16_t kPaperA1 = 38, kPaperA0 = 13036;

using SubDialogsTest = PersonPageTest;

TEST_F(SubDialogsTest, TheNestedSheetOfTheFlaggedPagesHasItsOwnCaption) {
  // Two of the sample's sub-dialogs made pages of a nested sheet for the test.
  PageRecord* first = CtxFindPage(ctx(), kFreeSizePage);
  PageRecord* second = CtxFindPage(ctx(), kStampTextPage);
  ASSERT_TRUE(first && second);
  const std::uint16_t flags[2] = {first->flags, second->flags};
  // The whole flags word is replaced, so it is saved above and put back after the dialog, before
  // the checks.
  first->flags = kPageNestedSheet;
  second->flags = kPageNestedSheet;
  std::u16string caption;
  // Stays -1 if the callback never runs. The callback sets 1 when the sheet has a current page, so
  // this is not a page count.
  int pages = -1;
  person_.inDialog = [&](HWND sheet) {
    WCHAR text[128] = {};
    GetWindowTextW(sheet, text, 128);
    caption = text;
    pages = static_cast<int>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) != 0);
  };
  person_.dialogButton = IDCANCEL;
  UiOpenSubDialog(ctx(), kPageKindModal, kStampTextPage, window_);
  first->flags = flags[0];
  second->flags = flags[1];
  EXPECT_EQ(person_.dialogs, 1);
  EXPECT_EQ(caption, String(5001));
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(ears_.events[34], 1);
}

TEST_F(SubDialogsTest, CancelOfAModalSubDialogUndoesItsChanges) {
  ItmSetValue(ctx(), ITM_dmPaperSize, kPaperA1);
  // The paper changes from 38 to 13036 while the dialog is open, and Cancel must bring 38 back.
  person_.inDialog = [&](HWND) { ItmSetValue(ctx(), ITM_dmPaperSize, kPaperA0); };
  person_.dialogButton = IDCANCEL;
  EXPECT_EQ(UiOpenSubDialog(ctx(), kPageKindModal, kFreeSizePage, window_), IDCANCEL);
  EXPECT_EQ(ItmGetValue(ctx(), ITM_dmPaperSize), kPaperA1);
  EXPECT_EQ(ears_.events[34], 1);
  EXPECT_EQ(ears_.events[35], 0);
  EXPECT_EQ(UiOpenSubDialog(ctx(), kPageKindModal, 4999, window_), 0);  // no such page
}

}  // namespace
}  // namespace zunt::test

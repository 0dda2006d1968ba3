// Tray labels painted by the driver: the label's text, the tray's paper, its feed picture
// and its media, by mode, on the initial-settings page 1010 and elsewhere.
#include "glue/tray_labels.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "person_fixture.h"

#include "gdi/wingdi.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

constexpr std::uint16_t kLabel = 2412;  // tray index 1
constexpr std::uint16_t kPaperA1 = 38;

class TrayLabelsTest : public PersonPageTest {
 protected:
  void SetUp() override {
    SetUpPage(1010);
    if (HasFatalFailure()) return;
    // The paper and media choices the labels translate through stand on the options page
    // of the product; the sample's own paper and media lists stand in for them here.
    Renumber(ITM_dmPaperSize, 2168);
    Renumber(ITM_zdmMediaType, 2170);
    label_ = Control(kLabel);
    ASSERT_NE(label_, nullptr);
    SetWindowTextW(label_->hwnd, u"Roll 2");
    for (std::uint16_t tray : {1, 29}) {
      ItemDescriptor* paper = ItmFindDescriptor(ctx(), ITM_dmPaperSize);
      ItmSetRawValue(ctx(), static_cast<std::uint16_t>(ITM_zdmTray1Paper + tray),
                     ItmToStoredValue(ctx(), paper, kPaperA1));
      ItmSetRawValue(ctx(), static_cast<std::uint16_t>(ITM_zdmTray1Media + tray), 1);
    }
  }
  void TearDown() override {
    for (auto& [control, id] : renumbered_) control->controlId = id;
    PersonPageTest::TearDown();
  }
  void Renumber(std::uint16_t item, std::uint16_t id) {
    for (std::int64_t p = 0; p < ctx()->pages->count; ++p) {
      PageRecord& page = ctx()->pages->rows[p];
      for (std::int16_t c = 0; c < page.controlCount; ++c)
        if (page.controls[c].item && page.controls[c].item->id == item) {
          renumbered_.emplace_back(&page.controls[c], page.controls[c].controlId);
          page.controls[c].controlId = id;
          return;
        }
    }
    FAIL() << "no control shows item " << item;
  }
  // The label painted; the column after the last one that is not the face colour.
  LONG Paint(std::int32_t tray, std::int32_t mode, PageRecord* page = nullptr) {
    EXPECT_EQ(UiDrawTrayLabel(ctx(), page ? page : page_, label_, WM_PAINT, tray, mode), 1);
    RECT client{};
    GetClientRect(label_->hwnd, &client);
    HDC dc = GetDC(label_->hwnd);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    LONG end = 0;
    ink_.clear();
    for (LONG x = 0; x < client.right; ++x)
      for (LONG y = 0; y < client.bottom; ++y) {
        const COLORREF c = GetPixel(dc, x, y);
        if (c != face) {
          end = x + 1;
          ink_.push_back(c);
        }
      }
    ReleaseDC(label_->hwnd, dc);
    return end;
  }
  ControlRecord* label_ = nullptr;
  std::vector<std::pair<ControlRecord*, std::uint16_t>> renumbered_;
  std::vector<COLORREF> ink_;
};

TEST_F(TrayLabelsTest, ModesAddThePaperPictureAndMedia) {
  const LONG nameOnly = Paint(1, kTrayLabelNameOnly);
  const LONG noMedia = Paint(1, kTrayLabelNoMedia);
  const LONG full = Paint(1, kTrayLabelFull);
  EXPECT_GT(nameOnly, 0);
  EXPECT_GT(noMedia, nameOnly);  // the paper and the feed picture
  EXPECT_GT(full, noMedia);      // "/" and the media
  // Tray 29 has no feed picture and no media: its full label ends with the paper.
  const LONG noFeed = Paint(29, kTrayLabelFull);
  EXPECT_GT(noFeed, nameOnly);
  EXPECT_LT(noFeed, noMedia);
  EXPECT_EQ(Paint(29, kTrayLabelNoMedia), noFeed);
}

TEST_F(TrayLabelsTest, PageTextsGreyLabelsAndTheEraseMessage) {
  // Page 1010 shows the label's own text; elsewhere the value's text and string 854.
  const LONG own = Paint(1, kTrayLabelNameOnly);
  PageRecord other = *page_;
  other.pageId = 1002;
  const LONG elsewhere = Paint(1, kTrayLabelNameOnly, &other);
  EXPECT_NE(own, elsewhere);
  EXPECT_GT(Paint(1, kTrayLabelNoMedia, &other), elsewhere);

  Paint(1, kTrayLabelNameOnly);
  const COLORREF menuText = GetSysColor(COLOR_MENUTEXT), grayText = GetSysColor(COLOR_GRAYTEXT);
  EXPECT_NE(std::find(ink_.begin(), ink_.end(), menuText), ink_.end());
  label_->state |= 0x4;  // greyed
  Paint(1, kTrayLabelNameOnly);
  EXPECT_NE(std::find(ink_.begin(), ink_.end(), grayText), ink_.end());
  EXPECT_EQ(std::find(ink_.begin(), ink_.end(), menuText), ink_.end());
  label_->state &= ~0x4;

  // The erase only queues a paint; other messages are not the painter's.
  MSG queued;
  while (PeekMessageW(&queued, label_->hwnd, WM_PAINT, WM_PAINT, PM_REMOVE)) {}
  EXPECT_EQ(UiDrawTrayLabel(ctx(), page_, label_, WM_ERASEBKGND, 1, kTrayLabelFull), 1);
  EXPECT_TRUE(PeekMessageW(&queued, label_->hwnd, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_EQ(UiDrawTrayLabel(ctx(), page_, label_, WM_SIZE, 1, kTrayLabelFull), 0);
  // The page's erase paints its first shown label; a hidden one is not painted.
  EXPECT_EQ(UiPaintTrayLabels(ctx(), page_, label_, WM_PAINT), 1);
  label_->state |= 0x1;
  EXPECT_EQ(UiPaintTrayLabels(ctx(), page_, label_, WM_PAINT), 0);
  label_->state &= ~0x1;
  EXPECT_EQ(UiPaintTrayLabels(ctx(), page_, nullptr, WM_ERASEBKGND), 1);
}

TEST_F(TrayLabelsTest, ALongPaperNameIsCutAndThePictureAndMediaKeepTheirRoom) {
  const LONG full = Paint(1, kTrayLabelFull);
  const LONG media = full - Paint(1, kTrayLabelNoMedia);
  ASSERT_GT(media, 0);
  // The label narrowed to less than its whole text: the media still ends at its right.
  RECT r{};
  GetClientRect(label_->hwnd, &r);
  SetWindowPos(label_->hwnd, nullptr, 0, 0, full - 20, r.bottom, SWP_NOMOVE | SWP_NOZORDER);
  const LONG cut = Paint(1, kTrayLabelFull);
  EXPECT_LE(cut, full - 20);
  EXPECT_GE(cut, full - 20 - 3);
}

}  // namespace
}  // namespace zunt::test

// Palettes on a display without one (what the picture compositor asks before it realises
// a palette), turned text and the ABC widths of characters.
#include "memory_dc_fixture.h"

#include <vector>

namespace zunt::test {
namespace {

using PalettesAndText = MemoryDcTest;

TEST_F(PalettesAndText, TheDisplayNeedsNoPaletteAndPalettesComeBackWhole) {
  // The compositor's test: a display that keeps 0xFF3333 unchanged needs no palette.
  EXPECT_EQ(GetNearestColor(screen_, 0xFF3333), 0xFF3333u);
  EXPECT_EQ(GetDeviceCaps(screen_, RASTERCAPS) & RC_PALETTE, 0);
  // A fresh memory DC draws on one monochrome pixel: black or white only.
  HDC mono = CreateCompatibleDC(screen_);
  EXPECT_EQ(GetNearestColor(mono, RGB(250, 240, 230)), RGB(255, 255, 255));
  EXPECT_EQ(GetNearestColor(mono, RGB(20, 10, 40)), RGB(0, 0, 0));
  DeleteDC(mono);

  // LOGPALETTE already holds one entry, so 255 more make room for 256.
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(buffer.data());
  log->palVersion = 0x300;
  log->palNumEntries = 256;
  // Red climbs as blue falls, so each index has its own colour: entry 200 is (200, 0, 55), which
  // the PALETTEINDEX lookup below must return.
  for (int i = 0; i < 256; ++i) log->palPalEntry[i] = {static_cast<BYTE>(i), 0, static_cast<BYTE>(255 - i), 0};
  HPALETTE palette = CreatePalette(log);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(ZuntGdiObjectCount(OBJ_PAL), 1u);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 256u);
  PALETTEENTRY last[2]{};
  // Entry 255 is the last, so asking for two from there copies one.
  EXPECT_EQ(GetPaletteEntries(palette, 255, 2, last), 1u);
  EXPECT_EQ(last[0].peRed, 255);
  HPALETTE old = SelectPalette(dc_, palette, FALSE);
  EXPECT_EQ(old, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
  EXPECT_EQ(RealizePalette(dc_), 0u);  // nothing to map on a display without a palette
  EXPECT_EQ(GetNearestColor(dc_, PALETTEINDEX(200)), RGB(200, 0, 55));
  // Selecting the old palette returns ours and releases it from the DC, so that it can be deleted
  // before TearDown counts palettes.
  EXPECT_EQ(SelectPalette(dc_, old, FALSE), palette);
  EXPECT_TRUE(DeleteObject(palette));

  log->palVersion = 0x200;
  EXPECT_EQ(CreatePalette(log), nullptr);
  EXPECT_EQ(RealizePalette(nullptr), GDI_ERROR);
}

TEST_F(PalettesAndText, EscapementTurnsTheBaselineButNotTheMeasures) {
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, RGB(0, 0, 0));
  struct Case {
    LONG escapement;
    int x, y;
    bool tall;
  };
  SIZE upright{};
  // The angle is in tenths of a degree, counter-clockwise: 900 runs up the bitmap and so starts at
  // row 30, 2700 runs down from row 0. The unturned case must come first because it sets the
  // extent the others are compared with.
  for (const Case c : {Case{0, 2, 2, false}, Case{900, 2, 30, true}, Case{2700, 40, 0, true}}) {
    LOGFONTW lf{};
    lf.lfHeight = -10;
    lf.lfEscapement = c.escapement;
    HFONT font = CreateFontIndirectW(&lf);
    HANDLE old = SelectObject(dc_, font);
    Clear();
    SIZE extent{};
    GetTextExtentPoint32W(dc_, u"MMM", 3, &extent);
    if (c.escapement == 0) upright = extent;
    EXPECT_EQ(extent.cx, upright.cx) << "measured along the baseline";
    TextOutW(dc_, c.x, c.y, u"MMM", 3);
    const RECT ink = InkOf(dc_, RGB(0, 0, 0));
    ASSERT_LT(ink.left, ink.right) << c.escapement;
    const LONG w = ink.right - ink.left, h = ink.bottom - ink.top;
    EXPECT_EQ(h > w, c.tall) << c.escapement << ": " << w << " x " << h;
    // The ink may fall short of the advance by up to 4 pixels, since the outer letters can have
    // blank space at their sides.
    EXPECT_GE(c.tall ? h : w, extent.cx - 4) << c.escapement;
    SelectObject(dc_, old);
    DeleteObject(font);
  }
}

TEST_F(PalettesAndText, AbcWidthsAddUpToTheAdvance) {
  LOGFONTW lf{};
  lf.lfHeight = -20;
  HFONT font = CreateFontIndirectW(&lf);
  HANDLE old = SelectObject(dc_, font);
  ABC abc[3]{};
  // Both ends of the range are included: W, X and Y fill the three elements.
  ASSERT_TRUE(GetCharABCWidthsW(dc_, u'W', u'Y', abc));
  for (int i = 0; i < 3; ++i) {
    const char16_t c = static_cast<char16_t>(u'W' + i);
    SIZE advance{};
    GetTextExtentPoint32W(dc_, &c, 1, &advance);
    // A and C can be negative where a glyph overhangs its cell, so the unsigned B is cast to keep
    // the sum signed.
    EXPECT_EQ(abc[i].abcA + static_cast<int>(abc[i].abcB) + abc[i].abcC, advance.cx) << static_cast<char>(c);
    EXPECT_GT(abc[i].abcB, 0u);
  }
  // A blank has no ink, so its B is not checked alone, but the three widths must still add up to
  // the advance.
  ABC blank{};
  ASSERT_TRUE(GetCharABCWidthsW(dc_, u' ', u' ', &blank));
  SIZE space{};
  GetTextExtentPoint32W(dc_, u" ", 1, &space);
  EXPECT_EQ(blank.abcA + static_cast<int>(blank.abcB) + blank.abcC, space.cx);
  EXPECT_FALSE(GetCharABCWidthsW(dc_, u'Y', u'W', abc));
  SelectObject(dc_, old);
  DeleteObject(font);
}

}  // namespace
}  // namespace zunt::test

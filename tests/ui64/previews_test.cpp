// The setting pictures' previews: the watermark and copy-protection overlays drawn into a
// preview being composed, and a picture control's preview with its module events.
#include "context/feature_modules.h"
#include "description/option_nodes.h"
#include "display_canvas.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "person_fixture.h"
#include "previews/picture_preview.h"
#include "resources/picture_compositor.h"
#include "support/sample_printer.h"
#include "ui_fixture.h"

#include "gdi/wingdi.h"
#include "user/winuser.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

// Draws the watermark and copy-protection overlays and a picture control's whole preview, and
// judges them by the pixels that come out. The overlay tests share one path: the fixture fills the
// settings, a preview target is opened, the overlay is drawn into it, and a flush brings the
// result onto a memory canvas. The picture tests work on an open page instead, with an event
// handler in the first module slot that logs what it hears in globals, cleared by each set-up. Two
// tests repeat a drawing a hundred times and compare GDI object counts.
constexpr COLORREF kWhite = RGB(255, 255, 255), kGrey = RGB(128, 128, 128);

// A canvas compatible with the display, filled with one colour.
struct Canvas : DisplayCanvas {
  using DisplayCanvas::DisplayCanvas;
  // Pixels of one colour, and pixels other than `background`, in a rectangle.
  int Count(const RECT& r, const std::function<bool(COLORREF)>& match) const {
    // Right and bottom edges are left out, as usual for a RECT, so {0, y, 120, y + 1} covers
    // exactly one row of 120 pixels.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += match(At(x, y));
    return n;
  }
  // Bounding box of the pixels that differ from the background, with right and bottom one past the
  // last of them. On a blank canvas the starting values stay, so a right edge of -1 means that
  // nothing was drawn.
  RECT Ink(COLORREF background) const {
    // The box starts inside out, so the first pixel found sets all four sides: one at (3, 4) gives
    // {3, 4, 4, 5}.
    RECT box{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) != background) {
          box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  }
};

class PreviewsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The job: 8 x 11 inches at 600 dpi, so the paper's short side is 8 inches.
    ItmSetRawValue(ctx(), ITM_zdmDstPaperWidthDot, 4800);
    ItmSetRawValue(ctx(), ITM_zdmDstPaperLengthDot, 6600);
    ItmSetRawValue(ctx(), ITM_zdmDstResolutionW, 600);
    ItmSetRawValue(ctx(), ITM_zdmFuncSelectWaterMark, 1);
    // Kind 1 takes the watermark from the text; the image test switches to kind 2.
    ItmSetRawValue(ctx(), ITM_zdmWmKind, 1);
    Text(ITM_wdmWmChar, u"ZUNT");
    Text(ITM_wdmWmFontName, u"Arial");
    // The common ground is black, unturned text at full density. The tests change the values they
    // are about and rely on these for the rest.
    Set({{ITM_wdmWmFontPoint, 200}, {ITM_wdmWmDensity, 100}, {ITM_wdmWmColor, 0}, {ITM_wdmWmAngle, 0},
         {ITM_wdmWmEffect, 0}, {ITM_wdmWmPosi, 0}, {ITM_wdmWmPosiTile, 0}, {ITM_wdmWmOpaque, 1},
         {ITM_wdmWmFontStyle, 0}, {ITM_wdmWmFontScale, 100}});
    control_.controlId = 2039;
    // The drawing code finds its item ids through this pointer, so the array has to live as long
    // as the control; both are members of the fixture.
    control_.extra = items_;
  }
  void Text(std::uint16_t id, const std::u16string& text) {
    ItmSetString(ctx(), ItmFindDescriptor(ctx(), id), text.c_str());
  }
  void Set(std::initializer_list<std::pair<std::uint16_t, std::uint64_t>> values) {
    for (const auto& [id, value] : values) ItmSetRawValue(ctx(), id, value);
  }
  // The overlay drawn into a preview composed on `canvas`, shown on it afterwards.
  void Overlay(Canvas& canvas, void (*draw)(DriverContext*, ControlRecord*, std::int32_t, std::int32_t, HDC,
                                            const RECT*),
               ControlRecord* control) {
    RECT area{0, 0, canvas.width, canvas.height};
    // Starts from an empty cache, so nothing composed for an earlier canvas shows up on this one.
    ResResetPreviewCache(ctx());
    // A DC other than the canvas's own proves that a composition is open. Otherwise the overlay
    // would not be going through the preview buffer at all.
    ASSERT_NE(ResPreviewTarget(ctx(), canvas.dc, &area), canvas.dc);
    // No DC is passed: the overlay has to find the open composition through the context.
    draw(ctx(), control, canvas.width, canvas.height, nullptr, &area);
    // The flush gets no DC either and takes its destination from the frame. It is cleared again
    // afterwards, since the canvas and its DC go away before the context does.
    ctx()->work->frame.paintDc = canvas.dc;
    ResFlushPreviewCache(ctx(), nullptr, &area);
    ctx()->work->frame.paintDc = nullptr;
  }
  void Watermark(Canvas& canvas) { Overlay(canvas, UiDrawWatermarkPreview, &control_); }

  // The watermark items by position, as the sheets translate the block of control 2039.
  std::uint16_t items_[15] = {8,
                              ITM_wdmWmChar,
                              ITM_wdmWmFontName,
                              ITM_wdmWmFontStyle,
                              ITM_wdmWmEffect,
                              ITM_wdmWmColor,
                              ITM_wdmWmDensity,
                              ITM_wdmWmAngle,
                              ITM_wdmWmFontPoint,
                              ITM_wdmWmImage,
                              ITM_wdmWmFontScale,
                              ITM_wdmWmPosi,
                              ITM_wdmWmPosiTile,
                              ITM_wdmWmOpaque,
                              ITM_wdmWmPage};
  ControlRecord control_{};
};

TEST_F(PreviewsTest, TheSineTableComesFromItsFormula) {
  // The table holds percentages: after one leading entry come the sines of 0 to 359 degrees from
  // index 1, then the cosines from index 361. Values are rounded, not cut off: the sine of 45
  // degrees, 0.707, is stored as 71, and the cosine of 359 degrees as 100.
  const auto& t = UiSineCosineTable();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1 + 0], 0);
  EXPECT_EQ(t[1 + 30], 50);
  EXPECT_EQ(t[1 + 45], 71);
  EXPECT_EQ(t[1 + 90], 100);
  EXPECT_EQ(t[1 + 270], -100);
  EXPECT_EQ(t[361 + 0], 100);
  EXPECT_EQ(t[361 + 60], 50);
  EXPECT_EQ(t[361 + 180], -100);
  EXPECT_EQ(t[361 + 359], 100);
}

TEST_F(PreviewsTest, ACircleAtFortyFiveDegreesHoldsTheTurnedText) {
  // Effect 2 draws the circle around the text.
  Set({{ITM_wdmWmEffect, 2}, {ITM_wdmWmAngle, 45}});
  Canvas canvas(202, 202, kWhite);
  Watermark(canvas);
  const RECT ink = canvas.Ink(kWhite);
  ASSERT_LT(ink.left, ink.right);
  const LONG width = ink.right - ink.left, height = ink.bottom - ink.top;
  // A circle is as wide as it is high; two pixels are allowed for rounding.
  EXPECT_NEAR(width, height, 2);
  // The diameter: the text's larger side (extent + 2 across, + 10 down) + 12, centred.
  LOGFONTW font{};
  // The expected font height, worked out separately: MulDiv(200, 50, 72) rounds 138.9 to 139, the
  // paper is 4800 / 600 = 8 inches wide, and 139 / 8 gives 17 in whole numbers. A positive
  // lfHeight asks for the height of the character cell.
  font.lfHeight = MulDiv(200, 50, 72) / (4800 / 600);
  std::u16string face = u"Arial";
  // The copy adds no terminator; the zeros that the structure was initialised with end the name.
  face.copy(font.lfFaceName, face.size());
  HFONT f = CreateFontIndirectW(&font);
  HANDLE old = SelectObject(canvas.dc, f);
  SIZE text{};
  GetTextExtentPoint32W(canvas.dc, u"ZUNT", 4, &text);
  // A font may not be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(canvas.dc, old);
  DeleteObject(f);
  EXPECT_NEAR(width, std::max(text.cx + 2, text.cy + 10) + 12, 2);
  // The overlay is two pixels smaller than the canvas each way, 200 x 200 here, which puts its
  // centre at 100.
  EXPECT_NEAR((ink.left + ink.right) / 2, 100, 2);
  // Inside the circle the text is turned: ink on the diagonal above the centre's row.
  EXPECT_GT(canvas.Count(RECT{ink.left + width / 4, ink.top + height / 4, ink.right - width / 4, ink.top + height / 2},
                         [](COLORREF c) { return c == RGB(0, 0, 0); }),
            0);
}

TEST_F(PreviewsTest, TiledTextFillsTheLandscapeBitmap) {
  // A small size and two letters let many copies fit, so each quadrant can be expected to hold
  // some.
  Set({{ITM_wdmWmPosiTile, 1}, {ITM_wdmWmFontPoint, 40}});
  Text(ITM_wdmWmChar, u"ZT");
  // The overlay on this canvas is 66 x 48, so the quadrants meet at (33, 24).
  Canvas canvas(68, 50, kWhite);
  Watermark(canvas);
  // Every quadrant of the 66 x 48 overlay holds text.
  for (const RECT& q : {RECT{0, 0, 33, 24}, RECT{33, 0, 66, 24}, RECT{0, 24, 33, 48}, RECT{33, 24, 66, 48}})
    EXPECT_GT(canvas.Count(q, [](COLORREF c) { return c != kWhite; }), 0) << q.left << "," << q.top;
}

TEST_F(PreviewsTest, DensityColourAndOpacity) {
  struct Case {
    const char* what;
    std::uint64_t density, colour, opaque;
    COLORREF paper;
    COLORREF ink;     // a colour the text shows in
    COLORREF absent;  // a colour nowhere on the preview
  };
  // At density 50 the level is MulDiv(255, 50, 100) = 128, so code 3 gives RGB(128, 128, 255).
  // Without opacity, red on grey paper leaves RGB(128, 0, 0): red stays at the paper's 128, while
  // the ink's zeros take out green and blue. With opacity the ink covers the paper and pure red
  // remains.
  const Case cases[] = {
      {"density 100, code 0: black", 100, 0, 1, kWhite, RGB(0, 0, 0), RGB(255, 0, 0)},
      // The grey level is 255 x (100 - density) %, the code's channels full: pure red at 100.
      {"density 100, code 1: pure red", 100, 1, 1, kWhite, RGB(255, 0, 0), RGB(0, 0, 0)},
      {"density 50, code 3: light blue", 50, 3, 1, kWhite,
       RGB(MulDiv(255, 50, 100), MulDiv(255, 50, 100), 255), RGB(0, 0, 0)},
      {"density 0: white, nothing shows", 0, 0, 0, kWhite, kWhite, RGB(0, 0, 0)},
      {"opaque 1: red over grey paper", 100, 1, 1, kGrey, RGB(255, 0, 0), RGB(128, 0, 0)},
      {"opaque 0: red darkens grey paper", 100, 1, 0, kGrey, RGB(128, 0, 0), RGB(255, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set({{ITM_wdmWmDensity, c.density}, {ITM_wdmWmColor, c.colour}, {ITM_wdmWmOpaque, c.opaque}});
    Canvas canvas(120, 80, c.paper);
    Watermark(canvas);
    const RECT all{0, 0, 120, 80};
    EXPECT_GT(canvas.Count(all, [&](COLORREF p) { return p == c.ink; }), 0);
    // The absent colour is what the row would show if its density, colour or opacity were not
    // applied.
    EXPECT_EQ(canvas.Count(all, [&](COLORREF p) { return p == c.absent; }), 0);
    EXPECT_EQ(canvas.At(2, 40), c.paper);  // the paper around the text stays
  }
}

TEST_F(PreviewsTest, AOnePercentImageIsStillOnePixel) {
  // A 4 x 4 blue bitmap file at 1 %.
  std::string file(14 + 40, '\0');
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  // The pixels follow straight after the 14-byte file header and the 40-byte bitmap header.
  fh.bfOffBits = 54;
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 4;
  h.biHeight = 4;
  h.biPlanes = 1;
  h.biBitCount = 24;
  std::memcpy(file.data(), &fh, 14);
  std::memcpy(file.data() + 14, &h, 40);
  // A row is 4 x 3 = 12 bytes, already a multiple of four, so it needs no padding. The bytes run
  // blue, green, red. The length is given because the text holds zeros and would otherwise end
  // after its first byte.
  for (int row = 0; row < 4; ++row) file += std::string("\xFF\0\0\xFF\0\0\xFF\0\0\xFF\0\0", 12);
  ASSERT_TRUE(WriteMachineFile(u"C:\\Users\\Public\\blue.bmp", file));
  ItmSetRawValue(ctx(), ITM_zdmWmKind, 2);
  Text(ITM_wdmWmImage, u"C:\\Users\\Public\\blue.bmp");
  // The image's percentage is read from the font scale item.
  Set({{ITM_wdmWmFontScale, 1}, {ITM_wdmWmOpaque, 0}, {ITM_wdmWmPosi, 0}});
  Canvas canvas(50, 69, kWhite);
  Watermark(canvas);
  const RECT all{0, 0, 50, 69};
  // One percent of four pixels is 0.04 and would round to nothing, so the size has to be held at
  // one pixel each way.
  EXPECT_EQ(canvas.Count(all, [](COLORREF p) { return p == RGB(0, 0, 255); }), 1);
}

TEST_F(PreviewsTest, NoResolutionDrawsNoTextAndRepaintsLeakNothing) {
  Canvas canvas(50, 69, kWhite);
  // The resolution divides the paper's width to give inches, so zero must be caught before that
  // division.
  ItmSetRawValue(ctx(), ITM_zdmDstResolutionW, 0);
  Watermark(canvas);
  EXPECT_EQ(canvas.Ink(kWhite).right, -1);
  ItmSetRawValue(ctx(), ITM_zdmDstResolutionW, 600);
  // 500 / 600 is 0 in whole numbers, and the font height is divided by those inches; this case has
  // to draw nothing as well.
  ItmSetRawValue(ctx(), ITM_zdmDstPaperWidthDot, 500);  // under one inch
  Watermark(canvas);
  EXPECT_EQ(canvas.Ink(kWhite).right, -1);
  ItmSetRawValue(ctx(), ITM_zdmDstPaperWidthDot, 4800);
  // An equal count after the hundred drawings shows that each one deletes the GDI objects it
  // makes.
  const UINT objects = ZuntGdiObjectCount(0);
  for (int i = 0; i < 100; ++i) Watermark(canvas);
  EXPECT_EQ(ZuntGdiObjectCount(0), objects);
  // Proves that the loop did draw text, so the equal counts mean something.
  EXPECT_NE(canvas.Ink(kWhite).right, -1);
}

// Adds the copy-protection settings to the watermark's and reuses Overlay with the other drawing
// function.
class CopyProtectTest : public PreviewsTest {
 protected:
  void SetUp() override {
    PreviewsTest::SetUp();
    ItmSetRawValue(ctx(), ITM_zdmFuncSelectCopyProtect, 1);
    Text(ITM_zdmCopyProtectChar, u"COPY");
    Text(ITM_zdmCopyProtectFontName, u"Arial");
    Set({{ITM_zdmCopyProtectFontPoint, 60}, {ITM_zdmCopyProtectAngle, 0}, {ITM_zdmCopyProtectColor, 1},
         {ITM_zdmCopyProtectPosi, 0}, {ITM_zdmCopyProtectLinePitch, 140}, {ITM_zdmCopyProtectFuncSelectCopyGuard, 0}});
    ItmSetValue(ctx(), ITM_zdmCopyProtectDensity, 3);
  }
  // The control id alone picks the picture: 2931 is the printed sample, 2943 the copied one.
  // Unlike the watermark's control, this one carries no item list.
  void Sample(Canvas& canvas, std::uint16_t id) {
    sample_.controlId = id;
    Overlay(canvas, UiDrawCopyProtectPreview, &sample_);
  }
  ControlRecord sample_{};
};

TEST_F(CopyProtectTest, ThePrintedSampleIsAFlatTintAndTheCopiedOneAPattern) {
  // Density 3 of 5 leaves MulDiv(255, 2, 5) = 102 in green and blue, so the tint is RGB(255, 102,
  // 102).
  const COLORREF tint = RGB(255, MulDiv(255, 5 - 3, 5), MulDiv(255, 5 - 3, 5));
  {
    Canvas canvas(50, 69, kWhite);
    Sample(canvas, 2931);
    // The middle, where the text lies, and the corner have the same colour, so the text cannot be
    // told from its background.
    EXPECT_EQ(canvas.At(25, 34), tint);
    EXPECT_EQ(canvas.At(5, 5), tint);
  }
  {
    Canvas canvas(50, 69, kWhite);
    Sample(canvas, 2943);
    EXPECT_EQ(canvas.At(5, 5), kWhite);  // only the text
    EXPECT_GT(canvas.Count(RECT{0, 0, 50, 69}, [&](COLORREF p) { return p == tint; }), 0);
  }
  {
    SCOPED_TRACE("the copy guard fills the copied sample at the description's default density");
    ItmSetRawValue(ctx(), ITM_zdmCopyProtectFuncSelectCopyGuard, 1);
    const auto d = static_cast<int>(DescGetOptionDefault(ITM_zdmCopyProtectDensity, ctx()));
    // With a default of 3 the background would have the colour of the text, and the check below
    // could not tell the two densities apart.
    ASSERT_NE(d, 3);
    Canvas canvas(50, 69, kWhite);
    Sample(canvas, 2943);
    EXPECT_EQ(canvas.At(1, 1), RGB(255, MulDiv(255, 5 - d, 5), MulDiv(255, 5 - d, 5)));
  }
  {
    SCOPED_TRACE("other controls and a switched-off function draw nothing");
    Canvas canvas(50, 69, kWhite);
    Sample(canvas, 2039);
    // Both drawings go onto the same canvas, so the one check for ink at the end covers the two
    // reasons for drawing nothing.
    ItmSetRawValue(ctx(), ITM_zdmFuncSelectCopyProtect, 0);
    Sample(canvas, 2931);
    EXPECT_EQ(canvas.Ink(kWhite).right, -1);
  }
}

TEST_F(CopyProtectTest, ReverseTurnsTheEvenRowsOfARepeat) {
  Set({{ITM_zdmCopyProtectFuncSelectRepeat, 1}, {ITM_zdmCopyProtectLinePitch, 0}});
  // The two canvases differ in the reverse setting alone, so a differing pixel can be put down to
  // it.
  Canvas plain(120, 90, kWhite);
  Sample(plain, 2943);
  ItmSetRawValue(ctx(), ITM_zdmCopyProtectFuncSelectReverse, 1);
  Canvas reversed(120, 90, kWhite);
  Sample(reversed, 2943);
  // Row height: the first row's ink ends where the second begins.
  int rowHeight = 0;
  // Takes the first blank line of pixels as the height of a text row, passing over y = 0 to 2,
  // where there may be blank space above the letters. The search stops at the first find.
  for (int y = 0; y < 90 && !rowHeight; ++y)
    if (plain.Count(RECT{0, y, 120, y + 1}, [](COLORREF c) { return c != kWhite; }) == 0 && y > 2) rowHeight = y;
  // Zero means that no blank line was found, and the ranges compared below would be meaningless.
  ASSERT_GT(rowHeight, 0);
  // The columns stop at 118 because the overlay is two pixels narrower than the canvas.
  const auto same = [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 118; ++x)
        if (plain.At(x, y) != reversed.At(x, y)) return false;
    return true;
  };
  EXPECT_TRUE(same(0, rowHeight - 1));             // row 1 as it was
  EXPECT_FALSE(same(rowHeight + 1, 2 * rowHeight)); // row 2 turned, from the right
}

// A stand-in for the watermark module: event 7 draws the two overlays, as that module does.
std::vector<UiPaperPreviewEvent> g_papers;
// A negative value leaves the brightness event unanswered.
int g_brightness = -1;
std::vector<UiIdlessPictureEvent> g_idless;
// Handed back as the answer to the event; other than zero it claims that the module drew the
// picture itself.
std::uint32_t g_drawsIdless = 0;
// The module slot takes a plain function, which cannot carry a test's state, so the settings and
// logs it works with are globals.
std::int32_t WatermarkModule(DriverContext* ctx, std::uint32_t event, void* data, void*) {
  if (event == kUiEventIdlessPicture) {
    auto* idless = static_cast<UiIdlessPictureEvent*>(data);
    // Copied before the answer is written, so the log shows the event as it arrived.
    g_idless.push_back(*idless);
    idless->drawn = g_drawsIdless;
  } else if (event == kUiEventPaperPreview) {
    auto* paper = static_cast<UiPaperPreviewEvent*>(data);
    g_papers.push_back(*paper);
    // The DC is passed on as received. It is null when the preview goes to the control's window,
    // and the overlays then draw into the open composition.
    UiDrawWatermarkPreview(ctx, paper->control, paper->width, paper->height, paper->dc, &paper->rect);
    UiDrawCopyProtectPreview(ctx, paper->control, paper->width, paper->height, paper->dc, &paper->rect);
  } else if (event == kUiEventPictureBrightness && g_brightness >= 0) {
    static_cast<UiPictureBrightnessEvent*>(data)->answer = static_cast<std::uint16_t>(g_brightness);
  }
  return 0;
}

class PicturePreviewTest : public PersonPageTest {
 protected:
  void SetUp() override {
    PersonPageTest::SetUp();
    // These globals outlive a test, so what the one before left in them is cleared first.
    g_papers.clear();
    g_brightness = -1;
    g_idless.clear();
    g_drawsIdless = 0;
    // Installed after the base set-up, because the context and its module slots exist from then
    // on. The rest of the slot stays as it is.
    ctx()->work->modules->entries[0].event = WatermarkModule;
  }
  COLORREF At(HWND window, int x, int y) {
    // Reads what has reached the window itself, not the off-screen composition. Each GetDC needs
    // its ReleaseDC.
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
  }
};

TEST_F(PicturePreviewTest, ThePaperPictureReachesItsWindowInOneBlitAndCallsTheWatermarkModule) {
  ControlRecord* preview = Control(2039);
  ASSERT_NE(preview, nullptr);
  ASSERT_NE(preview->hwnd, nullptr);
  // Without the watermark the middle of the sheet is plain paper, which the colour check below
  // needs.
  ItmSetRawValue(ctx(), ITM_zdmFuncSelectWaterMark, 0);
  const UINT blits = ZuntGdiWindowBlitCount();
  UiDrawPicturePreview(ctx(), page_, preview, nullptr, nullptr);
  // The picture is composed off screen and transferred once; drawing it piece by piece on the
  // window would count more blits.
  EXPECT_EQ(ZuntGdiWindowBlitCount() - blits, 1u);
  ASSERT_EQ(g_papers.size(), 1u);
  // The paper is composed at its own 50 x 69 pixels, whatever the control's size; the rectangle in
  // the event is the control's client area, onto which the flush stretches it.
  EXPECT_EQ(g_papers[0].width, 50);
  EXPECT_EQ(g_papers[0].height, 69);
  EXPECT_EQ(g_papers[0].dc, nullptr);
  RECT client{};
  GetClientRect(preview->hwnd, &client);
  EXPECT_EQ(g_papers[0].rect.right, client.right);
  // The portrait paper stretched over the control: its middle is the paper's white.
  EXPECT_EQ(At(preview->hwnd, client.right / 2, client.bottom / 2), RGB(255, 255, 255));
  // The composition is closed after the flush, so the next preview opens a new one.
  EXPECT_EQ(ctx()->work->preview.cacheDc, nullptr);

  // A module's brightness for the picture shows it brighter; the adjustments are neutral after.
  const COLORREF before = At(preview->hwnd, 1, 1);
  g_brightness = 40;
  UiDrawPicturePreview(ctx(), page_, preview, nullptr, nullptr);
  EXPECT_NE(At(preview->hwnd, 1, 1), before);
  // The adjustment goes back to neutral, so one picture's brightness does not carry over to the
  // next, while the override flag stays set.
  EXPECT_EQ(ctx()->work->preview.adjust[0], 0);
  EXPECT_EQ(ctx()->work->preview.adjustOverridden, 1);
}

// A picture control without a control id is offered to the modules first (event 29, with
// the control and the rectangle drawn on); one that a module draws itself gets nothing
// more, an unanswered one its usual preview. A control with an id raises no event 29.
TEST_F(PicturePreviewTest, APictureWithoutAnIdIsOfferedToTheModulesFirst) {
  ControlRecord* preview = Control(2039);
  ASSERT_NE(preview, nullptr);
  ItmSetRawValue(ctx(), ITM_zdmFuncSelectWaterMark, 0);
  UiDrawPicturePreview(ctx(), page_, preview, nullptr, nullptr);
  EXPECT_TRUE(g_idless.empty());
  // The control with an id has just logged a paper event, which would spoil the counts below.
  g_papers.clear();

  // A copy, so the page's own record keeps its id.
  ControlRecord idless = *preview;
  idless.controlId = 0;
  // This green is found in none of the expected results, so a pixel still showing it was not drawn
  // on.
  DisplayCanvas canvas(60, 80, RGB(0, 200, 0));
  // The rectangle is 50 x 69, the paper's own size, so the picture is only shifted by five pixels;
  // (30, 40) lies near its middle.
  const RECT rect{5, 5, 55, 74};
  g_drawsIdless = 1;
  UiDrawPicturePreview(ctx(), page_, &idless, canvas.dc, &rect);
  ASSERT_EQ(g_idless.size(), 1u);
  EXPECT_EQ(g_idless[0].control, &idless);
  EXPECT_EQ(g_idless[0].rect.left, 5);
  EXPECT_EQ(g_idless[0].rect.bottom, 74);
  // The event arrives unanswered, so a module that ignores it leaves the usual preview in place.
  EXPECT_EQ(g_idless[0].drawn, 0u);
  EXPECT_TRUE(g_papers.empty());
  EXPECT_EQ(canvas.At(30, 40), RGB(0, 200, 0));

  g_drawsIdless = 0;
  UiDrawPicturePreview(ctx(), page_, &idless, canvas.dc, &rect);
  // Both logs run on from the first half: this is the second offer, but the first paper event,
  // since the claimed picture raised none.
  EXPECT_EQ(g_idless.size(), 2u);
  EXPECT_EQ(g_papers.size(), 1u);
  EXPECT_EQ(canvas.At(30, 40), RGB(255, 255, 255));  // the paper's white
}

TEST_F(PicturePreviewTest, HundredRepaintsKeepTheObjectCounts) {
  ControlRecord* preview = Control(2039);
  ASSERT_NE(preview, nullptr);
  ItmSetRawValue(ctx(), ITM_zdmFuncSelectWaterMark, 1);
  ItmSetRawValue(ctx(), ITM_zdmWmKind, 1);
  // One drawing before the count, so objects that are made once and then kept belong to the
  // starting value.
  UiDrawPicturePreview(ctx(), page_, preview, nullptr, nullptr);
  const UINT objects = ZuntGdiObjectCount(0);
  for (int i = 0; i < 100; ++i) UiDrawPicturePreview(ctx(), page_, preview, nullptr, nullptr);
  EXPECT_EQ(ZuntGdiObjectCount(0), objects);
  // The first drawing and the hundred of the loop each raised one paper event, so no repaint was
  // skipped.
  EXPECT_EQ(g_papers.size(), 101u);
}

}  // namespace
}  // namespace zunt::test

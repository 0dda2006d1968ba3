// The picture compositor through the stand-in GDI: placement, key colours, the background
// behind transparent pixels (target, themed pane or the picture colour), colour
// adjustment and the preview composed off screen.
#include "display_canvas.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "resources/color_adjust.h"
#include "resources/picture_compositor.h"
#include "support/machine_fixture.h"
#include "ui_fixture.h"

#include "base/machine.h"
#include "controls/commctrl.h"
#include "controls/wincontrols.h"
#include "gdi/wingdi.h"
#include "modules/modules.h"
#include "propsheet/prsht.h"
#include "user/winuser.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

// Differs from every colour the tests expect a picture to draw, above all from kPictureGreen, so a
// pixel that reads (0, 200, 0) can only be the target left showing.
constexpr COLORREF kGreenCanvas = RGB(0, 200, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);
constexpr COLORREF kPictureGreen = RGB(0, 128, 0);
constexpr COLORREF kPane = RGB(0xE8, 0xF0, 0xF8);  // the test theme's tab pane
constexpr COLORREF kBack = RGB(10, 20, 30);

// The test pictures (tests/ui64/data/pictures.strings).
void SetAdjust(DriverContext* ctx, int brightness, int contrast, int saturation, int red, int green, int blue) {
  // The index is the meaning: slot 0 is brightness and slot 5 the blue balance. The values go
  // straight into the work area, and six zeros mean no adjustment, which the tests use as their
  // reset.
  const int values[6] = {brightness, contrast, saturation, red, green, blue};
  for (int i = 0; i < 6; ++i) ctx->work->preview.adjust[i] = values[i];
}

// kKeyWhite4 is 8 x 6 pixels and its white bottom-left pixel makes white the key. In kKeyed8 the
// key is RGB(0xCC, 0, 0x33), and a white pixel in that same corner is ordinary picture.
// kShortTable4 has pixels that point past the end of its colour table.
constexpr std::uint32_t kKeyWhite4 = 6401, kKeyed8 = 6402, kShortTable4 = 6403;

// A 32 x 24 canvas compatible with the display, filled green.
struct Canvas : DisplayCanvas {
  // Larger than the 8 x 6 picture on purpose, so that a point such as (20, 20) lies outside it and
  // shows what happens to the rest of the area.
  Canvas() : DisplayCanvas(32, 24, kGreenCanvas) {}
};

// A window that stands for the sheet: it answers PSM_GETTABCONTROL with its tab control,
// and holds the page window over the tab's display area.
HWND g_tab = nullptr;
LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The procedure has no way to reach the fixture, hence the global. Until MakeSheet has created
  // the tab control and stored it, the answer is null.
  if (message == PSM_GETTABCONTROL) return reinterpret_cast<LRESULT>(g_tab);
  return DefWindowProcW(window, message, wParam, lParam);
}

// Each test gets the test pictures as the neutral library and a colour model. Sheet, page and
// theme are made only by the test that asks for them.
class CompositorTest : public UiTest {
 protected:
  void SetUp() override {
    // Must come first, as the lines below already use the context the base class sets up.
    UiTest::SetUp();
    // The test pictures stand in the neutral library's place.
    ResFreeResourceModules(ctx());
    // Loaded as a data file: only the resources are wanted, and no code of the library runs.
    ctx()->neutralResourceLibrary = LoadLibraryExW(u"zunttestpic.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(ctx()->neutralResourceLibrary, nullptr);
    ItmSetRawValue(ctx(), ITM_zdmMachineTypeColor, 1);
  }
  // The sheet goes first and takes its children, the tab control and the page, with it. A null
  // value drops a setting's override, after which the common controls count as 5.82 again.
  void TearDown() override {
    if (sheet_) DestroyWindow(sheet_);
    ZuntMachineSetSetting("comctl32_version", nullptr);
    ZuntMachineSetSetting("theme_active", nullptr);
    UiTest::TearDown();
  }
  void InstallTheme() {
    // The theme library's Windows path is turned into the host file behind it, and the built
    // module is copied there. The loop over the theme cases calls this several times, so an
    // existing copy has to be overwritten, or copy_file would report an error. Nothing here
    // removes the library again.
    win::MappedPath mapped;
    ASSERT_EQ(win::MapWindowsPath(u"C:\\Windows\\System32\\UxTheme.DLL", mapped), static_cast<DWORD>(ERROR_SUCCESS));
    std::filesystem::copy_file(ModuleDir() + "/zuntuxtheme.so", mapped.host,
                               std::filesystem::copy_options::overwrite_existing);
  }
  // A sheet window with a tab control and a page over its display area.
  PageRecord* MakeSheet() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = SheetProc;
    wc.lpszClassName = u"CompositorSheet";
    RegisterClassW(&wc);
    sheet_ = CreateWindowExW(0, u"CompositorSheet", u"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr, nullptr,
                             nullptr, nullptr);
    HWND tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 4, 4, 180, 120, sheet_, nullptr,
                               nullptr, nullptr);
    g_tab = tab;
    // The page is a sibling of the tab control, not its child, so both positions count from the
    // sheet. It spans x 10 to 170 and y 30 to 110, inside the tab control's 4 to 184 and 4 to 124.
    page_.hwnd = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 30, 160, 80, sheet_, nullptr,
                                 nullptr, nullptr);
    // Points at the fixture's own member, so the caller must not free it. Only hwnd is filled in;
    // the other fields stay zero.
    return &page_;
  }
  // The area is the whole canvas, while x and y place the picture within it. The closing 0 leaves
  // themes allowed.
  void Piece(HDC dc, std::uint32_t picture, std::uint32_t flags, PageRecord* page = nullptr, int x = 0, int y = 0) {
    const RECT area{0, 0, 32, 24};
    ResDrawPicturePiece(ctx(), nullptr, page, dc, &area, x, y, picture, flags, 0);
  }

  // Null until MakeSheet runs; the theme test relies on this to build the sheet only once, and
  // TearDown to know whether there is one.
  HWND sheet_ = nullptr;
  PageRecord page_{};
};

TEST_F(CompositorTest, PixelsOfOnePiece) {
  struct Case {
    const char* what;
    // May be empty, for a case that needs nothing beyond the defaults the loop restores.
    std::function<void(DriverContext*)> setup;
    std::uint32_t picture;
    std::uint32_t flags;
    POINT at;
    COLORREF expected;
  };
  const auto mono = [](DriverContext* c) { ItmSetRawValue(c, ITM_zdmMachineTypeColor, 0); };
  const Case cases[] = {
      {"neutral on a monochrome model keeps the colours", mono, kKeyed8, kPicBase, {4, 2}, kPictureGreen},
      {"brightness +10 on a monochrome model is grey",
       [&](DriverContext* c) {
         mono(c);
         SetAdjust(c, 10, 0, 0, 0, 0, 0);
       },
       kKeyed8, kPicBase, {4, 2}, RGB(83, 83, 83)},
      {"brightness +10 in colour", [](DriverContext* c) { SetAdjust(c, 10, 0, 0, 0, 0, 0); }, kKeyed8, kPicBase,
       {4, 2}, RGB(8, 134, 8)},
      {"red balance +20", [](DriverContext* c) { SetAdjust(c, 0, 0, 0, 20, 0, 0); }, kKeyed8, kPicBase, {4, 2},
       RGB(20, 128, 0)},
      {"contrast K = 150 keeps black", [](DriverContext* c) { SetAdjust(c, 0, 50, 0, 0, 0, 0); }, kKeyWhite4,
       kPicBase, {2, 1}, kBlack},
      {"contrast K = 150 keeps white", [](DriverContext* c) { SetAdjust(c, 0, 50, 0, 0, 0, 0); }, kKeyWhite4,
       kPicBase, {0, 1}, kWhite},
      {"4 bits keyed by a white bottom-left pixel: white shows the target", nullptr, kKeyWhite4, kPicOverTarget,
       {0, 0}, kGreenCanvas},
      {"4 bits: its black bar", nullptr, kKeyWhite4, kPicOverTarget, {2, 3}, kBlack},
      {"4 bits: its red bar", nullptr, kKeyWhite4, kPicOverTarget, {6, 5}, kRed},
      {"4 bits: around the picture the target stays", nullptr, kKeyWhite4, kPicOverTarget, {20, 20}, kGreenCanvas},
      {"8 bits: the key colour shows the target", nullptr, kKeyed8, kPicOverTarget, {1, 1}, kGreenCanvas},
      {"8 bits: a white bottom-left pixel is no key", nullptr, kKeyed8, kPicOverTarget, {0, 5}, kWhite},
      {"opaque copy keeps the key colour", nullptr, kKeyed8, kPicOpaque, {1, 1}, RGB(0xCC, 0, 0x33)},
      {"without a page colour the key takes the picture colour",
       [](DriverContext* c) { ResSetPictureBackColor(c, kBack); }, kKeyed8, 0, {1, 1}, kBack},
      {"... and so does the area around it", [](DriverContext* c) { ResSetPictureBackColor(c, kBack); },
       kKeyed8, 0, {20, 20}, kBack},
      {"a short colour table: entry 1 is the key", nullptr, kShortTable4, kPicOverTarget, {0, 0}, kGreenCanvas},
      {"a short colour table: an entry it lacks is black", nullptr, kShortTable4, kPicOverTarget, {1, 0}, kBlack},
      {"a short colour table as a base picture", nullptr, kShortTable4, kPicBase, {0, 0}, kPictureGreen},
      {"... its missing entry black", nullptr, kShortTable4, kPicBase, {1, 0}, kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Model, adjustment and back colour live in the context and outlast a case, so all three are
    // put back before the setup runs. Without this a case would inherit, say, the monochrome model
    // of the one before.
    ItmSetRawValue(ctx(), ITM_zdmMachineTypeColor, 1);
    SetAdjust(ctx(), 0, 0, 0, 0, 0, 0);
    ctx()->work->preview.backColorSet = 0;
    if (c.setup) c.setup(ctx());
    Canvas canvas;
    Piece(canvas.dc, c.picture, c.flags);
    EXPECT_EQ(canvas.At(c.at.x, c.at.y), c.expected);
  }
}

TEST_F(CompositorTest, ContrastAndNeutralColours) {
  SetAdjust(ctx(), 0, 50, 0, 0, 0, 0);  // K = 150
  // Channels at 0 or 255 do not move under contrast, while one below the middle gets darker: 100
  // becomes 89.
  EXPECT_EQ(ResAdjustColor(ctx(), RGB(0, 0, 255), false), RGB(0, 0, 255));
  EXPECT_EQ(ResAdjustColor(ctx(), RGB(100, 100, 100), false), RGB(89, 89, 89));
  SetAdjust(ctx(), 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(ResAdjustColor(ctx(), RGB(1, 2, 3), true), RGB(1, 2, 3));  // neutral: even grey keeps it
  SetAdjust(ctx(), 0, 0, 10, 0, 0, 0);
  // Saturation pushes each channel away from the colour's grey, here about 124, by roughly a tenth
  // of the distance: 200 rises by 8, 100 falls by 3 and 50 falls by 8.
  EXPECT_EQ(ResAdjustColor(ctx(), RGB(200, 100, 50), false), RGB(208, 97, 42));
}

TEST_F(CompositorTest, TheTabPaneShowsThroughOnlyWithThemesNewControlsAndThePageColour) {
  struct Case {
    const char* what;
    bool theme;
    const char* comctl;
    const char* active;
    bool pageColour;
    COLORREF expected;
  };
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // The order matters: the case without a theme library has to run first, because a library once
  // installed stays for the rest of the loop. Each of the first four cases takes away one
  // condition, and the last meets them all.
  const Case cases[] = {
      {"no theme library", false, "6.00", "1", true, face},
      {"common controls 5.82", true, nullptr, "1", true, face},
      {"themes off", true, "6.00", "0", true, face},
      {"another page colour", true, "6.00", "1", false, kBack},
      {"themed", true, "6.00", "1", true, kPane},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.theme) InstallTheme();
    ZuntMachineSetSetting("comctl32_version", c.comctl);
    ZuntMachineSetSetting("theme_active", c.active);
    ctx()->work->preview.backColorSet = 0;
    if (!c.pageColour) ResSetPictureBackColor(ctx(), kBack);
    PageRecord* page = sheet_ ? &page_ : MakeSheet();
    Canvas canvas;
    // Flags 0 ask for the background behind the key colour. (1, 1) is a key pixel and shows that
    // background; (4, 4) is solid picture and must not change with the theme.
    Piece(canvas.dc, kKeyed8, 0, page);
    EXPECT_EQ(canvas.At(1, 1), c.expected);
    EXPECT_EQ(canvas.At(4, 4), kPictureGreen);
    // The no-theme argument turns it off.
    const RECT area{0, 0, 32, 24};
    // Drawn over the same canvas, so in the themed case the key pixel has to turn from the pane
    // colour to the button face. A picture colour that was set still wins.
    ResDrawPicturePiece(ctx(), nullptr, page, canvas.dc, &area, 0, 0, kKeyed8, 0, 1);
    EXPECT_EQ(canvas.At(1, 1), c.pageColour ? face : kBack);
  }
  // Holds because the last case left the setting at "6.00". The version is major times 100 plus
  // minor, and it follows a later change of the setting: 5.82 gives 582.
  EXPECT_EQ(ResGetComctlVersion(), 600);
  ZuntMachineSetSetting("comctl32_version", nullptr);
  EXPECT_EQ(ResGetComctlVersion(), 582);
  EXPECT_EQ(ResPaletteEntry(nullptr, 0, 0), 0u);  // the stand-in's display shows every colour
}

TEST_F(CompositorTest, APreviewIsComposedOffScreenAndShownInOneBlit) {
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  const auto at = [window](int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
  };
  const auto paint = [window](COLORREF colour) {
    HDC dc = GetDC(window);
    const RECT all{0, 0, 40, 30};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
  };
  // Exactly twice the 8 x 6 picture each way: two pieces fit side by side unscaled, and a base
  // picture is stretched by two.
  const RECT area{0, 0, 16, 12};
  {
    SCOPED_TRACE("without a base picture the cache is copied unscaled");
    paint(kGreenCanvas);
    // The counter is a running total, so only the difference across the flush counts.
    const UINT before = ZuntGdiWindowBlitCount();
    // Opens the preview. From here until the flush, pieces are gathered off screen even though the
    // window's own DC is passed in.
    ResResetPreviewCache(ctx());
    HDC dc = GetDC(window);
    ResDrawPicturePiece(ctx(), nullptr, nullptr, dc, &area, 0, 0, kKeyWhite4, kPicOverTarget, 0);
    ResDrawPicturePiece(ctx(), nullptr, nullptr, dc, &area, 8, 0, kKeyed8, kPicOverTarget, 0);
    ReleaseDC(window, dc);
    EXPECT_EQ(at(5, 0), kGreenCanvas);  // nothing reaches the window before the flush
    ResFlushPreviewCache(ctx(), window, &area);
    EXPECT_EQ(ZuntGdiWindowBlitCount() - before, 1u);
    EXPECT_EQ(at(5, 0), kRed);
    // The second piece starts at x 8, so this is its pixel (4, 3). The next check is its pixel (1,
    // 1), a key pixel, where the window's green has to survive the copy.
    EXPECT_EQ(at(12, 3), kPictureGreen);
    EXPECT_EQ(at(9, 1), kGreenCanvas);
    // The flush also closes the cache; a null DC is the sign that none is open.
    EXPECT_EQ(ctx()->work->preview.cacheDc, nullptr);
  }
  {
    SCOPED_TRACE("a base picture fixes the preview's size, stretched to the area");
    paint(kGreenCanvas);
    ResResetPreviewCache(ctx());
    HDC dc = GetDC(window);
    ResDrawPicturePiece(ctx(), nullptr, nullptr, dc, &area, 0, 0, kKeyWhite4, kPicBase, 0);
    ReleaseDC(window, dc);
    ResFlushPreviewCache(ctx(), window, &area);
    EXPECT_EQ(at(10, 1), kRed);  // picture x 5, doubled
    EXPECT_EQ(at(4, 1), kBlack);  // picture x 2
    // Beyond the area's right edge at x 16, so the stretched picture must not reach it.
    EXPECT_EQ(at(20, 1), kGreenCanvas);
  }
  ResFlushPreviewCache(ctx(), window, &area);  // nothing open: nothing happens
  DestroyWindow(window);
}

TEST_F(CompositorTest, AComposedPictureIsPlacedInItsArea) {
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr,
                                nullptr);
  HDC dc = GetDC(window);
  const RECT all{0, 0, 40, 30};
  HBRUSH green = CreateSolidBrush(kGreenCanvas);
  FillRect(dc, &all, green);
  DeleteObject(green);
  // Given an area, the picture is centred in it: 8 x 6 in 40 x 30 starts at (16, 12).
  ResDrawComposedPicture(ctx(), nullptr, nullptr, window, &all, kKeyWhite4, kPicOverTarget, 0);
  EXPECT_EQ(GetPixel(dc, 16 + 5, 12), kRed);
  EXPECT_EQ(GetPixel(dc, 16 + 2, 12), kBlack);
  // Would be red if the picture were drawn from the corner. Its staying green also gives meaning
  // to the later check of this same pixel, which turns red once no area is passed.
  EXPECT_EQ(GetPixel(dc, 5, 0), kGreenCanvas);
  // The back colour a control set around its drawing comes back.
  ResSetPictureBackColor(ctx(), kBack);
  ResDrawComposedPicture(ctx(), nullptr, nullptr, window, nullptr, kKeyWhite4, kPicOverTarget, 0);
  EXPECT_EQ(ResGetPictureBackColor(ctx()), kBack);
  EXPECT_EQ(GetPixel(dc, 5, 0), kRed);  // no area: the client area's top-left
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

}  // namespace
}  // namespace zunt::test

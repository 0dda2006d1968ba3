// Regions and clipping: the Boolean region calls, the caller's clip kept apart from the
// system's (so SelectClipRgn(dc, nullptr) undoes IntersectClipRect but never widens a
// paint's update area), logical against device coordinates, and GetWindowDC's origin.
#include "memory_dc_fixture.h"

namespace zunt::test {
namespace {

using Clipping = MemoryDcTest;

TEST_F(Clipping, RegionsCombineAsSetsOfPixels) {
  struct Case {
    int mode;
    int kind;
    RECT box;
    POINT in, out;
  };
  // a = (0, 0)-(10, 10), b = (5, 5)-(15, 15)
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {7, 7}, {2, 2}},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {12, 2}},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {2, 8}, {7, 7}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {7, 7}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {0, 0}, {10, 10}},
  };
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
  for (const Case& c : cases) {
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind) << c.mode;
    RECT box{};
    GetRgnBox(out, &box);
    EXPECT_TRUE(EqualRect(&box, &c.box)) << c.mode;
    EXPECT_TRUE(PtInRegion(out, c.in.x, c.in.y)) << c.mode;
    EXPECT_FALSE(PtInRegion(out, c.out.x, c.out.y)) << c.mode;
  }
  // Two halves make the whole again: a simple region equal to it.
  HRGN left = CreateRectRgn(0, 0, 5, 10), right = CreateRectRgn(5, 0, 10, 10);
  EXPECT_EQ(CombineRgn(out, left, right, RGN_OR), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(out, a));
  EXPECT_EQ(OffsetRgn(out, 100, 0), SIMPLEREGION);
  EXPECT_FALSE(EqualRgn(out, a));
  EXPECT_EQ(CombineRgn(out, a, b, 9), ERROR);
  EXPECT_EQ(CombineRgn(out, a, nullptr, RGN_AND), ERROR);
  for (HRGN r : {a, b, out, left, right}) EXPECT_TRUE(DeleteObject(r));
}

TEST_F(Clipping, TheCallersClipNarrowsDrawingAndCanBeTakenBack) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 64, 32};
  // A picture's clip less a sibling's rectangle above it.
  EXPECT_EQ(IntersectClipRect(dc_, 0, 0, 32, 32), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(dc_, 10, 10, 20, 20), COMPLEXREGION);
  RECT box{};
  EXPECT_EQ(GetClipBox(dc_, &box), COMPLEXREGION);
  const RECT kept{0, 0, 32, 32};
  EXPECT_TRUE(EqualRect(&box, &kept));
  FillRect(dc_, &all, red);
  EXPECT_FALSE(PtVisible(dc_, 15, 15));
  SelectClipRgn(dc_, nullptr);
  EXPECT_EQ(GetPixel(dc_, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 15, 15), RGB(255, 255, 255));  // excluded
  EXPECT_EQ(GetPixel(dc_, 40, 5), RGB(255, 255, 255));   // outside the intersection
  // Taken back: everything can be drawn again.
  EXPECT_EQ(GetClipBox(dc_, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 64);
  FillRect(dc_, &all, red);
  EXPECT_EQ(Count(RGB(255, 0, 0)), 64 * 32);

  // IntersectClipRect takes logical coordinates, a clip region device ones.
  Clear();
  SetViewportOrgEx(dc_, 10, 0, nullptr);
  IntersectClipRect(dc_, 0, 0, 5, 5);  // device 10..15
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc_, region), 1);
  RECT device{};
  GetRgnBox(region, &device);
  EXPECT_EQ(device.left, 10);
  FillRect(dc_, &all, red);
  SetViewportOrgEx(dc_, 0, 0, nullptr);
  SelectClipRgn(dc_, nullptr);
  EXPECT_EQ(GetClipRgn(dc_, region), 0);
  EXPECT_EQ(Count(RGB(255, 0, 0)), 25);
  EXPECT_EQ(GetPixel(dc_, 10, 0), RGB(255, 0, 0));
  DeleteObject(region);
  DeleteObject(red);
}

LRESULT CALLBACK WidePainter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  SelectClipRgn(dc, nullptr);  // the caller's clip only: the update area still holds
  RECT client;
  GetClientRect(window, &client);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &client, red);
  DeleteObject(red);
  EndPaint(window, &ps);
  return 0;
}

TEST_F(Clipping, APaintNeverDrawsPastItsUpdateArea) {
  HWND window = TopLevel(100, 100, 80, 60, WS_POPUP | WS_VISIBLE);
  Pump();
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WidePainter));
  RECT part{10, 10, 20, 20};
  InvalidateRect(window, &part, FALSE);
  Pump();
  POINT inside{15, 15}, outside{40, 40};
  ClientToScreen(window, &inside);
  ClientToScreen(window, &outside);
  EXPECT_EQ(GetPixel(screen_, inside.x, inside.y), RGB(255, 0, 0));
  EXPECT_NE(GetPixel(screen_, outside.x, outside.y), RGB(255, 0, 0));

  // A whole-window DC keeps the window's corner as its origin when the viewport moves.
  HDC whole = GetWindowDC(window);
  SetViewportOrgEx(whole, 2, 3, nullptr);
  SetPixel(whole, 0, 0, RGB(0, 0, 255));
  POINT old{};
  SetViewportOrgEx(whole, 0, 0, &old);
  EXPECT_EQ(old.x, 2);
  EXPECT_EQ(old.y, 3);
  ReleaseDC(window, whole);
  RECT frame;
  GetWindowRect(window, &frame);
  EXPECT_EQ(GetPixel(screen_, frame.left + 2, frame.top + 3), RGB(0, 0, 255));
  DestroyWindow(window);
}

}  // namespace
}  // namespace zunt::test

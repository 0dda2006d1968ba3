// A 64 x 32 white memory bitmap selected into a memory DC, and the check that a test
// leaves no GDI object of its own behind.
#pragma once

#include "user_fixture.h"

#include "gdi/wingdi.h"

#include <algorithm>

namespace zunt::test {

class MemoryDcTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    objects_ = ZuntGdiObjectCount(0);
    screen_ = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen_);
    bitmap_ = CreateCompatibleBitmap(screen_, 64, 32);
    old_ = SelectObject(dc_, bitmap_);
    Clear();
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    ReleaseDC(nullptr, screen_);
    EXPECT_EQ(ZuntGdiObjectCount(0), objects_) << "GDI objects leaked";
    EXPECT_EQ(ZuntGdiObjectCount(OBJ_PAL), 0u);
    EXPECT_EQ(ZuntGdiObjectCount(OBJ_REGION), 0u);
    UserTest::TearDown();
  }
  void Clear() {
    RECT all{0, 0, 64, 32};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // Pixels of `color` inside a rectangle.
  int Count(COLORREF color, RECT area = {0, 0, 64, 32}) const {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) n += GetPixel(dc_, x, y) == color;
    return n;
  }
  HDC screen_ = nullptr, dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HANDLE old_ = nullptr;
  UINT objects_ = 0;
};

// The bounds of the pixels of one colour on the 64 x 32 fixture bitmap.
inline RECT InkOf(HDC dc, COLORREF color) {
  RECT box{64, 32, 0, 0};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      if (GetPixel(dc, x, y) == color) {
        box.left = std::min<LONG>(box.left, x), box.right = std::max<LONG>(box.right, x + 1);
        box.top = std::min<LONG>(box.top, y), box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

}  // namespace zunt::test

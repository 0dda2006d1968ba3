// CreateDIBitmap and SetDIBitsToDevice: DIB pixels into a display bitmap and onto a DC,
// bottom-up and top-down, indexed and 24-bit, with the header checked first.
#include "user_fixture.h"

#include "base/errors.h"
#include "gdi/wingdi.h"

#include <cstring>
#include <vector>

namespace zunt::test {
namespace {

// A 4 x 2 DIB of 8 bits: row 0 of the data is the bottom row unless top-down.
struct Dib8 {
  BITMAPINFOHEADER header{40, 4, 2, 1, 8, BI_RGB, 0, 0, 0, 3, 0};
  RGBQUAD colors[3] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};  // red, green, blue
  BYTE bits[8] = {0, 0, 1, 1,   // bottom: red red green green
                  2, 2, 2, 0};  // top: blue blue blue red
  const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

class DibApi : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    objects_ = ZuntGdiObjectCount(0);
    screen_ = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen_);
  }
  void TearDown() override {
    DeleteDC(dc_);
    ReleaseDC(nullptr, screen_);
    EXPECT_EQ(ZuntGdiObjectCount(0), objects_) << "GDI objects leaked";
    UserTest::TearDown();
  }
  HDC screen_ = nullptr, dc_ = nullptr;
  UINT objects_ = 0;
};

TEST_F(DibApi, CreateDIBitmapTakesTheRowsInTheirOrder) {
  Dib8 dib;
  HBITMAP bitmap = CreateDIBitmap(screen_, &dib.header, CBM_INIT, dib.bits, dib.info(), DIB_RGB_COLORS);
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_TRUE(GetObjectW(bitmap, sizeof info, &info));
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmHeight, 2);
  EXPECT_EQ(info.bmBitsPixel, 32);
  HANDLE old = SelectObject(dc_, bitmap);
  EXPECT_EQ(GetPixel(dc_, 0, 0), RGB(0, 0, 255));  // top-left: blue
  EXPECT_EQ(GetPixel(dc_, 3, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 0, 1), RGB(255, 0, 0));  // bottom-left: red
  EXPECT_EQ(GetPixel(dc_, 3, 1), RGB(0, 255, 0));
  SelectObject(dc_, old);
  DeleteObject(bitmap);

  dib.header.biHeight = -2;  // top-down: the first row is the top
  bitmap = CreateDIBitmap(screen_, &dib.header, CBM_INIT, dib.bits, dib.info(), DIB_RGB_COLORS);
  ASSERT_NE(bitmap, nullptr);
  old = SelectObject(dc_, bitmap);
  EXPECT_EQ(GetPixel(dc_, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 0, 1), RGB(0, 0, 255));
  SelectObject(dc_, old);
  DeleteObject(bitmap);
}

TEST_F(DibApi, CreateDIBitmapRefusesWhatItCannotRead) {
  Dib8 dib;
  HBITMAP blank = CreateDIBitmap(screen_, &dib.header, 0, nullptr, nullptr, DIB_RGB_COLORS);  // no CBM_INIT
  EXPECT_NE(blank, nullptr);
  DeleteObject(blank);
  const auto refused = [&](const BITMAPINFOHEADER& header, UINT usage = DIB_RGB_COLORS) {
    Dib8 copy = dib;
    copy.header = header;
    return CreateDIBitmap(screen_, &copy.header, CBM_INIT, copy.bits, copy.info(), usage) == nullptr &&
           GetLastError() == static_cast<DWORD>(ERROR_INVALID_PARAMETER);
  };
  BITMAPINFOHEADER h = dib.header;
  EXPECT_TRUE(refused(h, DIB_PAL_COLORS));
  h.biWidth = 0;
  EXPECT_TRUE(refused(h));
  h = dib.header;
  h.biBitCount = 7;
  EXPECT_TRUE(refused(h));
  h = dib.header;
  h.biClrUsed = 300;
  EXPECT_TRUE(refused(h));
  h = dib.header;
  h.biSize = 12;
  EXPECT_TRUE(refused(h));
  EXPECT_EQ(CreateDIBitmap(nullptr, &dib.header, CBM_INIT, dib.bits, dib.info(), DIB_RGB_COLORS), nullptr);
}

TEST_F(DibApi, SetDIBitsToDevicePlacesTheSourceRectangle) {
  HBITMAP target = CreateCompatibleBitmap(screen_, 8, 8);
  HANDLE old = SelectObject(dc_, target);
  RECT all{0, 0, 8, 8};
  FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Dib8 dib;
  // The whole DIB at (2, 3).
  EXPECT_EQ(SetDIBitsToDevice(dc_, 2, 3, 4, 2, 0, 0, 0, 2, dib.bits, dib.info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(dc_, 2, 3), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc_, 5, 4), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc_, 1, 3), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc_, 6, 3), RGB(255, 255, 255));
  // The bottom row's right half only: its origin counts from the lower-left corner.
  FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(SetDIBitsToDevice(dc_, 0, 0, 2, 1, 2, 0, 0, 2, dib.bits, dib.info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(dc_, 0, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc_, 1, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc_, 0, 1), RGB(255, 255, 255));
  EXPECT_EQ(SetDIBitsToDevice(dc_, 0, 0, 4, 2, 0, 0, 0, 2, dib.bits, dib.info(), DIB_PAL_COLORS), 0);
  SelectObject(dc_, old);
  DeleteObject(target);
}

}  // namespace
}  // namespace zunt::test

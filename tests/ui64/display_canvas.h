// A memory canvas compatible with the display, filled with one colour, for the tests that
// read back what the pictures and previews drew.
#pragma once
#include "gdi/wingdi.h"

namespace zunt::test {

struct DisplayCanvas {
  int width, height;
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(display);
  HBITMAP bitmap;
  HANDLE old;
  DisplayCanvas(int w, int h, COLORREF colour) : width(w), height(h), bitmap(CreateCompatibleBitmap(display, w, h)) {
    old = SelectObject(dc, bitmap);
    const RECT all{0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~DisplayCanvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteDC(display);
  }
  DisplayCanvas(const DisplayCanvas&) = delete;
  DisplayCanvas& operator=(const DisplayCanvas&) = delete;
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

}  // namespace zunt::test

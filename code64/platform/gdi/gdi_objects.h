// Internal: the GDI object table. Objects are shared pointers, so a call that works on
// one keeps it alive while another thread deletes its handle.
#pragma once

#include "gdi/wingdi.h"
#include "raster/path_mask.h"
#include "raster/surface.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zunt::win::gdi {
namespace raster = zunt::raster;

struct GdiObject {
  virtual ~GdiObject() = default;
  DWORD kind = 0;
  bool stock = false;  // never freed, not counted
};

struct BitmapObject : GdiObject {
  raster::Bitmap pixels;
  bool dibSection = false;  // keeps the format it was made with
};

struct FontObject : GdiObject {
  LOGFONTW logFont{};
};

struct BrushObject : GdiObject {
  COLORREF color = 0;
  bool null = false;
};

struct PenObject : GdiObject {
  int style = 0;
  int width = 1;
  COLORREF color = 0;
};

// A region: disjoint rectangles (device coordinates when a DC holds it).
struct RegionObject : GdiObject {
  std::vector<RECT> rects;
};

struct PaletteObject : GdiObject {
  std::vector<PALETTEENTRY> entries;
};

// A device context: a window's (drawing on the screen), a memory DC (on its bitmap) or the
// display's. Device coordinates are target pixels less `base` (a window's client or window
// origin on the screen); logical coordinates are device ones less the viewport origin, so
// a logical point lands at itself plus `origin` (= base + viewport) on the target.
struct DcObject : GdiObject {
  HWND window = nullptr;
  bool memory = false;
  HANDLE bitmap = nullptr;  // the memory DC's selected bitmap
  HANDLE brush = nullptr, pen = nullptr, font = nullptr, palette = nullptr;
  POINT base{};
  POINT origin{};
  // The system's clip (the visible part of the window, or the paint's update area), in
  // target pixels; the caller's clip region, in device coordinates, apart from it, so
  // SelectClipRgn(dc, nullptr) gives back everything the system allows.
  RECT clip{};
  std::optional<std::vector<RECT>> userClip;
  COLORREF textColor = 0, bkColor = 0xFFFFFF;
  int bkMode = 2;  // OPAQUE
  int rop2 = R2_COPYPEN;
  UINT textAlign = TA_LEFT | TA_TOP;
  POINT position{};
  // An open path bracket records figures in target pixels instead of drawing them.
  enum class PathState { None, Open, Closed } pathState = PathState::None;
  raster::Path path;
  // A printer DC: its escapes go to the engine's PDEV behind it.
  ZUNT_PRINTER_DC_ESCAPE escape = nullptr;
  void* escapeContext = nullptr;
  // SaveDC's stack: what RestoreDC puts back.
  struct Saved {
    HANDLE bitmap, brush, pen, font, palette;
    RECT clip;
    std::optional<std::vector<RECT>> userClip;
    COLORREF textColor, bkColor;
    int bkMode, rop2;
    UINT textAlign;
    POINT origin, position;
    PathState pathState;
    raster::Path path;
  };
  std::vector<Saved> saved;
};

// The machine's display is a palette display (setting "display_colors" 256), and the DC
// shows on it (a display or window DC).
bool IsPaletteDisplay();
bool IsPaletteScreenDc(const DcObject& d);

// Stock objects are never freed and not counted.
bool IsStock(HANDLE handle);

// The surface a DC draws on (the screen for window DCs), or null.
raster::Surface* TargetOf(DcObject& dc);
std::shared_ptr<DcObject> FindDc(HANDLE handle);
// The screen every window draws on: 32 bits, the size of the system metrics.
raster::Bitmap& Screen();
// Colours.
raster::Rgb RgbOf(COLORREF color);
uint32_t PixelOf(const raster::Surface& s, COLORREF color);

// A new handle for the object (its kind set by the caller).
HANDLE AddObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> FindObject(HANDLE handle, DWORD kind);
std::shared_ptr<BitmapObject> FindBitmap(HANDLE handle);

std::shared_ptr<RegionObject> FindRegion(HANDLE handle);
// A region's kind: NULLREGION, SIMPLEREGION or COMPLEXREGION.
int RegionKind(const std::vector<RECT>& rects);
// The rectangles of `a` that lie inside `b` (both lists of disjoint rectangles).
std::vector<RECT> IntersectRects(const std::vector<RECT>& a, const std::vector<RECT>& b);

// For BeginPaint: narrows a window DC's system clip to a rectangle of the window's client
// area, which the caller's clip calls can never widen again.
void LimitSystemClip(HDC dc, const RECT& client);

// The texts drawn into a window and its children from StartDrawnText on, one run a line
// (text.cpp); TakeDrawnText ends the record.
void StartDrawnText(HWND window);
std::u16string TakeDrawnText();

// Removes a handle from the table (DCs, which DeleteObject refuses).
bool EraseObject(HANDLE handle);

// Black and white: the colours of a monochrome device bitmap.
std::vector<raster::Rgb> MonochromeColors();
// A memory DC drawing on a monochrome device bitmap (not a DIB section): transfers into it
// turn the source's background colour white and every other colour black.
bool IsMonochromeDevice(const DcObject& dc);

// A bitmap object over pixels; the handle, or null.
HBITMAP AddBitmap(raster::Bitmap pixels, bool dibSection);

}  // namespace zunt::win::gdi

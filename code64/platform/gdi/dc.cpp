// Device contexts, stock objects, brushes, pens and system colours.
#include "base/errors.h"
#include "gdi/gdi_objects.h"
#include "user/window_state.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace zunt::win::gdi {
namespace {

// The classic scheme's colours, by COLOR_ index.
constexpr std::array<COLORREF, 31> kSysColors = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
    RGB(240, 240, 240)};

// Handles made on first use and kept; a null slot means not made yet. The lock guards both arrays,
// so two threads asking at once get the same handle.
struct Stock {
  std::mutex lock;
  std::array<HANDLE, 20> objects{};
  std::array<HANDLE, kSysColors.size()> colorBrushes{};
};
Stock& Stocks() {
  // Allocated once and never freed, so the handles stay reachable even while other statics are
  // being destroyed at exit.
  static auto* stock = new Stock;
  return *stock;
}

// The flag is set before the object enters the handle table, so nobody can find it there without
// it. Callers hold the stock lock, which is not recursive: nothing reached from here may call
// GetStockObject or GetSysColorBrush.
HANDLE MakeStock(std::shared_ptr<GdiObject> object) {
  object->stock = true;
  return AddObject(std::move(object));
}

// The null flag, not the colour, sets NULL_BRUSH apart from BLACK_BRUSH: both have colour 0.
std::shared_ptr<BrushObject> Brush(COLORREF color, bool null) {
  auto b = std::make_shared<BrushObject>();
  b->kind = OBJ_BRUSH;
  b->color = color;
  b->null = null;
  return b;
}

std::shared_ptr<PenObject> Pen(int style, int width, COLORREF color) {
  auto p = std::make_shared<PenObject>();
  p->kind = OBJ_PEN;
  p->style = style;
  p->width = width;
  p->color = color;
  return p;
}

// The twenty static colours of the system palette.
std::shared_ptr<PaletteObject> DefaultPalette() {
  auto p = std::make_shared<PaletteObject>();
  p->kind = OBJ_PAL;
  const COLORREF colors[] = {RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),
                             RGB(0, 0, 128),     RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192),
                             RGB(192, 220, 192), RGB(166, 202, 240), RGB(255, 251, 240), RGB(160, 160, 164),
                             RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(255, 255, 0),
                             RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};
  for (COLORREF c : colors) p->entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
  return p;
}

// Builds a DC and puts it in the handle table. Without a window, or with the desktop's, the clip
// stays the whole screen; with another window it is the visible part of the client area in screen
// coordinates. A window that can't be found gives null before anything is added to the table.
HANDLE MakeDc(HWND window, bool memory) {
  auto dc = std::make_shared<DcObject>();
  dc->kind = memory ? OBJ_MEMDC : OBJ_DC;
  dc->window = window;
  dc->memory = memory;
  // Stock objects are fetched before the window lock is taken, so this function never holds the
  // stock lock and the window lock together.
  dc->brush = GetStockObject(WHITE_BRUSH);
  dc->pen = GetStockObject(BLACK_PEN);
  dc->font = GetStockObject(SYSTEM_FONT);
  dc->palette = GetStockObject(DEFAULT_PALETTE);
  dc->textColor = RGB(0, 0, 0);
  const raster::Surface& screen = Screen().View();
  dc->clip = {0, 0, screen.width, screen.height};
  if (window) {
    // Held to the end of this block, as the window pointers and their rectangles are used
    // throughout it; it is released before AddObject.
    auto lock = user::Lock();
    user::Window* w = user::Find(window);
    if (!w) return nullptr;
    if (window != user::DesktopHandle()) {
      // The client area on the screen, cut by every ancestor's client area.
      const POINT o = user::ClientOrigin(*w);
      dc->base = dc->origin = o;
      // A client area of 200 x 100 at (100, 50) gives {100, 50, 300, 150}. A parent whose client
      // area is {120, 40, 260, 400} then cuts that to {120, 50, 260, 150}.
      dc->clip = {o.x, o.y, o.x + w->client.right - w->client.left, o.y + w->client.bottom - w->client.top};
      for (user::Window* p = user::Find(w->parent); p && p->handle != user::DesktopHandle(); p = user::Find(p->parent)) {
        const POINT po = user::ClientOrigin(*p);
        const RECT pc{po.x, po.y, po.x + p->client.right - p->client.left, po.y + p->client.bottom - p->client.top};
        IntersectRect(&dc->clip, &dc->clip, &pc);
      }
    }
  }
  return AddObject(dc);
}

// The 1 x 1 monochrome bitmap of new memory DCs and of empty CreateBitmap calls.
HBITMAP StockMonochromeBitmap() {
  static HBITMAP stock = [] {
    HBITMAP b = AddBitmap(raster::Bitmap(raster::Format::Bpp1, 1, 1, MonochromeColors()), false);
    // AddBitmap creates the object itself, so the flag can only follow. The handle is not handed
    // out until this initialiser has finished, so callers get it already marked.
    if (auto o = FindObject(b, 0)) o->stock = true;
    return b;
  }();
  return stock;
}

}  // namespace

// The order matters: a 0 bit is black and a 1 bit is white.
std::vector<raster::Rgb> MonochromeColors() { return {{0, 0, 0}, {255, 255, 255}}; }

// True for a memory DC holding a one-bit device bitmap. A one-bit DIB section is left out, since
// it has a colour table of its own instead of the fixed black and white.
bool IsMonochromeDevice(const DcObject& dc) {
  if (!dc.memory) return false;
  auto bitmap = FindBitmap(dc.bitmap);
  return bitmap && !bitmap->dibSection && bitmap->pixels.View().format == raster::Format::Bpp1;
}

// The one bitmap that all non-memory DCs draw on. It is created at the first call with the size
// the system metrics give then, and filled with the desktop colour before anyone sees it.
raster::Bitmap& Screen() {
  static auto* screen = [] {
    auto* b = new raster::Bitmap(raster::Format::Bpp32, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    const raster::Surface& s = b->View();
    const uint32_t desktop = PixelOf(s, kSysColors[COLOR_BACKGROUND]);
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x) raster::WritePixel(s, x, y, desktop);
    return b;
  }();
  return *screen;
}

raster::Rgb RgbOf(COLORREF color) { return {GetRValue(color), GetGValue(color), GetBValue(color)}; }
uint32_t PixelOf(const raster::Surface& s, COLORREF color) { return raster::RgbToPixel(s, RgbOf(color)); }

bool IsStock(HANDLE handle) {
  auto object = FindObject(handle, 0);
  return object && object->stock;
}

// Looks the handle up whatever its kind, then checks the kind: the cast is sound only because
// objects of these two kinds are DcObjects, as MakeDc creates them.
std::shared_ptr<DcObject> FindDc(HANDLE handle) {
  auto object = FindObject(handle, 0);
  if (!object || (object->kind != OBJ_DC && object->kind != OBJ_MEMDC)) return nullptr;
  return std::static_pointer_cast<DcObject>(object);
}

// The surface is borrowed from the screen or from the selected bitmap, so the pointer must not
// outlive that bitmap. It is null when a memory DC's bitmap handle no longer finds one, and
// callers have to check for that.
raster::Surface* TargetOf(DcObject& dc) {
  if (!dc.memory) return const_cast<raster::Surface*>(&Screen().View());
  auto bitmap = FindBitmap(dc.bitmap);
  return bitmap ? const_cast<raster::Surface*>(&bitmap->pixels.View()) : nullptr;
}

}  // namespace zunt::win::gdi

using namespace zunt::win;
using namespace zunt::win::gdi;

// Creates the object on the first request for its index and returns the same handle afterwards. An
// index within the range but without a case gives null and leaves its slot empty.
HANDLE WINAPI GetStockObject(int index) {
  if (index < 0 || index >= 20) return nullptr;
  Stock& s = Stocks();
  std::lock_guard guard(s.lock);
  HANDLE& slot = s.objects[static_cast<size_t>(index)];
  if (slot) return slot;
  switch (index) {
    case WHITE_BRUSH: slot = MakeStock(Brush(RGB(255, 255, 255), false)); break;
    case LTGRAY_BRUSH: slot = MakeStock(Brush(RGB(192, 192, 192), false)); break;
    case GRAY_BRUSH: slot = MakeStock(Brush(RGB(128, 128, 128), false)); break;
    case DKGRAY_BRUSH: slot = MakeStock(Brush(RGB(64, 64, 64), false)); break;
    case BLACK_BRUSH: slot = MakeStock(Brush(RGB(0, 0, 0), false)); break;
    case NULL_BRUSH: slot = MakeStock(Brush(0, true)); break;
    case WHITE_PEN: slot = MakeStock(Pen(PS_SOLID, 1, RGB(255, 255, 255))); break;
    case BLACK_PEN: slot = MakeStock(Pen(PS_SOLID, 1, RGB(0, 0, 0))); break;
    case NULL_PEN: slot = MakeStock(Pen(PS_NULL, 1, 0)); break;
    case DEFAULT_PALETTE: slot = MakeStock(DefaultPalette()); break;
    // Both fonts get the same description, but each index has its own slot, so they are two
    // objects with different handles.
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
      auto font = std::make_shared<FontObject>();
      font->kind = OBJ_FONT;
      font->logFont.lfHeight = -11;
      font->logFont.lfWeight = FW_NORMAL;
      const char16_t face[] = u"MS Shell Dlg";
      // The array's end lies past the terminating zero, so the copy includes the terminator.
      std::copy(std::begin(face), std::end(face), font->logFont.lfFaceName);
      slot = MakeStock(font);
      break;
    }
    default: return nullptr;
  }
  return slot;
}

// An index outside 0 to 30 gives 0, which is also black; GetSysColorBrush tells the two apart, as
// it returns null for such an index.
DWORD WINAPI GetSysColor(int index) {
  return index >= 0 && static_cast<size_t>(index) < kSysColors.size() ? kSysColors[static_cast<size_t>(index)] : 0;
}

// The brush for an index is made once and shared by later calls. It is marked as stock, as the
// caller does not own it.
HBRUSH WINAPI GetSysColorBrush(int index) {
  if (index < 0 || static_cast<size_t>(index) >= kSysColors.size()) return nullptr;
  Stock& s = Stocks();
  std::lock_guard guard(s.lock);
  HANDLE& slot = s.colorBrushes[static_cast<size_t>(index)];
  if (!slot) slot = MakeStock(Brush(kSysColors[static_cast<size_t>(index)], false));
  return slot;
}

// The mask keeps red, green and blue and drops the top byte, where a COLORREF may carry palette
// flags.
HBRUSH WINAPI CreateSolidBrush(COLORREF color) { return AddObject(Brush(color & 0xFFFFFF, false)); }

HANDLE WINAPI CreatePen(int style, int width, COLORREF color) {
  if (style < 0 || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A width of 0 or less becomes 1, so a cosmetic pen asked for with width 0 is stored as one
  // pixel wide.
  return AddObject(Pen(style, std::max(width, 1), color & 0xFFFFFF));
}

// No window means the desktop, whose DC covers the whole screen. Each call makes a new DC, which
// is why ReleaseDC deletes it rather than handing it back to a cache.
HDC WINAPI GetDC(HWND window) { return MakeDc(window ? window : user::DesktopHandle(), false); }

int WINAPI ReleaseDC(HWND, HDC dc) { return DeleteDC(dc); }

HDC WINAPI CreateCompatibleDC(HDC) {
  HDC dc = MakeDc(nullptr, true);
  // The lookup returns the object already in the table, so the changes below take effect on the
  // handle being returned. If MakeDc failed there is nothing to change and null goes back.
  if (auto d = FindDc(dc)) {
    // A new memory DC holds a one-pixel monochrome bitmap, as Windows gives it.
    d->bitmap = StockMonochromeBitmap();
    d->clip = {0, 0, 1, 1};
  }
  return dc;
}

HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR, LPCWSTR, const void*) {
  // The display only; printer DCs belong to the graphics engine.
  if (!driver || std::u16string_view(driver) != u"DISPLAY") {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return MakeDc(nullptr, false);
}

// The result is an ordinary screen DC with a handler attached, which ExtEscape calls. The context
// is stored as a bare pointer and handed back unchanged, so the caller must keep it alive as long
// as the DC can receive escapes.
HDC ZuntCreatePrinterDc(ZUNT_PRINTER_DC_ESCAPE handler, void* context) {
  if (!handler) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HDC dc = MakeDc(nullptr, false);
  if (auto d = FindDc(dc)) {
    d->escape = handler;
    d->escapeContext = context;
  }
  return dc;
}

// Returns -1 for a bad DC, 0 when the DC has no handler or a size is negative, and otherwise
// whatever the handler answers. The local reference keeps the DC object alive during the call,
// even if the handler deletes the handle.
int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output) {
  auto d = FindDc(dc);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  if (!d->escape || inputSize < 0 || outputSize < 0) return 0;
  return d->escape(d->escapeContext, escape, inputSize, input, outputSize, output);
}

BOOL WINAPI DeleteDC(HDC dc) {
  // Checking the kind first keeps the handle of a brush, bitmap or other object from being erased
  // through this call.
  if (!FindDc(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return EraseObject(dc) ? TRUE : FALSE;
}

// Puts the object in the slot for its kind and returns the handle that was there, so that the
// caller can select it back later. Regions differ, as they return a kind instead of a handle, and
// kinds without a case give null.
HANDLE WINAPI SelectObject(HDC dc, HANDLE object) {
  auto d = FindDc(dc);
  auto o = FindObject(object, 0);
  if (!d || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HANDLE old = nullptr;
  switch (o->kind) {
    case OBJ_BRUSH: old = d->brush; d->brush = object; break;
    case OBJ_PEN: old = d->pen; d->pen = object; break;
    case OBJ_FONT: old = d->font; d->font = object; break;
    case OBJ_REGION: {
      // Selecting a region sets the clip region: the answer is the region's kind.
      const int kind = SelectClipRgn(dc, object);
      return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(kind));
    }
    case OBJ_BITMAP: {
      // Screen DCs have no bitmap of their own to replace, so they refuse one.
      if (!d->memory) return nullptr;
      old = d->bitmap;
      d->bitmap = object;
      const raster::Surface& s = std::static_pointer_cast<BitmapObject>(o)->pixels.View();
      // The clip follows the bitmap at once: keeping the old one would confine drawing to the
      // former size, which is 1 x 1 for a new memory DC, or let it run past a smaller bitmap.
      d->clip = {0, 0, s.width, s.height};
      break;
    }
    default: return nullptr;
  }
  return old;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
  auto d = FindDc(dc);
  if (!d || width <= 0 || height <= 0 || width > 32767 || height > 32767) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A memory DC's compatible bitmap has its bitmap's format; the screen's is 32 bits.
  raster::Format format = raster::Format::Bpp32;
  std::vector<raster::Rgb> palette;
  // A new memory DC still holds its 1 x 1 monochrome bitmap, so a bitmap made compatible with it
  // is monochrome too. For 32 bits, pass a screen DC or select a 32-bit bitmap first.
  if (d->memory) {
    if (raster::Surface* s = TargetOf(*d)) {
      format = s->format;
      palette.assign(s->palette.begin(), s->palette.end());
    }
  }
  return AddBitmap(raster::Bitmap(format, width, height, std::move(palette)), false);
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  const UINT bpp = bitsPerPixel;
  if (width < 0 || height < 0 || width > 32767 || height > 32767 || planes != 1 ||
      (bpp != 1 && bpp != 16 && bpp != 24 && bpp != 32)) {
    // ZUNT-DEPARTURE: 4- and 8-bit device bitmaps are refused; the display has none.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An empty size is not an error: such calls share one stock bitmap, and the bits are ignored.
  if (width == 0 || height == 0) return StockMonochromeBitmap();
  // The cast relies on the Format values being the bit counts themselves.
  const auto format = static_cast<raster::Format>(bpp);
  raster::Bitmap pixels(format, width, height, format == raster::Format::Bpp1 ? MonochromeColors() : std::vector<raster::Rgb>{});
  if (!pixels.Valid()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (bits) {
    // Device bitmaps pad their rows to 16 bits; the raster core's rows are padded to 32.
    const size_t rowBytes = (static_cast<size_t>(width) * bpp + 15) / 16 * 2;
    // Only the bytes that hold pixels are copied. A one-bit row 17 pixels wide takes 4 bytes in
    // the source, of which 3 are used.
    const size_t used = (static_cast<size_t>(width) * bpp + 7) / 8;
    const raster::Surface& view = pixels.View();
    for (int y = 0; y < height; ++y)
      std::memcpy(view.Row(y), static_cast<const BYTE*>(bits) + static_cast<size_t>(y) * rowBytes, used);
  }
  return AddBitmap(std::move(pixels), false);
}

// Returns the former colour, or CLR_INVALID for a bad DC. The stored colour never has a top byte,
// so CLR_INVALID can't be mistaken for one set here.
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  auto d = FindDc(dc);
  if (!d) return CLR_INVALID;
  const COLORREF old = d->textColor;
  d->textColor = color & 0xFFFFFF;
  return old;
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
  auto d = FindDc(dc);
  if (!d) return CLR_INVALID;
  const COLORREF old = d->bkColor;
  d->bkColor = color & 0xFFFFFF;
  return old;
}

// Neither valid mode is 0, so 0 is free to report a bad DC or mode.
int WINAPI SetBkMode(HDC dc, int mode) {
  auto d = FindDc(dc);
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int old = d->bkMode;
  d->bkMode = mode;
  return old;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
  auto d = FindDc(dc);
  if (!d) return 0;
  // Null when a memory DC's bitmap is gone; the sizes and the bit depth then come out as 0. For a
  // memory DC they describe its selected bitmap.
  const raster::Surface* s = TargetOf(*d);
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case HORZRES: return s ? s->width : 0;
    case VERTRES: return s ? s->height : 0;
    case BITSPIXEL: return IsPaletteScreenDc(*d) ? 8 : s ? raster::BitsPerPixel(s->format) : 0;
    // RC_PALETTE only on a palette display; otherwise the display shows every colour.
    case RASTERCAPS: return IsPaletteScreenDc(*d) ? RC_PALETTE : 0;
    case SIZEPALETTE: return IsPaletteScreenDc(*d) ? 256 : 0;
    default: return 0;
  }
}

BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) {
  auto d = FindDc(dc);
  if (!d) return FALSE;
  // The viewport origin moves logical (0, 0) against the DC's own device origin (the
  // client area's, or the whole window's for GetWindowDC).
  if (old) *old = {d->origin.x - d->base.x, d->origin.y - d->base.y};
  // Set from the base rather than added to the current origin, so repeated calls don't accumulate.
  // With a base of (100, 50), setting (10, 20) gives the origin (110, 70), and the next call
  // reports (10, 20) as the old value.
  d->origin = {d->base.x + x, d->base.y + y};
  return TRUE;
}

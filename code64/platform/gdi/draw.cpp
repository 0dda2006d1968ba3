// Drawing on a DC: the painter (clip and pixels), fills, pixels, bit-block transfers, icons.
#include "base/errors.h"
#include "gdi/gdi_objects.h"
#include "gdi/painter.h"
#include "raster/blit.h"
#include "raster/path_mask.h"
#include "raster/rop.h"
#include "raster/stretch.h"
#include "resources/icons.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zunt::win::gdi {

// Builds the drawable area in target pixels: the DC's system clip, cut to the surface and then by
// the caller's region. A bad handle sets the last error; a DC without a surface, or with nothing
// visible, returns early with rects still empty.
Painter::Painter(HDC handle) : dc(FindDc(handle)) {
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return;
  }
  surface = TargetOf(*dc);
  if (!surface) return;
  const RECT bounds{0, 0, surface->width, surface->height};
  RECT system;
  if (!IntersectRect(&system, &dc->clip, &bounds)) return;
  rects = {system};
  if (dc->userClip) {
    std::vector<RECT> user = *dc->userClip;
    // The region is in device coordinates, so it moves by base alone; origin would add the
    // viewport too. With base (100, 50), {0, 0, 10, 10} becomes {100, 50, 110, 60}.
    for (RECT& r : user) OffsetRect(&r, dc->base.x, dc->base.y);
    rects = IntersectRects(rects, user);
  }
  Restrict(system);
}

// The result is in target pixels, since origin already holds base plus the viewport. Needs a
// non-null dc.
RECT Painter::ToDevice(RECT r) const {
  OffsetRect(&r, dc->origin.x, dc->origin.y);
  return r;
}

bool Painter::Inside(LONG x, LONG y) const {
  if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return false;
  // The bounding box can cover gaps between the rectangles, so they have the last word.
  for (const RECT& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// Can only narrow the area. clip is rebuilt from empty as the bounding box of what is left,
// because UnionRect only grows it.
void Painter::Restrict(const RECT& device) {
  rects = IntersectRects(rects, {device});
  clip = {};
  for (const RECT& r : rects) UnionRect(&clip, &clip, &r);
}

std::vector<raster::Rect> Painter::ClipRects() const {
  std::vector<raster::Rect> out;
  for (const RECT& r : rects) out.push_back({r.left, r.top, r.right, r.bottom});
  return out;
}

// Does no clipping: callers pass only points already found within rects. A mix other than plain
// copy needs the old pixel, and the mask drops bits above the format's depth.
void Painter::Put(LONG x, LONG y, uint32_t pixel) const {
  if (mix != R2_COPYPEN)
    pixel = raster::ApplyRop2(mix, pixel, raster::ReadPixel(*surface, x, y)) & raster::PixelMask(surface->format);
  raster::WritePixel(*surface, x, y, pixel);
}

void Painter::Fill(RECT device, COLORREF color) {
  if (!Ok()) return;
  const uint32_t pixel = PixelOf(*surface, color);
  // The rectangles must be disjoint: under R2_XORPEN a pixel visited twice would get its old value
  // back.
  for (const RECT& c : rects) {
    RECT r;
    if (!IntersectRect(&r, &device, &c)) continue;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) Put(x, y, pixel);
  }
}

void Painter::Plot(LONG x, LONG y, COLORREF color) {
  if (!Ok() || !Inside(x, y)) return;
  Put(x, y, PixelOf(*surface, color));
}

// The mask's corner lands at left, top in target pixels. Non-zero mask pixels are painted, zero
// ones leave the target alone.
void Painter::FillMask(const raster::Bitmap& mask, LONG left, LONG top, COLORREF color) {
  if (!Ok() || !mask.Valid()) return;
  const raster::Surface& m = mask.View();
  const uint32_t pixel = PixelOf(*surface, color);
  for (int32_t y = 0; y < m.height; ++y)
    for (int32_t x = 0; x < m.width; ++x) {
      const LONG dx = left + x, dy = top + y;
      if (raster::ReadPixel(m, x, y) && Inside(dx, dy)) Put(dx, dy, pixel);
    }
}

bool BrushColor(HBRUSH brush, COLORREF& color) {
  // (HBRUSH)(COLOR_xxx + 1) names a system colour, as a class background may.
  const auto value = reinterpret_cast<uintptr_t>(brush);
  // Table handles start at 0x40010, so 1 to 31 can't clash with them. Value 6 gives system colour
  // 5.
  if (value > 0 && value <= 31) {
    color = GetSysColor(static_cast<int>(value - 1));
    return true;
  }
  auto object = FindObject(brush, OBJ_BRUSH);
  if (!object) return false;
  const auto& b = static_cast<const BrushObject&>(*object);
  // A null brush hands over its colour yet returns false; an unknown handle leaves color
  // untouched.
  color = b.color;
  return !b.null;
}

bool PenOf(HANDLE pen, PenObject& out) {
  auto object = FindObject(pen, OBJ_PEN);
  if (!object) return false;
  // Copied out, so the caller's pen outlives deletion of the handle.
  out = static_cast<const PenObject&>(*object);
  return out.style != PS_NULL;
}

namespace {

// Bits 16 to 23 hold the ROP3 code. Both bytes get it, so foreground and background are treated
// alike: SRCCOPY, 0x00CC0020, gives 0xCCCC.
uint32_t Rop4Of(DWORD rop) {
  const uint32_t rop3 = (rop >> 16) & 0xFF;
  return rop3 | (rop3 << 8);
}

}  // namespace
}  // namespace zunt::win::gdi

using namespace zunt::win;
using namespace zunt::win::gdi;
namespace raster = zunt::raster;

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Painter p(dc);
  COLORREF color;
  if (!p.Ok() || !rect || !BrushColor(brush, color)) return 0;
  p.Fill(p.ToDevice(*rect), color);
  return 1;
}

int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Painter p(dc);
  COLORREF color;
  if (!p.Ok() || !rect || !BrushColor(brush, color) || IsRectEmpty(rect)) return 0;
  const RECT r = p.ToDevice(*rect);
  p.Fill({r.left, r.top, r.right, r.top + 1}, color);
  // Right and bottom are exclusive: {0, 0, 10, 5} gets strips on rows 0 and 4 and columns 0 and 9.
  p.Fill({r.left, r.bottom - 1, r.right, r.bottom}, color);
  p.Fill({r.left, r.top, r.left + 1, r.bottom}, color);
  p.Fill({r.right - 1, r.top, r.right, r.bottom}, color);
  return 1;
}

BOOL WINAPI InvertRect(HDC dc, const RECT* rect) {
  Painter p(dc);
  // Only a surface is required, so a rectangle that is clipped away entirely still returns TRUE.
  if (!p.surface || !rect) return FALSE;
  const RECT r = p.ToDevice(*rect);
  const uint32_t all = raster::PixelMask(p.surface->format);
  for (const RECT& c : p.rects) {
    RECT part;
    if (!IntersectRect(&part, &r, &c)) continue;
    for (LONG y = part.top; y < part.bottom; ++y)
      for (LONG x = part.left; x < part.right; ++x)
        raster::WritePixel(*p.surface, x, y, ~raster::ReadPixel(*p.surface, x, y) & all);
  }
  return TRUE;
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
  Painter p(dc);
  if (!p.Ok()) return CLR_INVALID;
  const LONG dx = x + p.dc->origin.x, dy = y + p.dc->origin.y;
  if (!p.Inside(dx, dy)) return CLR_INVALID;
  const raster::Rgb c = raster::PixelToRgb(*p.surface, raster::ReadPixel(*p.surface, dx, dy));
  return RGB(c.r, c.g, c.b);
}

COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color) {
  Painter p(dc);
  if (!p.Ok()) return CLR_INVALID;
  p.Plot(x + p.dc->origin.x, y + p.dc->origin.y, color);
  // Reading back gives the colour as the surface stored it, or CLR_INVALID where the point is
  // clipped.
  return GetPixel(dc, x, y);
}

BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  Painter p(dc);
  if (!p.Ok()) return FALSE;
  COLORREF color = 0;
  // The result isn't tested: BLACKNESS, for one, needs no brush, and an unknown handle leaves
  // color at 0, black.
  BrushColor(p.dc->brush, color);
  raster::Blit blit;
  const RECT r = p.ToDevice({x, y, x + width, y + height});
  // A negative size extends left or up: with origin 0, x 10 and width -4 cover columns 6 to 9.
  blit.dest = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
  blit.pattern.solid = PixelOf(*p.surface, color);
  blit.rop4 = Rop4Of(rop);
  raster::BitBlt(*p.surface, blit, p.ClipRects());
  return TRUE;
}

namespace {
// Counts the StretchBlt calls that finish on a window DC, including those made through BitBlt;
// PatBlt adds nothing.
std::atomic<UINT> windowBlits{0};
}  // namespace

BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int swidth,
                       int sheight, DWORD rop) {
  Painter p(dest);
  if (!p.Ok()) return FALSE;
  auto src = FindDc(source);
  raster::Surface* from = src ? TargetOf(*src) : nullptr;
  if (!from) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  COLORREF color = 0;
  BrushColor(p.dc->brush, color);
  raster::Point origin{sx + src->origin.x, sy + src->origin.y};
  // Between colour and monochrome device bitmaps GDI converts by the DCs' colours: into a
  // monochrome one the source's background colour becomes white (1) and every other
  // colour black (0); out of one, 0 takes the destination's text colour, 1 its background.
  raster::Bitmap converted;
  const bool monoSource = IsMonochromeDevice(*src), monoDest = IsMonochromeDevice(*p.dc);
  // A one-bit copy of the requested area takes the source's place. Colours are compared as RGB, so
  // the source's pixel format doesn't matter, and positions off its surface are skipped.
  if (monoDest && !monoSource && swidth > 0 && sheight > 0) {
    converted = raster::Bitmap(raster::Format::Bpp1, swidth, sheight, MonochromeColors());
    if (!converted.Valid()) return FALSE;
    const raster::Rgb key = RgbOf(src->bkColor);
    const raster::Surface& out = converted.View();
    for (int j = 0; j < sheight; ++j)
      for (int i = 0; i < swidth; ++i) {
        const int32_t x0 = origin.x + i, y0 = origin.y + j;
        if (x0 >= 0 && y0 >= 0 && x0 < from->width && y0 < from->height)
          raster::WritePixel(out, i, j, raster::PixelToRgb(*from, raster::ReadPixel(*from, x0, y0)) == key);
      }
    // converted is declared outside this block because from points into it until the final blit.
    // The copy starts at the requested corner, hence the zero origin.
    from = const_cast<raster::Surface*>(&out);
    origin = {0, 0};
  }
  // Must follow the conversion, as from may now be the one-bit copy.
  std::vector<uint32_t> table = raster::TranslationTable(*from, *p.surface);
  if (monoSource && !monoDest)
    table = {PixelOf(*p.surface, p.dc->textColor), PixelOf(*p.surface, p.dc->bkColor)};
  raster::Bitmap scaled;
  const raster::Surface* input = from;
  // Equal sizes skip both the scaling and its check for positive sizes.
  if (swidth != width || sheight != height) {
    if (width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0) return FALSE;
    raster::Stretch stretch;
    stretch.sourceRect = {origin.x, origin.y, origin.x + swidth, origin.y + sheight};
    stretch.width = width;
    stretch.height = height;
    stretch.sourceTable = table;
    scaled = raster::StretchToFormat(*from, stretch, *p.surface);
    input = &scaled.View();
    origin = {0, 0};
  }
  raster::Blit blit;
  const RECT r = p.ToDevice({x, y, x + width, y + height});
  blit.dest = {r.left, r.top, r.right, r.bottom};
  blit.source = input;
  blit.sourceOrigin = origin;
  // Scaled pixels have already been through the table and are in the target's format; a second
  // pass would misread them as source values.
  if (input == from) blit.sourceTable = table;
  blit.pattern.solid = PixelOf(*p.surface, color);
  blit.rop4 = Rop4Of(rop);
  raster::BitBlt(*p.surface, blit, p.ClipRects());
  if (p.dc->window && !p.dc->memory) windowBlits.fetch_add(1, std::memory_order_relaxed);
  return TRUE;
}

UINT WINAPI ZuntGdiWindowBlitCount(void) { return windowBlits.load(std::memory_order_relaxed); }

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  const uint8_t rop3 = static_cast<uint8_t>((rop >> 16) & 0xFF);
  // Operations such as PATCOPY never look at the source DC, so it may be null for them. The others
  // become a stretch between equal sizes, which copies without scaling.
  if (!raster::Rop3UsesSource(rop3)) return PatBlt(dest, x, y, width, height, rop);
  return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
  Painter p(dc);
  const raster::Bitmap* color = nullptr;
  const raster::Bitmap* mask = nullptr;
  if (!p.Ok() || !res::IconPixels(icon, &color, &mask)) return FALSE;
  const raster::Surface& c = color->View();
  const raster::Surface& m = mask->View();
  if (width <= 0) width = c.width;
  if (height <= 0) height = c.height;
  // Without DI_IMAGE the icon is drawn in full, so DI_MASK alone acts as DI_NORMAL.
  if (!(flags & DI_IMAGE)) flags |= DI_NORMAL;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      // Picks the nearest source pixel, rounding down: a 32-pixel icon drawn 16 wide maps column
      // 15 to 30, so the index stays below c.width. The same indices read the mask.
      const int sx = i * c.width / width, sy = j * c.height / height;
      if ((flags & DI_MASK) && raster::ReadPixel(m, sx, sy)) continue;  // the background shows through
      const raster::Rgb rgb = raster::PixelToRgb(c, raster::ReadPixel(c, sx, sy));
      // Plot clips each pixel and applies the painter's mix.
      p.Plot(x + i + p.dc->origin.x, y + j + p.dc->origin.y, RGB(rgb.r, rgb.g, rgb.b));
    }
  return TRUE;
}

// Zero sizes make DrawIconEx use the icon's own.
BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

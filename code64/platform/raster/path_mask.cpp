// The cairo rasteriser behind the path masks: an A8 surface drawn without antialiasing,
// then thresholded into 1-bit rows.
#include "raster/path_mask.h"

#include "raster/drawing_libraries.h"

#include <algorithm>
#include <cairo.h>
#include <memory>

namespace zunt::raster {

namespace {

// Keeps cairo's fixed-point range: larger areas are refused rather than wrapped.
constexpr int32_t kMaxSide = 1 << 15;

// One deleter serves both handle types. Render declares the surface before the context, so the
// context is destroyed first.
struct CairoDeleter {
  void operator()(cairo_surface_t* s) const { lib::cairo_surface_destroy(s); }
  void operator()(cairo_t* c) const { lib::cairo_destroy(c); }
};

// Moves the path so that the area's corner becomes the surface's origin: with area.left at 100, x
// = 103.5 is drawn at 3.5.
void AddPath(cairo_t* cr, const Path& path, Rect area) {
  const double ox = area.left, oy = area.top;
  for (const Path::Element& e : path.Elements()) {
    switch (e.op) {
      case Path::Op::Move: lib::cairo_move_to(cr, e.x[0] - ox, e.y[0] - oy); break;
      case Path::Op::Line: lib::cairo_line_to(cr, e.x[0] - ox, e.y[0] - oy); break;
      case Path::Op::Bezier:
        lib::cairo_curve_to(cr, e.x[0] - ox, e.y[0] - oy, e.x[1] - ox, e.y[1] - oy, e.x[2] - ox, e.y[2] - oy);
        break;
      case Path::Op::Close: lib::cairo_close_path(cr); break;
    }
  }
}

void SetStroke(cairo_t* cr, const StrokeStyle& s) {
  lib::cairo_set_line_width(cr, s.width < 1.0 ? 1.0 : s.width);
  lib::cairo_set_line_join(cr, s.join == LineJoin::Miter   ? CAIRO_LINE_JOIN_MITER
                          : s.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_ROUND);
  lib::cairo_set_line_cap(cr, s.cap == LineCap::Butt     ? CAIRO_LINE_CAP_BUTT
                         : s.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                    : CAIRO_LINE_CAP_ROUND);
  lib::cairo_set_miter_limit(cr, s.miterLimit);
  // A new context draws solid lines, so an empty list needs no call. Dashes that cairo rejects,
  // such as a negative length, put the context in an error state that Render finds after drawing.
  if (!s.dashes.empty()) lib::cairo_set_dash(cr, s.dashes.data(), static_cast<int>(s.dashes.size()), s.dashOffset);
}

// Bits that combine: StrokeAndFillMask passes both, and Render tests each by itself.
enum Draw { kFill = 1, kStroke = 2 };

// The style is read only when kStroke is set, so FillMask can pass null; the fill rule is read
// only with kFill.
Bitmap Render(const Path& path, FillRule rule, const StrokeStyle* style, int what, Rect area) {
  if (area.Empty() || area.Width() > kMaxSide || area.Height() > kMaxSide) return {};
  std::unique_ptr<cairo_surface_t, CairoDeleter> surface(
      lib::cairo_image_surface_create(CAIRO_FORMAT_A8, area.Width(), area.Height()));
  // Cairo reports a failed creation through an error object rather than a null pointer, so the
  // status has to be asked.
  if (lib::cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
  std::unique_ptr<cairo_t, CairoDeleter> cr(lib::cairo_create(surface.get()));
  if (lib::cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return {};
  lib::cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  lib::cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
  AddPath(cr.get(), path, area);
  if (what & kFill) {
    lib::cairo_set_fill_rule(cr.get(), rule == FillRule::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // cairo_fill clears the current path, so when a stroke follows, the path has to be preserved
    // for it.
    if (what & kStroke)
      lib::cairo_fill_preserve(cr.get());
    else
      lib::cairo_fill(cr.get());
  }
  if (what & kStroke) {
    SetStroke(cr.get(), *style);
    lib::cairo_stroke(cr.get());
  }
  // An error stays in the context and later calls do nothing, so this one check covers the path,
  // the fill and the stroke.
  if (lib::cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return {};
  // Pending drawing must reach the surface's memory before its bytes are read directly.
  lib::cairo_surface_flush(surface.get());

  Bitmap mask(Format::Bpp1, area.Width(), area.Height(), {{0, 0, 0}, {255, 255, 255}});
  const uint8_t* data = lib::cairo_image_surface_get_data(surface.get());
  // Cairo pads its rows, so they are stepped by its stride and not by the width.
  const int stride = lib::cairo_image_surface_get_stride(surface.get());
  const Surface& m = mask.View();
  for (int32_t y = 0; y < area.Height(); ++y) {
    const uint8_t* row = data + static_cast<ptrdiff_t>(y) * stride;
    uint8_t* out = m.Row(y);
    // The leftmost pixel is the high bit: x = 10 sets 0x20 in byte 1. Bits are only set here,
    // never cleared.
    for (int32_t x = 0; x < area.Width(); ++x)
      if (row[x] >= 0x80) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  return mask;
}

}  // namespace

void LimitMiter(StrokeStyle& style, double diagonal) {
  // Written as a negation so that a NaN limit also becomes 1.
  if (!(style.miterLimit >= 1)) style.miterLimit = 1;
  const double width = style.width < 1.0 ? 1.0 : style.width;  // as it is drawn
  // With a diagonal of 5000 and a width of 10, a limit of 1000 drops to 500. A diagonal of 5 would
  // give 0.5, which is held at 1.
  if (style.miterLimit * width > diagonal) style.miterLimit = std::max(1.0, diagonal / width);
}

Bitmap FillMask(const Path& path, FillRule rule, Rect area) { return Render(path, rule, nullptr, kFill, area); }

Bitmap StrokeMask(const Path& path, const StrokeStyle& style, Rect area) {
  // The winding rule is only a filler argument: without kFill, Render does not read it.
  return Render(path, FillRule::Winding, &style, kStroke, area);
}

Bitmap StrokeAndFillMask(const Path& path, FillRule rule, const StrokeStyle& style, Rect area) {
  return Render(path, rule, &style, kFill | kStroke, area);
}

}  // namespace zunt::raster

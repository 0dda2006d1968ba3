// The cairo rasteriser behind the path masks: an A8 surface drawn without antialiasing,
// then thresholded into 1-bit rows.
#include "raster/path_mask.h"

#include <cairo.h>
#include <memory>

namespace zunt::raster {

namespace {

// Keeps cairo's fixed-point range: larger areas are refused rather than wrapped.
constexpr int32_t kMaxSide = 1 << 15;

struct CairoDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

void AddPath(cairo_t* cr, const Path& path, Rect area) {
  const double ox = area.left, oy = area.top;
  for (const Path::Element& e : path.Elements()) {
    switch (e.op) {
      case Path::Op::Move: cairo_move_to(cr, e.x[0] - ox, e.y[0] - oy); break;
      case Path::Op::Line: cairo_line_to(cr, e.x[0] - ox, e.y[0] - oy); break;
      case Path::Op::Bezier:
        cairo_curve_to(cr, e.x[0] - ox, e.y[0] - oy, e.x[1] - ox, e.y[1] - oy, e.x[2] - ox, e.y[2] - oy);
        break;
      case Path::Op::Close: cairo_close_path(cr); break;
    }
  }
}

void SetStroke(cairo_t* cr, const StrokeStyle& s) {
  cairo_set_line_width(cr, s.width < 1.0 ? 1.0 : s.width);
  cairo_set_line_join(cr, s.join == LineJoin::Miter   ? CAIRO_LINE_JOIN_MITER
                          : s.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, s.cap == LineCap::Butt     ? CAIRO_LINE_CAP_BUTT
                         : s.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                    : CAIRO_LINE_CAP_ROUND);
  cairo_set_miter_limit(cr, s.miterLimit);
  if (!s.dashes.empty()) cairo_set_dash(cr, s.dashes.data(), static_cast<int>(s.dashes.size()), s.dashOffset);
}

enum Draw { kFill = 1, kStroke = 2 };

Bitmap Render(const Path& path, FillRule rule, const StrokeStyle* style, int what, Rect area) {
  if (area.Empty() || area.Width() > kMaxSide || area.Height() > kMaxSide) return {};
  std::unique_ptr<cairo_surface_t, CairoDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_A8, area.Width(), area.Height()));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
  std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return {};
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
  AddPath(cr.get(), path, area);
  if (what & kFill) {
    cairo_set_fill_rule(cr.get(), rule == FillRule::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    if (what & kStroke)
      cairo_fill_preserve(cr.get());
    else
      cairo_fill(cr.get());
  }
  if (what & kStroke) {
    SetStroke(cr.get(), *style);
    cairo_stroke(cr.get());
  }
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return {};
  cairo_surface_flush(surface.get());

  Bitmap mask(Format::Bpp1, area.Width(), area.Height(), {{0, 0, 0}, {255, 255, 255}});
  const uint8_t* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const Surface& m = mask.View();
  for (int32_t y = 0; y < area.Height(); ++y) {
    const uint8_t* row = data + static_cast<ptrdiff_t>(y) * stride;
    uint8_t* out = m.Row(y);
    for (int32_t x = 0; x < area.Width(); ++x)
      if (row[x] >= 0x80) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  return mask;
}

}  // namespace

Bitmap FillMask(const Path& path, FillRule rule, Rect area) { return Render(path, rule, nullptr, kFill, area); }

Bitmap StrokeMask(const Path& path, const StrokeStyle& style, Rect area) {
  return Render(path, FillRule::Winding, &style, kStroke, area);
}

Bitmap StrokeAndFillMask(const Path& path, FillRule rule, const StrokeStyle& style, Rect area) {
  return Render(path, rule, &style, kFill | kStroke, area);
}

}  // namespace zunt::raster

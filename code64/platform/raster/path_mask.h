// Paths rasterised into 1-bit masks (cairo, antialiasing off), for a caller to apply with
// its own brush and raster operation through BitBlt.
#pragma once

#include "raster/surface.h"

#include <cstdint>
#include <vector>

namespace zunt::raster {

// A path in device pixels (y down); a pixel's centre is at (x + 0.5, y + 0.5).
class Path {
 public:
  enum class Op : uint8_t { Move, Line, Bezier, Close };
  struct Element {
    Op op;
    double x[3], y[3];  // Bezier: two control points then the end point
  };
  void MoveTo(double x, double y) { elements_.push_back({Op::Move, {x, 0, 0}, {y, 0, 0}}); }
  void LineTo(double x, double y) { elements_.push_back({Op::Line, {x, 0, 0}, {y, 0, 0}}); }
  void BezierTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    elements_.push_back({Op::Bezier, {x1, x2, x3}, {y1, y2, y3}});
  }
  void Close() { elements_.push_back({Op::Close, {}, {}}); }
  const std::vector<Element>& Elements() const { return elements_; }
  bool Empty() const { return elements_.empty(); }

 private:
  std::vector<Element> elements_;
};

enum class FillRule { Winding, Alternate };
enum class LineJoin { Round, Bevel, Miter };
enum class LineCap { Round, Square, Butt };

struct StrokeStyle {
  double width = 1.0;  // below 1 draws one-pixel lines
  LineJoin join = LineJoin::Round;
  LineCap cap = LineCap::Round;
  double miterLimit = 10.0;
  std::vector<double> dashes;  // on, off, ... in pixels; empty is solid
  double dashOffset = 0;
};

// Lowers the style's miter limit to what can matter on a page (or band) whose diagonal is
// `diagonal` pixels: a miter longer than that is beveled. A limit below 1 (or none) is 1.
// It also keeps the stroke inside the rasteriser's range: at a limit of about half a
// million, a stroke ten points wide draws nothing at all.
void LimitMiter(StrokeStyle& style, double diagonal);

// A 1-bit mask of `area` (pixel (0, 0) of the mask is area.left, area.top): 1 where the
// path covers a pixel's centre. An invalid area or a drawing failure gives an empty bitmap.
Bitmap FillMask(const Path& path, FillRule rule, Rect area);
Bitmap StrokeMask(const Path& path, const StrokeStyle& style, Rect area);
Bitmap StrokeAndFillMask(const Path& path, FillRule rule, const StrokeStyle& style, Rect area);

}  // namespace zunt::raster

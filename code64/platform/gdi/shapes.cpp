// Lines and figures with the selected pen and brush: one-pixel lines exactly as GDI steps
// them (without their last point, styled pens dashed), wider pens stroked at their width,
// figures filled with the brush; arcs, pies, chords, rounded rectangles; the focus
// rectangle; path brackets, which record all of these instead of drawing them.
#include "base/errors.h"
#include "gdi/painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace zunt::win::gdi {
namespace {

using Path = raster::Path;

// The dash patterns of the cosmetic styled pens, in pixels: on, off, on, off ...
std::span<const int> DashesOf(int style) {
  static constexpr int kDash[] = {18, 6};
  static constexpr int kDot[] = {3, 3};
  static constexpr int kDashDot[] = {9, 6, 3, 6};
  static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH: return kDash;
    case PS_DOT: return kDot;
    case PS_DASHDOT: return kDashDot;
    case PS_DASHDOTDOT: return kDashDotDot;
    default: return {};
  }
}

// A pen as it draws: only one-pixel pens are styled (a wider pen of CreatePen draws solid).
std::span<const int> EffectiveDashes(const PenObject& pen) {
  return pen.width <= 1 ? DashesOf(pen.style) : std::span<const int>{};
}

// Where a styled line is in its pattern; it runs on from one segment of a polyline to the
// next, as GDI's does.
struct DashState {
  std::span<const int> dashes;
  size_t index = 0;
  int left = 0;
  // True when the next pixel is "on"; steps one pixel.
  bool Step() {
    if (dashes.empty()) return true;
    if (left == 0) left = dashes[index];
    const bool on = (index % 2) == 0;
    if (--left == 0) index = (index + 1) % dashes.size();
    return on;
  }
};

// A one-pixel line from a to b, without b (device pixels). The gaps of a styled pen take
// the background colour when the background mode is opaque.
void ThinLine(Painter& p, POINT a, POINT b, const PenObject& pen, DashState& dash) {
  LONG dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  const LONG sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  LONG err = dx + dy;
  for (int guard = 0; guard < 100000 && (a.x != b.x || a.y != b.y); ++guard) {
    if (dash.Step()) p.Plot(a.x, a.y, pen.color);
    else if (p.dc->bkMode == OPAQUE) p.Plot(a.x, a.y, p.dc->bkColor);
    const LONG e2 = 2 * err;
    if (e2 >= dy) err += dy, a.x += sx;
    if (e2 <= dx) err += dx, a.y += sy;
  }
}

// A painter for lines and figures: pen and brush mix with the target by the DC's R2 code.
Painter PenPainter(HDC dc) {
  Painter p(dc);
  if (p.dc) p.mix = p.dc->rop2;
  return p;
}

raster::Rect AreaOf(const Painter& p) { return {p.clip.left, p.clip.top, p.clip.right, p.clip.bottom}; }

// Strokes a path (device pixels, through pixel centres) with the pen: round ends and joins
// for wide pens, the dash pattern for styled ones.
void Stroke(Painter& p, const Path& path, const PenObject& pen) {
  raster::StrokeStyle style;
  style.width = pen.width;
  const auto dashes = EffectiveDashes(pen);
  if (!dashes.empty()) {
    if (p.dc->bkMode == OPAQUE) p.FillMask(raster::StrokeMask(path, style, AreaOf(p)), p.clip.left, p.clip.top, p.dc->bkColor);
    style.dashes.assign(dashes.begin(), dashes.end());
    style.cap = raster::LineCap::Butt;
  }
  p.FillMask(raster::StrokeMask(path, style, AreaOf(p)), p.clip.left, p.clip.top, pen.color);
}

void Append(Path& to, const Path& from) {
  for (const Path::Element& e : from.Elements()) {
    switch (e.op) {
      case Path::Op::Move: to.MoveTo(e.x[0], e.y[0]); break;
      case Path::Op::Line: to.LineTo(e.x[0], e.y[0]); break;
      case Path::Op::Bezier: to.BezierTo(e.x[0], e.y[0], e.x[1], e.y[1], e.x[2], e.y[2]); break;
      case Path::Op::Close: to.Close(); break;
    }
  }
}

// A figure: recorded into an open path, or filled (closed figures) and stroked.
BOOL Figure(HDC dc, const Path& path, bool closed) {
  auto d = FindDc(dc);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (d->pathState == DcObject::PathState::Open) {
    Append(d->path, path);
    return TRUE;
  }
  Painter p = PenPainter(dc);
  if (!p.surface) return FALSE;
  if (!p.Ok()) return TRUE;  // clipped away
  COLORREF color;
  if (closed && BrushColor(p.dc->brush, color))
    p.FillMask(raster::FillMask(path, raster::FillRule::Alternate, AreaOf(p)), p.clip.left, p.clip.top, color);
  PenObject pen;
  if (PenOf(p.dc->pen, pen)) Stroke(p, path, pen);
  return TRUE;
}

// A bounding rectangle in target pixels, narrowed for an inside-frame pen so the whole
// stroke stays inside it.
bool FigureBox(HDC dc, int left, int top, int right, int bottom, RECT& out) {
  auto d = FindDc(dc);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  out = {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  OffsetRect(&out, d->origin.x, d->origin.y);
  PenObject pen;
  if (PenOf(d->pen, pen) && pen.style == PS_INSIDEFRAME && pen.width > 1)
    InflateRect(&out, -(pen.width / 2), -(pen.width / 2));
  return true;
}

// The ellipse inside a box, its pixel centres on the curve.
struct Oval {
  double cx, cy, rx, ry;
  Oval(double x, double y, double radiusX, double radiusY) : cx(x), cy(y), rx(radiusX), ry(radiusY) {}
  explicit Oval(const RECT& box)
      : cx((box.left + box.right) / 2.0),
        cy((box.top + box.bottom) / 2.0),
        rx(std::max(0.0, (box.right - box.left) / 2.0 - 0.5)),
        ry(std::max(0.0, (box.bottom - box.top) / 2.0 - 0.5)) {}
  // The curve's angle where the ray from the centre through a point meets it.
  double AngleOf(double x, double y) const {
    const double dx = x - cx, dy = cy - y;
    return std::atan2(rx > 0 ? dy * rx : dy, ry > 0 ? dx * ry : dx);
  }
  double X(double angle) const { return cx + rx * std::cos(angle); }
  double Y(double angle) const { return cy - ry * std::sin(angle); }
};

// The curve from one angle counter-clockwise to another in short straight steps.
void AddArc(Path& path, const Oval& e, double from, double to, bool startFigure) {
  const double sweep = to - from;
  const int steps = std::clamp(static_cast<int>(std::ceil(sweep * std::max({e.rx, e.ry, 1.0}) / 1.5)), 4, 4096);
  if (startFigure) path.MoveTo(e.X(from), e.Y(from));
  else path.LineTo(e.X(from), e.Y(from));
  for (int i = 1; i <= steps; ++i) {
    const double a = from + sweep * i / steps;
    path.LineTo(e.X(a), e.Y(a));
  }
}

enum class ArcKind { Arc, Pie, Chord };

BOOL ArcFigure(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd,
               ArcKind kind) {
  RECT box;
  if (!FigureBox(dc, left, top, right, bottom, box)) return FALSE;
  auto d = FindDc(dc);
  const Oval e(box);
  const double from = e.AngleOf(xStart + d->origin.x, yStart + d->origin.y);
  double to = e.AngleOf(xEnd + d->origin.x, yEnd + d->origin.y);
  while (to <= from + 1e-9) to += 2 * std::numbers::pi;  // equal radials: the whole curve
  Path path;
  AddArc(path, e, from, to, true);
  if (kind == ArcKind::Pie) path.LineTo(e.cx, e.cy);
  if (kind != ArcKind::Arc) path.Close();
  return Figure(dc, path, kind != ArcKind::Arc);
}

// Pixel centres of the segments of a polyline, in target pixels.
Path PolyPath(const DcObject& d, const POINT* points, int count, bool close) {
  Path path;
  for (int i = 0; i < count; ++i) {
    const double x = points[i].x + d.origin.x + 0.5, y = points[i].y + d.origin.y + 0.5;
    if (i == 0) path.MoveTo(x, y);
    else path.LineTo(x, y);
  }
  if (close) path.Close();
  return path;
}

bool PathOpen(const DcObject& d) { return d.pathState == DcObject::PathState::Open; }

}  // namespace

void AddToOpenPath(DcObject& dc, const raster::Path& path) { Append(dc.path, path); }

}  // namespace zunt::win::gdi

using namespace zunt::win;
using namespace zunt::win::gdi;

BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT old) {
  auto d = FindDc(dc);
  if (!d) return FALSE;
  if (old) *old = d->position;
  d->position = {x, y};
  if (PathOpen(*d)) d->path.MoveTo(x + d->origin.x + 0.5, y + d->origin.y + 0.5);
  return TRUE;
}

BOOL WINAPI LineTo(HDC dc, int x, int y) {
  auto d = FindDc(dc);
  if (!d) return FALSE;
  const POINT points[2] = {d->position, {x, y}};
  d->position = {x, y};
  if (PathOpen(*d)) {
    const auto& elements = d->path.Elements();
    if (elements.empty() || elements.back().op == raster::Path::Op::Close)
      d->path.MoveTo(points[0].x + d->origin.x + 0.5, points[0].y + d->origin.y + 0.5);
    d->path.LineTo(x + d->origin.x + 0.5, y + d->origin.y + 0.5);
    return TRUE;
  }
  // A line is a two-point polyline; the current position moves either way.
  return Polyline(dc, points, 2);
}

BOOL WINAPI Polyline(HDC dc, const POINT* points, int count) {
  auto d = FindDc(dc);
  if (!d || !points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (PathOpen(*d)) return Figure(dc, PolyPath(*d, points, count, false), false);
  Painter p = PenPainter(dc);
  if (!p.surface) return FALSE;
  PenObject pen;
  if (!p.Ok() || !PenOf(p.dc->pen, pen)) return TRUE;
  if (pen.width > 1) {
    Stroke(p, PolyPath(*d, points, count, false), pen);
    return TRUE;
  }
  DashState dash{EffectiveDashes(pen)};
  for (int i = 1; i < count; ++i) ThinLine(p, p.ToDevice(points[i - 1]), p.ToDevice(points[i]), pen, dash);
  return TRUE;
}

BOOL WINAPI Polygon(HDC dc, const POINT* points, int count) {
  auto d = FindDc(dc);
  if (!d || !points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Figure(dc, PolyPath(*d, points, count, true), true);
}

BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
  RECT r;
  if (!FigureBox(dc, left, top, right, bottom, r)) return FALSE;
  auto d = FindDc(dc);
  PenObject pen;
  const bool hasPen = PenOf(d->pen, pen);
  if (PathOpen(*d) || (hasPen && (pen.width > 1 || !EffectiveDashes(pen).empty()))) {
    Path path;
    path.MoveTo(r.left + 0.5, r.top + 0.5);
    path.LineTo(r.left + 0.5, r.bottom - 0.5);
    path.LineTo(r.right - 0.5, r.bottom - 0.5);
    path.LineTo(r.right - 0.5, r.top + 0.5);
    path.Close();
    return Figure(dc, path, true);
  }
  // A one-pixel solid frame: exactly the outer ring of pixels, the brush inside it.
  Painter p = PenPainter(dc);
  if (!p.surface) return FALSE;
  COLORREF color;
  if (BrushColor(p.dc->brush, color)) p.Fill({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, color);
  if (hasPen) {
    p.Fill({r.left, r.top, r.right, r.top + 1}, pen.color);
    p.Fill({r.left, r.bottom - 1, r.right, r.bottom}, pen.color);
    // The sides leave out the corners so a mix touches each pixel once.
    p.Fill({r.left, r.top + 1, r.left + 1, r.bottom - 1}, pen.color);
    p.Fill({r.right - 1, r.top + 1, r.right, r.bottom - 1}, pen.color);
  }
  return TRUE;
}

BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom) {
  RECT box;
  if (!FigureBox(dc, left, top, right, bottom, box)) return FALSE;
  const Oval e(box);
  constexpr double k = 0.5522847498;  // Bezier quarter circle
  Path path;
  path.MoveTo(e.cx + e.rx, e.cy);
  path.BezierTo(e.cx + e.rx, e.cy + k * e.ry, e.cx + k * e.rx, e.cy + e.ry, e.cx, e.cy + e.ry);
  path.BezierTo(e.cx - k * e.rx, e.cy + e.ry, e.cx - e.rx, e.cy + k * e.ry, e.cx - e.rx, e.cy);
  path.BezierTo(e.cx - e.rx, e.cy - k * e.ry, e.cx - k * e.rx, e.cy - e.ry, e.cx, e.cy - e.ry);
  path.BezierTo(e.cx + k * e.rx, e.cy - e.ry, e.cx + e.rx, e.cy - k * e.ry, e.cx + e.rx, e.cy);
  path.Close();
  return Figure(dc, path, true);
}

BOOL WINAPI Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  return ArcFigure(dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcKind::Arc);
}

BOOL WINAPI Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  return ArcFigure(dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcKind::Pie);
}

BOOL WINAPI Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  return ArcFigure(dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcKind::Chord);
}

BOOL WINAPI RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  RECT box;
  if (!FigureBox(dc, left, top, right, bottom, box)) return FALSE;
  // Each corner is a quarter of the width x height ellipse.
  const double rx = std::max(0.0, std::min<double>(std::abs(width), box.right - box.left) / 2.0 - 0.5);
  const double ry = std::max(0.0, std::min<double>(std::abs(height), box.bottom - box.top) / 2.0 - 0.5);
  const double x0 = box.left + 0.5 + rx, x1 = box.right - 0.5 - rx;
  const double y0 = box.top + 0.5 + ry, y1 = box.bottom - 0.5 - ry;
  const double quarter = std::numbers::pi / 2;
  auto corner = [&](double cx, double cy) { return Oval(cx, cy, rx, ry); };
  Path path;
  AddArc(path, corner(x1, y0), 0, quarter, true);
  AddArc(path, corner(x0, y0), quarter, 2 * quarter, false);
  AddArc(path, corner(x0, y1), 2 * quarter, 3 * quarter, false);
  AddArc(path, corner(x1, y1), 3 * quarter, 4 * quarter, false);
  path.Close();
  return Figure(dc, path, true);
}

BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect) {
  Painter p(dc);
  if (!p.surface || !rect) return FALSE;
  if (IsRectEmpty(rect)) return TRUE;
  const RECT r = p.ToDevice(*rect);
  // Every other pixel of the frame inverted, so drawing it twice leaves no trace.
  const uint32_t all = raster::PixelMask(p.surface->format);
  auto invert = [&](LONG x, LONG y) {
    if (((x + y) & 1) || !p.Inside(x, y)) return;
    raster::WritePixel(*p.surface, x, y, ~raster::ReadPixel(*p.surface, x, y) & all);
  };
  for (LONG x = r.left; x < r.right; ++x) {
    invert(x, r.top);
    if (r.bottom - 1 != r.top) invert(x, r.bottom - 1);
  }
  for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
    invert(r.left, y);
    if (r.right - 1 != r.left) invert(r.right - 1, y);
  }
  return TRUE;
}

BOOL WINAPI BeginPath(HDC dc) {
  auto d = FindDc(dc);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  d->path = {};  // a new bracket drops any path made before
  d->pathState = DcObject::PathState::Open;
  return TRUE;
}

BOOL WINAPI EndPath(HDC dc) {
  auto d = FindDc(dc);
  if (!d || !PathOpen(*d)) {
    SetLastError(d ? ERROR_CAN_NOT_COMPLETE : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  d->pathState = DcObject::PathState::Closed;
  return TRUE;
}

BOOL WINAPI AbortPath(HDC dc) {
  auto d = FindDc(dc);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  d->path = {};
  d->pathState = DcObject::PathState::None;
  return TRUE;
}

BOOL WINAPI CloseFigure(HDC dc) {
  auto d = FindDc(dc);
  if (!d || !PathOpen(*d) || d->path.Empty()) {
    SetLastError(d ? ERROR_CAN_NOT_COMPLETE : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  d->path.Close();
  return TRUE;
}

namespace {

// Draws the DC's finished path and drops it; false (ERROR_CAN_NOT_COMPLETE) when no
// bracket was ended.
BOOL UsePath(HDC dc, bool fill, bool stroke) {
  auto d = FindDc(dc);
  if (!d || d->pathState != DcObject::PathState::Closed) {
    SetLastError(d ? ERROR_CAN_NOT_COMPLETE : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const raster::Path path = std::move(d->path);
  d->path = {};
  d->pathState = DcObject::PathState::None;
  Painter p = PenPainter(dc);
  if (!p.surface) return FALSE;
  if (!p.Ok()) return TRUE;
  COLORREF color;
  // Filling closes every open figure, as cairo's fill does.
  if (fill && BrushColor(p.dc->brush, color))
    p.FillMask(raster::FillMask(path, raster::FillRule::Alternate, AreaOf(p)), p.clip.left, p.clip.top, color);
  PenObject pen;
  if (stroke && PenOf(p.dc->pen, pen)) Stroke(p, path, pen);
  return TRUE;
}

}  // namespace

BOOL WINAPI StrokePath(HDC dc) { return UsePath(dc, false, true); }
BOOL WINAPI FillPath(HDC dc) { return UsePath(dc, true, false); }
BOOL WINAPI StrokeAndFillPath(HDC dc) { return UsePath(dc, true, true); }

#include "test_page_brushes.h"

#include <cmath>
#include <cstdint>

namespace zunthost {
namespace {

using zunt::harness::Figure;
using zunt::harness::Operation;
using zunt::harness::Picture;
using zunt::harness::Rgb;

// An 8 x 8 one-bit brick wall: mortar (1 bits) on brick.
Picture Bricks() {
  Picture p;
  p.width = p.height = 8;
  p.format = BMF_1BPP;
  p.palette = {0x3050A0, 0xD8D8D8};  // brick red, mortar grey (red in the low byte)
  p.bgr = {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08};
  return p;
}

// An 8 x 8 four-bit pattern: a small diamond in three colours of a palette of sixteen.
Picture Diamond() {
  Picture p;
  p.width = p.height = 8;
  p.format = BMF_4BPP;
  for (ULONG i = 0; i < 16; ++i) p.palette.push_back(i * 17 * 0x010101);
  p.palette[1] = 0x2060E0;  // orange
  p.palette[2] = 0xA03010;  // dark blue
  p.bgr.assign(8 * 4, 0xFF);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int d = std::abs(x - 3) + std::abs(y - 3);
      const std::uint8_t v = d < 2 ? 1 : d < 4 ? 2 : 15;
      std::uint8_t& b = p.bgr[4 * y + x / 2];
      b = static_cast<std::uint8_t>(x % 2 ? (b & 0xF0) | v : (b & 0x0F) | v << 4);
    }
  return p;
}

// A 3 x 3 eight-bit dot, stretched by the driver to 8 x 8; its rows bottom-up.
Picture Dot() {
  Picture p;
  p.width = p.height = 3;
  p.format = BMF_8BPP;
  p.palette = {0xFFFFFF, 0x30A030};  // white, green
  p.bgr = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  p.bottomUp = true;
  return p;
}

// An 8 x 8 sixteen-bit (5-5-5) ramp from dark blue to white, row by row.
Picture Ramp() {
  Picture p;
  p.width = p.height = 8;
  p.format = BMF_16BPP;
  p.bgr.resize(8 * 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int level = (x + y) * 31 / 14;
      const std::uint16_t v = static_cast<std::uint16_t>(level << 10 | level << 5 | 31);
      p.bgr[16 * y + 2 * x] = static_cast<std::uint8_t>(v);
      p.bgr[16 * y + 2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  return p;
}

// An 8 x 8 24-bit pattern of diagonal stripes in two colours: a two-colour tile.
Picture Stripes() {
  Picture p;
  p.width = p.height = 8;
  p.format = BMF_24BPP;
  p.bgr.resize(8 * 24);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool dark = (x + y) % 4 < 2;
      std::uint8_t* px = &p.bgr[24 * y + 3 * x];
      px[0] = dark ? 0x60 : 0xF0, px[1] = dark ? 0x20 : 0xE0, px[2] = dark ? 0x70 : 0xF0;
    }
  return p;
}

// A 12 x 12 24-bit tartan of three colours, stretched by the driver to 32 x 32.
Picture Tartan() {
  Picture p;
  p.width = p.height = 12;
  p.format = BMF_24BPP;
  p.bgr.resize(12 * 36);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool band = x % 6 < 2, cross = y % 6 < 2;
      const Rgb c = band && cross ? Rgb{20, 40, 20} : band || cross ? Rgb{30, 90, 40} : Rgb{170, 30, 40};
      std::uint8_t* px = &p.bgr[36 * y + 3 * x];
      px[0] = c.b, px[1] = c.g, px[2] = c.r;
    }
  return p;
}

// An 8 x 8 32-bit pattern: a yellow ring on light blue.
Picture Ring() {
  Picture p;
  p.width = p.height = 8;
  p.format = BMF_32BPP;
  p.bgr.resize(8 * 32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const double r = std::hypot(x - 3.5, y - 3.5);
      const bool ring = r > 1.5 && r < 3.2;
      std::uint8_t* px = &p.bgr[32 * y + 4 * x];
      px[0] = ring ? 0x20 : 0xF0, px[1] = ring ? 0xD0 : 0xD8, px[2] = ring ? 0xF0 : 0xB0;
    }
  return p;
}

}  // namespace

void AddBrushes(std::vector<Operation>& ops, double dpi) {
  auto px = [dpi](double inches) { return static_cast<LONG>(std::lround(inches * dpi)); };
  auto fix = [dpi](double inches) { return static_cast<FIX>(std::lround(inches * dpi * 16)); };
  auto square = [&](double x, double y, double edge) {
    Figure f;
    f.start = {fix(x), fix(y)};
    f.segments = {{false, {}, {}, {fix(x + edge), fix(y)}},
                  {false, {}, {}, {fix(x + edge), fix(y + edge)}},
                  {false, {}, {}, {fix(x), fix(y + edge)}}};
    f.closed = true;
    return f;
  };
  // Each hatch, as a filled path.
  for (int hatch = 0; hatch < 6; ++hatch) {
    Operation fill;
    fill.kind = Operation::Kind::FillPath;
    fill.figures = {square(4.6 + 0.55 * hatch, 3.0, 0.45)};
    fill.color = {30, 60, 200};
    fill.hatch = hatch;
    ops.push_back(fill);
  }
  // A pattern brush of each format: filled paths, a filled rectangle, and a circle
  // stroked and filled with a pattern.
  const Picture patterns[] = {Bricks(), Diamond(), Dot(), Ramp(), Stripes(), Tartan(), Ring()};
  for (std::size_t i = 0; i < std::size(patterns); ++i) {
    Operation fill;
    if (i % 2 == 0) {
      fill.kind = Operation::Kind::FillPath;
      fill.figures = {square(4.6 + 0.55 * static_cast<double>(i), 3.6, 0.45)};
    } else {
      fill.rect = {px(4.6 + 0.55 * static_cast<double>(i)), px(3.6), px(5.05 + 0.55 * static_cast<double>(i)),
                   px(4.05)};
    }
    fill.pattern = patterns[i];
    ops.push_back(fill);
  }
  Operation both;
  both.kind = Operation::Kind::StrokeAndFillPath;
  Figure circle;
  const double cx = 5.0, cy = 4.6, r = 0.3, k = 0.5523 * r;
  circle.start = {fix(cx + r), fix(cy)};
  circle.segments = {{true, {fix(cx + r), fix(cy + k)}, {fix(cx + k), fix(cy + r)}, {fix(cx), fix(cy + r)}},
                     {true, {fix(cx - k), fix(cy + r)}, {fix(cx - r), fix(cy + k)}, {fix(cx - r), fix(cy)}},
                     {true, {fix(cx - r), fix(cy - k)}, {fix(cx - k), fix(cy - r)}, {fix(cx), fix(cy - r)}},
                     {true, {fix(cx + k), fix(cy - r)}, {fix(cx + r), fix(cy - k)}, {fix(cx + r), fix(cy)}}};
  circle.closed = true;
  both.figures = {circle};
  both.color = {0, 0, 0};
  both.pattern = Bricks();
  ops.push_back(both);
}

}  // namespace zunthost

#include "test_page_images.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace zunthost {
namespace {

using zunt::harness::Operation;
using zunt::harness::Picture;
using zunt::harness::Rgb;

// Picture size: a colour wheel of this many pixels a side.
constexpr std::int32_t kEdge = 192;

// The colour at (x, y) of a square of `edge` pixels: hue around the middle, light towards it.
Rgb Wheel(std::int32_t x, std::int32_t y, std::int32_t edge) {
  const double dx = x - edge / 2.0, dy = y - edge / 2.0;
  const double hue = std::atan2(dy, dx) / (2 * M_PI) + 0.5;
  const double r = std::min(1.0, std::hypot(dx, dy) / (edge / 2.0));
  auto channel = [&](double offset) {
    const double h = std::fmod(hue + offset, 1.0);
    const double v = std::clamp(std::fabs(h * 6 - 3) - 1, 0.0, 1.0);
    return static_cast<std::uint8_t>(std::lround(255 * (1 - r + r * v)));
  };
  return {channel(0), channel(2.0 / 3), channel(1.0 / 3)};
}

std::uint8_t Grey(const Rgb& c) { return static_cast<std::uint8_t>((306 * c.r + 601 * c.g + 117 * c.b) >> 10); }

// The wheel as a picture of `format`: 24 and 32 bits as they are, 16 bits in 5-5-5, 8
// bits through a palette of 6 x 6 x 6 colours and 40 greys, 4 bits in 16 greys, 1 bit
// as an ordered dither of its greys on black and white.
Picture WheelPicture(ULONG format) {
  Picture p;
  p.width = p.height = kEdge;
  p.format = format;
  const std::uint32_t bits = format == BMF_1BPP ? 1 : format == BMF_4BPP ? 4 : format == BMF_8BPP ? 8
                             : format == BMF_16BPP ? 16 : format == BMF_32BPP ? 32 : 24;
  const std::size_t rowBytes = (static_cast<std::size_t>(kEdge) * bits + 7) / 8;
  p.bgr.assign(rowBytes * kEdge, 0);
  if (format == BMF_1BPP) p.palette = {0x000000, 0xFFFFFF};
  if (format == BMF_4BPP)
    for (ULONG i = 0; i < 16; ++i) p.palette.push_back(i * 17 * 0x010101);
  if (format == BMF_8BPP) {
    for (ULONG r = 0; r < 6; ++r)
      for (ULONG g = 0; g < 6; ++g)
        for (ULONG b = 0; b < 6; ++b) p.palette.push_back(r * 51 | (g * 51) << 8 | (b * 51) << 16);
    for (ULONG i = 0; i < 40; ++i) p.palette.push_back((i * 255 / 39) * 0x010101);
  }
  static const std::uint8_t bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  for (std::int32_t y = 0; y < kEdge; ++y) {
    std::uint8_t* row = &p.bgr[rowBytes * static_cast<std::size_t>(y)];
    for (std::int32_t x = 0; x < kEdge; ++x) {
      const Rgb c = Wheel(x, y, kEdge);
      switch (format) {
        case BMF_1BPP:
          if (Grey(c) > bayer[y % 4][x % 4] * 16 + 8) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
          break;
        case BMF_4BPP: row[x / 2] |= static_cast<std::uint8_t>((Grey(c) / 17) << (x % 2 ? 0 : 4)); break;
        case BMF_8BPP: {
          const int r = (c.r + 25) / 51, g = (c.g + 25) / 51, b = (c.b + 25) / 51;
          row[x] = static_cast<std::uint8_t>(r * 36 + g * 6 + b);
          break;
        }
        case BMF_16BPP: {
          const std::uint16_t v = static_cast<std::uint16_t>((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
          row[2 * x] = static_cast<std::uint8_t>(v);
          row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
          break;
        }
        case BMF_32BPP:
          row[4 * x] = c.b, row[4 * x + 1] = c.g, row[4 * x + 2] = c.r;
          break;
        default: row[3 * x] = c.b, row[3 * x + 1] = c.g, row[3 * x + 2] = c.r;
      }
    }
  }
  return p;
}

// A one-bit disc: 1 inside, 0 outside.
Picture Disc() {
  Picture p;
  p.width = p.height = kEdge;
  p.format = BMF_1BPP;
  p.palette = {0x000000, 0xFFFFFF};
  const std::size_t rowBytes = (kEdge + 7) / 8;
  p.bgr.assign(rowBytes * kEdge, 0);
  for (std::int32_t y = 0; y < kEdge; ++y)
    for (std::int32_t x = 0; x < kEdge; ++x)
      if (std::hypot(x - kEdge / 2.0, y - kEdge / 2.0) < kEdge * 0.45)
        p.bgr[rowBytes * static_cast<std::size_t>(y) + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  return p;
}

}  // namespace

void AddFillsAndImages(std::vector<Operation>& ops, double dpi) {
  auto px = [dpi](double inches) { return static_cast<LONG>(std::lround(inches * dpi)); };
  auto box = [&](double x, double y, double w, double h) { return RECTL{px(x), px(y), px(x + w), px(y + h)}; };
  // Fills under the common raster operations, each over a grey band so the ones that
  // read the page show.
  struct RopFill {
    std::uint32_t rop4;
    Rgb color;
  };
  const RopFill fills[] = {{0xF0F0, {200, 30, 30}},  // PATCOPY
                           {0x5A5A, {30, 60, 200}},  // PATINVERT
                           {0x5555, {0, 0, 0}},      // DSTINVERT
                           {0x0000, {0, 0, 0}},      // BLACKNESS
                           {0xFFFF, {0, 0, 0}},      // WHITENESS
                           {0xA0A0, {250, 200, 60}},  // pattern and page
                           {0xFAFA, {30, 150, 60}}};  // pattern or page
  Operation band;
  band.rect = box(4.6, 0.5, 7 * 0.55, 0.2);
  band.color = {150, 150, 150};
  ops.push_back(band);
  for (std::size_t i = 0; i < std::size(fills); ++i) {
    Operation fill;
    fill.rect = box(4.65 + 0.55 * static_cast<double>(i), 0.4, 0.45, 0.4);
    fill.rop4 = fills[i].rop4;
    fill.color = fills[i].color;
    ops.push_back(fill);
  }
  // The wheel in every format, each stretched into an inch-wide square.
  const ULONG formats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
  for (std::size_t i = 0; i < std::size(formats); ++i) {
    Operation stretch;
    stretch.kind = Operation::Kind::Stretch;
    stretch.picture = WheelPicture(formats[i]);
    stretch.source = {0, 0, kEdge, kEdge};
    stretch.rect = box(4.6 + 0.65 * static_cast<double>(i), 1.1, 0.55, 0.55);
    ops.push_back(stretch);
  }
  // The 24-bit wheel whole at its own size, a quarter of it, mirrored both ways, and
  // masked by a disc: as a transfer and as a stretch.
  const Picture wheel = WheelPicture(BMF_24BPP);
  Operation whole;
  whole.kind = Operation::Kind::CopyBits;
  whole.picture = wheel;
  whole.rect = {px(4.6), px(2.0), px(4.6) + kEdge, px(2.0) + kEdge};
  ops.push_back(whole);
  Operation part = whole;
  part.rect = {px(5.2), px(2.0), px(5.2) + kEdge / 2, px(2.0) + kEdge / 2};
  part.sourcePoint = {kEdge / 2, kEdge / 2};
  ops.push_back(part);
  Operation mirrored;
  mirrored.kind = Operation::Kind::Stretch;
  mirrored.picture = wheel;
  mirrored.source = {0, 0, kEdge, kEdge};
  const RECTL m = box(5.8, 2.0, 0.55, 0.55);
  mirrored.rect = {m.right, m.bottom, m.left, m.top};
  ops.push_back(mirrored);
  Operation masked;
  masked.kind = Operation::Kind::Blit;
  masked.picture = wheel;
  masked.mask = Disc();
  masked.rop4 = 0xAACC;
  masked.rect = {px(6.5), px(2.0), px(6.5) + kEdge, px(2.0) + kEdge};
  ops.push_back(masked);
  Operation maskedStretch = mirrored;
  maskedStretch.mask = Disc();
  maskedStretch.rect = box(7.1, 2.0, 0.55, 0.55);
  ops.push_back(maskedStretch);
}

}  // namespace zunthost

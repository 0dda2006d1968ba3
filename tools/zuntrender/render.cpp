// The page player: the drawing state the records set, and each drawing record drawn on a
// 24-bit page through the raster core (masks from cairo, transfers under the ROP3).
#include "render.h"

#include "zunt_decode.h"

#include "raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace zuntrender {
namespace {

namespace raster = zunt::raster;

// Little-endian fields of one whole record; reads past its end give 0.
struct Fields {
  const std::uint8_t* p = nullptr;
  std::size_t n = 0;
  std::uint8_t u8(std::size_t at) const { return at < n ? p[at] : 0; }
  std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(u8(at) | u8(at + 1) << 8); }
  std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
  std::uint32_t u32(std::size_t at) const {
    return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
  }
  std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
};

std::uint32_t Pixel(raster::Rgb c) { return static_cast<std::uint32_t>(c.r) << 16 | c.g << 8 | c.b; }

// The ROP3 with the roles of source and pattern exchanged: the printer takes the pen or
// brush colour as the source of a drawing without an image, which the raster core reads
// as the pattern.
std::uint8_t SourceAsPattern(std::uint8_t rop) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((rop >> i) & 1)) continue;
    const int p = (i >> 2) & 1, s = (i >> 1) & 1, d = i & 1;
    r = static_cast<std::uint8_t>(r | 1 << (s << 2 | p << 1 | d));
  }
  return r;
}

constexpr double kMaxCoordinate = 1 << 24;  // beyond any page: such paths are refused

double Clamp(double v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }

struct PathOut {
  raster::Path path;
  double left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  void Add(double x, double y) {
    if (!any) left = right = x, top = bottom = y;
    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    any = true;
  }
};

// A path body (subpaths of {count, start} and their segments) read from `at` to `end`,
// in FIX, each point moved by (dx, dy) FIX and scaled by `scale`; false when it is cut off
// or holds an unknown segment.
// `top` is the picture row at the drawing's row 0 (a strip's first row).
bool ReadPathBody(const Fields& f, std::size_t at, std::size_t end, double dx, double dy, double scale, bool close,
                  PathOut& out, std::int32_t top) {
  auto x = [&](std::size_t a) { return Clamp((f.i32(a) + dx) / 16.0 * scale); };
  auto y = [&](std::size_t a) { return Clamp((f.i32(a) + dy) / 16.0 * scale) - top; };
  while (at < end) {
    if (end - at < 12) return false;
    const std::uint32_t segments = f.u32(at);
    out.path.MoveTo(x(at + 4), y(at + 8));
    out.Add(x(at + 4), y(at + 8));
    at += 12;
    for (std::uint32_t i = 0; i < segments; ++i) {
      if (end - at < 4) return false;
      const std::uint32_t kind = f.u32(at);
      if (kind == 0) {
        if (end - at < 12) return false;
        out.path.LineTo(x(at + 4), y(at + 8));
        out.Add(x(at + 4), y(at + 8));
        at += 12;
      } else if (kind == 1) {
        if (end - at < 28) return false;
        out.path.BezierTo(x(at + 4), y(at + 8), x(at + 12), y(at + 16), x(at + 20), y(at + 24));
        for (std::size_t k = 4; k < 28; k += 8) out.Add(x(at + k), y(at + k + 4));
        at += 28;
      } else {
        return false;
      }
    }
    if (close) out.path.Close();
  }
  return true;
}

// 1-bit rows (most significant bit first, `rowBytes` apart) as a bitmap, 1 = ink.
raster::Bitmap BitsAsMask(const std::uint8_t* bits, std::int32_t width, std::int32_t height, std::size_t rowBytes) {
  raster::Bitmap mask(raster::Format::Bpp1, width, height);
  if (!mask.Valid()) return mask;
  const raster::Surface& m = mask.View();
  for (std::int32_t y = 0; y < height; ++y) std::memcpy(m.Row(y), bits + y * rowBytes, rowBytes);
  return mask;
}

struct Glyph {
  std::int32_t cx = 0, cy = 0;
  std::vector<std::uint8_t> bits;
};

// Plays a page's records onto one strip of its picture: `page` holds the picture's rows
// from `top` on (a multiple of 32, so brush tiles keep their phase); everything is drawn
// in picture coordinates moved up by `top` and cut at the strip's edges.
class PagePlayer {
 public:
  PagePlayer(raster::Surface page, std::int32_t top, raster::Rect picture, double scale,
             std::vector<std::string>& notes)
      : page_(page), top_(top), picture_(picture), scale_(scale), notes_(notes) {}

  void Play(const zuntdecode::Record& r);
  void Finish() {
    if (characters_)
      notes_.push_back(std::to_string(characters_) +
                       " character record(s) drawn in a stand-in font (DejaVu Sans) and framed in magenta");
    if (missingGlyphs_) notes_.push_back(std::to_string(missingGlyphs_) + " glyph reference(s) to glyphs never sent");
    if (badRecords_) notes_.push_back(std::to_string(badRecords_) + " record(s) that cannot be drawn were left out");
  }

 private:
  enum class BrushKind { Solid, Bits1, Bits24 };

  std::int32_t Px(double v) const { return static_cast<std::int32_t>(std::lround(Clamp(v * scale_))); }
  std::int32_t PxY(double v) const { return Px(v) - top_; }
  raster::Rect Scaled(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) const {
    return {Px(std::min(l, r)), PxY(std::min(t, b)), Px(std::max(l, r)), PxY(std::max(t, b))};
  }
  std::vector<raster::Rect> ClipRects(const raster::Rect& area) const;
  void Apply(const raster::Bitmap& mask, const raster::Rect& area, raster::Pattern pattern, std::uint8_t rop);
  void FillWithBrush(raster::Bitmap mask, const raster::Rect& area);
  void FillWithColor(const raster::Bitmap& mask, const raster::Rect& area, raster::Rgb color) {
    raster::Pattern p;
    p.solid = Pixel(color);
    Apply(mask, area, p, rop_);
  }
  raster::Rect AreaOf(const PathOut& out, double margin) const {
    const raster::Rect area{static_cast<std::int32_t>(std::floor(out.left - margin)),
                            static_cast<std::int32_t>(std::floor(out.top - margin)),
                            static_cast<std::int32_t>(std::ceil(out.right + margin)) + 1,
                            static_cast<std::int32_t>(std::ceil(out.bottom + margin)) + 1};
    return raster::Intersect(area, page_.Bounds());
  }
  raster::StrokeStyle Pen() const;
  void DrawPath(const Fields& f);
  void DrawImage(const Fields& f, std::uint64_t size, const zuntdecode::Record& r);
  void DrawGlyph(const Glyph& g, std::int32_t x, std::int32_t y);
  void DrawCharacters(const Fields& f);
  void Font(const Fields& f) { font_.assign(f.p, f.p + f.n); }
  std::pair<std::vector<std::uint8_t>, std::uint16_t> Key(std::uint16_t code) const { return {font_, code}; }

  raster::Surface page_;
  std::int32_t top_;
  raster::Rect picture_;  // the whole picture's bounds
  double scale_;
  std::vector<std::string>& notes_;
  // The drawing state.
  raster::Rgb fg_{0, 0, 0}, bg_{255, 255, 255}, pen_{0, 0, 0};
  bool opaque_ = true;
  std::uint8_t rop_ = 0xCC;
  std::int32_t penWidth_ = 1;
  std::uint32_t dash_ = 0xFFFFFFFF, styleUnit_ = 0, styleOffset_ = 0, miter_ = 2560;
  std::uint8_t cap_ = 0, join_ = 0;
  BrushKind brush_ = BrushKind::Solid;
  std::vector<std::uint8_t> tile_;
  std::optional<std::vector<raster::Rect>> clip_;  // none: the whole page
  std::vector<std::uint8_t> font_;
  std::map<std::pair<std::vector<std::uint8_t>, std::uint16_t>, Glyph> glyphs_;
  std::unique_ptr<raster::Font> standIn_;
  bool standInTried_ = false;
  int characters_ = 0, missingGlyphs_ = 0, badRecords_ = 0;
};

std::vector<raster::Rect> PagePlayer::ClipRects(const raster::Rect& area) const {
  std::vector<raster::Rect> out;
  if (!clip_) {
    out.push_back(area);
    return out;
  }
  for (const raster::Rect& c : *clip_) {
    const raster::Rect r = raster::Intersect(c, area);
    if (!r.Empty()) out.push_back(r);
  }
  return out;
}

void PagePlayer::Apply(const raster::Bitmap& mask, const raster::Rect& area, raster::Pattern pattern, std::uint8_t rop) {
  if (!mask.Valid() || area.Empty()) return;
  raster::Blit blit;
  blit.dest = area;
  blit.mask = &mask.View();
  blit.pattern = pattern;
  blit.rop4 = 0xAA00u | SourceAsPattern(rop);
  const std::vector<raster::Rect> clip = ClipRects(area);
  if (!clip.empty()) raster::BitBlt(page_, blit, clip);
}

// The brush in force: solid in the foreground colour, or its 32-pixel tile from the page's
// corner; the 0 bits of a one-bit tile take the background colour when the background
// mode is opaque and leave the page alone when it is transparent.
void PagePlayer::FillWithBrush(raster::Bitmap mask, const raster::Rect& area) {
  raster::Pattern pattern;
  pattern.solid = Pixel(fg_);
  raster::Bitmap tile;
  if (brush_ == BrushKind::Bits1 && tile_.size() >= 128) {
    tile = raster::ExpandPattern(page_, tile_.data(), 32, 32, 4, Pixel(fg_), Pixel(bg_));
    if (!opaque_ && mask.Valid()) {
      const raster::Surface& m = mask.View();
      for (std::int32_t y = 0; y < m.height; ++y)
        for (std::int32_t x = 0; x < m.width; ++x) {
          const std::int32_t px = area.left + x, py = top_ + area.top + y;
          const std::uint8_t byte = tile_[static_cast<std::size_t>(py & 31) * 4 + ((px & 31) >> 3)];
          if (!((byte >> (7 - (px & 7))) & 1)) raster::WritePixel(m, x, y, 0);
        }
    }
  } else if (brush_ == BrushKind::Bits24 && tile_.size() >= 3072) {
    tile = raster::Bitmap(raster::Format::Bpp24, 32, 32);
    for (int y = 0; y < 32; ++y) std::memcpy(tile.View().Row(y), tile_.data() + y * 96, 96);
  }
  if (tile.Valid()) pattern.tile = &tile.View();
  Apply(mask, area, pattern, rop_);
}

raster::StrokeStyle PagePlayer::Pen() const {
  raster::StrokeStyle s;
  s.width = std::max(1, penWidth_) * scale_;
  s.join = join_ == 1 ? raster::LineJoin::Bevel : join_ == 2 ? raster::LineJoin::Miter : raster::LineJoin::Round;
  s.cap = cap_ == 1 ? raster::LineCap::Butt : cap_ == 2 ? raster::LineCap::Square : raster::LineCap::Round;
  s.miterLimit = miter_ / 256.0;
  // A miter longer than the page's diagonal is beveled (and the stroke stays in the
  // rasteriser's range).
  raster::LimitMiter(s, std::hypot(static_cast<double>(picture_.Width()), static_cast<double>(picture_.Height())));
  if (dash_ != 0xFFFFFFFF && dash_ != 0) {
    // 32 units, first dash in the top bit, each unit the style unit in pixels.
    const double unit = std::max<std::uint32_t>(1, styleUnit_) * scale_;
    int bit = 31;
    std::vector<double> runs;
    bool on = true;
    while (bit >= 0) {
      int n = 0;
      while (bit >= 0 && (((dash_ >> bit) & 1) != 0) == on) ++n, --bit;
      runs.push_back(n * unit);
      on = !on;
    }
    if (runs.size() % 2) runs.push_back(0);
    s.dashes = runs;
    s.dashOffset = styleOffset_ * unit;
  }
  return s;
}

void PagePlayer::DrawPath(const Fields& f) {
  const std::uint8_t mode = f.u8(2) & 0x07;
  const bool closed = f.u8(2) & 0x08;
  PathOut out;
  // Lines sit on pixel centres; fills cover the pixels whose centres are inside.
  const bool stroke = mode == 0 || mode == 3 || mode == 4;
  if (!ReadPathBody(f, 28, f.n, 0, 0, scale_, closed || mode != 0, out, top_) || !out.any) {
    ++badRecords_;
    return;
  }
  if (mode == 5) {
    // A clip path replaces the clip in force: the covered pixels as rectangles.
    const raster::Rect area = AreaOf(out, 1);
    std::vector<raster::Rect> rects;
    raster::Bitmap mask = raster::FillMask(out.path, raster::FillRule::Winding, area);
    if (mask.Valid()) {
      const raster::Surface& m = mask.View();
      std::vector<raster::Rect> previous;
      for (std::int32_t y = 0; y < m.height; ++y) {
        std::vector<raster::Rect> row;
        for (std::int32_t x = 0; x < m.width;) {
          while (x < m.width && !raster::ReadPixel(m, x, y)) ++x;
          const std::int32_t start = x;
          while (x < m.width && raster::ReadPixel(m, x, y)) ++x;
          if (x > start) row.push_back({area.left + start, area.top + y, area.left + x, area.top + y + 1});
        }
        // Rows with the same runs as the row above grow its rectangles.
        bool same = row.size() == previous.size();
        for (std::size_t i = 0; same && i < row.size(); ++i)
          same = row[i].left == previous[i].left && row[i].right == previous[i].right;
        if (same && !row.empty()) {
          for (std::size_t i = 0; i < row.size(); ++i) rects[rects.size() - row.size() + i].bottom += 1;
        } else {
          rects.insert(rects.end(), row.begin(), row.end());
        }
        previous = std::move(row);
      }
    }
    clip_ = std::move(rects);
    return;
  }
  const raster::FillRule rule = (mode == 2 || mode == 4) ? raster::FillRule::Winding : raster::FillRule::Alternate;
  const raster::StrokeStyle pen = Pen();
  const raster::Rect area = AreaOf(out, stroke ? pen.width * std::max(1.0, pen.miterLimit) + 2 : 1);
  if (area.Empty()) return;
  if (mode != 0) FillWithBrush(raster::FillMask(out.path, rule, area), area);
  if (!stroke) return;
  PathOut centred;
  ReadPathBody(f, 28, f.n, 8, 8, scale_, closed, centred, top_);
  // A stroke alone takes the foreground colour; a stroke after a fill the pen colour.
  FillWithColor(raster::StrokeMask(centred.path, pen, area), area, mode == 0 ? fg_ : pen_);
}

// The source pixels a picture pixel covers along one side: [first, end). Shrunk, a picture
// pixel covers one or more source pixels (all of them averaged, so a halftone drawn at a
// lower resolution keeps its grey); enlarged, it takes the nearest one.
struct SourceSpan {
  std::int32_t first, end;
};
SourceSpan SpanOf(std::int64_t at, std::int64_t destSize, std::int64_t sourceSize) {
  const auto first = static_cast<std::int32_t>(at * sourceSize / destSize);
  const auto end = static_cast<std::int32_t>((at + 1) * sourceSize / destSize);
  return {first, std::max(first + 1, end)};
}

// The part of an image of `rows` rows placed at dest that the page shows, drawn at dest's
// size; `source` holds the image's rows from `rowBase` on (those the part needs).
raster::Bitmap ScaleImage(const raster::Surface& source, std::int32_t rows, std::int32_t rowBase,
                          const raster::Rect& dest, const raster::Rect& part) {
  raster::Bitmap scaled(raster::Format::Bpp24, part.Width(), part.Height());
  const raster::Surface& out = scaled.View();
  std::vector<SourceSpan> columns(static_cast<std::size_t>(out.width));
  for (std::int32_t x = 0; x < out.width; ++x)
    columns[static_cast<std::size_t>(x)] = SpanOf(part.left + x - dest.left, dest.Width(), source.width);
  const std::int32_t low = columns.front().first, high = columns.back().end;
  std::vector<raster::Rgb> row(static_cast<std::size_t>(high - low));
  std::vector<std::uint64_t> sums(3 * static_cast<std::size_t>(out.width));
  for (std::int32_t y = 0; y < out.height; ++y) {
    const SourceSpan rowSpan = SpanOf(part.top + y - dest.top, dest.Height(), rows);
    std::fill(sums.begin(), sums.end(), 0);
    for (std::int32_t v = rowSpan.first; v < rowSpan.end; ++v) {
      for (std::int32_t u = low; u < high; ++u)
        row[static_cast<std::size_t>(u - low)] = raster::PixelToRgb(source, raster::ReadPixel(source, u, v - rowBase));
      for (std::int32_t x = 0; x < out.width; ++x) {
        std::uint64_t* sum = &sums[3 * static_cast<std::size_t>(x)];
        for (std::int32_t u = columns[static_cast<std::size_t>(x)].first; u < columns[static_cast<std::size_t>(x)].end; ++u) {
          const raster::Rgb& c = row[static_cast<std::size_t>(u - low)];
          sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
        }
      }
    }
    for (std::int32_t x = 0; x < out.width; ++x) {
      const SourceSpan& cols = columns[static_cast<std::size_t>(x)];
      const std::uint64_t count =
          static_cast<std::uint64_t>(cols.end - cols.first) * static_cast<std::uint64_t>(rowSpan.end - rowSpan.first);
      const std::uint64_t* sum = &sums[3 * static_cast<std::size_t>(x)];
      const raster::Rgb mean{static_cast<std::uint8_t>((sum[0] + count / 2) / count),
                             static_cast<std::uint8_t>((sum[1] + count / 2) / count),
                             static_cast<std::uint8_t>((sum[2] + count / 2) / count)};
      raster::WritePixel(out, x, y, Pixel(mean));
    }
  }
  return scaled;
}

// An image record of `size` bytes whose header and palette `f` holds (and its rows too
// when the record is held whole; otherwise they are read from `r` a few at a time).
void PagePlayer::DrawImage(const Fields& f, std::uint64_t size, const zuntdecode::Record& r) {
  const std::uint32_t format = f.u8(2) & 0x0F;
  const bool grey = f.u8(2) & 0x10, noPalette = f.u8(2) & 0x20;
  raster::Format rf;
  std::uint32_t entries = 0;
  switch (format) {
    case 0: rf = raster::Format::Bpp1, entries = 2; break;
    case 1: rf = raster::Format::Bpp4, entries = 16; break;
    case 2: rf = raster::Format::Bpp8, entries = 256; break;
    case 4: rf = raster::Format::Bpp24; break;
    default: ++badRecords_; return;
  }
  const std::uint32_t width = f.u32(32), rows = f.u32(36);
  const std::int32_t dx = f.i32(40), dy = f.i32(44), dw = f.i32(48), dh = f.i32(52);
  const std::uint64_t stride = (std::uint64_t{width} * raster::BitsPerPixel(rf) + 31) / 32 * 4;
  const std::uint64_t paletteBytes = (noPalette || grey || format == 4) ? 0 : 3ull * entries;
  if (width == 0 || rows == 0 || width > (1u << 20) || rows > (1u << 20) || 56 + paletteBytes + stride * rows > size) {
    ++badRecords_;
    return;
  }
  // Palette entries are blue, green, red; without one a one-bit image is black and white and
  // the others are grey ramps.
  std::vector<raster::Rgb> palette;
  for (std::uint32_t i = 0; i < entries; ++i) {
    if (paletteBytes) {
      const std::size_t at = 56 + 3 * i;
      palette.push_back({f.u8(at + 2), f.u8(at + 1), f.u8(at)});
    } else {
      const auto level = static_cast<std::uint8_t>(i * 255 / (entries - 1));
      palette.push_back({level, level, level});
    }
  }
  const raster::Rect dest = Scaled(dx, dy, std::int64_t{dx} + dw, std::int64_t{dy} + dh);
  if (dest.Empty()) return;
  const raster::Rect visible = raster::Intersect(dest, page_.Bounds());
  if (visible.Empty()) return;
  const auto sourceRows = static_cast<std::int32_t>(rows);
  const bool sameSize = dest.Width() == static_cast<std::int32_t>(width) && dest.Height() == sourceRows;
  const std::uint64_t rowsAt = 56 + paletteBytes;
  const bool held = f.n >= rowsAt + stride * rows;
  // The visible rows in parts whose source rows fit a bounded buffer (all at once when
  // the record is held).
  constexpr std::uint64_t kPartSourceBytes = 8u << 20;
  std::vector<std::uint8_t> buffer;
  for (std::int32_t partTop = visible.top; partTop < visible.bottom;) {
    auto sourceSpan = [&](std::int32_t from, std::int32_t to) {  // dest rows [from, to)
      if (sameSize) return SourceSpan{from - dest.top, to - dest.top};
      return SourceSpan{SpanOf(from - dest.top, dest.Height(), sourceRows).first,
                        SpanOf(to - 1 - dest.top, dest.Height(), sourceRows).end};
    };
    std::int32_t partBottom = visible.bottom;
    if (!held) {
      // Halve the part until its source rows fit (one dest row at least).
      while (partBottom - partTop > 1) {
        const SourceSpan span = sourceSpan(partTop, partBottom);
        if (static_cast<std::uint64_t>(span.end - span.first) * stride <= kPartSourceBytes) break;
        partBottom = partTop + (partBottom - partTop) / 2;
      }
    }
    const SourceSpan span = sourceSpan(partTop, partBottom);
    raster::Surface source;
    source.format = rf;
    source.width = static_cast<std::int32_t>(width);
    source.height = span.end - span.first;
    source.stride = static_cast<std::ptrdiff_t>(stride);
    source.palette = palette;
    if (held) {
      source.bits = const_cast<std::uint8_t*>(f.p + rowsAt + static_cast<std::uint64_t>(span.first) * stride);  // only read
    } else {
      buffer.resize(static_cast<std::size_t>(source.height) * stride);
      if (!r.read || !r.read(rowsAt + static_cast<std::uint64_t>(span.first) * stride, buffer.size(), buffer.data())) {
        ++badRecords_;
        return;
      }
      source.bits = buffer.data();
    }
    const raster::Rect part{visible.left, partTop, visible.right, partBottom};
    const std::vector<raster::Rect> clip = ClipRects(part);
    if (sameSize && rf == raster::Format::Bpp24 && rop_ == 0xCC) {
      // A plain copy, as every band of a raster page is: rows straight onto the page.
      for (const raster::Rect& c : clip)
        for (std::int32_t y = c.top; y < c.bottom; ++y)
          std::memcpy(page_.Row(y) + 3 * c.left, source.Row(y - dest.top - span.first) + 3 * (c.left - dest.left),
                      3 * static_cast<std::size_t>(c.Width()));
    } else if (!clip.empty()) {
      // The source rows the part needs, drawn under the ROP3: at dest's size, or scaled (the
      // pixels of the visible part only).
      raster::Bitmap scaled;
      raster::Blit blit;
      if (sameSize) {
        blit.dest = {dest.left, dest.top + span.first, dest.right, dest.top + span.end};
        blit.source = &source;
      } else {
        scaled = ScaleImage(source, sourceRows, span.first, dest, part);
        blit.dest = part;
        blit.source = &scaled.View();
      }
      blit.pattern.solid = Pixel(fg_);
      blit.rop4 = static_cast<std::uint32_t>(rop_) << 8 | rop_;
      raster::BitBlt(page_, blit, clip);
    }
    partTop = partBottom;
  }
}

void PagePlayer::DrawGlyph(const Glyph& g, std::int32_t x, std::int32_t y) {
  if (g.cx <= 0 || g.cy <= 0) return;
  raster::Bitmap mask = BitsAsMask(g.bits.data(), g.cx, g.cy, (static_cast<std::size_t>(g.cx) + 7) / 8);
  if (!mask.Valid()) return;
  raster::Rect area{Px(x), PxY(y), Px(std::int64_t{x} + g.cx), PxY(std::int64_t{y} + g.cy)};
  if (scale_ != 1) {
    area = Scaled(x, y, std::int64_t{x} + g.cx, std::int64_t{y} + g.cy);
    if (area.Width() > 4096 || area.Height() > 4096) {
      ++badRecords_;  // no glyph is that large
      return;
    }
    if (area.Empty() || raster::Intersect(area, page_.Bounds()).Empty()) return;
    raster::Stretch stretch;
    stretch.sourceRect = mask.View().Bounds();
    stretch.width = area.Width();
    stretch.height = area.Height();
    stretch.mode = raster::StretchMode::OrOnShrink;  // ink stays
    mask = raster::StretchToFormat(mask.View(), stretch, mask.View());
  }
  FillWithColor(mask, area, fg_);
}

// Character records: the stand-in face at the font record's cell height, turned by its
// escapement, each cell framed so that a reader sees they are not the printer's fonts.
void PagePlayer::DrawCharacters(const Fields& f) {
  ++characters_;
  if (!standInTried_) {
    standInTried_ = true;
    const std::string path = raster::SystemFontPath("DejaVuSans.ttf");
    if (!path.empty()) standIn_ = raster::Font::Open(path);
  }
  const Fields font{font_.data(), font_.size()};
  const double cell = std::abs(font.i16(12)) ? std::abs(font.i16(12)) : 50;
  const double em = cell * scale_, turn = font.i16(8) * 3.14159265358979323846 / 180;
  const std::int32_t left = f.i32(8), top = f.i32(12), right = f.i32(16), bottom = f.i32(20);
  // The frame.
  const raster::Rect box = Scaled(left, top, right, bottom);
  // The frame cut at the picture's edges, drawn where the strip shows it.
  const raster::Rect picture{picture_.left, picture_.top - top_, picture_.right, picture_.bottom - top_};
  const raster::Rect frame = raster::Intersect({box.left - 1, box.top - 1, box.right + 1, box.bottom + 1}, picture);
  const raster::Rect shown = raster::Intersect(frame, page_.Bounds());
  if (!shown.Empty()) {
    raster::Bitmap mask(raster::Format::Bpp1, shown.Width(), shown.Height());
    const raster::Surface& m = mask.View();
    for (std::int32_t y = 0; y < m.height; ++y)
      for (std::int32_t x = 0; x < m.width; ++x) {
        const std::int32_t px = shown.left + x, py = shown.top + y;
        if (py == frame.top || px == frame.left || py == frame.bottom - 1 || px == frame.right - 1)
          raster::WritePixel(m, x, y, 1);
      }
    FillWithColor(mask, shown, {220, 0, 220});
  }
  if (!standIn_) return;
  if (!standIn_->UnitsPerEm()) return;
  const double c = std::cos(turn) * em / standIn_->UnitsPerEm(), s = std::sin(turn) * em / standIn_->UnitsPerEm();
  if (!standIn_->SetTransform(c, -s, -s, -c)) return;
  const double ascent = 0.93 * em;  // the face's ascender
  std::vector<std::pair<std::uint16_t, std::pair<double, double>>> chars;
  const std::int32_t x = f.i32(24), y = f.i32(28);
  if (f.u8(0) == 0x51) {
    chars.push_back({f.u16(32), {x * scale_, y * scale_}});
  } else {
    const std::uint32_t count = f.u16(32), advances = f.u8(2) == 0x80 ? count : 1;
    if (36 + 2ull * advances + 2ull * count > f.n) return;
    double at = x * scale_;
    for (std::uint32_t i = 0; i < count; ++i) {
      chars.push_back({f.u16(36 + 2 * advances + 2 * i), {at, y * scale_}});
      at += f.i16(36 + 2 * (advances == 1 ? 0 : i)) * scale_;
    }
  }
  for (const auto& [code, where] : chars) {
    raster::GlyphBitmap g;
    if (!standIn_->RenderGlyph(standIn_->GlyphIndex(code), g) || g.width <= 0 || g.height <= 0) continue;
    // The cell's top lies the ascent above the baseline, along the turned up direction.
    const std::int32_t bx = static_cast<std::int32_t>(std::lround(where.first + ascent * std::sin(turn))) + g.left;
    const std::int32_t by = static_cast<std::int32_t>(std::lround(where.second + ascent * std::cos(turn))) + g.top - top_;
    raster::Bitmap mask = BitsAsMask(g.bits.data(), g.width, g.height, (static_cast<std::size_t>(g.width) + 7) / 8);
    FillWithColor(mask, {bx, by, bx + g.width, by + g.height}, fg_);
  }
}

void PagePlayer::Play(const zuntdecode::Record& r) {
  if (r.view.empty() && r.opcode == 0x20 && r.read) {
    // An image too large to hold: its header and palette here, its rows read as drawn.
    std::uint8_t head[56 + 768] = {};
    const std::size_t n = std::min<std::size_t>(r.size, sizeof head);
    if (!r.read(0, n, head)) {
      ++badRecords_;
      return;
    }
    DrawImage(Fields{head, n}, r.size, r);
    return;
  }
  const Fields f{r.view.data(), r.view.size()};
  if (f.n < 4) return;
  switch (r.opcode) {
    case 0x10: {
      const raster::Rect box = Scaled(f.i32(8), f.i32(12), f.i32(16), f.i32(20));
      if (f.u8(2) == 5) {
        clip_ = std::vector<raster::Rect>{box};
      } else if (f.u8(2) == 1) {
        const raster::Rect area = raster::Intersect(box, page_.Bounds());
        if (area.Empty()) return;
        raster::Bitmap mask(raster::Format::Bpp1, area.Width(), area.Height(), {}, 0xFF);
        FillWithBrush(std::move(mask), area);
      }
      return;
    }
    case 0x11:
    case 0x12: DrawPath(f); return;
    case 0x13: {
      const bool wide = f.u8(2) & 0x10;
      const std::size_t item = wide ? 12 : 6;
      auto value = [&](std::size_t at) { return wide ? f.i32(at) : static_cast<std::int32_t>(f.i16(at)); };
      for (std::size_t at = 24; at + item <= f.n; at += item) {
        const std::size_t step = item / 3;
        const std::int32_t y = value(at), x0 = value(at + step), x1 = value(at + 2 * step);
        const raster::Rect area = raster::Intersect(Scaled(x0, y, std::int64_t{x1} + 1, std::int64_t{y} + 1), page_.Bounds());
        if (area.Empty()) continue;
        FillWithBrush(raster::Bitmap(raster::Format::Bpp1, area.Width(), area.Height(), {}, 0xFF), area);
      }
      return;
    }
    case 0x20: DrawImage(f, f.n, r); return;
    case 0x30: {
      const std::uint8_t flags = f.u8(2);
      fg_ = {f.u8(4), f.u8(5), f.u8(6)};
      std::size_t at = 7;
      if (flags & 0x08) bg_ = {f.u8(at), f.u8(at + 1), f.u8(at + 2)}, at += 3;
      if (flags & 0x10) pen_ = {f.u8(at), f.u8(at + 1), f.u8(at + 2)};
      return;
    }
    case 0x31: rop_ = f.u8(1); return;
    case 0x32: opaque_ = f.u8(1) == 2; return;
    case 0x33:
      styleUnit_ = f.u8(1), penWidth_ = f.i16(2), dash_ = f.u32(4);
      return;
    case 0x34: styleOffset_ = f.u8(1); return;
    case 0x35: cap_ = f.u8(1); return;
    case 0x36: join_ = f.u8(1), miter_ = f.u32(4); return;
    case 0x37: clip_.reset(); return;
    case 0x40: {
      const std::uint16_t length = f.u16(4);
      if (!(f.u8(1) & 0x80)) {
        brush_ = BrushKind::Solid;
      } else if (6u + length <= f.n) {
        brush_ = (f.u8(1) & 0x01) ? BrushKind::Bits24 : BrushKind::Bits1;
        tile_.assign(f.p + 6, f.p + 6 + length);
        if (f.u8(2) != 32) brush_ = BrushKind::Solid;  // only 32-pixel tiles are made
      }
      return;
    }
    case 0x50:
    case 0x56: Font(f); return;
    case 0x51:
      if (f.u8(2) == 1) {
        // The outline, relative to the box's top-left, after its word count.
        PathOut out;
        if (!ReadPathBody(f, 40, f.n, f.i32(8) * 16.0, f.i32(12) * 16.0, scale_, true, out, top_) || !out.any) {
          if (f.n > 40) ++badRecords_;
          return;
        }
        const raster::Rect area = AreaOf(out, 1);
        if (!area.Empty()) FillWithColor(raster::FillMask(out.path, raster::FillRule::Winding, area), area, fg_);
        return;
      }
      DrawCharacters(f);
      return;
    case 0x52: DrawCharacters(f); return;
    case 0x53:
    case 0x57:
    case 0x54: {
      std::optional<zuntdecode::GlyphImage> image = zuntdecode::GlyphOf(r);
      const std::uint16_t code = r.opcode == 0x54 ? f.u16(24) : f.u16(60);
      if (image) {
        Glyph g{image->cx, image->cy, std::move(image->bits)};
        if (r.opcode != 0x54) DrawGlyph(g, f.i32(36), f.i32(40));
        if (r.opcode != 0x57) glyphs_[Key(code)] = std::move(g);
      } else if (r.opcode == 0x53 && f.u32(32) == 0) {
        auto it = glyphs_.find(Key(code));
        if (it == glyphs_.end()) ++missingGlyphs_;
        else DrawGlyph(it->second, f.i32(36), f.i32(40));
      } else {
        ++badRecords_;
      }
      return;
    }
    case 0x55: {
      std::int32_t x = f.i32(24), y = f.i32(28);
      const std::uint32_t count = f.u16(32);
      for (std::uint32_t i = 0; i < count && 36 + 6ull * i + 6 <= f.n; ++i) {
        const std::size_t at = 36 + 6 * i;
        x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(f.i16(at)));
        y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(f.i16(at + 2)));
        auto it = glyphs_.find(Key(f.u16(at + 4)));
        if (it == glyphs_.end()) ++missingGlyphs_;
        else DrawGlyph(it->second, x, y);
      }
      return;
    }
    default: return;
  }
}

// Why a page cannot be drawn, or nothing: no begin-page to size it, or a page larger than
// any paper the family's printers take. The largest is a free size of 36 inches by
// 15 metres (43,200 x 708,660 in 1/1200 inch, the free-size limits of the family's
// descriptions), either way round; the begin-page gives the printable area, which lies
// inside the paper.
std::string PageFault(const zuntdecode::Page& page, int number) {
  const std::string name = "page " + std::to_string(number) + ": ";
  if (page.dpiX <= 0 || page.width <= 0 || page.length <= 0) return name + "no begin-page to size it; not drawn";
  constexpr std::int64_t kShortSide = 43'200, kLongSide = 708'660;  // 1/1200 inch
  const std::int64_t shorter = std::min(page.width, page.length), longer = std::max(page.width, page.length);
  // Whole dots of the paper at the page's resolution, a dot of rounding allowed.
  const std::int64_t dpi = page.dpiX;
  if (shorter * 1200 > kShortSide * dpi + 1200 || longer * 1200 > kLongSide * dpi + 1200) {
    char inches[64];
    std::snprintf(inches, sizeof inches, "%.1f x %.1f inches", static_cast<double>(page.width) / dpi,
                  static_cast<double>(page.length) / dpi);
    return name + std::to_string(page.width) + " x " + std::to_string(page.length) + " dots at " +
           std::to_string(page.dpiX) + " dpi (" + inches +
           ") is larger than the largest paper, 36 x 590.6 inches; not drawn";
  }
  return {};
}

}  // namespace

namespace {

// The decoder's pass over the job: each page it finishes is drawn strip by strip, each
// strip a pass of its own over the page's records read again from the source.
class PageRenderer final : public zuntdecode::Listener {
 public:
  PageRenderer(zuntdecode::ByteSource& source, const Options& options, PageWriter& writer,
               std::vector<std::string>& errors)
      : source_(source), options_(options), writer_(writer), errors_(errors) {}

  void OnPage(const zuntdecode::Page& page, const std::vector<zuntdecode::BlockSpan>& blocks) override {
    const int number = ++number_;
    const std::string fault = PageFault(page, number);
    if (!fault.empty()) {
      errors_.push_back(fault);
      writer_.NotDrawn(number);
      return;
    }
    std::vector<std::string> notes;
    int dpi = options_.dpi > 0 ? options_.dpi : page.dpiX;
    // A page too large at its own resolution is drawn at a whole fraction of it.
    const double own = static_cast<double>(page.width) * page.length;
    if (options_.dpi <= 0 && own > static_cast<double>(options_.maxPixels)) {
      const int divisor = static_cast<int>(std::ceil(std::sqrt(own / static_cast<double>(options_.maxPixels))));
      dpi = std::max(1, page.dpiX / divisor);
      notes.push_back("drawn at " + std::to_string(dpi) + " dpi: at the job's " + std::to_string(page.dpiX) +
                      " dpi the picture would be too large");
    }
    const double scale = static_cast<double>(dpi) / page.dpiX;
    const double width = std::ceil(page.width * scale), length = std::ceil(page.length * scale);
    if (width < 1 || length < 1 || width * length > static_cast<double>(options_.maxPixels) || width > (1 << 20) ||
        length > (1 << 20)) {
      errors_.push_back("page " + std::to_string(number) + ": a picture of " + std::to_string(width) + " x " +
                        std::to_string(length) + " pixels is too large; not drawn");
      writer_.NotDrawn(number);
      return;
    }
    const raster::Rect picture{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(length)};
    // Strips of whole 32-row tiles within the strip budget (one tile at least).
    const std::uint64_t rowBytes = 3 * static_cast<std::uint64_t>(picture.right);
    const std::uint64_t tiles = std::max<std::uint64_t>(1, options_.stripBytes / rowBytes / 32);
    const auto stripRows = static_cast<std::int32_t>(std::min<std::uint64_t>(tiles * 32, static_cast<std::uint64_t>(picture.bottom)));
    raster::Bitmap strip(raster::Format::Bpp24, picture.right, stripRows, {}, 0xFF);
    if (!strip.Valid()) {
      errors_.push_back("page " + std::to_string(number) + ": no memory for its picture; not drawn");
      writer_.NotDrawn(number);
      return;
    }
    if (!writer_.Begin(number, picture.right, picture.bottom, dpi)) return;
    zuntdecode::Options replay;
    replay.describe = false;
    replay.readPiece = options_.readPiece;
    replay.heldImageBytes = options_.heldImageBytes;
    std::vector<std::string> replayErrors;
    for (std::int32_t top = 0; top < picture.bottom; top += stripRows) {
      raster::Surface rows = strip.View();
      rows.height = std::min(stripRows, picture.bottom - top);
      if (top) std::memset(rows.bits, 0xFF, static_cast<std::size_t>(rows.stride) * static_cast<std::size_t>(rows.height));
      // The notes count once, on the first strip, which plays every record.
      std::vector<std::string> stripNotes;
      PagePlayer player(rows, top, picture, scale, stripNotes);
      Strip play(player, top, rows.height, scale, top != 0);
      replayErrors.clear();
      zuntdecode::DecodeRecords(source_, blocks, replay, {}, replayErrors, play);
      if (!top) {
        player.Finish();
        notes.insert(notes.end(), stripNotes.begin(), stripNotes.end());
      }
      if (!writer_.Rows(rows, top)) return;
    }
    writer_.End(number, dpi, notes);
  }

 private:
  // One strip's pass: every record played, but for a large image that misses the strip.
  class Strip final : public zuntdecode::Listener {
   public:
    Strip(PagePlayer& player, std::int32_t top, std::int32_t rows, double scale, bool skip)
        : player_(player), top_(top), rows_(rows), scale_(scale), skip_(skip) {}
    bool Wants(std::uint8_t opcode, std::span<const std::uint8_t> head, std::uint64_t size) override {
      if (!skip_ || opcode != 0x20 || size <= kSkippable || head.size() < 56) return true;
      const Fields f{head.data(), head.size()};
      // Its destination's rows at the picture's scale, a row of rounding either way.
      const double y0 = std::min<double>(f.i32(44), static_cast<double>(f.i32(44)) + f.i32(52)) * scale_;
      const double y1 = std::max<double>(f.i32(44), static_cast<double>(f.i32(44)) + f.i32(52)) * scale_;
      return !(y1 + 1 < top_ || y0 - 1 > top_ + rows_);
    }
    void OnRecord(const zuntdecode::Record& record) override { player_.Play(record); }

   private:
    static constexpr std::uint32_t kSkippable = 64u << 10;
    PagePlayer& player_;
    std::int32_t top_, rows_;
    double scale_;
    bool skip_;
  };

  zuntdecode::ByteSource& source_;
  const Options& options_;
  PageWriter& writer_;
  std::vector<std::string>& errors_;
  int number_ = 0;
};

// Whole pictures for a PageSink: each page's strips copied into one bitmap.
class WholePictures final : public PageWriter {
 public:
  explicit WholePictures(const PageSink& sink) : sink_(sink) {}
  bool Begin(int, std::int32_t width, std::int32_t height, int dpi) override {
    page_ = RenderedPage{};
    page_.dpi = dpi;
    page_.picture = raster::Bitmap(raster::Format::Bpp24, width, height, {}, 0xFF);
    return true;
  }
  bool Rows(const raster::Surface& strip, std::int32_t top) override {
    if (!page_.picture.Valid()) return true;
    const raster::Surface& to = page_.picture.View();
    for (std::int32_t y = 0; y < strip.height && top + y < to.height; ++y)
      std::memcpy(to.Row(top + y), strip.Row(y), 3 * static_cast<std::size_t>(std::min(strip.width, to.width)));
    return true;
  }
  void End(int number, int, const std::vector<std::string>& notes) override {
    page_.notes = notes;
    sink_(number, page_);
    page_ = RenderedPage{};
  }
  void NotDrawn(int number) override {
    RenderedPage none;
    sink_(number, none);
  }

 private:
  const PageSink& sink_;
  RenderedPage page_;
};

}  // namespace

std::vector<std::string> Render(zuntdecode::ByteSource& source, const Options& options, PageWriter& writer) {
  std::vector<std::string> errors;
  PageRenderer renderer(source, options, writer, errors);
  zuntdecode::Options decode;
  decode.readPiece = options.readPiece;
  decode.heldImageBytes = options.heldImageBytes;
  zuntdecode::Decoded decoded = zuntdecode::DecodeStream(source, decode, renderer);
  errors.insert(errors.begin(), decoded.errors.begin(), decoded.errors.end());
  return errors;
}

std::vector<std::string> Render(const std::uint8_t* data, std::size_t size, const Options& options,
                                const PageSink& sink) {
  zuntdecode::MemorySource source(data, size);
  WholePictures pictures(sink);
  return Render(source, options, pictures);
}

}  // namespace zuntrender

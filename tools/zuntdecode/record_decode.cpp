// The command records of one page: each sized by its own fields, checked against the
// catalogue (sizes, spare and padding bytes) and described in one line.
#include "zunt_decode.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <optional>

namespace zuntdecode {
namespace {

// The attribute lets the compiler check the arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  // vsnprintf returns the length the whole text would have had, so a longer text is cut to the 511
  // characters that fit the buffer.
  return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// Works in 64 bits so that sums of 32-bit lengths do not wrap: 5 gives 8, and 8 stays 8.
std::uint64_t RoundUp4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

// A whole record, its size already checked against the bytes at hand.
struct View {
  // Borrowed, and read without bounds checks: a caller must know that the offset lies inside the
  // record.
  const std::uint8_t* r;
  // The record's full size. For an image that is not held, `r` reaches just its header and
  // palette, so rows must be read through an EachFn and not through `r`.
  std::uint32_t size;
  std::uint8_t u8(std::uint32_t at) const { return r[at]; }
  std::uint16_t u16(std::uint32_t at) const { return static_cast<std::uint16_t>(r[at] | r[at + 1] << 8); }
  std::int16_t i16(std::uint32_t at) const { return static_cast<std::int16_t>(u16(at)); }
  // The bytes are widened before the shift, since a top byte of 0x80 or more shifted by 24 would
  // not fit an int.
  std::uint32_t u32(std::uint32_t at) const {
    return static_cast<std::uint32_t>(r[at]) | static_cast<std::uint32_t>(r[at + 1]) << 8 |
           static_cast<std::uint32_t>(r[at + 2]) << 16 | static_cast<std::uint32_t>(r[at + 3]) << 24;
  }
  std::int32_t i32(std::uint32_t at) const { return static_cast<std::int32_t>(u32(at)); }
  // Takes 16 bytes: left, top, right and bottom as i32.
  std::string box(std::uint32_t at) const {
    return Format("(%d,%d)-(%d,%d)", i32(at), i32(at + 4), i32(at + 8), i32(at + 12));
  }
  std::string color(std::uint32_t at) const { return Format("#%02X%02X%02X", r[at], r[at + 1], r[at + 2]); }
};

// Collects the faults of one record.
struct Checker {
  // A reference, so the View must outlive the Checker.
  const View& v;
  std::vector<std::string> faults;

  void fault(std::string text) { faults.push_back(std::move(text)); }
  // Bytes [from, to) must be 0.
  void zero(std::uint64_t from, std::uint64_t to, const char* what) {
    // The range is cut at the record's end, so callers may pass an end computed from fields that
    // do not match the size.
    to = std::min<std::uint64_t>(to, v.size);
    for (std::uint64_t i = from; i < to; ++i)
      if (v.r[i]) {
        // One fault per range is enough; a range full of garbage would otherwise flood the output.
        fault(Format("%s: byte %llu is 0x%02X, not 0", what, static_cast<unsigned long long>(i), v.r[i]));
        return;
      }
  }
  // Records the mismatch and returns, so code after it must still compare with v.size before
  // reading fields past the opcode's minimum.
  void size(std::uint64_t expected, const char* rule) {
    if (v.size != expected)
      fault(Format("size %u, but %s gives %llu", v.size, rule, static_cast<unsigned long long>(expected)));
  }
};

// 32-bit FNV-1a, which lets two dumps be compared without printing the data. DescribeImage repeats
// the same step inline, because its rows come in several pieces.
std::uint32_t Fnv1a(const std::uint8_t* p, std::uint64_t n) {
  std::uint32_t h = 2166136261u;
  for (std::uint64_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// Indexed by the low four bits of an image's byte 2; index 3 just fills the gap between 2 and 4.
const char* const kFormatNames[] = {"1-bit", "4-bit", "8-bit", "?", "24-bit"};

// A record's bytes in ranges: f(part, count) for each piece of [from, to), in order;
// false when they cannot be read.
using PieceFn = std::function<void(const std::uint8_t*, std::size_t)>;
using EachFn = std::function<bool(std::uint64_t from, std::uint64_t to, const PieceFn& f)>;

// Bytes [from, to) of the record must be 0.
void ZeroPieces(Checker& c, const EachFn& each, std::uint64_t from, std::uint64_t to, const char* what) {
  to = std::min<std::uint64_t>(to, c.v.size);
  if (from >= to) return;
  std::uint64_t at = from;
  bool found = false;
  // `at` is the record offset of the current piece's first byte, which makes the reported position
  // independent of how the range was split. After the first non-zero byte the remaining pieces
  // pass by unexamined.
  const bool read = each(from, to, [&](const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n && !found; ++i)
      if (p[i]) {
        c.fault(Format("%s: byte %llu is 0x%02X, not 0", what, static_cast<unsigned long long>(at + i), p[i]));
        found = true;
      }
    at += n;
  });
  if (!read) c.fault("the record cannot be read");
}

// Fields and palette are read straight from the View, padding and rows through `each`, so the same
// code serves a held image and one streamed from the source. Checks that depend on the geometry
// run after the width, rows and size have proved usable; before that the function returns the text
// it has.
std::string DescribeImage(const View& v, Checker& c, const EachFn& each) {
  const std::uint8_t b1 = v.u8(1), b2 = v.u8(2), b3 = v.u8(3);
  const std::uint32_t format = b2 & 0x0F;
  const bool grey = b2 & 0x10, noPalette = b2 & 0x20;
  const std::uint32_t width = v.u32(32), rows = v.u32(36);
  std::string text = "image";
  // Stays empty for an unknown pixel format, which ends the description before any row size is
  // computed.
  std::optional<std::uint32_t> bits;
  std::uint32_t palette = 0;
  switch (format) {
    // Palette sizes are 3 bytes a colour: 2 colours take 6 bytes, 16 take 48 and 256 take 768.
    case 0: bits = 1; palette = 6; break;
    case 1: bits = 4; palette = 48; break;
    case 2: bits = 8; palette = 768; break;
    case 4: bits = 24; break;
    default: c.fault(Format("pixel format %u is not 0, 1, 2 or 4", format)); break;
  }
  if (bits) text += Format(" %s", kFormatNames[format]);
  if (grey) {
    text += " grey";
    if (format != 2) c.fault("a grey image that is not 8 bits");
  }
  // With the flag set no palette bytes follow the header, so the rows start at byte 56 whatever
  // the format.
  if (noPalette) palette = 0;
  else if (format == 4 || grey) c.fault("no-palette flag missing on an image that cannot carry one");
  text += palette ? Format(" palette %u", palette) : std::string(" no palette");
  if (b2 & 0x80) text += " blt-source";
  if (b3 & 0x04) text += " raster";
  if (b3 & 0x08) text += " host-icm";
  if (b1 & 0x02) text += " reduced";
  text += Format(" dest %d,%d %dx%d source (%d,%d) %ux%u", v.i32(40), v.i32(44), v.i32(48), v.i32(52), v.i32(24),
                 v.i32(28), width, rows);
  // Adds in unsigned arithmetic, because the fields may hold any value and signed overflow is
  // undefined. 2147483647 + 1 becomes -2147483648.
  const auto wrapAdd = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  };
  // The box holds edges and the rectangle a size: a destination of 10,20 with 100x50 needs the box
  // (10,20)-(110,70).
  if (v.i32(8) != v.i32(40) || v.i32(12) != v.i32(44) || v.i32(16) != wrapAdd(v.i32(40), v.i32(48)) ||
      v.i32(20) != wrapAdd(v.i32(44), v.i32(52)))
    c.fault("destination box " + v.box(8) + " is not the destination rectangle");
  if (!bits) return text;
  // Rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
  // 32 bytes.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * *bits + 31) / 32 * 4;
  if (stride == 0) {
    c.fault("an image without row bytes (width 0)");
    return text;
  }
  // Limits the rows to 2^40 bytes in total before the multiplication below, which could otherwise
  // wrap 64 bits and let a false size pass.
  if (rows > 0 && stride > (std::uint64_t{1} << 40) / rows) {
    c.fault(Format("%u rows of %llu bytes cannot fit the record", rows, static_cast<unsigned long long>(stride)));
    return text;
  }
  const std::uint64_t rowsAt = 56 + palette, rowBytes = stride * rows;
  text += Format(" stride %llu size %u", static_cast<unsigned long long>(stride), v.size);
  // Strides are multiples of 4, so padding arises from the 6-byte palette: rows then start at 62,
  // and 8 bytes of rows end at 70, rounded up to 72.
  c.size(RoundUp4(rowsAt + rowBytes), "header, palette and rows");
  // A size fault does not stop the function, so this test keeps the palette and row reads below
  // inside the record.
  if (v.size < rowsAt + rowBytes) return text;
  if (palette == 6)
    text += Format(" colours %02X%02X%02X %02X%02X%02X", v.r[56], v.r[57], v.r[58], v.r[59], v.r[60], v.r[61]);
  else if (palette)
    text += Format(" palette-hash %08X", Fnv1a(v.r + 56, palette));
  ZeroPieces(c, each, rowsAt + rowBytes, v.size, "image padding");
  // A grey row holds one byte a pixel, so its padding starts at `width`. That is true of 8-bit
  // images alone; another format has already raised a fault, which keeps this loop from running.
  // The same condition ends it at the first bad row.
  if (grey)
    for (std::uint32_t y = 0; y < rows && c.faults.empty(); ++y)
      ZeroPieces(c, each, rowsAt + y * stride + width, rowsAt + (y + 1) * stride, "grey row padding");
  std::uint32_t hash = 2166136261u;
  // Rows are hashed as they pass, padding included, so the hash does not depend on the size of the
  // pieces.
  each(rowsAt, rowsAt + rowBytes, [&](const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 16777619u;
  });
  text += Format(" rows-hash %08X", hash);
  return text;
}

// The colours lie packed from byte 4 in the order foreground, background, pen. An absent
// background moves the pen up to byte 7.
std::string DescribeColor(const View& v, Checker& c) {
  const std::uint8_t flags = v.u8(2);
  std::uint32_t colors = 1 + ((flags & 0x08) ? 1 : 0) + ((flags & 0x10) ? 1 : 0);
  // Four header bytes and 3 for each colour, rounded up to 4: one colour gives 8, two give 12 and
  // three give 16.
  c.size((3 * colors + 7) & ~3u, "its colours");
  if (!(flags & 0x01)) c.fault("colour flag 0x01 missing");
  c.zero(3, 4, "spare byte");
  std::string text = "color fg " + v.color(4);
  std::uint32_t at = 7;
  // The flag may promise a colour that the record is too short for; the size fault is already
  // recorded, and this test prevents the read.
  if (flags & 0x08 && at + 3 <= v.size) {
    text += " bg " + v.color(at);
    at += 3;
  }
  if (flags & 0x10 && at + 3 <= v.size) {
    text += " pen " + v.color(at);
    at += 3;
  }
  if (flags & 0x40) text += " text";
  if (flags & 0x80) text += " host-icm";
  c.zero(at, v.size, "colour padding");
  return text;
}

// Six header bytes are followed by the pattern data and padding. A solid brush has no data and is
// 8 bytes long.
std::string DescribeBrush(const View& v, Checker& c) {
  const std::uint8_t flags = v.u8(1), edge = v.u8(2);
  const std::uint32_t length = v.u16(4);
  c.size(RoundUp4(6 + length), "its data length");
  if (v.u8(3) != 1) c.fault(Format("brush byte 3 is %u, not 1", v.u8(3)));
  if (edge != 0 && edge != 16 && edge != 32 && edge != 64) c.fault(Format("brush edge %u", edge));
  std::string text;
  if (!(flags & 0x80)) {
    text = "brush solid";
    if (length) c.fault("a solid brush with pattern data");
  } else {
    const bool color = flags & 0x01;
    text = Format("brush pattern %s edge %u", color ? "24-bit" : "1-bit", edge);
    // A pattern is a square of edge x edge pixels without row padding: an edge of 32 takes 32 * 32
    // / 8 = 128 bytes at one bit, or 3072 at 24 bits. An edge of 0 skips this comparison.
    if (edge && length != (color ? edge * edge * 3u : edge * edge / 8u))
      c.fault(Format("pattern data of %u bytes for an edge of %u", length, edge));
  }
  if (flags & 0x40) text += " host-icm";
  // Known bits are 0x80 for a pattern, 0x40 for host-icm and 0x01 for colour.
  if (flags & ~0xC1) c.fault(Format("unknown brush flags 0x%02X", flags));
  text += Format(" data %u", length);
  if (length && 6 + length <= v.size) text += Format(" tile-hash %08X", Fnv1a(v.r + 6, length));
  c.zero(6 + length, v.size, "brush padding");
  return text;
}

// The two font records share the fields from byte 4 to 23. The cached one keeps character set and
// pitch one byte earlier and has 8 more bytes before the name.
std::string DescribeFont(const View& v, Checker& c, bool cached) {
  const std::uint32_t nameAt = cached ? 32 : 24;
  const std::uint8_t charSet = cached ? v.u8(1) : v.u8(2);
  const std::uint8_t pitch = cached ? v.u8(2) : v.u8(3);
  c.zero(cached ? 3 : 1, cached ? 4 : 2, "spare byte");
  c.zero(16, 20, "spare bytes");
  if (cached) c.zero(24, 32, "spare bytes");
  // The scan stops at the record's end too, so a name that lacks its 0 cannot lead past it.
  std::uint32_t length = 0;
  while (nameAt + length < v.size && v.r[nameAt + length]) ++length;
  if (nameAt + length >= v.size) c.fault("face name without its terminating 0");
  // The name field is sent in whole 16-bit units, then the terminator.
  const std::uint32_t units = (length + 1) / 2 * 2;
  // Adding 4 instead of 3 before rounding down leaves room for the terminator even after a name
  // that fills its units. From byte 24, 5 letters take 6 and give 34, cut to 32; 8 letters give
  // 36, not 32.
  c.size((units + nameAt + 4) & ~3u, "its face name");
  c.zero(nameAt + length, v.size, "face name padding");
  std::string name(reinterpret_cast<const char*>(v.r + nameAt), length);
  // Control characters and quotes would break the quoted name or the one-line form. The cast keeps
  // bytes from 0x80 up from counting as negative, so they pass unchanged.
  for (char& ch : name)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == '"') ch = '?';
  return Format("%s \"%s\" charset %u pitch-family 0x%02X flags 0x%04X weight %u escapement %d cell %dx%d "
                "reserved %u default 0x%04X",
                cached ? "font-cached" : "font", name.c_str(), charSet, pitch, v.u16(4), v.u16(6), v.i16(8),
                v.i16(10), v.i16(12), v.u16(20), v.u16(22));
}

// The data of a glyph record against its bitmap of cx × cy: raw data is the bitmap's rows
// exactly; compressed data must decode into them. Adds a hash of the bitmap to the text.
std::string CheckGlyphData(const View& v, Checker& c, std::uint32_t dataAt, std::uint32_t exact, std::int32_t cx,
                           std::int32_t cy, std::uint8_t compression) {
  if (cx < 0 || cy < 0) {
    c.fault(Format("a glyph of %dx%d pixels", cx, cy));
    return "";
  }
  const std::uint64_t bytes = (static_cast<std::uint64_t>(cx) + 7) / 8 * static_cast<std::uint64_t>(cy);
  // Both callers have already reported this length as a fault, so it is not reported again.
  if (exact > v.size - dataAt) return "";
  // The size comes from the record's own fields, so it is limited to 64 MiB before a buffer of
  // that size is allocated.
  if (bytes > (1u << 26)) {
    c.fault(Format("a glyph of %dx%d pixels", cx, cy));
    return "";
  }
  std::vector<std::uint8_t> bitmap;
  if (compression == 0) {
    if (exact != bytes)
      c.fault(Format("raw glyph data of %u bytes for a bitmap of %llu", exact, static_cast<unsigned long long>(bytes)));
    else
      bitmap.assign(v.r + dataAt, v.r + dataAt + exact);
  } else if (compression == 2) {
    std::string fault;
    // The decoder sizes the bitmap before it reads a packet, so a failed decode of a non-empty
    // bitmap still gets a hash, next to its fault.
    if (!DecompressGlyph(v.r + dataAt, exact, bytes, bitmap, &fault)) c.fault("compressed glyph data: " + fault);
  }
  return bitmap.empty() ? "" : Format(" bits-hash %08X", Fnv1a(bitmap.data(), bitmap.size()));
}

std::string DescribeGlyph(const View& v, Checker& c) {
  const std::uint32_t offset = v.u32(32), exact = v.u32(52);
  c.zero(1, 2, "spare byte");
  c.zero(3, 4, "spare byte");
  c.zero(56, 60, "spare bytes");
  c.zero(63, 64, "spare byte");
  // An offset of 64 means that the data follows the header; 0 means a record of the 64-byte header
  // alone, whose bitmap is not examined.
  if (offset != 0 && offset != 64) c.fault(Format("data offset %u", offset));
  if (offset == 0 && v.size != 64) c.fault("glyph data without a data offset");
  // The record is at least 64 bytes long by SizingOf, so the subtraction cannot wrap.
  if (exact > v.size - 64) c.fault(Format("exact length %u beyond the record", exact));
  else c.zero(64 + exact, v.size, "glyph padding");
  const std::uint8_t compression = v.u8(62);
  if (compression != 0 && compression != 2) c.fault(Format("compression %u", compression));
  const std::string bits = offset == 64 ? CheckGlyphData(v, c, 64, exact, v.i32(44), v.i32(48), compression) : "";
  return Format("glyph %s code 0x%04X flags 0x%02X box %s cell (%d,%d) bitmap (%d,%d) %dx%d data %u %s",
                v.u8(0) == 0x53 ? "kept" : "not-kept", v.u16(60), v.u8(2), v.box(8).c_str(), v.i32(24), v.i32(28),
                v.i32(36), v.i32(40), v.i32(44), v.i32(48), exact, compression == 2 ? "compressed" : "raw") +
         bits;
}

// A path record's body: subpaths of {segment count, start point} and their segments,
// which must fill the body exactly; the word count, the opcode and the subpath flag must
// agree with what the body holds.
std::string DescribePath(const View& v, Checker& c) {
  c.zero(1, 2, "spare byte");
  c.zero(3, 4, "spare byte");
  const std::uint8_t mode = v.u8(2);
  // The low three bits hold a mode from 0 to 5, 0x08 means closed and 0x10 more than one subpath;
  // the top three bits must be 0.
  if ((mode & 0x07) > 5 || (mode & 0xE0)) c.fault(Format("path mode byte 0x%02X", mode));
  std::uint64_t lines = 0, beziers = 0, subpaths = 0;
  std::uint32_t at = 28;
  bool whole = true;
  // Every point, control points too, lies in the record's box (FIX to whole pixels,
  // rounded toward minus infinity, as the box is made).
  const std::int32_t left = v.i32(8), top = v.i32(12), right = v.i32(16), bottom = v.i32(20);
  bool outside = false;
  auto point = [&](std::uint32_t p) {
    // Coordinates have 4 fraction bits: 40 is 2.5 and gives 2, while -8 is -0.5 and gives -1. The
    // box's right and bottom edges count as inside.
    const std::int32_t x = v.i32(p) >> 4, y = v.i32(p + 4) >> 4;
    if (x < left || x > right || y < top || y > bottom) outside = true;
  };
  while (at < v.size && whole) {
    // A subpath starts with a 4-byte segment count and an 8-byte start point.
    if (v.size - at < 12) {
      c.fault(Format("a subpath cut off at byte %u", at));
      whole = false;
      break;
    }
    const std::uint32_t segments = v.u32(at);
    point(at + 4);
    at += 12;
    ++subpaths;
    // A huge count does no harm to the running time, because each segment uses up at least 12
    // bytes and the loop stops at the record's end.
    for (std::uint32_t i = 0; i < segments; ++i) {
      if (v.size - at < 4) {
        whole = false;
        break;
      }
      const std::uint32_t kind = v.u32(at);
      // A line is its kind and one point, 4 + 8 = 12 bytes; a Bézier is its kind and three points,
      // 4 + 24 = 28.
      const std::uint32_t length = kind == 0 ? 12 : kind == 1 ? 28 : 0;
      // Without a known length the next segment cannot be found, so the walk ends here, and the
      // checks on totals, box and flag are left out.
      if (length == 0) {
        c.fault(Format("segment kind %u at byte %u", kind, at));
        return "path ?";
      }
      if (v.size - at < length) {
        whole = false;
        break;
      }
      (kind == 0 ? lines : beziers) += 1;
      for (std::uint32_t p = at + 4; p < at + length; p += 8) point(p);
      at += length;
    }
    if (!whole) c.fault(Format("subpath %llu has segments past the record's end", static_cast<unsigned long long>(subpaths)));
  }
  // Counts 32-bit words, with one extra when there are several subpaths. Two subpaths of 2 lines
  // each give 3 * 4 + 3 * 2 + 1 = 19.
  const std::uint64_t words = 3 * lines + 7 * beziers + 3 * subpaths + (subpaths > 1 ? 1 : 0);
  // A body that was cut off has incomplete totals, so comparing them would add a misleading second
  // fault.
  if (whole && v.u32(24) != words)
    c.fault(Format("word count %u, but the body gives %llu", v.u32(24), static_cast<unsigned long long>(words)));
  if (v.u8(0) == 0x12 && beziers) c.fault("a path of lines holding a Bézier");
  if (outside) c.fault("a point lies outside the box " + v.box(8));
  if (whole && ((mode & 0x10) != 0) != (subpaths > 1)) c.fault("subpath flag and subpath count disagree");
  return Format("path %s mode %u%s%s box %s words %u subpaths %llu lines %llu beziers %llu", v.u8(0) == 0x11 ? "curves" : "lines",
                mode & 7, mode & 0x08 ? " closed" : "", mode & 0x10 ? " subpaths" : "", v.box(8).c_str(), v.u32(24),
                static_cast<unsigned long long>(subpaths), static_cast<unsigned long long>(lines),
                static_cast<unsigned long long>(beziers));
}

// A span list: items of three i16 (or i32 with flag 0x10), y, first and last column.
std::string DescribeSpans(const View& v, Checker& c) {
  c.zero(1, 2, "spare byte");
  c.zero(3, 4, "spare byte");
  const std::uint8_t flags = v.u8(2);
  if (flags & ~0x1E) c.fault(Format("unknown span flags 0x%02X", flags));
  // Exactly one of the bits 0x02 and 0x04 must be set.
  if ((flags & 0x06) == 0 || (flags & 0x06) == 0x06) c.fault(Format("span flags 0x%02X are neither first nor next", flags));
  const bool wide = flags & 0x10;
  const std::uint32_t item = wide ? 12 : 6;
  const std::uint32_t payload = v.size - 24, count = payload / item;
  if (count == 0) c.fault("a span list without spans");
  // Up to 3 bytes left over are padding to a multiple of 4: 3 narrow spans take 18 bytes in a
  // payload of 20. With 4 or more left, the payload does not fit the item size.
  if (payload - count * item >= 4) c.fault(Format("%u payload bytes are not whole %u-byte items", payload, item));
  c.zero(24 + count * item, v.size, "span padding");
  std::string text = Format("spans flags 0x%02X box %s %u %s", flags, v.box(8).c_str(), count, wide ? "wide" : "narrow");
  auto value = [&](std::uint32_t at) { return wide ? v.i32(at) : static_cast<std::int32_t>(v.i16(at)); };
  const std::uint32_t step = wide ? 4 : 2;
  // Two spans are enough to recognise a list; long ones would swamp the line.
  for (std::uint32_t i = 0; i < count && i < 2; ++i) {
    const std::uint32_t at = 24 + i * item;
    text += Format(" (%d:%d-%d)", value(at), value(at + step), value(at + 2 * step));
  }
  if (count > 2) text += " ...";
  return text;
}

// The pieces of a record held whole.
EachFn HeldPieces(const View& v) {
  // Copies the pointer, not the View, so the function may outlive the View but not the record's
  // bytes. The range comes as one piece and cannot fail.
  return [r = v.r](std::uint64_t from, std::uint64_t to, const PieceFn& f) {
    if (to > from) f(r + from, static_cast<std::size_t>(to - from));
    return true;
  };
}

// The record's line, and its faults.
std::string Describe(const View& v, Checker& c) {
  switch (v.u8(0)) {
    case 0x10: {
      const std::uint8_t kind = v.u8(2);
      c.zero(1, 2, "spare byte");
      c.zero(3, 4, "spare byte");
      if (kind == 1) {
        c.size(40, "kind 1");
        // The second box ends at byte 40, beyond the opcode's minimum of 24, hence the test.
        return "rect fill " + v.box(8) + (v.size >= 40 ? " " + v.box(24) : std::string());
      }
      if (kind == 5) {
        c.size(24, "kind 5");
        return "rect clip " + v.box(8);
      }
      c.fault(Format("rectangle kind %u", kind));
      return "rect ?";
    }
    case 0x11:
    case 0x12:
      return DescribePath(v, c);
    case 0x13:
      return DescribeSpans(v, c);
    case 0x20:
      return DescribeImage(v, c, HeldPieces(v));
    case 0x30:
      return DescribeColor(v, c);
    case 0x31:
      c.zero(2, 4, "spare bytes");
      return Format("rop 0x%02X", v.u8(1));
    case 0x32:
      c.zero(2, 4, "spare bytes");
      return Format("background-mode %u", v.u8(1));
    case 0x33:
      return Format("pen-width %d dash 0x%08X unit %u", v.i16(2), v.u32(4), v.u8(1));
    case 0x34:
      c.zero(2, 4, "spare bytes");
      return Format("pen-style-offset %u", v.u8(1));
    case 0x35:
      c.zero(2, 4, "spare bytes");
      return Format("pen-cap %u", v.u8(1));
    case 0x36:
      c.zero(2, 4, "spare bytes");
      return Format("pen-join %u miter %u/256", v.u8(1), v.u32(4));
    case 0x37:
      c.zero(1, 4, "spare bytes");
      return "clip-reset";
    case 0x40:
      return DescribeBrush(v, c);
    case 0x50:
      return DescribeFont(v, c, false);
    case 0x56:
      return DescribeFont(v, c, true);
    case 0x51: {
      c.zero(1, 2, "spare byte");
      c.zero(3, 4, "spare byte");
      c.zero(34, 36, "spare bytes");
      const std::uint8_t outline = v.u8(2);
      if (outline > 1) c.fault(Format("character flag %u", outline));
      if (!outline) c.size(36, "a character without outline");
      std::string text = Format("char 0x%04X at (%d,%d) box %s", v.u16(32), v.i32(24), v.i32(28), v.box(8).c_str());
      // The outline's word count at byte 36 lies just past the 36-byte minimum, so a shorter
      // record shows 0.
      if (outline) text += Format(" outline %u words %u", v.size - 36, v.size >= 40 ? v.u32(36) : 0);
      return text;
    }
    case 0x52: {
      c.zero(1, 2, "spare byte");
      c.zero(3, 4, "spare byte");
      c.zero(34, 36, "spare bytes");
      const std::uint8_t flag = v.u8(2);
      if (flag != 0 && flag != 0x80) c.fault(Format("string flag 0x%02X", flag));
      // With flag 0x80 there is one advance per character, otherwise a single one for the whole
      // string. The codes follow the advances.
      const std::uint32_t count = v.u16(32), advances = flag == 0x80 ? count : 1;
      // Five characters with one advance take 2 + 10 = 12 bytes, a record of 48; with an advance
      // each they take 20, a record of 56.
      const std::uint64_t body = 2ull * advances + 2ull * count;
      c.size(36 + RoundUp4(body), "its characters and advances");
      std::string text = Format("string %u at (%d,%d) box %s %s", count, v.i32(24), v.i32(28), v.box(8).c_str(),
                                flag == 0x80 ? "advances" : "advance");
      if (36 + body > v.size) return text;
      for (std::uint32_t i = 0; i < advances; ++i) text += Format(" %d", v.i16(36 + 2 * i));
      text += " codes";
      for (std::uint32_t i = 0; i < count; ++i) text += Format(" %04X", v.u16(36 + 2 * advances + 2 * i));
      c.zero(36 + body, v.size, "string padding");
      return text;
    }
    case 0x53:
    case 0x57:
      return DescribeGlyph(v, c);
    case 0x54: {
      c.zero(1, 2, "spare byte");
      c.zero(3, 4, "spare byte");
      c.zero(20, 24, "spare bytes");
      c.zero(27, 28, "spare byte");
      const std::uint32_t exact = v.u32(8);
      if (exact == 0) c.fault("a glyph download without data");
      // This record has no data offset field: its data starts right behind the 28-byte header.
      if (exact > v.size - 28) c.fault(Format("exact length %u beyond the record", exact));
      else c.zero(28 + exact, v.size, "glyph padding");
      const std::uint8_t compression = v.u8(26);
      if (compression != 0 && compression != 2) c.fault(Format("compression %u", compression));
      const std::string bits = CheckGlyphData(v, c, 28, exact, v.i32(12), v.i32(16), compression);
      return Format("glyph-download code 0x%04X flags 0x%02X %dx%d data %u %s", v.u16(24), v.u8(2), v.i32(12),
                    v.i32(16), exact, compression == 2 ? "compressed" : "raw") +
             bits;
    }
    case 0x55: {
      c.zero(1, 2, "spare byte");
      c.zero(3, 4, "spare byte");
      c.zero(34, 36, "spare bytes");
      const std::uint32_t count = v.u16(32);
      // An item is two i16 and a 16-bit code, 6 bytes: 3 items take 18, padded to 20, for a record
      // of 56.
      c.size(36 + RoundUp4(6ull * count), "its items");
      std::string text = Format("glyph-string %u flags 0x%02X at (%d,%d) box %s", count, v.u8(2), v.i32(24),
                                v.i32(28), v.box(8).c_str());
      if (36 + 6ull * count > v.size) return text;
      for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t at = 36 + 6 * i;
        text += Format(" (%d,%d,%04X)", v.i16(at), v.i16(at + 2), v.u16(at + 4));
      }
      c.zero(36 + 6ull * count, v.size, "glyph-string padding");
      return text;
    }
    case 0x60:
      c.zero(1, 4, "spare bytes");
      // A page is laid out on some dots at some resolution.
      if (v.i32(4) <= 0 || v.i32(8) <= 0) c.fault(Format("a page of %dx%d dots", v.i32(4), v.i32(8)));
      // Resolutions that are not positive are caught first, so MaxPageDots is asked for positive
      // ones alone.
      if (v.i16(12) <= 0 || v.i16(14) <= 0) c.fault(Format("a resolution of %dx%d dpi", v.i16(12), v.i16(14)));
      else if (v.i32(4) > MaxPageDots(v.i16(12)) || v.i32(8) > MaxPageDots(v.i16(14)))
        c.fault(Format("a page of %dx%d dots at %dx%d dpi is larger than the largest paper (3276.7 mm a side)",
                       v.i32(4), v.i32(8), v.i16(12), v.i16(14)));
      return Format("begin-page %dx%d dots %dx%d dpi", v.i32(4), v.i32(8), v.i16(12), v.i16(14));
    case 0x61:
      c.zero(1, 4, "spare bytes");
      return "end-page";
    default:
      return "?";
  }
}

// The smallest record of each opcode, and where its size comes from.
struct Sizing {
  std::uint32_t minimum;  // 0: not an opcode
  // Fixed takes the minimum as the size, U32At4 reads it at byte 4, Byte1 in byte 1 and U16At14 at
  // byte 14. BrushLength computes it from the 16-bit data length at byte 4, plus 6 and rounded up
  // to 4.
  enum { Fixed, U32At4, Byte1, BrushLength, U16At14 } rule;
};

// The minimum covers the fields that Describe reads without a test, so lowering one here needs a
// matching test there. A new opcode needs an entry in both, or the walk over a page stops at it.
Sizing SizingOf(std::uint8_t opcode) {
  switch (opcode) {
    case 0x10: return {24, Sizing::U32At4};
    case 0x11:
    case 0x12: return {28, Sizing::U32At4};
    case 0x13: return {24, Sizing::U32At4};
    case 0x20: return {56, Sizing::U32At4};
    case 0x30: return {8, Sizing::Byte1};
    case 0x31:
    case 0x32:
    case 0x34:
    case 0x35:
    case 0x37:
    case 0x61: return {4, Sizing::Fixed};
    case 0x33:
    case 0x36: return {8, Sizing::Fixed};
    case 0x40: return {8, Sizing::BrushLength};
    case 0x50: return {28, Sizing::U16At14};
    case 0x56: return {36, Sizing::U16At14};
    case 0x51:
    case 0x52:
    case 0x55: return {36, Sizing::U32At4};
    case 0x53:
    case 0x57: return {64, Sizing::U32At4};
    case 0x54: return {28, Sizing::U32At4};
    case 0x60: return {16, Sizing::Fixed};
    default: return {0, Sizing::Fixed};
  }
}

}  // namespace

// Describes a single record that lies whole in memory, with its faults appended in brackets;
// DecodeRecords instead puts them in its error list. `size` is taken as given, and a record
// shorter than its opcode's minimum gives "?" before any field is read.
std::string DescribeRecord(const std::uint8_t* record, std::uint32_t size) {
  if (size < 4 || size < SizingOf(record[0]).minimum) return "?";
  View v{record, size};
  Checker c{v, {}};
  std::string text = Describe(v, c);
  for (const std::string& f : c.faults) text += " [fault: " + f + "]";
  return text;
}

namespace {

// A page's record bytes as its blocks lie in the source: a range inside one block is read
// in place (a source in memory) or through a window of `piece` bytes and more, refilled as
// the reading moves on; one across blocks is copied out.
class PageBytes {
 public:
  PageBytes(ByteSource& source, const std::vector<BlockSpan>& blocks, std::size_t piece)
      : source_(source), blocks_(blocks), piece_(std::max<std::size_t>(piece, 64)) {
    for (const BlockSpan& b : blocks) {
      // A block's start in the joined stream of records: blocks of 100 and 50 bytes start at 0 and
      // 100, with a total of 150.
      starts_.push_back(total_);
      total_ += b.length;
    }
  }
  std::uint64_t Size() const { return total_; }

  // [pos, pos + n) where it can be read, when one block holds it all; null when it
  // crosses blocks or cannot be read (`failed` set). Valid until the next call.
  // A window refilled for a short read reads `ahead` bytes (records that follow).
  const std::uint8_t* InBlock(std::uint64_t pos, std::uint64_t n, bool& failed, std::uint64_t ahead = 0) {
    // Needs at least one block; DecodeRecords returns before any read when the page is empty.
    Seek(pos);
    const BlockSpan& b = blocks_[index_];
    const std::uint64_t within = pos - starts_[index_];
    // `failed` stays untouched here, which is how a caller tells a range across blocks from a read
    // error.
    if (within + n > b.length) return nullptr;
    const std::uint64_t at = b.offset + within;
    if (const std::uint8_t* p = source_.InPlace(at, n)) return p;
    if (at >= windowAt_ && at + n <= windowAt_ + windowSize_) return window_.data() + (at - windowAt_);
    // Reads at least the `n` bytes asked for and more when the block has them: 64 bytes with an
    // `ahead` of 65536 read 1000 when 1000 are left in the block.
    const std::uint64_t take = std::min<std::uint64_t>(b.length - within, std::max<std::uint64_t>(n, ahead ? ahead : piece_));
    // A window grown for one large record is given back when reading moves on.
    if (window_.size() > piece_ && take <= piece_) std::vector<std::uint8_t>().swap(window_);
    if (window_.size() < take) window_.resize(take);
    if (!source_.Read(at, take, window_.data())) {
      // The failed read may have overwritten part of the buffer, so the window must no longer
      // match any later request.
      windowSize_ = 0;
      failed = true;
      return nullptr;
    }
    // An offset in the source, not in the record stream, to match the comparison with `at` above.
    windowAt_ = at;
    windowSize_ = take;
    return window_.data();
  }

  bool OneBlock(std::uint64_t pos, std::uint64_t n) {
    Seek(pos);
    return pos - starts_[index_] + n <= blocks_[index_].length;
  }

  // Calls f(part, count) for each piece of [pos, pos + n), in order; false when a piece
  // cannot be read.
  bool Each(std::uint64_t pos, std::uint64_t n, const PieceFn& f, std::uint64_t ahead = 0) {
    while (n) {
      Seek(pos);
      const std::uint64_t inBlock = blocks_[index_].length - (pos - starts_[index_]);
      // Cut to the block and to `piece_`, whose lower limit of 64 keeps this above 0 so that the
      // loop advances.
      const std::uint64_t take = std::min<std::uint64_t>({n, inBlock, piece_});
      bool failed = false;
      const std::uint8_t* p = InBlock(pos, take, failed, ahead);
      // The piece lies inside one block by construction, so null can just mean a failed read.
      if (!p) return false;
      f(p, static_cast<std::size_t>(take));
      pos += take, n -= take;
    }
    return true;
  }
  // `out` must have room for `n` bytes, and may be partly written when the result is false.
  bool Copy(std::uint64_t pos, std::uint64_t n, std::uint8_t* out, std::uint64_t ahead = 0) {
    return Each(pos, n, [&](const std::uint8_t* p, std::size_t count) { out = std::copy_n(p, count, out); }, ahead);
  }

 private:
  // Records are read in order: the block of `pos` is found from the last one on.
  void Seek(std::uint64_t pos) {
    // A position before the current block restarts the search from the first one, so going back
    // works but costs a new scan.
    if (index_ >= starts_.size() || pos < starts_[index_]) index_ = 0;
    while (index_ + 1 < starts_.size() && pos >= starts_[index_] + blocks_[index_].length) ++index_;
  }

  ByteSource& source_;
  const std::vector<BlockSpan>& blocks_;
  std::size_t piece_;
  std::vector<std::uint64_t> starts_;
  std::uint64_t total_ = 0;
  std::size_t index_ = 0;
  std::vector<std::uint8_t> window_;
  std::uint64_t windowAt_ = 0, windowSize_ = 0;
};

std::string RecordLine(const Record& r) {
  char head[64];
  std::snprintf(head, sizeof head, "    @%llu %02X size %u: ", static_cast<unsigned long long>(r.offset), r.opcode,
                r.size);
  return head + r.text + "\n";
}

}  // namespace

// Walks the page record by record, taking each size from the header through SizingOf. An error
// that leaves the next record's position unknown, or a failed read, ends the walk; faults in a
// record's content or order are added to `errors` and the walk goes on. A record passes the
// listener's Wants when nothing is described, then Dump when it is, then OnRecord.
Page DecodeRecords(ByteSource& source, const std::vector<BlockSpan>& blocks, const Options& options,
                   const std::string& where, std::vector<std::string>& errors, Listener& listener) {
  Page page;
  PageBytes bytes(source, blocks, options.readPiece);
  const std::uint64_t size = bytes.Size();
  page.recordBytes = size;
  if (size == 0) {
    errors.push_back(where + ": no records (begin-page and end-page are always sent)");
    return page;
  }
  std::uint64_t pos = 0;
  bool ended = false;
  std::uint8_t header[64];
  // A record's first bytes are read with a short window: a record skipped unread costs that.
  const std::uint64_t headerAhead = std::min<std::uint64_t>(options.readPiece, 64u << 10);
  std::vector<std::uint8_t> joined;  // a record across blocks
  std::vector<std::uint8_t> imageHead;  // the header and palette of an image not held
  while (pos < size) {
    const std::uint64_t remaining = size - pos;
    // Near the page's end fewer than 64 bytes may remain, and the rest of `header` then still
    // holds bytes of an earlier record.
    const std::uint64_t headBytes = std::min<std::uint64_t>(remaining, sizeof header);
    if (!bytes.Copy(pos, headBytes, header, headerAhead)) {
      errors.push_back(where + Format(": the records cannot be read at %llu", static_cast<unsigned long long>(pos)));
      break;
    }
    const std::uint8_t* h = header;
    const std::uint8_t opcode = h[0];
    auto at = [&] {
      return Format("%s, record 0x%02X at %llu", where.c_str(), opcode, static_cast<unsigned long long>(pos));
    };
    if (remaining < 4) {
      errors.push_back(at() + Format(": %llu bytes left, less than a record", static_cast<unsigned long long>(remaining)));
      break;
    }
    const Sizing sizing = SizingOf(opcode);
    if (sizing.minimum == 0) {
      errors.push_back(at() + ": not an opcode; the rest of the page cannot be read");
      break;
    }
    std::uint64_t recordSize = sizing.minimum;
    // The bytes that must be present before the size can be read: 16 for a field at byte 14, 8 for
    // one at byte 4. Without this test, stale header bytes could be taken for a size.
    const std::uint64_t need = sizing.rule == Sizing::U16At14 ? 16 : sizing.rule == Sizing::Fixed ? 4 : 8;
    if (remaining < need) {
      errors.push_back(at() + ": cut off inside its header");
      break;
    }
    switch (sizing.rule) {
      case Sizing::Fixed: break;
      case Sizing::U32At4:
        recordSize = static_cast<std::uint64_t>(h[4]) | static_cast<std::uint64_t>(h[5]) << 8 |
                     static_cast<std::uint64_t>(h[6]) << 16 | static_cast<std::uint64_t>(h[7]) << 24;
        break;
      case Sizing::Byte1: recordSize = h[1]; break;
      case Sizing::BrushLength: recordSize = RoundUp4(6 + (h[4] | h[5] << 8)); break;
      case Sizing::U16At14: recordSize = static_cast<std::uint64_t>(h[14] | h[15] << 8); break;
    }
    // The minimum also makes the walk advance: a size of 0 would otherwise repeat the same record
    // for ever.
    if (recordSize % 4 != 0 || recordSize < sizing.minimum) {
      errors.push_back(at() + Format(": size %llu is not a multiple of 4 of at least %u; the rest of the page cannot be read",
                                     static_cast<unsigned long long>(recordSize), sizing.minimum));
      break;
    }
    if (recordSize > remaining) {
      errors.push_back(at() + Format(": size %llu runs past the page's %llu record bytes",
                                     static_cast<unsigned long long>(recordSize), static_cast<unsigned long long>(size)));
      break;
    }
    // A skipped record costs its header read alone. It is counted, and an end-page is noted, but
    // the order checks and the page's size and resolution below are passed over, so a listener
    // that relies on those must want opcode 0x60.
    if (!options.describe && !listener.Wants(opcode, {header, std::min<std::uint64_t>(headBytes, recordSize)}, recordSize)) {
      if (opcode == 0x61) ended = true;
      ++page.recordCount;
      pos += recordSize;
      continue;
    }
    // An image may be given a lower limit than other records, so that its rows are streamed
    // instead of held.
    const bool held = recordSize <= (opcode == 0x20 ? std::min(options.heldImageBytes, kHeldRecordBytes) : kHeldRecordBytes);
    bool failed = false;
    const std::uint8_t* r = held ? bytes.InBlock(pos, recordSize, failed) : nullptr;
    // Null without `failed` means that the record crosses blocks. It is joined in a buffer either
    // way, but for an image this is no error.
    if (held && !r && !failed) {
      if (opcode != 0x20) errors.push_back(at() + ": split across two 0xF5 blocks");
      if (joined.size() > options.readPiece && recordSize <= options.readPiece) std::vector<std::uint8_t>().swap(joined);
      joined.resize(recordSize);
      if (bytes.Copy(pos, recordSize, joined.data())) r = joined.data();
      else failed = true;
    } else if (!held) {
      // Only an image is this large: its header and palette, its rows as they pass.
      if (!bytes.OneBlock(pos, recordSize) && opcode != 0x20)
        errors.push_back(at() + ": split across two 0xF5 blocks");
      // Room for the 56-byte header and the largest palette. The zero fill covers a shorter image
      // and clears what the one before it left.
      imageHead.assign(56 + 768, 0);
      failed = failed || !bytes.Copy(pos, std::min<std::uint64_t>(recordSize, imageHead.size()), imageHead.data());
    }
    if (failed) {
      errors.push_back(at() + ": the record cannot be read");
      break;
    }
    if (pos == 0 && opcode != 0x60) errors.push_back(at() + ": the page does not start with begin-page");
    if (pos != 0 && opcode == 0x60) errors.push_back(at() + ": begin-page inside the page");
    // Tested before the next line sets the flag, so the first end-page does not report itself.
    if (ended) errors.push_back(at() + ": a record after end-page");
    if (opcode == 0x61) ended = true;
    if (opcode == 0x60 && pos == 0) {
      const View b{r, static_cast<std::uint32_t>(recordSize)};
      page.width = b.i32(4);
      page.length = b.i32(8);
      page.dpiX = b.i16(12);
      page.dpiY = b.i16(14);
    }

    const std::uint64_t start = pos;
    Record record;
    record.opcode = opcode;
    record.size = static_cast<std::uint32_t>(recordSize);
    record.offset = pos;
    // Points into the source, the read window or `joined`, which later records reuse; a listener
    // that keeps the bytes after OnRecord must copy them. Left empty for a record that is not
    // held.
    if (held) record.view = {r, static_cast<std::size_t>(recordSize)};
    // Offsets are relative to the record, and the two comparisons are ordered so that neither can
    // wrap. `bytes` is captured by reference, so the function must not be called after
    // DecodeRecords returns.
    record.read = [&bytes, start, recordSize](std::uint64_t from, std::size_t n, std::uint8_t* out) {
      return from <= recordSize && n <= recordSize - from && bytes.Copy(start + from, n, out);
    };
    if (options.describe) {
      // For an image not held, the size covers the whole record while the pointer covers its first
      // 824 bytes; DescribeImage gets the rest through the function below.
      const View v{held ? r : imageHead.data(), static_cast<std::uint32_t>(recordSize)};
      Checker c{v, {}};
      if (held) {
        record.text = Describe(v, c);
      } else if (opcode == 0x20) {
        record.text = DescribeImage(v, c, [&](std::uint64_t from, std::uint64_t to, const PieceFn& f) {
          return bytes.Each(start + from, to - from, f);
        });
      } else {
        record.text = "?";
        c.fault(Format("a record of %llu bytes; only an image can be larger than %u",
                       static_cast<unsigned long long>(recordSize), kHeldRecordBytes));
      }
      if (!c.faults.empty()) {
        const std::string prefix = at();
        for (const std::string& f : c.faults) errors.push_back(prefix + ": " + f);
      }
      listener.Dump(RecordLine(record));
    }
    ++page.recordCount;
    listener.OnRecord(record);
    pos += recordSize;
  }
  // A walk that broke off early has already reported why, so the end is judged just when the whole
  // page was passed.
  if (!ended && pos >= size) errors.push_back(where + ": the page does not end with end-page");
  return page;
}

}  // namespace zuntdecode

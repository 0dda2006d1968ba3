// Glyph bitmaps of the glyph records: raw, or compressed in packets of {header, zero-count
// extension, length extension, payload}, which the printer fills up with zeros to the
// bitmap's size.
#include "zunt_decode.h"

#include <cstdio>

namespace zuntdecode {

namespace {

std::string Fault(const char* format, unsigned long long a, unsigned long long b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

// Bit 7 of a header marks a repeated byte, bits 3 to 6 count the zeros before it and bits 0 to 2
// give the length code. Header 0x8A thus skips 1 zero and writes its single payload byte 2 + 2 = 4
// times; 0x0A skips 1 zero and copies 2 + 1 = 3 bytes. On failure `out` keeps what was decoded so
// far.
bool DecompressGlyph(const std::uint8_t* data, std::size_t size, std::size_t bitmapBytes,
                     std::vector<std::uint8_t>& out, std::string* fault) {
  // Filling up front lets a packet's zeros be skipped rather than written, and leaves 0 after the
  // last packet.
  out.assign(bitmapBytes, 0);
  std::size_t in = 0, at = 0;
  auto fail = [&](std::string text) {
    if (fault) *fault = std::move(text);
    return false;
  };
  // A count of the header's field, with its extension when the field is full.
  auto count = [&](std::size_t field, std::size_t full, std::size_t& value) {
    value = field;
    if (field < full) return true;
    for (;;) {
      if (in >= size) return false;
      const std::uint8_t b = data[in++];
      // Extension bytes add up until one is not 0xFF: a zero count of 15 followed by FF 03 is 15 +
      // 255 + 3 = 273.
      value += b;
      if (b != 0xFF) return true;
    }
  };
  while (in < size) {
    const std::size_t packetAt = in;
    const std::uint8_t header = data[in++];
    std::size_t zeros = 0, code = 0;
    if (!count((header >> 3) & 0x0F, 15, zeros) || !count(header & 0x07, 7, code))
      return fail(Fault("a packet at byte %llu cut off in its extensions", packetAt));
    const bool repeat = header & 0x80;
    const std::size_t length = repeat ? code + 2 : code + 1;
    if (repeat ? in + 1 > size : length > size - in)
      return fail(Fault("a packet at byte %llu cut off in its payload", packetAt));
    // `at` never exceeds bitmapBytes, so comparing against what remains cannot wrap, even for huge
    // extended counts.
    if (zeros > bitmapBytes - at || length > bitmapBytes - at - zeros)
      return fail(Fault("a packet at byte %llu runs past the bitmap's %llu bytes", packetAt, bitmapBytes));
    at += zeros;
    for (std::size_t i = 0; i < length; ++i) out[at + i] = repeat ? data[in] : data[in + i];
    at += length;
    in += repeat ? 1 : length;
  }
  return true;
}

std::optional<GlyphImage> GlyphOf(const Record& record) {
  const std::span<const std::uint8_t> r = record.bytes.empty() ? record.view : std::span<const std::uint8_t>(record.bytes);
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(r[at] | r[at + 1] << 8 | r[at + 2] << 16 | static_cast<std::uint32_t>(r[at + 3]) << 24);
  };
  GlyphImage image;
  std::size_t dataAt = 0, exact = 0;
  std::uint8_t compression = 0;
  // The size test comes first, because the fields are read without bounds checks.
  if ((record.opcode == 0x53 || record.opcode == 0x57) && r.size() >= 64 && u32(32) == 64) {
    image.code = static_cast<std::uint16_t>(r[60] | r[61] << 8);
    image.cx = static_cast<std::int32_t>(u32(44));
    image.cy = static_cast<std::int32_t>(u32(48));
    dataAt = 64, exact = u32(52), compression = r[62];
  } else if (record.opcode == 0x54 && r.size() >= 28) {
    image.code = static_cast<std::uint16_t>(r[24] | r[25] << 8);
    image.cx = static_cast<std::int32_t>(u32(12));
    image.cy = static_cast<std::int32_t>(u32(16));
    dataAt = 28, exact = u32(8), compression = r[26];
  } else {
    return std::nullopt;
  }
  // Both branches made sure that r.size() is at least dataAt, so the subtraction cannot wrap.
  if (image.cx < 0 || image.cy < 0 || exact > r.size() - dataAt) return std::nullopt;
  // Rows are padded to whole bytes: 10 x 3 pixels take 2 bytes a row, 6 in all.
  const std::size_t bytes = (static_cast<std::size_t>(image.cx) + 7) / 8 * static_cast<std::size_t>(image.cy);
  if (compression == 0) {
    if (exact != bytes) return std::nullopt;
    image.bits.assign(r.begin() + static_cast<std::ptrdiff_t>(dataAt), r.begin() + static_cast<std::ptrdiff_t>(dataAt + exact));
  } else if (compression != 2 || !DecompressGlyph(r.data() + dataAt, exact, bytes, image.bits, nullptr)) {
    return std::nullopt;
  }
  return image;
}

}  // namespace zuntdecode

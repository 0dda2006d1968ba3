/*
 * Packs a bitmap into packets, each made of skipped zero bytes followed by a repeated byte or a
 * literal stretch. The scan chooses the packets and the writer checks the capacity at each write.
 * An overflow ends the compression with −1 and can leave part of a packet in the output.
 */
#include "text/glyph_compress.h"

namespace {

class PacketWriter {
 public:
  PacketWriter(std::uint8_t* out, std::uint32_t capacity) : out_(out), capacity_(capacity) {}
  bool Byte(std::uint8_t b) {
    if (at_ >= capacity_) return false;
    out_[at_++] = b;
    return true;
  }
  // A count beyond what the header holds: 0xFF for every 255, then the rest.
  bool Extension(std::uint32_t value) {
    // The loop leaves a rest below 255, so the last byte is never 0xFF and marks the end: 255
    // becomes FF 00.
    for (; value >= 255; value -= 255)
      if (!Byte(0xFF)) return false;
    return Byte(static_cast<std::uint8_t>(value));
  }
  bool Bytes(const std::uint8_t* bytes, std::uint32_t count) {
    // Subtracting cannot wrap, because at_ never passes capacity_; adding count to at_ could.
    if (count > capacity_ - at_) return false;
    for (std::uint32_t i = 0; i < count; ++i) out_[at_ + i] = bytes[i];
    at_ += count;
    return true;
  }
  bool Header(bool repeat, std::uint32_t zeros, std::uint32_t code) {
    // A full field announces an extension: 20 zeros and literal code 9 give 0x7F, then 5, then 2.
    const std::uint32_t zeroField = zeros >= 15 ? 15 : zeros;
    const std::uint32_t codeField = code >= 7 ? 7 : code;
    if (!Byte(static_cast<std::uint8_t>((repeat ? 0x80 : 0) | zeroField << 3 | codeField))) return false;
    if (zeros >= 15 && !Extension(zeros - 15)) return false;
    return code < 7 || Extension(code - 7);
  }
  std::int32_t Written() const { return static_cast<std::int32_t>(at_); }

 private:
  std::uint8_t* out_;
  std::uint32_t capacity_;
  std::uint32_t at_ = 0;
};

// The number of bytes equal to input[at] from `at` on.
std::uint32_t RunAt(const std::uint8_t* input, std::uint32_t length, std::uint32_t at) {
  std::uint32_t end = at + 1;
  while (end < length && input[end] == input[at]) ++end;
  return end - at;
}

}  // namespace

std::int32_t GlyphCompress(const std::uint8_t* input, std::uint32_t length, std::uint8_t* output,
                           std::uint32_t capacity) {
  PacketWriter out(output, capacity);
  std::uint32_t at = 0;
  while (at < length) {
    const std::uint32_t zerosStart = at;
    while (at < length && input[at] == 0) ++at;
    if (at == length) break;
    const std::uint32_t zeros = at - zerosStart;
    const std::uint32_t run = RunAt(input, length, at);
    // A run of 5 gets code 3. Shorter runs than 3 fall through to the literal.
    if (run >= 3) {
      if (!out.Header(true, zeros, run - 2) || !out.Byte(input[at])) return -1;
      at += run;
      continue;
    }
    // A literal: up to the end, a zero byte, a run of four, or a run of three before a zero.
    std::uint32_t end = at + 1;
    while (end < length && input[end] != 0) {
      // Splitting off three equal bytes costs as much as keeping them, unless a zero follows,
      // where the literal ends anyway.
      const std::uint32_t next = RunAt(input, length, end);
      if (next >= 4 || (next == 3 && end + 3 < length && input[end + 3] == 0)) break;
      ++end;
    }
    const std::uint32_t count = end - at;
    if (!out.Header(false, zeros, count - 1) || !out.Bytes(input + at, count)) return -1;
    at = end;
  }
  return out.Written();
}

std::int32_t GlyphCompressBitmap(Pdev*, const std::uint8_t* bits, std::uint8_t* output, std::uint32_t capacity,
                                 std::uint32_t rows, std::uint32_t rowBytes) {
  // Multiplied in 64 bits so that a huge bitmap is refused rather than wrapped to a short length.
  const std::uint64_t length = static_cast<std::uint64_t>(rows) * rowBytes;
  if (length > UINT32_MAX) return 0;
  const std::int32_t result = GlyphCompress(bits, static_cast<std::uint32_t>(length), output, capacity);
  return result < 0 ? 0 : result;
}

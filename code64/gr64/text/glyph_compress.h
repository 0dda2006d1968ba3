// The compressed form of glyph bitmaps in the glyph records (compression byte 2): packets
// of a header byte {bit 7 repeat, bits 6-3 zero bytes before the packet, bits 2-0 length
// code}, extensions of 0xFF runs for a zero count of 15 or more and a length code of 7 or
// more, then one repeated byte (length code + 2 copies) or length code + 1 literal bytes.
// Zero bytes at the end produce nothing: the printer fills the bitmap up with zeros.
#pragma once

#include <cstdint>

struct Pdev;

// The length of the compressed data, 0 when the input holds only zero bytes, −1 when it
// would not fit in `capacity`.
std::int32_t GlyphCompress(const std::uint8_t* input, std::uint32_t length, std::uint8_t* output,
                           std::uint32_t capacity);
// GlyphCompress of rows × rowBytes bytes with −1 reported as 0: 0 means send it raw.
std::int32_t GlyphCompressBitmap(Pdev* pdev, const std::uint8_t* bits, std::uint8_t* output, std::uint32_t capacity,
                                 std::uint32_t rows, std::uint32_t rowBytes);

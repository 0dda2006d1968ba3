// The writers of images whose temporary bitmap cannot be had: BltLargeImage (8, 24 and
// 32 bits, a row at a time) and BltWriteImageRows (any image, one row reserved at a
// time). Each takes a mark before its header, so a record that cannot be finished is
// taken back (or, when part of it has left, the output is marked failed).
#include "image/blt_internal.h"
#include "output/command_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint64_t kHalvingBytes = 10485760;  // 24-bit rows above this are halved
// The largest multiple of four that fits the 32-bit record size.
constexpr std::uint64_t kLargestRecord = 0xFFFFFFFCu;

struct Box {
  std::int32_t x, y;
  std::int64_t w, h;
};
Box BoxOf(const RECTL& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::llabs(std::int64_t{r.right} - r.left),
          std::llabs(std::int64_t{r.bottom} - r.top)};
}

// Gives the record back when it cannot be finished.
std::uint8_t* Fail(OutputStream* stream, const OutMark& mark) {
  // The null result lets a writer drop its record and report the failure in one return statement.
  OutDropSinceMark(stream, mark);
  return nullptr;
}

}  // namespace

// Everything that can be checked or allocated beforehand comes before the header is reserved, so
// those failures need no clean-up. Once the mark is taken, each failure has to go through Fail,
// because the header already announces the full size.
std::uint8_t* BltLargeImage(Pdev* pdev, SURFOBJ* source, const RECTL* sourceRect, const RECTL* dest,
                            XLATEOBJ* xlate, COLORADJUSTMENT* colorAdjustment, POINTL* halftoneOrigin,
                            BOOL greyIdentity) {
  if (!pdev || !source || !sourceRect || !dest || !source->pvScan0) return nullptr;
  std::uint32_t bytesRead, bytesSent;
  std::uint32_t paletteBytes = 0;
  switch (source->iBitmapFormat) {
    case BMF_24BPP: bytesRead = bytesSent = 3; break;
    case BMF_8BPP:
      bytesRead = bytesSent = 1;
      // 256 entries of three bytes. Without a translation, or with the grey identity, the indices
      // go out with no palette.
      if (xlate && !greyIdentity) paletteBytes = 768;
      break;
    case BMF_32BPP: bytesRead = 4, bytesSent = 3; break;
    default: return nullptr;
  }
  const Box d = BoxOf(*dest), s = BoxOf(*sourceRect);
  // Rows are read only inside the bitmap.
  if (s.w == 0 || s.h == 0 || d.w == 0 || d.h == 0 || s.x < 0 || s.y < 0 || s.x + s.w > source->sizlBitmap.cx ||
      s.y + s.h > source->sizlBitmap.cy || d.w > 0x7FFFFFFF || d.h > 0x7FFFFFFF)
    return nullptr;
  const bool thirtyTwo = source->iBitmapFormat == BMF_32BPP;
  // Only 32-bit images are halved. One of 2000 x 2000 pixels makes 12000000 bytes of 24-bit rows,
  // above the limit, and goes out as 1000 x 1000. Reduction counts only when both directions
  // shrink.
  const bool halve = thirtyTwo && ((d.w < s.w && d.h < s.h) ||
                                   static_cast<std::uint64_t>(s.w) * static_cast<std::uint64_t>(s.h) * 3 > kHalvingBytes);
  // An odd size loses its last column or row: 101 becomes 50. The header still carries the full
  // destination size, so the image covers the same area.
  const std::int64_t sentWidth = halve ? s.w / 2 : s.w, sentRows = halve ? s.h / 2 : s.h;
  // Halving a size of 1 gives 0, which leaves nothing to send.
  if (sentWidth == 0 || sentRows == 0) return nullptr;
  // Rows are padded to four bytes: 5 pixels of 3 bytes make 15, sent as 16.
  const std::uint64_t stride = (static_cast<std::uint64_t>(sentWidth) * bytesSent + 3) & ~std::uint64_t{3};
  // Comes to 56 bytes without a palette and 824 with the 768-byte one.
  const std::uint32_t headerBytes = (paletteBytes + 59) & ~3u;
  const std::uint64_t size = headerBytes + stride * static_cast<std::uint64_t>(sentRows);
  // As at least one row is sent, this also keeps the stride within the 32 bits that OutReserve is
  // given.
  if (size > kLargestRecord) return nullptr;

  std::uint8_t palette[768];
  if (paletteBytes) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      // The translation's own table is read where it has the entry; without a table, or past its
      // end, the engine is asked for the index.
      const std::uint32_t c = xlate->pulXlate && i < xlate->cEntries ? xlate->pulXlate[i] : XLATEOBJ_iXlate(xlate, i);
      palette[3 * i] = static_cast<std::uint8_t>(c);
      palette[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
      palette[3 * i + 2] = static_cast<std::uint8_t>(c >> 16);
    }
  }
  const ColourAdjustment balance = BltImageBalance(pdev);
  // An indexed image is balanced through its 256 colours instead of pixel by pixel.
  if (paletteBytes) BltAdjustBgr(palette, 256, balance);
  // A 32-bit image goes through a one-row 24-bit temporary, the engine translating it.
  BltTemp row;
  if (thirtyTwo) {
    // The row has the full source width even when halving, since pixels are dropped only after the
    // engine has translated them. The swap hands the bitmap to the outer object, which keeps it
    // until the function returns.
    BltTemp made(pdev, static_cast<std::int32_t>(s.w), 1, BMF_24BPP);
    if (!made) return nullptr;
    row.Swap(made);
  }

  OutputStream* out = &pdev->output;
  std::uint8_t* header = OutReserve(out, headerBytes);
  if (!header) return nullptr;
  const OutMark mark = OutMarkRecord(out, header, headerBytes);
  std::uint32_t flags = (thirtyTwo || source->iBitmapFormat == BMF_24BPP) ? 4 : 2;
  if (!paletteBytes) flags |= IMAGE_NO_PALETTE;
  if (halve) flags |= IMAGE_REDUCED;
  CmdPutImageHeader(header, flags, static_cast<std::uint32_t>(size), d.x, d.y, static_cast<std::int32_t>(d.w),
                    static_cast<std::int32_t>(d.h), 0, 0, static_cast<std::uint32_t>(sentWidth),
                    static_cast<std::uint32_t>(sentRows));
  if (paletteBytes) std::memcpy(header + kImageHeaderSize, palette, paletteBytes);
  // Clears what lies between the palette and the first row.
  std::memset(header + kImageHeaderSize + paletteBytes, 0, headerBytes - kImageHeaderSize - paletteBytes);

  const auto* top = static_cast<const std::uint8_t*>(source->pvScan0);
  const std::uint64_t rowBytes = static_cast<std::uint64_t>(sentWidth) * bytesSent;
  for (std::int64_t i = 0; i < sentRows; ++i) {
    std::uint8_t* chunk = OutReserve(out, static_cast<std::uint32_t>(stride));
    if (!chunk) return Fail(out, mark);
    // When halving, sent row 3 reads source row s.y + 6; the odd rows are skipped.
    const std::int64_t y = s.y + (halve ? 2 * i : i);
    if (thirtyTwo) {
      RECTL into{0, 0, static_cast<LONG>(s.w), 1};
      RECTL from{s.x, static_cast<LONG>(y), static_cast<LONG>(s.x + s.w), static_cast<LONG>(y + 1)};
      // Both rectangles are s.w by 1, so the engine scales nothing here; the call converts 32 bits
      // to 24 and applies the translation.
      if (!EngStretchBlt(row.get(), source, nullptr, nullptr, xlate, colorAdjustment, halftoneOrigin, &into, &from,
                         nullptr, COLORONCOLOR))
        return Fail(out, mark);
      const auto* pixels = static_cast<const std::uint8_t*>(row.get()->pvScan0);
      if (halve) {
        // Six bytes are two 24-bit pixels, so every second pixel is kept: px 2 copies bytes 12 to
        // 14, which is pixel 4.
        for (std::int64_t px = 0; px < sentWidth; ++px) std::memcpy(chunk + 3 * px, pixels + 6 * px, 3);
      } else {
        std::memcpy(chunk, pixels, rowBytes);
      }
    } else {
      // lDelta and y are signed, so a bottom-up bitmap is walked backwards through memory from its
      // top row.
      std::memcpy(chunk, top + y * source->lDelta + s.x * std::int64_t{bytesRead}, rowBytes);
    }
    // An 8-bit row goes by its palette, adjusted above.
    if (bytesSent == 3) BltAdjustBgr(chunk, static_cast<std::uint64_t>(sentWidth), balance);
    std::memset(chunk + rowBytes, 0, stride - rowBytes);
  }
  return header;
}

// Expects firstRow to be the top row of the image and the source rows to lie exactly one record
// stride apart; there is no separate source pitch. With sourceRows 0 only the header part is
// written.
std::uint8_t* BltWriteImageRows(OutputStream* stream, std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height, std::int32_t sourceX, std::int32_t sourceY,
                                std::uint32_t sourceWidth, std::uint32_t sourceRows, std::uint32_t flags,
                                const std::uint8_t* firstRow, const std::uint8_t* palette, BOOL bottomUp) {
  if (!stream || !firstRow || sourceWidth == 0) return nullptr;
  std::uint32_t paletteBytes, bits, carried;
  switch (flags & IMAGE_FORMAT_MASK) {
    case 0: paletteBytes = 6, bits = 1, carried = 2; break;
    case 1: paletteBytes = 48, bits = 4, carried = 0; break;
    case 2: paletteBytes = 768, bits = 8, carried = 0; break;
    default: paletteBytes = 0, bits = 24, carried = 0; break;
  }
  // Without a palette the rows start on the header's own boundary, so nothing is carried.
  if (!palette) paletteBytes = carried = 0;
  const std::uint64_t stride = BltRecordStride(sourceWidth, bits);
  // For palettes of 0, 6, 48 and 768 bytes this gives 56, 64, 104 and 824. The 64 leaves two bytes
  // after the 6-byte palette, which the first row's start fills.
  const std::uint32_t headerBytes = (paletteBytes + 59) & ~3u;
  const std::uint64_t size = (paletteBytes + stride * sourceRows + 59) & ~std::uint64_t{3};
  // The stride has its own test because a very wide image could make stride * sourceRows wrap in
  // 64 bits and look small; with the stride in 32 bits the product cannot wrap.
  if (size > kLargestRecord || stride > kLargestRecord) return nullptr;
  // In a bottom-up bitmap the next row down the page lies one stride earlier in memory.
  const std::int64_t step = bottomUp ? -static_cast<std::int64_t>(stride) : static_cast<std::int64_t>(stride);
  auto rowAt = [&](std::uint64_t i) { return firstRow + static_cast<std::int64_t>(i) * step; };

  std::uint8_t* header = OutReserve(stream, headerBytes);
  if (!header) return nullptr;
  const OutMark mark = OutMarkRecord(stream, header, headerBytes);
  CmdPutImageHeader(header, paletteBytes ? flags : flags | IMAGE_NO_PALETTE, static_cast<std::uint32_t>(size), x, y,
                    width, height, sourceX, sourceY, sourceWidth, sourceRows);
  // Cleared before the palette is copied, so that bytes left over after it are zero.
  std::memset(header + kImageHeaderSize, 0, headerBytes - kImageHeaderSize);
  if (paletteBytes) std::memcpy(header + kImageHeaderSize, palette, paletteBytes);
  // One-bit rows follow the 6-byte palette without a gap: each row is sent two bytes
  // early, the next row's first two bytes ending it.
  if (carried && sourceRows > 0) std::memcpy(header + kImageHeaderSize + paletteBytes, rowAt(0), carried);
  for (std::uint64_t i = 0; i < sourceRows; ++i) {
    std::uint8_t* chunk = OutReserve(stream, static_cast<std::uint32_t>(stride));
    if (!chunk) return Fail(stream, mark);
    // With a stride of 4 and rows ABCD and EFGH, the header part ends in AB, the first chunk is
    // CDEF and the second GH00. The last row has no successor to read, so zeros end it and the
    // total stays at the announced size.
    std::memcpy(chunk, rowAt(i) + carried, stride - carried);
    if (carried) {
      if (i + 1 < sourceRows)
        std::memcpy(chunk + stride - carried, rowAt(i + 1), carried);
      else
        std::memset(chunk + stride - carried, 0, carried);
    }
  }
  return header;
}

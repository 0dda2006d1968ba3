// The record writers: every byte of a record is written here, fields little-endian,
// spare and padding bytes 0 (chunk memory is not cleared).
#include "output/command_records.h"

#include "entry/pdev.h"
#include "output/record_bytes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Writes the three low bytes, lowest first, and drops the top one: 0x00332211 goes out as 11 22
// 33.
void PutColor(std::uint8_t* at, std::uint32_t color) {
  at[0] = static_cast<std::uint8_t>(color);
  at[1] = static_cast<std::uint8_t>(color >> 8);
  at[2] = static_cast<std::uint8_t>(color >> 16);
}

// Works in 64 bits so that a length near 4 GB does not wrap to a small one; 5 becomes 8, and 8
// stays 8.
constexpr std::uint64_t RoundUp4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

// The largest multiple of 4 a u32 can hold, 0xFFFFFFFC.
constexpr std::uint64_t kMaxRecord = std::numeric_limits<std::uint32_t>::max() & ~std::uint64_t{3};

// The opcode, three header bytes and, for most records, the u32 size at 4.
std::uint8_t* Reserve(OutputStream* stream, std::uint64_t size) {
  // Checked before the narrowing: 0x100000010 would otherwise reserve only 16 bytes while the
  // caller writes the full record.
  if (size > kMaxRecord) return nullptr;
  return OutReserve(stream, static_cast<std::uint32_t>(size));
}

// These records are four bytes long and carry no size field; the opcode alone tells their length.
std::uint8_t* SmallRecord(OutputStream* stream, std::uint8_t opcode, std::uint8_t byte1) {
  std::uint8_t* r = OutReserve(stream, 4);
  if (!r) return nullptr;
  r[0] = opcode;
  r[1] = byte1;
  r[2] = r[3] = 0;
  return r;
}

// The layout of one image record.
struct ImagePlan {
  std::uint32_t flags;          // as sent, with the no-palette and raster-mode bits
  std::uint32_t bits;           // bits per pixel of the record's rows
  std::uint32_t paletteBytes;   // 0 when no palette follows
  std::uint64_t stride;         // bytes per record row
  std::uint64_t sourceStride;   // bytes from one source row to the next
  std::uint64_t headerPart;     // header and palette, reserved before the rows (pieces only)
  std::uint64_t size;           // the whole record
  bool grey;                    // 24-bit source rows converted to eight-bit grey
  bool oneBitPalette;           // rows start at 62, two bytes into the header part
};

// Every format other than 0, 1 and 2 counts as 24-bit.
std::uint32_t BitsOfFormat(std::uint32_t format) {
  switch (format) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 8;
    default: return 24;
  }
}

// Three bytes per entry: 2, 16 or 256 entries give 6, 48 or 768 bytes.
std::uint32_t PaletteBytesOfFormat(std::uint32_t format) {
  switch (format) {
    case 0: return 6;
    case 1: return 48;
    case 2: return 768;
    default: return 0;
  }
}

// Rows are padded to 32-bit units. Ten pixels of 24 bits are 240 bits, so (240 + 31) / 32 * 4
// gives 32 bytes; a width of 0 gives 0, which PlanImage refuses.
std::uint64_t StrideOf(std::uint64_t width, std::uint32_t bits) { return (width * bits + 31) / 32 * 4; }

// False when the record cannot be laid out (no row bytes, or a size its u32 field cannot hold).
bool PlanImage(const Pdev* pdev, std::uint32_t flags, std::uint32_t width, std::uint32_t rows,
               const std::uint8_t* palette, bool allowGrey, ImagePlan& plan) {
  plan = {};
  // The whole flags word is compared, so a 24-bit image that carries any further flag keeps its
  // colour. Grey is used when the machine has no colour or the PDEV's colour setting is 1.
  plan.grey = allowGrey && pdev && (!pdev->machineColor || pdev->color == 1) && flags == 4;
  if (plan.grey) {
    flags = 2 | IMAGE_GREY;
    plan.bits = 8;
    // The source rows keep their 24-bit spacing while the record's rows shrink to 8 bits: for ten
    // pixels, 32 bytes are stepped over and 12 written.
    plan.sourceStride = StrideOf(width, 24);
  } else {
    plan.bits = BitsOfFormat(flags & IMAGE_FORMAT_MASK);
    if (palette && !(flags & IMAGE_NO_PALETTE)) plan.paletteBytes = PaletteBytesOfFormat(flags & IMAGE_FORMAT_MASK);
  }
  // Set whenever no palette bytes follow, also when the caller passed none for a palette format,
  // so the flag agrees with where the rows start.
  if (plan.paletteBytes == 0) flags |= IMAGE_NO_PALETTE;
  if (pdev && pdev->rasterMode) flags |= IMAGE_RASTER_MODE;
  plan.flags = flags;
  plan.stride = StrideOf(width, plan.bits);
  if (!plan.grey) plan.sourceStride = plan.stride;
  if (plan.stride == 0) return false;
  // Divides instead of multiplying, because stride times rows can pass even 64 bits. After this
  // test rowBytes cannot overflow.
  if (rows > 0 && plan.stride > kMaxRecord / rows) return false;
  // The only layout whose header and palette do not end on a multiple of 4: 56 + 6 is 62, while
  // the other palettes end at 104 and 824.
  plan.oneBitPalette = plan.bits == 1 && plan.paletteBytes == 6;
  std::uint64_t rowBytes = plan.stride * rows;
  // With a one-bit palette this is 64 bytes, the last two of them the first row's first two.
  plan.headerPart = RoundUp4(kImageHeaderSize + plan.paletteBytes);
  // Equals the header part plus all rows in either layout. One-bit, stride 4, three rows: 56 + 6 +
  // 12 is 74, rounded to 76, the same as 64 + 12 sent in pieces.
  plan.size = RoundUp4(kImageHeaderSize + plan.paletteBytes + rowBytes);
  return plan.size <= kMaxRecord;
}

void PutImageHeader(std::uint8_t* r, const ImagePlan& plan, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::int32_t sourceX, std::int32_t sourceY, std::uint32_t sourceWidth,
                    std::uint32_t sourceRows, const std::uint8_t* palette) {
  CmdPutImageHeader(r, plan.flags, static_cast<std::uint32_t>(plan.size), x, y, width, height, sourceX, sourceY,
                    sourceWidth, sourceRows);
  // PlanImage sets paletteBytes only for a palette that is not null, so the pointer is not read
  // otherwise.
  if (plan.paletteBytes) std::memcpy(r + kImageHeaderSize, palette, plan.paletteBytes);
}

// Source row i of the image, top row first.
const std::uint8_t* SourceRow(const std::uint8_t* firstRow, const ImagePlan& plan, std::uint64_t i, bool bottomUp) {
  // For a bottom-up image firstRow is the top row, which lies last in memory, so later rows are
  // found at lower addresses.
  std::uint64_t offset = i * plan.sourceStride;
  return bottomUp ? firstRow - offset : firstRow + offset;
}

// Grey from blue, green, red source pixels; the row's padding 0.
void GreyRow(std::uint8_t* out, const std::uint8_t* bgr, std::uint32_t width, std::uint64_t stride) {
  // The weights add up to 1024, so the shift by 10 keeps the result within a byte: white gives 255
  // * 1024 >> 10 = 255.
  for (std::uint32_t x = 0; x < width; ++x, bgr += 3)
    out[x] = static_cast<std::uint8_t>((306u * bgr[2] + 601u * bgr[1] + 117u * bgr[0]) >> 10);
  std::memset(out + width, 0, stride - width);
}

}  // namespace

void CmdPutImageHeader(std::uint8_t* r, std::uint32_t flags, std::uint32_t size, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height, std::int32_t sourceX, std::int32_t sourceY,
                       std::uint32_t sourceWidth, std::uint32_t sourceRows) {
  // The flag bytes are not in order: 0x00AABBCC goes out as AA, CC, BB. Bits 24 to 31 are not
  // sent.
  r[0] = CMD_IMAGE;
  r[1] = static_cast<std::uint8_t>(flags >> 16);
  r[2] = static_cast<std::uint8_t>(flags);
  r[3] = static_cast<std::uint8_t>(flags >> 8);
  PutU32(r + 4, size);
  // The box's far corner wraps as the device's 32-bit arithmetic does.
  PutBox(r + 8, RECTL{x, y, static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(width)),
                      static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(height))});
  PutI32(r + 24, sourceX);
  PutI32(r + 28, sourceY);
  PutU32(r + 32, sourceWidth);
  PutU32(r + 36, sourceRows);
  // Position and size follow once more as given, next to the box, which holds the corners.
  PutI32(r + 40, x);
  PutI32(r + 44, y);
  PutI32(r + 48, width);
  PutI32(r + 52, height);
}

// The second box is sent only with a fill, hence 8 + 16 + 16 = 40 bytes against 24 for a clip. An
// unknown kind is refused before anything is reserved.
std::uint8_t* CmdRect(OutputStream* stream, const RECTL& box, const RECTL& secondBox, std::uint8_t kind) {
  if (kind != RECT_FILL && kind != RECT_CLIP) return nullptr;
  std::uint32_t size = kind == RECT_FILL ? 40 : 24;
  std::uint8_t* r = OutReserve(stream, size);
  if (!r) return nullptr;
  r[0] = CMD_RECT;
  r[1] = 0;
  r[2] = kind;
  r[3] = 0;
  PutU32(r + 4, size);
  PutBox(r + 8, box);
  if (kind == RECT_FILL) PutBox(r + 24, secondBox);
  return r;
}

std::uint8_t* CmdImage(OutputStream* stream, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       std::int32_t sourceX, std::int32_t sourceY, std::uint32_t sourceWidth,
                       std::uint32_t sourceRows, std::uint32_t flags, const std::uint8_t* firstRow,
                       const std::uint8_t* palette, BOOL bottomUp) {
  const Pdev* pdev = stream->pdev;
  // In these modes the image needs one unbroken reservation and keeps its colours, since
  // CmdImageWhole plans without grey. A stream without a PDEV takes the path in pieces.
  if (pdev && (pdev->printMethod == 5 || pdev->outsideApplication || pdev->settingsBlock || pdev->printMethod == 7 ||
               pdev->printMethod7))
    return CmdImageWhole(stream, x, y, width, height, sourceX, sourceY, sourceWidth, sourceRows, flags, firstRow,
                         palette, bottomUp);
  ImagePlan plan;
  if (!PlanImage(pdev, flags, sourceWidth, sourceRows, palette, true, plan)) return nullptr;
  // One-bit images with a palette: the header part is 64 bytes and its last two are the
  // first two of the first row, so the rows follow the 6-byte palette without a gap.
  const auto headerPart = static_cast<std::uint32_t>(plan.headerPart);
  std::uint8_t* header = OutReserve(stream, headerPart);
  if (!header) return nullptr;
  // Taken before any row is reserved. The header already states the size of the whole record, so a
  // failure among the rows must take back the header too, or whatever follows would be read as
  // image rows.
  OutMark mark = OutMarkRecord(stream, header, headerPart);
  PutImageHeader(header, plan, x, y, width, height, sourceX, sourceY, sourceWidth, sourceRows, palette);
  if (plan.oneBitPalette) {
    // Cleared first because an image of no rows has nothing to put here.
    header[62] = header[63] = 0;
    if (sourceRows > 0) std::memcpy(header + 62, SourceRow(firstRow, plan, 0, bottomUp), 2);
  } else {
    std::memset(header + kImageHeaderSize + plan.paletteBytes, 0,
                headerPart - kImageHeaderSize - plan.paletteBytes);
  }

  const std::uint64_t stride = plan.stride;
  // At least one row, even if a single row exceeds the limit. With a limit of 1000 and a stride of
  // 300, a piece would be three rows.
  const std::uint32_t piece = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kImagePieceLimit / stride));
  // The row number advances in the inner loop, together with the output pointer.
  for (std::uint32_t row = 0; row < sourceRows;) {
    std::uint32_t count = std::min(piece, sourceRows - row);
    std::uint8_t* out = OutReserve(stream, static_cast<std::uint32_t>(count * stride));
    if (!out) {
      OutDropSinceMark(stream, mark);
      return nullptr;
    }
    for (std::uint32_t i = 0; i < count; ++i, ++row, out += stride) {
      const std::uint8_t* source = SourceRow(firstRow, plan, row, bottomUp);
      if (plan.grey) {
        GreyRow(out, source, sourceWidth, stride);
      } else if (plan.oneBitPalette) {
        // Every output row starts two bytes into its source row and ends with the first two bytes
        // of the next. Two rows A0 to A3 and B0 to B3: the header part takes A0 A1, then come A2
        // A3 B0 B1, then B2 B3 0 0. The closing zeros are the record's padding.
        std::memcpy(out, source + 2, stride - 2);
        if (row + 1 < sourceRows)
          std::memcpy(out + stride - 2, SourceRow(firstRow, plan, row + 1, bottomUp), 2);
        else
          out[stride - 2] = out[stride - 1] = 0;
      } else {
        std::memcpy(out, source, stride);
      }
    }
  }
  // Points at the header part only; the rows were reserved separately, so they must not be reached
  // from this pointer.
  return header;
}

std::uint8_t* CmdImageWhole(OutputStream* stream, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, std::int32_t sourceX, std::int32_t sourceY,
                            std::uint32_t sourceWidth, std::uint32_t sourceRows, std::uint32_t flags,
                            const std::uint8_t* firstRow, const std::uint8_t* palette, BOOL bottomUp) {
  ImagePlan plan;
  // Without grey the source stride equals the record's stride, so the rows can be copied unchanged
  // below.
  if (!PlanImage(stream->pdev, flags, sourceWidth, sourceRows, palette, false, plan)) return nullptr;
  std::uint8_t* r = Reserve(stream, plan.size);
  if (!r) return nullptr;
  PutImageHeader(r, plan, x, y, width, height, sourceX, sourceY, sourceWidth, sourceRows, palette);
  std::uint8_t* out = r + kImageHeaderSize + plan.paletteBytes;
  for (std::uint32_t row = 0; row < sourceRows; ++row, out += plan.stride)
    std::memcpy(out, SourceRow(firstRow, plan, row, bottomUp), plan.stride);
  // After the loop the pointer stands behind the last row. Two bytes are left with a one-bit
  // palette, none in the other layouts.
  std::memset(out, 0, static_cast<std::size_t>(r + plan.size - out));
  return r;
}

// Colours are packed without gaps in the order foreground, background, pen, and the flags byte
// tells a reader which are there. The order of the writes below must match it.
std::uint8_t* CmdColor(OutputStream* stream, const ColorState& state) {
  std::uint8_t flags = COLOR_ALWAYS;
  std::uint32_t colors = 1;
  if (state.backgroundMode == 2) {
    flags |= COLOR_BACKGROUND;
    ++colors;
  }
  if (state.penColorPresent) {
    flags |= COLOR_PEN;
    ++colors;
  }
  // This flag and the next describe the colours and add no bytes.
  if (state.drawingKind == 2) flags |= COLOR_TEXT;
  if (state.hostColorManagement) flags |= COLOR_HOST_ICM;
  // Four header bytes plus three per colour, rounded up: one colour takes 8 bytes, two take 12,
  // three take 16. The size fits the single byte at 1.
  std::uint32_t size = (3 * colors + 4 + 3) & ~3u;
  std::uint8_t* r = OutReserve(stream, size);
  if (!r) return nullptr;
  std::memset(r, 0, size);
  r[0] = CMD_COLOR;
  r[1] = static_cast<std::uint8_t>(size);
  r[2] = flags;
  std::uint8_t* at = r + 4;
  PutColor(at, state.foregroundColor);
  at += 3;
  if (flags & COLOR_BACKGROUND) {
    PutColor(at, state.backgroundColor);
    at += 3;
  }
  // Without a background colour the pen colour moves up to offset 7 instead of 10.
  if (flags & COLOR_PEN) PutColor(at, state.penColor);
  return r;
}

std::uint8_t* CmdRop(OutputStream* stream, std::uint8_t rop3) {
  // PATCOPY (0xF0) is sent as SRCCOPY (0xCC); every other code passes unchanged.
  return SmallRecord(stream, CMD_ROP, rop3 == 0xF0 ? 0xCC : rop3);
}

std::uint8_t* CmdBkMode(OutputStream* stream, std::uint8_t mode) { return SmallRecord(stream, CMD_BK_MODE, mode); }

std::uint8_t* CmdPenWidth(OutputStream* stream, std::int16_t width, std::uint32_t dashMask, std::uint8_t styleUnit) {
  std::uint8_t* r = OutReserve(stream, 8);
  if (!r) return nullptr;
  r[0] = CMD_PEN_WIDTH;
  r[1] = styleUnit;
  // Only the bit pattern is stored; a negative width keeps its two's complement form.
  PutU16(r + 2, static_cast<std::uint16_t>(width));
  PutU32(r + 4, dashMask);
  return r;
}

std::uint8_t* CmdPenStyleOffset(OutputStream* stream, std::uint8_t offset) {
  return SmallRecord(stream, CMD_PEN_STYLE_OFFSET, offset);
}

std::uint8_t* CmdPenCap(OutputStream* stream, std::uint8_t cap) { return SmallRecord(stream, CMD_PEN_CAP, cap); }

std::uint8_t* CmdPenJoin(OutputStream* stream, std::uint8_t join, std::uint32_t miterLimit) {
  std::uint8_t* r = OutReserve(stream, 8);
  if (!r) return nullptr;
  r[0] = CMD_PEN_JOIN;
  r[1] = join;
  r[2] = r[3] = 0;
  // The limit is passed on as 32 raw bits, with no conversion or range test.
  PutU32(r + 4, miterLimit);
  return r;
}

std::uint8_t* CmdClipReset(OutputStream* stream) { return SmallRecord(stream, CMD_CLIP_RESET, 0); }

std::uint8_t* CmdEndPage(OutputStream* stream) { return SmallRecord(stream, CMD_END_PAGE, 0); }

// The type settles the length of the tile and the flags before anything is reserved, so an
// unsupported brush leaves the stream untouched. A solid brush has no tile and gives a record of
// RoundUp4(6) = 8 bytes.
std::uint8_t* CmdBrush(OutputStream* stream, const RealizedBrush& brush) {
  const std::uint32_t edge = brush.size;
  std::uint32_t length = 0;
  std::uint8_t flags = 0;
  switch (brush.type) {
    case BRUSH_SOLID:
      break;
    case BRUSH_TWO_COLOR:
      // One bit per pixel: an edge of 16 gives 32 bytes, and one of 64 gives 512.
      length = edge * edge / 8;
      flags = 0x80;
      break;
    case BRUSH_COLOR_TILE:
      // A one-bit colour tile ends up with the same length and flags as a two-colour brush of the
      // same edge.
      if (brush.bitsPerPixel == 1) {
        length = edge * edge / 8;
      } else if (brush.bitsPerPixel == 24) {
        length = edge * edge * 3;
        flags = 0x01;
      } else {
        return nullptr;
      }
      flags |= 0x80;
      break;
    default:
      return nullptr;
  }
  // A 24-bit tile with edge 64 has 12288 bytes and passes; edge 160 would need 76800 and is
  // refused.
  if (length > 0xFFFF) return nullptr;  // the data length is a u16
  if (brush.hostColorManagement) flags |= 0x40;
  std::uint32_t size = static_cast<std::uint32_t>(RoundUp4(6 + length));
  std::uint8_t* r = OutReserve(stream, size);
  if (!r) return nullptr;
  r[0] = CMD_BRUSH;
  r[1] = flags;
  // Only the three listed edges are named in the record; any other is sent as 0.
  r[2] = (edge == 16 || edge == 32 || edge == 64) ? static_cast<std::uint8_t>(edge) : 0;
  r[3] = 1;
  PutU16(r + 4, length);
  if (length) std::memcpy(r + 6, BrushTile(brush), length);
  // The tile starts at 6, so 32 bytes end at 38 and two zeros fill the record up to 40.
  std::memset(r + 6 + length, 0, size - 6 - length);
  return r;
}

// Writes no record and reports success, whatever the brush.
BOOL CmdBrushOrigin(OutputStream*, const RealizedBrush&) { return TRUE; }

namespace {

// Collects the font's properties in one u16. A vertical font with text method 3 and no other
// property gives 0x0010 + 0x0080 + 0x2000 = 0x2090.
std::uint16_t FontFlags(const TextFontDescriptor& font) {
  std::uint16_t f = 0;
  if (font.simulatedItalic) f |= 0x0001;
  if (font.simulatedBold) f |= 0x0002;
  if (font.simulatedBold2) f |= 0x0020;
  switch (font.textMethod) {
    case 1: f |= 0x0004; break;
    case 2: f |= 0x0008; break;
    case 3: f |= 0x0010; break;
    case 4: f |= 0x0200; break;
    default: break;
  }
  // Shares its bit with text method 3, so a reader cannot tell the two apart.
  if (font.textKind == 3) f |= 0x0010;
  if (font.vertical) f |= 0x0080;
  if (font.reservedByte == 1) f |= 0x0040;
  // Set for every method except 2, including those the switch does not know.
  if (font.textMethod != 2) f |= 0x2000;
  return f;
}

// Twice the 16-bit units of the face-name field before its first all-zero unit.
std::uint32_t FaceNameBytes(const TextFontDescriptor& font) {
  // Both bytes of a unit must be zero to end the name, since a Latin letter has one zero byte in
  // UTF-16. A field filled to its end without a terminator stops at the field's size.
  std::uint32_t units = 0;
  while (units < kFontNameField / 2 && (font.faceName[2 * units] || font.faceName[2 * units + 1])) ++units;
  return 2 * units;
}

std::uint8_t* FontRecord(OutputStream* stream, const TextFontDescriptor& font, bool cached) {
  const std::uint32_t nameBytes = FaceNameBytes(font);
  const std::uint32_t nameAt = cached ? 32 : 24;
  // Adding 4 before rounding down always leaves two or four zero bytes after the name, which has
  // an even length, so the name is terminated. Ten name bytes in a plain record: (10 + 24 + 4) &
  // ~3 is 36, two more than the 34 used.
  const std::uint32_t size = (nameBytes + nameAt + 4) & ~3u;
  std::uint8_t* r = OutReserve(stream, size);
  if (!r) return nullptr;
  // Needed for the fields not written below, such as bytes 16 to 19 and, in a cached record, 24 to
  // 31.
  std::memset(r, 0, size);
  r[0] = cached ? CMD_FONT_CACHED : CMD_FONT;
  // Character set and pitch sit one byte earlier in the cached form; a reader has to check the
  // opcode first.
  if (cached) {
    r[1] = font.charSet;
    r[2] = font.pitchAndFamily;
  } else {
    r[2] = font.charSet;
    r[3] = font.pitchAndFamily;
  }
  PutU16(r + 4, FontFlags(font));
  PutU16(r + 6, font.weight);
  PutU16(r + 8, static_cast<std::uint16_t>(font.escapement));
  PutU16(r + 10, static_cast<std::uint16_t>(font.cellWidth));
  PutU16(r + 12, static_cast<std::uint16_t>(font.cellHeight));
  // The size is a u16 at 14 here, because the flags and weight take the place at 4.
  PutU16(r + 14, size);
  PutU16(r + 20, font.reservedWord);
  PutU16(r + 22, font.defaultChar);
  std::memcpy(r + nameAt, font.faceName, nameBytes);
  return r;
}

// One layout for both character records; byte 2 says whether an outline follows at 36. An outline
// of 5 bytes gives 36 + 8 = 44, with three zeros at the end.
std::uint8_t* CharRecord(OutputStream* stream, const RECTL& box, std::int32_t x, std::int32_t y, std::uint16_t code,
                         const std::uint8_t* outline, std::uint32_t outlineBytes) {
  std::uint64_t size = 36 + RoundUp4(outlineBytes);
  std::uint8_t* r = Reserve(stream, size);
  if (!r) return nullptr;
  r[0] = CMD_CHAR;
  r[1] = 0;
  r[2] = outline ? 1 : 0;
  r[3] = 0;
  PutU32(r + 4, static_cast<std::uint32_t>(size));
  PutBox(r + 8, box);
  PutI32(r + 24, x);
  PutI32(r + 28, y);
  PutU16(r + 32, code);
  PutU16(r + 34, 0);
  if (outline) {
    std::memcpy(r + 36, outline, outlineBytes);
    std::memset(r + 36 + outlineBytes, 0, static_cast<std::size_t>(size - 36 - outlineBytes));
  }
  return r;
}

}  // namespace

std::uint8_t* CmdFont(OutputStream* stream, const TextFontDescriptor& font) { return FontRecord(stream, font, false); }

std::uint8_t* CmdFontCached(OutputStream* stream, const TextFontDescriptor& font) {
  return FontRecord(stream, font, true);
}

std::uint8_t* CmdChar(OutputStream* stream, const RECTL& box, std::int32_t x, std::int32_t y, std::uint16_t code) {
  return CharRecord(stream, box, x, y, code, nullptr, 0);
}

std::uint8_t* CmdCharOutline(OutputStream* stream, const RECTL& box, std::int32_t x, std::int32_t y,
                             std::uint16_t code, const std::uint8_t* outline, std::uint32_t outlineBytes) {
  // Refused here because a null outline would make CharRecord write a plain character record
  // instead.
  if (!outline) return nullptr;
  return CharRecord(stream, box, x, y, code, outline, outlineBytes);
}

std::uint8_t* CmdCharString(OutputStream* stream, const RECTL& box, std::int32_t x, std::int32_t y,
                            const std::uint16_t* codes, const std::int16_t* advances, std::uint32_t characters,
                            std::uint32_t advanceCount) {
  // The character count must fit its u16 field, and advances come either once for the whole string
  // or once per character.
  if (characters > 0xFFFF || (advanceCount != 1 && advanceCount != characters)) return nullptr;
  // A single character with a single advance counts as per character and sets 0x80.
  const bool perCharacter = advanceCount == characters;
  // All advances come first, then all codes. Two characters sharing one advance need 2 + 4 = 6
  // bytes, rounded to 8, so the record has 44.
  const std::uint64_t body = 2ull * advanceCount + 2ull * characters;
  const std::uint64_t size = 36 + RoundUp4(body);
  std::uint8_t* r = Reserve(stream, size);
  if (!r) return nullptr;
  r[0] = CMD_CHAR_STRING;
  r[1] = 0;
  r[2] = perCharacter ? 0x80 : 0;
  r[3] = 0;
  PutU32(r + 4, static_cast<std::uint32_t>(size));
  PutBox(r + 8, box);
  PutI32(r + 24, x);
  PutI32(r + 28, y);
  PutU16(r + 32, characters);
  PutU16(r + 34, 0);
  std::uint8_t* at = r + 36;
  for (std::uint32_t i = 0; i < advanceCount; ++i, at += 2) PutU16(at, static_cast<std::uint16_t>(advances[i]));
  for (std::uint32_t i = 0; i < characters; ++i, at += 2) PutU16(at, codes[i]);
  std::memset(at, 0, static_cast<std::size_t>(r + size - at));
  return r;
}

// The space is reserved by the padded length while the record states the exact one. Exact 5 and
// padded 6 give 64 + 8 = 72 bytes, with zeros from 69 to 71. A glyph without data is allowed, and
// keep changes only the opcode.
std::uint8_t* CmdGlyph(OutputStream* stream, BOOL keep, const RECTL& box, std::uint8_t glyphFlags,
                       std::uint16_t code, std::int32_t cellX, std::int32_t cellY, std::int32_t bitmapX,
                       std::int32_t bitmapY, std::int32_t cx, std::int32_t cy, const std::uint8_t* data,
                       std::uint32_t paddedLength, std::uint32_t exactLength, std::uint8_t compression) {
  // The data field holds the padded length; more exact bytes than that would overrun it.
  if (exactLength > paddedLength || (paddedLength && !data)) return nullptr;
  const std::uint64_t size = 64 + RoundUp4(paddedLength);
  std::uint8_t* r = Reserve(stream, size);
  if (!r) return nullptr;
  r[0] = keep ? CMD_GLYPH_CACHED : CMD_GLYPH;
  r[1] = 0;
  r[2] = glyphFlags;
  r[3] = 0;
  PutU32(r + 4, static_cast<std::uint32_t>(size));
  PutBox(r + 8, box);
  PutI32(r + 24, cellX);
  PutI32(r + 28, cellY);
  // Offset of the data from the record's start, or 0 when there is none.
  PutU32(r + 32, paddedLength ? 64 : 0);
  PutI32(r + 36, bitmapX);
  PutI32(r + 40, bitmapY);
  PutI32(r + 44, cx);
  PutI32(r + 48, cy);
  PutU32(r + 52, exactLength);
  PutU32(r + 56, 0);
  PutU16(r + 60, code);
  r[62] = compression;
  r[63] = 0;
  // Guarded because data may be null for an empty glyph.
  if (exactLength) std::memcpy(r + 64, data, exactLength);
  std::memset(r + 64 + exactLength, 0, static_cast<std::size_t>(size - 64 - exactLength));
  return r;
}

std::uint8_t* CmdGlyphDownload(OutputStream* stream, std::uint8_t glyphFlags, std::uint16_t code, std::int32_t cx,
                               std::int32_t cy, const std::uint8_t* data, std::uint32_t paddedLength,
                               std::uint32_t exactLength, std::uint8_t compression) {
  // Unlike CmdGlyph, an empty glyph is refused: this record carries no box or position, only the
  // bitmap and its measures.
  if (!data || paddedLength == 0 || exactLength == 0 || exactLength > paddedLength) return nullptr;
  const std::uint64_t size = 28 + RoundUp4(paddedLength);
  std::uint8_t* r = Reserve(stream, size);
  if (!r) return nullptr;
  r[0] = CMD_GLYPH_DOWNLOAD;
  r[1] = 0;
  r[2] = glyphFlags;
  r[3] = 0;
  PutU32(r + 4, static_cast<std::uint32_t>(size));
  PutU32(r + 8, exactLength);
  PutI32(r + 12, cx);
  PutI32(r + 16, cy);
  PutU32(r + 20, 0);
  PutU16(r + 24, code);
  r[26] = compression;
  r[27] = 0;
  std::memcpy(r + 28, data, exactLength);
  // Clears both the gap between exact and padded length and the rounding to 4.
  std::memset(r + 28 + exactLength, 0, static_cast<std::size_t>(size - 28 - exactLength));
  return r;
}

std::uint8_t* CmdGlyphString(OutputStream* stream, const RECTL& box, std::uint8_t glyphFlags, std::int32_t x,
                             std::int32_t y, const GlyphStringItem* items, std::uint32_t count) {
  if (count > 0xFFFF) return nullptr;
  // Six bytes per item, so an odd count leaves two bytes to clear: three items take 18, rounded to
  // 20, in a record of 56.
  const std::uint64_t size = 36 + RoundUp4(6ull * count);
  std::uint8_t* r = Reserve(stream, size);
  if (!r) return nullptr;
  r[0] = CMD_GLYPH_STRING;
  r[1] = 0;
  r[2] = glyphFlags;
  r[3] = 0;
  PutU32(r + 4, static_cast<std::uint32_t>(size));
  PutBox(r + 8, box);
  PutI32(r + 24, x);
  PutI32(r + 28, y);
  PutU16(r + 32, count);
  PutU16(r + 34, 0);
  std::uint8_t* at = r + 36;
  for (std::uint32_t i = 0; i < count; ++i, at += 6) {
    // Offsets are signed; the cast keeps their two's complement bits, so a reader must take them
    // back as signed 16-bit values.
    PutU16(at, static_cast<std::uint16_t>(items[i].dx));
    PutU16(at + 2, static_cast<std::uint16_t>(items[i].dy));
    PutU16(at + 4, items[i].code);
  }
  std::memset(at, 0, static_cast<std::size_t>(r + size - at));
  return r;
}

// A fixed 16 bytes without a size field, as offset 4 holds the width. OpenPage passes the
// printable area in dots and the same resolution for both axes.
std::uint8_t* CmdBeginPage(OutputStream* stream, std::int32_t width, std::int32_t height, std::int16_t xResolution,
                           std::int16_t yResolution) {
  std::uint8_t* r = OutReserve(stream, 16);
  if (!r) return nullptr;
  r[0] = CMD_BEGIN_PAGE;
  r[1] = r[2] = r[3] = 0;
  PutI32(r + 4, width);
  PutI32(r + 8, height);
  PutU16(r + 12, static_cast<std::uint16_t>(xResolution));
  PutU16(r + 14, static_cast<std::uint16_t>(yResolution));
  return r;
}

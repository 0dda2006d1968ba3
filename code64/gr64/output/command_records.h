// The command records of a page and their writers. Each writer reserves its record in the
// PDEV's chunk list (OutReserve), writes every byte of it (little-endian fields, spare and
// padding bytes 0) and returns a pointer to it, or null when it could not be written; the
// producer then fails its hook.
#pragma once

#include "output/out_stream.h"
#include "output/record_sources.h"

#include "windows.h"
#include "winspool.h"  // RECTL

#include <cstdint>

// Opcodes.
inline constexpr std::uint8_t CMD_RECT = 0x10;
inline constexpr std::uint8_t CMD_PATH_CURVES = 0x11;
inline constexpr std::uint8_t CMD_PATH_LINES = 0x12;
inline constexpr std::uint8_t CMD_SPANS = 0x13;
inline constexpr std::uint8_t CMD_IMAGE = 0x20;
inline constexpr std::uint8_t CMD_COLOR = 0x30;
inline constexpr std::uint8_t CMD_ROP = 0x31;
inline constexpr std::uint8_t CMD_BK_MODE = 0x32;
inline constexpr std::uint8_t CMD_PEN_WIDTH = 0x33;
inline constexpr std::uint8_t CMD_PEN_STYLE_OFFSET = 0x34;
inline constexpr std::uint8_t CMD_PEN_CAP = 0x35;
inline constexpr std::uint8_t CMD_PEN_JOIN = 0x36;
inline constexpr std::uint8_t CMD_CLIP_RESET = 0x37;
inline constexpr std::uint8_t CMD_BRUSH = 0x40;
inline constexpr std::uint8_t CMD_FONT = 0x50;
inline constexpr std::uint8_t CMD_CHAR = 0x51;
inline constexpr std::uint8_t CMD_CHAR_STRING = 0x52;
inline constexpr std::uint8_t CMD_GLYPH_CACHED = 0x53;
inline constexpr std::uint8_t CMD_GLYPH_DOWNLOAD = 0x54;
inline constexpr std::uint8_t CMD_GLYPH_STRING = 0x55;
inline constexpr std::uint8_t CMD_FONT_CACHED = 0x56;
inline constexpr std::uint8_t CMD_GLYPH = 0x57;
inline constexpr std::uint8_t CMD_BEGIN_PAGE = 0x60;
inline constexpr std::uint8_t CMD_END_PAGE = 0x61;

// Rectangle kinds.
inline constexpr std::uint8_t RECT_FILL = 1;  // 40 bytes, the box twice
inline constexpr std::uint8_t RECT_CLIP = 5;  // 24 bytes

// Image flags word: bits 0-7 go to byte 2, bits 8-15 to byte 3, bits 16-23 to byte 1.
inline constexpr std::uint32_t IMAGE_FORMAT_MASK = 0x0F;  // 0 one bit, 1 four, 2 eight, 4 24 bits
inline constexpr std::uint32_t IMAGE_GREY = 0x10;
inline constexpr std::uint32_t IMAGE_NO_PALETTE = 0x20;  // set by the writers whenever no palette follows
inline constexpr std::uint32_t IMAGE_FROM_BLT_SOURCE = 0x80;
inline constexpr std::uint32_t IMAGE_RASTER_MODE = 0x400;  // byte 3 bit 0x04: the PDEV renders bands
inline constexpr std::uint32_t IMAGE_HOST_ICM = 0x800;
inline constexpr std::uint32_t IMAGE_REDUCED = 0x20000;
inline constexpr std::uint32_t kImageHeaderSize = 56;
inline constexpr std::uint32_t kImagePieceLimit = 0x100000;  // rows per piece fit in 1 MiB

// Colour flags (byte 2 of 0x30).
inline constexpr std::uint8_t COLOR_ALWAYS = 0x01;
inline constexpr std::uint8_t COLOR_BACKGROUND = 0x08;
inline constexpr std::uint8_t COLOR_PEN = 0x10;
inline constexpr std::uint8_t COLOR_TEXT = 0x40;
inline constexpr std::uint8_t COLOR_HOST_ICM = 0x80;

std::uint8_t* CmdRect(OutputStream* stream, const RECTL& box, const RECTL& secondBox, std::uint8_t kind);

// The 56 bytes of an image record's header at `r`: opcode, the three flag bytes, the
// size, the destination box, the source point and size, and the destination again. Every
// writer of image records puts its header through this.
void CmdPutImageHeader(std::uint8_t* r, std::uint32_t flags, std::uint32_t size, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height, std::int32_t sourceX, std::int32_t sourceY,
                       std::uint32_t sourceWidth, std::uint32_t sourceRows);

// An image in pieces of whole rows of at most 1 MiB each (at least one row). `firstRow` is
// the top row of the image; further rows lie one source stride on, or back when
// `bottomUp`. A 24-bit image on a monochrome job is sent as eight-bit grey. A record that
// cannot be finished is taken out of the stream again (or, when part of it has left
// already, the output is marked failed).
std::uint8_t* CmdImage(OutputStream* stream, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       std::int32_t sourceX, std::int32_t sourceY, std::uint32_t sourceWidth,
                       std::uint32_t sourceRows, std::uint32_t flags, const std::uint8_t* firstRow,
                       const std::uint8_t* palette, BOOL bottomUp);
// The same record in one reservation, without the grey conversion.
std::uint8_t* CmdImageWhole(OutputStream* stream, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, std::int32_t sourceX, std::int32_t sourceY,
                            std::uint32_t sourceWidth, std::uint32_t sourceRows, std::uint32_t flags,
                            const std::uint8_t* firstRow, const std::uint8_t* palette, BOOL bottomUp);

std::uint8_t* CmdColor(OutputStream* stream, const ColorState& state);
// PATCOPY (0xF0) is sent as SRCCOPY (0xCC).
std::uint8_t* CmdRop(OutputStream* stream, std::uint8_t rop3);
std::uint8_t* CmdBkMode(OutputStream* stream, std::uint8_t mode);
std::uint8_t* CmdPenWidth(OutputStream* stream, std::int16_t width, std::uint32_t dashMask, std::uint8_t styleUnit);
std::uint8_t* CmdPenStyleOffset(OutputStream* stream, std::uint8_t offset);
std::uint8_t* CmdPenCap(OutputStream* stream, std::uint8_t cap);
std::uint8_t* CmdPenJoin(OutputStream* stream, std::uint8_t join, std::uint32_t miterLimit);
std::uint8_t* CmdClipReset(OutputStream* stream);
std::uint8_t* CmdEndPage(OutputStream* stream);
// Solid brushes, two-colour tiles and one-bit or 24-bit colour tiles; any other brush
// writes nothing and fails.
std::uint8_t* CmdBrush(OutputStream* stream, const RealizedBrush& brush);
// The printer takes the origin from the brush record: nothing to write.
BOOL CmdBrushOrigin(OutputStream* stream, const RealizedBrush& brush);
std::uint8_t* CmdFont(OutputStream* stream, const TextFontDescriptor& font);
std::uint8_t* CmdFontCached(OutputStream* stream, const TextFontDescriptor& font);
std::uint8_t* CmdChar(OutputStream* stream, const RECTL& box, std::int32_t x, std::int32_t y, std::uint16_t code);
std::uint8_t* CmdCharOutline(OutputStream* stream, const RECTL& box, std::int32_t x, std::int32_t y,
                             std::uint16_t code, const std::uint8_t* outline, std::uint32_t outlineBytes);
// One advance per character (flag 0x80) or one shared advance; any other count fails.
std::uint8_t* CmdCharString(OutputStream* stream, const RECTL& box, std::int32_t x, std::int32_t y,
                            const std::uint16_t* codes, const std::int16_t* advances, std::uint32_t characters,
                            std::uint32_t advanceCount);
// 0x53 when `keep` (the printer may keep it in its glyph cache), 0x57 when not.
std::uint8_t* CmdGlyph(OutputStream* stream, BOOL keep, const RECTL& box, std::uint8_t glyphFlags,
                       std::uint16_t code, std::int32_t cellX, std::int32_t cellY, std::int32_t bitmapX,
                       std::int32_t bitmapY, std::int32_t cx, std::int32_t cy, const std::uint8_t* data,
                       std::uint32_t paddedLength, std::uint32_t exactLength, std::uint8_t compression);
// A download without data writes nothing and fails.
std::uint8_t* CmdGlyphDownload(OutputStream* stream, std::uint8_t glyphFlags, std::uint16_t code, std::int32_t cx,
                               std::int32_t cy, const std::uint8_t* data, std::uint32_t paddedLength,
                               std::uint32_t exactLength, std::uint8_t compression);
std::uint8_t* CmdGlyphString(OutputStream* stream, const RECTL& box, std::uint8_t glyphFlags, std::int32_t x,
                             std::int32_t y, const GlyphStringItem* items, std::uint32_t count);
std::uint8_t* CmdBeginPage(OutputStream* stream, std::int32_t width, std::int32_t height, std::int16_t xResolution,
                           std::int16_t yResolution);

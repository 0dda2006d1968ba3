// The drawing state a vector page sends before its drawing records: raster operation,
// background mode, colours, brush and pen. The PDEV remembers what the printer holds, so
// a state record is written only when its value changed (the caches of pdev.h).
#pragma once

#include "entry/pdev.h"
#include "output/record_sources.h"

#include <array>
#include <cstdint>

// What the pen records carry (PenFromLineAttrs fills it, DrawSetPen sends it).
struct PenAttributes {
  std::int16_t reserved;
  std::uint16_t styleUnit;
  std::uint16_t lineJoin;   // 0 round, 1 bevel, 2 miter
  std::uint16_t endCap;     // 0 round, 1 butt, 2 square
  std::uint16_t width;      // device pixels
  std::uint16_t styleOffset;
  std::uint32_t miterLimit;   // 24.8 fixed point
  std::uint32_t dashPattern;  // all ones: solid
  std::uint32_t color;        // as GDI gives it
};

// ROP3 codes that use only the pattern and the destination, as their ROP2 (R2_*) code; 0
// for every other ROP3.
extern const std::array<std::uint8_t, 256> Rop3ToRop2;
// The ROP3 the printer receives for a ROP2 code (index 0: 0xCC).
extern const std::array<std::uint8_t, 17> Rop2ToRop3;

// Bits 16 to 23 of a 32-bit raster operation (SRCCOPY gives 0xCC).
std::uint8_t DrawRop3Byte(std::uint32_t rop);
// The MIX of a ROP4: the ROP2 of its low byte, the ROP2 of its second byte in bits 8-15.
MIX DrawMixFromRop4(ROP4 rop4);
// Rop2ToRop3 of a ROP2 code; 0xCC above 16.
std::uint8_t DrawRop3FromRop2(std::uint8_t rop2);
// Foreground mix, background mode (1 when the background operation is R2_NOP, else 2)
// and pen colour present from a MIX. Always TRUE.
BOOL DrawSetMix(Pdev* pdev, MIX mix, ColorState* state, BOOL withPen);
// The device brush of a BRUSHOBJ: the PDEV's solid brush filled for a solid colour, the
// realised brush of a pattern (origin's low 8 bits), null without a brush or when the
// pattern cannot be realised.
RealizedBrush* DrawGetBrush(Pdev* pdev, SURFOBJ* surface, BRUSHOBJ* brush, const POINTL* origin);

// Each writes its record when the printer does not hold the value yet; FALSE when the
// record cannot be written (the cache is then left as it was).
BOOL DrawSetRop(Pdev* pdev, std::uint8_t rop3);
BOOL DrawSetBkMode(Pdev* pdev, std::uint8_t mode);
// A 24-bit tile goes under the colour balance of graphics, or of images for `forImage`.
BOOL DrawSetBrush(Pdev* pdev, const RealizedBrush* brush, bool forImage = false);
BOOL DrawSetColors(Pdev* pdev, const ColorState* state);
BOOL DrawSetPen(Pdev* pdev, const PenAttributes& pen);

// Blue-green-red to red-green-blue: bytes 0 and 2 exchanged, byte 3 cleared.
void DrawSwapRedBlue(std::uint32_t* color);
// The foreground and background colours, and the pen colour when it is not 0.
void DrawSwapStateColors(ColorState* state);

// Ternary raster operations. A ROP3 byte is the truth table over pattern (0xF0), source
// (0xCC) and destination (0xAA); it applies bit by bit to whole pixel values.
#pragma once

#include <cstdint>

namespace zunt::raster {

inline uint32_t ApplyRop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  switch (rop) {  // the common ones without the general sum
    case 0x00: return 0;
    case 0xFF: return ~0u;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x55: return ~d;
    case 0x33: return ~s;
    case 0x5A: return p ^ d;
    case 0xC0: return p & s;
    case 0xB8: return ((d ^ p) & s) ^ p;
    case 0xE2: return ((p ^ d) & s) ^ d;
  }
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((rop >> i) & 1)) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

// A binary mix (R2_BLACK 1 to R2_WHITE 16) of a pen value with the destination: bit
// (pen << 1 | destination) of the code less one is the result, bit by bit.
inline uint32_t ApplyRop2(int mix, uint32_t pen, uint32_t d) {
  const unsigned table = static_cast<unsigned>(mix - 1) & 0xF;
  uint32_t r = 0;
  for (unsigned i = 0; i < 4; ++i) {
    if (!((table >> i) & 1)) continue;
    r |= ((i & 2) ? pen : ~pen) & ((i & 1) ? d : ~d);
  }
  return r;
}

inline bool Rop3UsesSource(uint8_t rop) { return ((rop >> 2) ^ rop) & 0x33; }
inline bool Rop3UsesPattern(uint8_t rop) { return ((rop >> 4) ^ rop) & 0x0F; }
inline bool Rop3UsesDestination(uint8_t rop) { return ((rop >> 1) ^ rop) & 0x55; }

// A ROP4 word: the low byte applies where the mask bit is 1 (or everywhere without a
// mask), the high byte where it is 0.
inline uint8_t Rop4Foreground(uint32_t rop4) { return static_cast<uint8_t>(rop4); }
inline uint8_t Rop4Background(uint32_t rop4) { return static_cast<uint8_t>(rop4 >> 8); }
inline bool Rop4UsesMask(uint32_t rop4) { return Rop4Foreground(rop4) != Rop4Background(rop4); }

}  // namespace zunt::raster

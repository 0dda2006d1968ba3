// The little-endian fields of command records, for every writer of them.
#pragma once

#include "windows.h"
#include "winspool.h"  // RECTL

#include <cstdint>

inline void PutU16(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutU32(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
  at[2] = static_cast<std::uint8_t>(v >> 16);
  at[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void PutI32(std::uint8_t* at, std::int32_t v) { PutU32(at, static_cast<std::uint32_t>(v)); }

// A box: left, top, right, bottom.
inline void PutBox(std::uint8_t* at, const RECTL& box) {
  PutI32(at, box.left);
  PutI32(at + 4, box.top);
  PutI32(at + 8, box.right);
  PutI32(at + 12, box.bottom);
}

// The four bytes that open most records: opcode, 0, a byte of the record's own, 0.
inline void PutRecordStart(std::uint8_t* at, std::uint8_t opcode, std::uint8_t byte2) {
  at[0] = opcode;
  at[1] = 0;
  at[2] = byte2;
  at[3] = 0;
}

// The job-name line of the first page: "@PJL SET JOBNAME = " and a double quote, the
// document name, a double quote, CR and LF, in one 0xF3 block of at most 255 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kJobNamePrefixSize = 20;  // "@PJL SET JOBNAME = \""
inline constexpr std::size_t kJobNameMaxBytes = 232;   // 255 - the prefix - the 3 closing bytes
inline constexpr std::size_t kJobNameLineMax = kJobNamePrefixSize + kJobNameMaxBytes + 3;

// Writes the line for `name` (multibyte, `length` bytes) into `line` and returns its
// size. At most 232 bytes of the name are taken, in whole characters of the system code
// page (a lead byte in the last place is dropped); a double quote becomes a single
// quote, and a byte below 0x20 or 0x7F a space, so a title can neither end the quoted
// value nor the PJL line, nor leave PJL.
std::size_t JobNameLine(const char* name, std::size_t length, char (&line)[kJobNameLineMax]);

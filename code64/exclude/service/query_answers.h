// How the service library's read queries hand their answer to an outside application:
// (buffer size, buffer, needed length) → 0 copied, 1 too small (the needed length is
// given and nothing is written), -1 failure. The needed length counts every NUL; 0 means
// there is nothing to hand over. A null buffer counts as a buffer of size 0.
#pragma once
#include "zunt/pjl/pjl_commands.h"

#include <cstdint>
#include <functional>

inline constexpr std::int32_t kExcReadDone = 0;
inline constexpr std::int32_t kExcReadTooSmall = 1;
inline constexpr std::int32_t kExcReadFailed = -1;

// Sets *length to `needed` (when the pointer is given) and copies `needed` bytes when
// they fit. Nothing to hand over (needed 0) is done whatever the buffer.
std::int32_t ExcAnswerBytes(const void* bytes, std::int32_t needed, std::int32_t size, void* buffer,
                            std::int32_t* length);

// The words of the value rows that `counts` picks, in row order, each with its NUL, and
// a final NUL; nothing (length 0) when no row counts. -1 when the per-row length table
// cannot be had.
std::int32_t ExcAnswerWordList(const PjlValueList& list, const std::function<bool(const PjlValueRow&)>& counts,
                               std::int32_t size, void* buffer, std::int32_t* length);

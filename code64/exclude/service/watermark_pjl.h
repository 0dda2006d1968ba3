// The watermarks of the stored stamps as PJL SET lines, for an application that writes
// its own job header: one block of lines per stamp of the asked kind, the names and words
// of each line from the printer description's option nodes of the watermark items.
#pragma once
#include "service/exclusion_handle.h"

#include <cstdint>

// Which watermarks a template row serves: text, image, or both (any of bits 0xF0).
inline constexpr std::uint32_t kWatermarkText = 0;
inline constexpr std::uint32_t kWatermarkImage = 1;
inline constexpr std::uint32_t kWatermarkBoth = 0x10;
// A row whose line is a fixed name and word of WatermarkPjlLiterals.
inline constexpr std::uint32_t kWatermarkLiteralPair = 256;

struct WatermarkPjlRow {
    std::uint32_t selector;
    std::int32_t skip;  // rows left out after this row's line (see WatermarkLines)
    std::uint32_t kind; // 1 choice, 4 Boolean, 8 number, 16 text, 256 literal pair
    std::int32_t item;  // for a literal pair: the index of its name in WatermarkPjlLiterals
};
static_assert(sizeof(WatermarkPjlRow) == 16);

inline constexpr int kWatermarkPjlRowCount = 18;
extern const WatermarkPjlRow WatermarkPjlTemplate[kWatermarkPjlRowCount];
// Name and word of the literal pair: WMKORDER = PAPER.
extern const char* const WatermarkPjlLiterals[2];

// Appends the lines of the watermark items as they stand for the selector (text or
// image), and a NUL when any line was written. A row of an item without a node with a
// command pair, or whose value gives no word, writes nothing. False when the buffer
// could not grow.
bool WatermarkLines(PjlTextBuffer& out, DriverContext* ctx, std::uint32_t selector);

// The lines of every stored stamp of the kind (`selector` 0 text watermarks, else image
// watermarks), each block ended by a NUL and the whole by one more; nothing (length 0)
// when no stamp is of that kind. The device mode is put back afterwards, while the
// watermark members of the work section keep the last stamp. Buffer convention of the
// read exports; -1 for a handle without context or when memory runs out.
std::int32_t ExcListWatermarks(ExcHandle& handle, std::int32_t selector, std::int32_t size, void* buffer,
                               std::int32_t* length);

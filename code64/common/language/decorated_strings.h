// Decorations of loaded strings: some string ids get a current setting added to their
// text (a tray name, a free size with its size, the display unit, the free-size
// limits), as the decoration table says. Every decoration is bounded by the caller's
// capacity.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>

// One row of the decoration table: the first row with a string id decides.
struct ResDecorationRow {
    std::uint32_t stringId;
    std::uint32_t argument;
    std::uint32_t kind;
};
static_assert(sizeof(ResDecorationRow) == 12);

// The table's rows, ended by a zero row.
const ResDecorationRow* ResGetDecorationTable();
inline constexpr std::size_t kResDecorationRows = 79;

// Applies the decoration of the string id's row, if any, to the text in `buffer`
// (`capacity` characters, terminator included).
void ResDecorateString(DriverContext* ctx, std::uint16_t id, WCHAR* buffer, std::int32_t capacity);

// The record of module event 16 (decoration kind 4): a module may change the text, which
// holds kResDecorationEventChars characters with the terminator.
inline constexpr std::uint32_t kResDecorationEvent = 16;
inline constexpr std::size_t kResDecorationEventChars = 1025;
struct ResDecorationEventRecord {
    std::uint32_t stringId;
    WCHAR* buffer;
};

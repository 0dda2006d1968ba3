// The job strings the interface library hands the graphics library with the private
// escape 122 at the start of every document: rows of a key, the id of the string in the
// language resource library and its text, ended by an all-zero row.
#pragma once
#include "base/wintypes.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kEscSetJobStrings = 122;
// Characters of a row's text, the terminating zero included.
inline constexpr std::size_t kJobStringChars = 261;

struct JobStringRow {
    std::uint16_t key;       // 731, 733 or 735; 0 ends the table
    std::uint16_t stringId;  // 15000, 15001, 15002 for the three keys
    WCHAR text[kJobStringChars];
};
static_assert(sizeof(JobStringRow) == 526);
static_assert(offsetof(JobStringRow, stringId) == 2);
static_assert(offsetof(JobStringRow, text) == 4);

// The three rows and the zero row, as sent and as the graphics library keeps them.
inline constexpr std::size_t kJobStringRows = 4;
struct JobStringTable {
    JobStringRow rows[kJobStringRows];
};
static_assert(sizeof(JobStringTable) == 2104);

struct JobStringKey {
    std::uint16_t key;
    std::uint16_t stringId;
};
inline constexpr JobStringKey kJobStringKeys[kJobStringRows - 1] = {{731, 15000}, {733, 15001}, {735, 15002}};

// The table with its keyed rows and empty texts, as both libraries start it.
constexpr JobStringTable JobStringsEmpty() {
    JobStringTable table{};
    for (std::size_t i = 0; i < kJobStringRows - 1; ++i) {
        table.rows[i].key = kJobStringKeys[i].key;
        table.rows[i].stringId = kJobStringKeys[i].stringId;
    }
    return table;
}

// The string id of the row with that key, 0 when no row has it (a key of 0 neither).
constexpr std::uint16_t JobStringIdForKey(std::uint16_t key) {
    for (const JobStringKey& row : kJobStringKeys)
        if (key != 0 && row.key == key) return row.stringId;
    return 0;
}

// The graphics library's job strings: each PDEV keeps its own table of the three keyed
// rows and the zero row, whose texts escape 122 replaces by position. The header writer
// of the localised job strings loads each text afresh from the language resource
// library, into a buffer of its own.
#pragma once

#include "zunt/api/job_string_table.h"

#include <cstddef>
#include <cstdint>

// The library's own rows with empty texts.
void JobStringsInit(JobStringTable* table);

// Escape 122: for each row of `table` until its zero row, the text of the input row at
// the same position (whatever its key), at most 260 characters and a terminator, and
// never more than the `size` bytes of `input` hold. A null input changes nothing.
void JobStringsReplace(JobStringTable* table, const void* input, std::size_t size);

// The first row with that key; null when none (a key of 0 finds nothing).
const JobStringRow* JobStringFind(const JobStringTable* table, std::uint16_t key);


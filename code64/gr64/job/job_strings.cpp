#include "job/job_strings.h"

#include <algorithm>
#include <cstring>

void JobStringsInit(JobStringTable* table) {
  if (table) *table = JobStringsEmpty();
}

void JobStringsReplace(JobStringTable* table, const void* input, std::size_t size) {
  if (!table || !input) return;
  const auto* bytes = static_cast<const std::uint8_t*>(input);
  for (std::size_t i = 0; i < kJobStringRows && table->rows[i].key != 0; ++i) {
    JobStringRow& row = table->rows[i];
    // The input row's text starts past its key and string id; a row the input does not
    // reach leaves its text as it was.
    const std::size_t start = i * sizeof(JobStringRow) + offsetof(JobStringRow, text);
    if (start >= size) break;
    const std::size_t available = std::min((size - start) / sizeof(WCHAR), kJobStringChars - 1);
    std::size_t n = 0;
    for (; n < available; ++n) {
      WCHAR c;
      std::memcpy(&c, bytes + start + n * sizeof(WCHAR), sizeof c);
      if (c == 0) break;
      row.text[n] = c;
    }
    std::fill(row.text + n, row.text + kJobStringChars, u'\0');
  }
}

const JobStringRow* JobStringFind(const JobStringTable* table, std::uint16_t key) {
  if (!table || key == 0) return nullptr;
  for (const JobStringRow& row : table->rows) {
    if (row.key == 0) break;
    if (row.key == key) return &row;
  }
  return nullptr;
}

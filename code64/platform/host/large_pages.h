// Internal: large pages for large bitmaps. Each small page of fresh memory costs a fault
// when first touched, and on some machines a fault costs more than filling the page; a
// large page (2 MiB) holds 512 of them. A bitmap the size of a band or a page asks for
// them right after it is allocated, before its first write.
#pragma once

#include <cstddef>

namespace zunt::win {

// Asks the system to back the whole large pages inside [data, data + size) with large
// pages. Only a hint: where the system refuses (or has none), nothing changes.
void AdviseLargePages(void* data, std::size_t size);

}  // namespace zunt::win

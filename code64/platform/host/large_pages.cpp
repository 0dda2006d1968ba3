/*
 * Rounds a buffer inward to 2 MiB boundaries and passes what is left to madvise.
 */
#include "host/large_pages.h"

#include <cstdint>
#include <sys/mman.h>

namespace zunt::win {

void AdviseLargePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (at + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (at + size) & ~(kLargePage - 1);
  // A buffer from 1 to 4 MiB advises 2 to 4; one from 3 to 5 rounds to 4 and 4, so nothing.
  if (data && end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace zunt::win

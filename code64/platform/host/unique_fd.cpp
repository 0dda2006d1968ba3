/*
 * Stores the new descriptor, then closes the old one.
 */
#include "host/unique_fd.h"

#include <unistd.h>

namespace zunt::win {

bool UniqueFd::Reset(int fd) {
  const int old = std::exchange(fd_, fd);
  // Nothing held counts as success.
  return old < 0 || close(old) == 0;
}

}  // namespace zunt::win

// Internal: the stored security descriptors of files opened for reading, kept by each
// process so that opening a settled file again need not read its extended attribute.
//
// An entry names the file by host path and holds for one device, inode and change time.
// Writing the descriptor (by any process) moves the file's change time, and so does every
// other change of the file, so an open that finds its descriptor's stat differing from the
// entry reads the descriptor again. Only descriptors of settled files are kept (their last
// change 50 ms older than the read), since a change in the same tick of the file system's
// clock could otherwise leave the change time as it was. The entries are bounded (the
// memory starts again past 256 files) and an entry is replaced in place, so a process
// opening the same files over and over holds the same blocks for them.
#pragma once

#include "base/wintypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zunt::win {

struct KeptDescriptor {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t changedSec = 0;
  int64_t changedNsec = 0;
  bool present = false;       // false: the file has no stored descriptor
  std::vector<BYTE> bytes;    // the self-relative descriptor when present

  const std::vector<BYTE>* Stored() const { return present ? &bytes : nullptr; }
  // Whether the entry still describes the file `st` was taken of.
  bool Holds(const struct stat& st) const;
};

// The entry kept for the host path, or null.
std::shared_ptr<const KeptDescriptor> FindKeptDescriptor(const std::string& host);

// A clock reading to take just before reading a descriptor, for KeepDescriptor.
int64_t DescriptorReadTime();

// Keeps what was read of the file at `host` (`st` from an fstat of the descriptor it was
// read through, before or after the read; `readAt` from DescriptorReadTime just before
// the read), when its last change is far enough behind the read; otherwise leaves any
// entry of the path, which cannot hold for the file as it now is.
void KeepDescriptor(const std::string& host, const struct stat& st, int64_t readAt, bool present,
                    std::vector<BYTE> bytes);

}  // namespace zunt::win

// Internal: the kernel object behind a file handle.
#pragma once

#include <memory>
#include <string>

#include "base/kernel_object.h"
#include "host/unique_fd.h"

namespace zunt::win {

struct FileObject : KernelObject {
  UniqueFd fd;
  std::string host;
  DWORD access = 0;  // mapped rights
  bool directory = false;
  bool deleteOnClose = false;
  bool archiveMarked = false;  // ARCHIVE already set since the open (the descriptor
                               // also holds the share state: files/share_modes.h)

  ObjectKind Kind() const override { return ObjectKind::File; }
  ~FileObject() override;
};

std::shared_ptr<FileObject> LookupFile(HANDLE handle);

}  // namespace zunt::win

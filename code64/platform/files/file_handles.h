// Internal: the kernel object behind a file handle.
#pragma once

#include "base/kernel_object.h"
#include "host/generations.h"
#include "host/unique_fd.h"

#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace zunt::win {

struct FileObject : KernelObject {
  UniqueFd fd;
  std::string host;
  DWORD access = 0;  // mapped rights
  bool directory = false;
  bool deleteOnClose = false;
  bool archiveMarked = false;  // ARCHIVE already set since the open (the descriptor
                               // also holds the share state: files/share_modes.h)
  UniqueFd shareSlot;          // the share state's second description, when it needs one
  // The file's state taken once the open stood, kept only by a handle that reads and
  // shares no writing: no handle can then change the size or the content, so only
  // SetFileTime (counted by its generation) can move what the state says.
  std::optional<struct stat> kept;
  std::optional<GenerationStamp> keptTimes;

  ObjectKind Kind() const override { return ObjectKind::File; }
  ~FileObject() override;
};

std::shared_ptr<FileObject> LookupFile(HANDLE handle);

// The file's state: the kept one while it holds, else asked of the host.
bool FileState(const FileObject& f, struct stat& st);

}  // namespace zunt::win

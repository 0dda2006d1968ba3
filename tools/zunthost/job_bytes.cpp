#include "job_bytes.h"

#include "host_common.h"

#include "host/host_file.h"

#include <sys/mman.h>
#include <sys/stat.h>

namespace zunthost {

JobBytes::JobBytes(const std::string& path, const std::string& command) {
  // The descriptor is the host layer's, closed once the file is mapped.
  const zunt::win::UniqueFd fd = zunt::win::OpenHostFileForReading(path);
  struct stat st {};
  if (fd.Valid() && fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* at = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd.Get(), 0);
    if (at != MAP_FAILED) {
      mapped_ = static_cast<const std::uint8_t*>(at);
      size_ = static_cast<std::size_t>(st.st_size);
    }
  }
  if (!mapped_) {
    read_ = ReadHostFile(path, command);
    size_ = read_.size();
  }
}

JobBytes::~JobBytes() {
  if (mapped_) munmap(const_cast<std::uint8_t*>(mapped_), size_);
}

}  // namespace zunthost

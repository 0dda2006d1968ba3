// A job file mapped for reading, so that the decoder and the renderer read its records where
// they lie (a copy of a large job costs its whole size in memory and a fault on every page
// of it); its bytes read whole where it cannot be mapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zunthost {

class JobBytes {
 public:
  // Throws HostError, naming `command`, when the file cannot be read.
  JobBytes(const std::string& path, const std::string& command);
  ~JobBytes();
  JobBytes(const JobBytes&) = delete;
  JobBytes& operator=(const JobBytes&) = delete;
  const std::uint8_t* Data() const { return mapped_ ? mapped_ : read_.data(); }
  std::size_t Size() const { return size_; }

 private:
  const std::uint8_t* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::vector<std::uint8_t> read_;
};

}  // namespace zunthost

// A job file read for the decoder and the renderer in pieces where they ask for them, so
// that reading a job back costs a few buffers whatever its size (a job of gigabytes, a
// banner printed at full resolution, never sits in memory, mapped or copied).
#pragma once

#include "zunt_decode.h"

#include "host/host_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zunthost {

class JobFile final : public zuntdecode::ByteSource {
 public:
  // Throws HostError, naming `command`, when the file cannot be opened.
  JobFile(const std::string& path, const std::string& command);
  std::uint64_t Size() const override { return size_; }
  bool Read(std::uint64_t pos, std::size_t n, std::uint8_t* out) override;

 private:
  zunt::win::UniqueFd fd_;
  std::uint64_t size_ = 0;
};

// A printed job read back through the decoder, streamed: prints the job file's line and
// the decoder's summary, and returns the faults found in the job's bytes. A read-back that
// cannot run (the file gone, out of memory) does not undo the print: it says that the job
// was printed into `named` and why it could not be checked, and returns no fault.
std::vector<std::string> ReadBackPrintedJob(const std::string& hostPath, const std::string& named);

}  // namespace zunthost

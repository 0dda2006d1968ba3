/*
 * Gives the decoder a job file piece by piece and checks a finished print through it. JobFile
 * takes the size once, at opening, and bounds later reads by it. ReadBackPrintedJob passes a
 * JobFile to DecodeStream and turns an exception into a printed line and an empty list.
 */
#include "job_bytes.h"

#include "host_common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <sys/stat.h>
#include <utility>

namespace zunthost {

JobFile::JobFile(const std::string& path, const std::string& command) : fd_(zunt::win::OpenHostFileForReading(path)) {
  struct stat st {};
  if (!fd_.Valid() || fstat(fd_.Get(), &st) != 0)
    throw HostError(command + ": cannot read " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw HostError(command + ": " + path + " is not a file");
  size_ = static_cast<std::uint64_t>(st.st_size);
}

bool JobFile::Read(std::uint64_t pos, std::size_t n, std::uint8_t* out) {
  // Subtracting avoids the overflow pos + n could have: with 100 bytes, pos 96 and n 8, 8 > 4
  // refuses the read.
  if (pos > size_ || n > size_ - pos) return false;
  return zunt::win::ReadHostBytesAt(fd_.Get(), out, n, static_cast<std::int64_t>(pos));
}

std::vector<std::string> ReadBackPrintedJob(const std::string& hostPath, const std::string& named) {
  std::uint64_t size = 0;
  try {
    JobFile job(hostPath, "print");
    size = job.Size();
    std::printf("Job file: %s (%llu bytes)\n", hostPath.c_str(), static_cast<unsigned long long>(size));
    zuntdecode::Listener quiet;  // the summary is enough here; `zunthost decode` dumps it whole
    zuntdecode::Decoded decoded = zuntdecode::DecodeStream(job, {}, quiet);
    std::printf("%s\n", decoded.summary.c_str());
    // A plain return would copy the list, since it is a member of a local.
    return std::move(decoded.errors);
  } catch (const std::bad_alloc&) {
    // Caught before std::exception, its base; size lives outside the try and is 0 if opening
    // failed.
    std::printf("The job was printed into %s (%llu bytes); it is too large to read back here (out of memory)\n",
                named.c_str(), static_cast<unsigned long long>(size));
  } catch (const std::exception& e) {
    std::printf("The job was printed into %s; it could not be read back: %s\n", named.c_str(), e.what());
  }
  return {};
}

}  // namespace zunthost

#include "job_output_file.h"

#include "host_common.h"

#include "windows.h"

#include "base/machine.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace zunthost {

namespace {

// Reservations of runs that were killed before their job was written: "<stem>-p<pid>-<n>.part"
// whose process is gone. A process of the same id that runs now keeps them.
void RemoveStaleReservations(const std::u16string& folder) {
  zunt::win::MappedPath mapped;
  if (zunt::win::MapWindowsPath(folder, mapped) != ERROR_SUCCESS || !mapped.exists) return;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(mapped.host, ec)) {
    const std::string name = entry.path().filename().string();
    const std::size_t mark = name.rfind("-p");
    if (entry.path().extension() != ".part" || mark == std::string::npos) continue;
    const long pid = std::strtol(name.c_str() + mark + 2, nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace

JobOutputFile::JobOutputFile(const std::u16string& folder, const std::u16string& stem) : folder_(folder), stem_(stem) {
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    throw HostError("cannot make the job folder: " + ErrorText(GetLastError()));
  RemoveStaleReservations(folder);
  // The process id keeps runs apart; the number, a file a killed run of the same id left.
  const std::u16string base = folder + u"\\" + stem + u"-p" + Wide(std::to_string(getpid())) + u"-";
  for (int n = 0; n < 1000; ++n) {
    const std::u16string candidate = base + Wide(std::to_string(n)) + u".part";
    HANDLE file = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      reserved_ = candidate;
      return;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      throw HostError("cannot make the job file " + Narrow(candidate.c_str()) + ": " + ErrorText(GetLastError()));
  }
  throw HostError("cannot make a job file in " + Narrow(folder.c_str()) + ": every name is taken");
}

JobOutputFile::~JobOutputFile() {
  if (named_.empty() && !reserved_.empty()) DeleteFileW(reserved_.c_str());
}

const std::u16string& JobOutputFile::Name(DWORD jobId) {
  const std::u16string named = folder_ + u"\\" + stem_ + u"-" + Wide(std::to_string(jobId)) + u".zunt";
  // A file of that name is a job of an earlier machine's ids (the spooler's records were
  // reset): this job takes its place.
  if (!MoveFileExW(reserved_.c_str(), named.c_str(), MOVEFILE_REPLACE_EXISTING))
    throw HostError("cannot name the job file " + Narrow(named.c_str()) + ": " + ErrorText(GetLastError()));
  named_ = named;
  return named_;
}

}  // namespace zunthost

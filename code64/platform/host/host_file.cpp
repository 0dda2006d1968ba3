/*
 * Reads, rewrites, creates and appends to host files, handing many failures back as Windows codes.
 * A whole-file rewrite goes through ReplaceHostFile: CreateTempFileFor opens a temporary on the
 * target's file system, mode, attributes and content go into it, and a rename puts it in place, so
 * a reader opening the path finds the old file or the new one, not a mix. That path also sweeps
 * leftovers of dead writers from the machine's temporary folder, at intervals kept in statics
 * behind a mutex. Appends skip all this and write in place through a descriptor the caller may
 * keep open.
 */
#include "host/host_file.h"

#include "base/errors.h"
#include "base/machine.h"
#include "host/host_errors.h"
#include "host/host_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace zunt::win {
namespace {

// Copies the "user." extended attributes (Windows attributes, owner and DACL kept by the
// file area) from one file to another.
bool CopyUserAttributes(const std::string& from, int toFd) {
  ssize_t size = listxattr(from.c_str(), nullptr, 0);
  // A file system without attributes, or a source that is gone, leaves nothing to copy and counts
  // as success.
  if (size < 0) return errno == ENOTSUP || errno == ENOENT;
  if (size == 0) return true;
  std::vector<char> names(static_cast<size_t>(size));
  size = listxattr(from.c_str(), names.data(), names.size());
  if (size < 0) return false;
  // The list is names ended by NUL, back to back: for "user.a" and "user.bc" it is 15 bytes, and
  // `pos` goes 0, 7, 15.
  for (size_t pos = 0; pos < static_cast<size_t>(size);) {
    std::string name(names.data() + pos);
    pos += name.size() + 1;
    if (name.rfind("user.", 0) != 0) continue;
    ssize_t valueSize = getxattr(from.c_str(), name.c_str(), nullptr, 0);
    if (valueSize < 0) return false;
    std::vector<char> value(static_cast<size_t>(valueSize));
    // A value that grew or shrank since its size was asked fails the copy, so no cut value is
    // written.
    if (valueSize > 0 && getxattr(from.c_str(), name.c_str(), value.data(), value.size()) != valueSize) return false;
    if (fsetxattr(toFd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// The process's umask, read without changing it (umask() would race other threads).
mode_t ProcessUmask() {
  // Read once per process: a umask changed later goes unnoticed, and 022 stands when the line
  // cannot be read.
  static const mode_t mask = [] {
    mode_t value = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
      char line[256];
      while (std::fgets(line, sizeof line, f)) {
        unsigned int m = 0;
        if (std::sscanf(line, "Umask: %o", &m) == 1) {
          value = static_cast<mode_t>(m);
          break;
        }
      }
      std::fclose(f);
    }
    return value;
  }();
  return mask;
}

// Past this age a temporary file is stale whoever made it.
constexpr time_t kStaleTempSeconds = 3600;

// Sweeps the machine's temporary folder at the first write of this process on a machine,
// and again when a minute has passed since the last sweep, so a long-running process also
// clears what writers killed meanwhile left.
void SweepNowAndThen(const std::string& tempFolder) {
  static std::mutex lock;
  static std::string sweptFolder;
  static pid_t sweptBy = 0;  // a forked child is a process of its own
  static time_t sweptAt = 0;
  const time_t now = time(nullptr);
  {
    std::lock_guard<std::mutex> guard(lock);
    // Swept at 1000, a call at 1059 returns here and one at 1060 sweeps. The time is stamped
    // before the sweep, which runs outside the lock, so other threads need not wait.
    if (sweptFolder == tempFolder && sweptBy == getpid() && now - sweptAt < 60) return;
    sweptFolder = tempFolder;
    sweptBy = getpid();
    sweptAt = now;
  }
  RemoveStaleTempFiles(tempFolder);
}

// Writes all of `size` bytes, through interruptions; false with errno set otherwise.
bool WriteAll(int fd, const char* data, size_t size, size_t& done) {
  done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // write sets no errno when it returns 0; ENOSPC lets the callers report a full disk.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

DWORD ReadHostFile(const std::string& path, std::string& out) {
  HostPathInfo ignored;
  return ReadHostFile(path, out, ignored);
}

DWORD ReadHostFile(const std::string& path, std::string& out, HostPathInfo& state) {
  out.clear();
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) return ErrorFromErrno(errno, MissingIs::File, ERROR_READ_FAULT);
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0) return ErrorFromErrno(errno, MissingIs::File, ERROR_READ_FAULT);
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  // Taken from the open descriptor, so it describes the file whose bytes follow even if the path
  // is renamed over meanwhile.
  FillHostPathInfo(st, state);
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd.Get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ERROR_READ_FAULT;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return ERROR_SUCCESS;
}

// ZUNT-DEPARTURE: the temporary files of whole-file rewrites live in the machine's tmp/
// folder, which no Windows path reaches, rather than beside the file.
std::string MachineTempFolder() {
  std::string root = MachineRoot();
  return root.empty() ? std::string() : root + "/tmp";
}

int RemoveStaleTempFiles(const std::string& folder) {
  const time_t now = time(nullptr);
  int removed = 0;
  ForEachHostEntry(folder, [&](const char* entry) {
    // Only names this layer makes: "<pid>-" and six more characters.
    const std::string name = entry;
    const size_t dash = name.find('-');
    // "4242-aB3xYz" passes, its first non-digit being the dash at 4; "12a-x" is left alone, with a
    // non-digit at 2 and the dash at 3.
    if (dash == 0 || dash == std::string::npos || name.find_first_not_of("0123456789") != dash) return true;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    const long pid = std::strtol(name.c_str(), nullptr, 10);
    // Signal 0 only asks whether the process exists; EPERM means it does, so ESRCH alone counts as
    // gone. The range test comes first, as kill takes zero and negative numbers for process
    // groups.
    const bool ownerGone = pid <= 0 || pid > 0x3FFFFFFF || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
    const bool old = now - st.st_mtime > kStaleTempSeconds;
    if ((ownerGone || old) && unlink(path.c_str()) == 0) ++removed;
    return true;
  });
  return removed;
}

// On failure the descriptor is invalid, errno tells why and `tempPath` is untouched.
UniqueFd CreateTempFileFor(const std::string& target, std::string& tempPath) {
  auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
  std::string tempFolder = MachineTempFolder();
  if (!tempFolder.empty()) {
    SweepNowAndThen(tempFolder);
    // Zeroed, so a temporary folder neither found nor made fails the S_ISDIR test below and the
    // file goes beside the target.
    struct stat temp {}, destination {};
    if (stat(tempFolder.c_str(), &temp) != 0 && MakeHostFolders(tempFolder)) stat(tempFolder.c_str(), &temp);
    // A rename cannot cross file systems: a target elsewhere gets its temporary beside it.
    if (stat(folder.c_str(), &destination) != 0) {
      errno = ENOENT;
      return UniqueFd();
    }
    if (!S_ISDIR(temp.st_mode) || temp.st_dev != destination.st_dev) tempFolder.clear();
  }
  // Beside the target the name says whose it is, and no sweep ever looks there.
  const std::string prefix = tempFolder.empty() ? ".zunt-new-" : "";
  if (tempFolder.empty()) tempFolder = folder;
  std::string tmpl = tempFolder + "/" + prefix + std::to_string(getpid()) + "-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  UniqueFd fd(mkostemp(name.data(), O_CLOEXEC));
  if (fd.Valid()) tempPath = name.data();
  return fd;
}

bool DurableWrites() {
#ifdef ZUNT_VOLATILE_WRITES
  return false;
#else
  return true;
#endif
}

DWORD ReplaceHostFile(const std::string& path, std::string_view content,
                      const std::function<bool(const std::string& temporary)>& prepare, Durability durability) {
  auto slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string tmp;
  UniqueFd fd = CreateTempFileFor(path, tmp);
  if (!fd.Valid()) {
    // Saved first, since IsHostFolder may overwrite errno.
    const int err = errno;
    return IsHostFolder(folder) ? ErrorFromErrno(err, MissingIs::Path, ERROR_WRITE_FAULT) : ERROR_PATH_NOT_FOUND;
  }
  // The error argument is worked out before this body runs, so unlink cannot disturb the errno it
  // came from.
  auto fail = [&](DWORD error) {
    unlink(tmp.c_str());
    return error;
  };

  struct stat old {};
  bool replacing = stat(path.c_str(), &old) == 0;
  // mkostemp makes the file 0600, and fchmod ignores the umask, so it is applied by hand: 0666
  // with umask 022 gives 0644.
  if (fchmod(fd.Get(), replacing ? (old.st_mode & 07777) : (0666 & ~ProcessUmask())) != 0)
    return fail(ErrorFromErrno(errno, MissingIs::Path, ERROR_WRITE_FAULT));
  if (replacing && !CopyUserAttributes(path, fd.Get())) return fail(ERROR_ACCESS_DENIED);

  size_t done = 0;
  if (!WriteAll(fd.Get(), content.data(), content.size(), done))
    return fail(ErrorFromErrno(errno, MissingIs::Path, ERROR_WRITE_FAULT));
  // The data reaches the disk before the rename makes it the file.
  if (durability == Durability::Durable && DurableWrites() && fsync(fd.Get()) != 0)
    return fail(ErrorFromErrno(errno, MissingIs::Path, ERROR_WRITE_FAULT));
  if (!fd.Reset()) return fail(ERROR_WRITE_FAULT);
  // `prepare` sees the finished temporary under its own name; what it changes there appears with
  // the rename, and its false leaves the old file as it was.
  if (prepare && !prepare(tmp)) return fail(ERROR_ACCESS_DENIED);
  if (rename(tmp.c_str(), path.c_str()) != 0) return fail(ErrorFromErrno(errno, MissingIs::Path, ERROR_WRITE_FAULT));
  return ERROR_SUCCESS;
}

// A file already there is emptied, not refused.
DWORD CreateEmptyHostFile(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  return fd.Valid() ? ERROR_SUCCESS : ErrorFromErrno(errno, MissingIs::Path, ERROR_WRITE_FAULT);
}

DWORD AppendToHostFile(const std::string& path, const void* data, DWORD size, DWORD& written) {
  written = 0;
  DWORD err = ERROR_SUCCESS;
  UniqueFd fd = OpenHostFileForAppend(path, err);
  if (!fd.Valid()) return err;
  return AppendToOpenHostFile(fd.Get(), data, size, written);
}

// Without O_CREAT a missing file is an error; O_APPEND puts each write at the end, also when
// others append.
UniqueFd OpenHostFileForAppend(const std::string& path, DWORD& err) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  err = fd.Valid() ? ERROR_SUCCESS : ErrorFromErrno(errno, MissingIs::File, ERROR_WRITE_FAULT);
  return fd;
}

UniqueFd CreateHostFileForAppend(const std::string& path, DWORD& err) {
  auto create = [&] { return UniqueFd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)); };
  UniqueFd fd = create();
  if (!fd.Valid() && errno == ENOENT && MakeHostFolders(path.substr(0, path.rfind('/')))) fd = create();
  err = fd.Valid() ? ERROR_SUCCESS : ErrorFromErrno(errno, MissingIs::Path, ERROR_WRITE_FAULT);
  return fd;
}

UniqueFd OpenHostFileForReading(const std::string& path) { return UniqueFd(open(path.c_str(), O_RDONLY | O_CLOEXEC)); }

DWORD AppendToOpenHostFile(int fd, const void* data, DWORD size, DWORD& written) {
  size_t done = 0;
  const bool ok = WriteAll(fd, static_cast<const char*>(data), size, done);
  // Also set on failure, to the bytes that went in before it; it cannot exceed `size`, so the cast
  // loses nothing.
  written = static_cast<DWORD>(done);
  return ok ? ERROR_SUCCESS : ErrorFromErrno(errno, MissingIs::File, ERROR_WRITE_FAULT);
}

DWORD SyncHostFile(int fd) {
  return !DurableWrites() || fsync(fd) == 0 ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

// A short read is a failure: 16 bytes asked at offset 10 of a 20-byte file gives 10, hence false.
// The descriptor's own position does not move.
bool ReadHostBytesAt(int fd, void* data, size_t size, int64_t offset) {
  return pread(fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// On Linux pwrite ignores the offset of an O_APPEND descriptor, so one from the append openers
// above does not fit here.
bool WriteHostBytesAt(int fd, const void* data, size_t size, int64_t offset) {
  return pwrite(fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// The descriptor's position stays where it was; without O_APPEND, a later write from beyond the
// start leaves a gap of zeros before it.
bool TruncateHostFile(int fd) { return ftruncate(fd, 0) == 0; }

}  // namespace zunt::win

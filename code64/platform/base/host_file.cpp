/*
 * Reads and replaces whole host files, takes flock locks and clears away leftover temporary files.
 * A write runs from ReplaceHostFile to CreateTempFileFor, which sweeps the machine's temporary
 * folder when that is due, chooses where the new file goes and returns it open; it is then filled
 * and renamed over the target. Neither reading nor replacing takes a lock, so a caller that reads,
 * changes and writes back must hold a HostFileLock across all three steps.
 */
#include "base/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

#include "base/errors.h"
#include "base/machine.h"

namespace zunt::win {
namespace {

// Closes a descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  // A copy would close the same descriptor number twice, and by then the number might belong to
  // another file.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Copies the "user." extended attributes (Windows attributes, owner and DACL kept by the
// file area) from one file to another.
bool CopyUserAttributes(const std::string& from, int toFd) {
  // The first call only asks for the size, the second fetches the names. A file system without
  // extended attributes, or a source that is gone, counts as nothing to copy.
  ssize_t size = listxattr(from.c_str(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP || errno == ENOENT;
  if (size == 0) return true;
  std::vector<char> names(static_cast<size_t>(size));
  size = listxattr(from.c_str(), names.data(), names.size());
  if (size < 0) return false;
  for (size_t pos = 0; pos < static_cast<size_t>(size);) {
    // The names lie end to end, each closed by a NUL: for "user.a" and "user.bc" pos goes from 0
    // to 7 to 15.
    std::string name(names.data() + pos);
    pos += name.size() + 1;
    if (name.rfind("user.", 0) != 0) continue;
    ssize_t valueSize = getxattr(from.c_str(), name.c_str(), nullptr, 0);
    if (valueSize < 0) return false;
    std::vector<char> value(static_cast<size_t>(valueSize));
    // A value whose size changed since it was asked for fails the copy, so no partial attribute is
    // written.
    if (valueSize > 0 && getxattr(from.c_str(), name.c_str(), value.data(), value.size()) != valueSize) return false;
    if (fsetxattr(toFd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// The process's umask, read without changing it (umask() would race other threads).
mode_t ProcessUmask() {
  static const mode_t mask = [] {
    // Used when the status file cannot be opened or has no Umask line.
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

// The result becomes part of lock file names, so processes sharing a machine must compute it
// alike: with another constant they would lock different files and no longer exclude each other.
uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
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
    // The state is updated under the lock before the sweep starts, so other threads arriving
    // meanwhile return here. The sweep itself runs after the lock is released and holds nobody up.
    if (sweptFolder == tempFolder && sweptBy == getpid() && now - sweptAt < 60) return;
    sweptFolder = tempFolder;
    sweptBy = getpid();
    sweptAt = now;
  }
  RemoveStaleTempFiles(tempFolder);
}

}  // namespace

HostFileLock& HostFileLock::operator=(HostFileLock&& other) noexcept {
  if (this != &other) {
    // A lock this object already holds is dropped before the other's is taken over.
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

HostFileLock::~HostFileLock() {
  if (fd_ >= 0) close(fd_);  // closing the description drops the flock
}

DWORD HostFileLock::Acquire(const std::string& lockPath, bool exclusive) {
  // The old lock goes first, or a second Acquire on the same file could wait for this very object.
  // Going from shared to exclusive is thus no upgrade: another holder may get in between, and what
  // was read before must be read again.
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  auto slash = lockPath.rfind('/');
  if (slash != std::string::npos) MakeHostFolders(lockPath.substr(0, slash));
  Fd fd(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (fd.get() < 0) return ErrorFromErrno(errno);
  while (flock(fd.get(), exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno != EINTR) return ErrorFromErrno(errno);
  }
  // Taken over only once the lock is granted. On the error returns Fd closes the descriptor and
  // Held() stays false.
  fd_ = fd.release();
  return ERROR_SUCCESS;
}

std::string LockPathFor(std::string_view prefix, std::string_view name) {
  // Sixteen hex digits and the terminator. Two names with the same hash would share a lock file,
  // which costs waiting but still excludes.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(name)));
  return MachineArea("locks") + "/" + std::string(prefix) + "-" + hex + ".lock";
}

DWORD ReadHostFile(const std::string& path, std::string& out) {
  out.clear();
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // ENOENT is picked out here because ErrorFromErrno would turn it into ERROR_PATH_NOT_FOUND.
  if (fd.get() < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return ErrorFromErrno(errno);
  // Opening a folder read-only succeeds, so it has to be refused here.
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ERROR_READ_FAULT;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return ERROR_SUCCESS;
}

std::string MachineTempFolder() {
  std::string root = MachineRoot();
  return root.empty() ? std::string() : root + "/tmp";
}

int RemoveStaleTempFiles(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  const time_t now = time(nullptr);
  int removed = 0;
  while (dirent* entry = readdir(dir)) {
    // Only names this layer makes: "<pid>-" and six more characters.
    const std::string name = entry->d_name;
    const size_t dash = name.find('-');
    // The first dash must also be the first character that is no digit: "1234-ab12cd" passes with
    // both at 4, while ".zunt-new-12-ab12cd" has its dash at 5 but a non-digit at 0.
    if (dash == 0 || dash == std::string::npos || name.find_first_not_of("0123456789") != dash) continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const long pid = std::strtol(name.c_str(), nullptr, 10);
    // Signal 0 only asks whether the process exists; failing with EPERM means it does, so just
    // ESRCH counts as gone. The range is tested first because kill takes 0 and negative numbers as
    // process groups.
    const bool ownerGone = pid <= 0 || pid > 0x3FFFFFFF || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
    const bool old = now - st.st_mtime > kStaleTempSeconds;
    if ((ownerGone || old) && unlink(path.c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

int CreateTempFileFor(const std::string& target, std::string& tempPath) {
  auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
  std::string tempFolder = MachineTempFolder();
  if (!tempFolder.empty()) {
    SweepNowAndThen(tempFolder);
    struct stat temp {}, destination {};
    // If the folder can be neither found nor made, temp stays zeroed, fails the S_ISDIR test
    // below, and the file goes beside the target.
    if (stat(tempFolder.c_str(), &temp) != 0 && MakeHostFolders(tempFolder)) stat(tempFolder.c_str(), &temp);
    // A rename cannot cross file systems: a target elsewhere gets its temporary beside it.
    if (stat(folder.c_str(), &destination) != 0) {
      errno = ENOENT;
      return -1;
    }
    if (!S_ISDIR(temp.st_mode) || temp.st_dev != destination.st_dev) tempFolder.clear();
  }
  // Beside the target the name says whose it is, and no sweep ever looks there.
  const std::string prefix = tempFolder.empty() ? ".zunt-new-" : "";
  if (tempFolder.empty()) tempFolder = folder;
  std::string tmpl = tempFolder + "/" + prefix + std::to_string(getpid()) + "-XXXXXX";
  // mkostemp writes the chosen name into its argument, so it needs a writable, terminated copy.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) tempPath = name.data();
  return fd;
}

DWORD ReplaceHostFile(const std::string& path, std::string_view content) {
  auto slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string tmp;
  Fd fd(CreateTempFileFor(path, tmp));
  if (fd.get() < 0) {
    struct stat st {};
    return stat(folder.c_str(), &st) != 0 ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
  }
  // The argument is evaluated before the unlink runs, so errno is read before the unlink can
  // change it. The descriptor is left to Fd.
  auto fail = [&](DWORD error) {
    unlink(tmp.c_str());
    return error;
  };

  struct stat old {};
  bool replacing = stat(path.c_str(), &old) == 0;
  // mkostemp creates the file with mode 0600, and fchmod does not apply the umask, so a new file
  // gets it by hand: 0666 with a umask of 022 gives 0644.
  if (fchmod(fd.get(), replacing ? (old.st_mode & 07777) : (0666 & ~ProcessUmask())) != 0)
    return fail(ErrorFromErrno(errno));
  if (replacing && !CopyUserAttributes(path, fd.get())) return fail(ERROR_ACCESS_DENIED);

  const char* data = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = write(fd.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(ErrorFromErrno(errno));
    }
    data += n;
    // A write may take only part of the data; the loop goes on with the rest.
    left -= static_cast<size_t>(n);
  }
  // Synced before the rename, so that the target's name does not come to stand for content that
  // has not reached the disk.
  if (fsync(fd.get()) != 0) return fail(ErrorFromErrno(errno));
  // Released first, so that Fd does not close the number again. Close is checked since some file
  // systems report a failed write only here.
  if (close(fd.release()) != 0) return fail(ERROR_WRITE_FAULT);
  if (rename(tmp.c_str(), path.c_str()) != 0) return fail(ErrorFromErrno(errno));
  return ERROR_SUCCESS;
}

DWORD ErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      // Every errno not listed ends up as a write fault, whatever the operation was, so a caller
      // needing a finer answer must test errno first.
      return ERROR_WRITE_FAULT;
  }
}

bool MakeHostFolders(const std::string& path) {
  // The folders nearly always exist: one mkdir says so, before the walk from the root.
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
  // Starting at 1 skips the leading slash, which would give an empty name. For "/m/a" the walk
  // makes "/m" at 2 and "/m/a" at 4.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      std::string partial = path.substr(0, pos);
      if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

}  // namespace zunt::win

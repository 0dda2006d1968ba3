#include "sync/mutex_object.h"

#include "base/errors.h"
#include "base/machine.h"
#include "base/text.h"
#include "host/host_file.h"
#include "host/host_lock.h"
#include "host/host_paths.h"
#include "host/process_ids.h"
#include "sync/sync.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <pthread.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zunt::win {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMarkerSize = 64;
constexpr int64_t kPresenceByte = 0;

}  // namespace

// What the processes share through a mapping of the lock file: the marker, and the lock
// that one thread of one process holds while it owns the mutex, a robust process-shared
// one, so that taking and giving it back cost no system call when nobody waits, and the
// death of an owning thread or process lets the next taker in.
struct MutexShared {
  char marker[kMarkerSize];
  pthread_mutex_t owner;
};

namespace {

// Serialises creation, opening and the last close of named mutexes across processes,
// so "does it exist" and "I now hold it open" happen as one step.
class NamespaceLock {
 public:
  explicit NamespaceLock(const std::string& folder) { lock_.Acquire(folder + "/namespace.lock", true); }
  bool ok() const { return lock_.Held(); }

 private:
  HostFileLock lock_;
};

// Named mutexes open in this process, by lock file path. The descriptor is kept here too
// so a forked child can close its copies (they would otherwise keep the parent's locks).
struct Registry {
  std::mutex lock;
  struct Entry {
    std::weak_ptr<MutexObject> object;
    int fd;
  };
  std::map<std::string, Entry> named;
};

Registry& TheRegistry();

void ForkPrepare() { TheRegistry().lock.lock(); }
void ForkParent() { TheRegistry().lock.unlock(); }
void ForkChild() {
  Registry& r = TheRegistry();
  for (auto& [path, entry] : r.named) UniqueFd(entry.fd).Reset();
  r.named.clear();
  r.lock.unlock();
}

Registry& TheRegistry() {
  static Registry* registry = [] {
    auto* r = new Registry;  // outlives static destructors and thread exits
    pthread_atfork(ForkPrepare, ForkParent, ForkChild);
    return r;
  }();
  return *registry;
}

// Mutexes the current thread owns; those left owned when the thread exits are abandoned.
struct OwnedByThread {
  std::vector<std::shared_ptr<MutexObject>> owned;
  ~OwnedByThread() {
    pid_t self = HostThreadId();
    auto doomed = std::move(owned);
    for (auto& m : doomed) m->AbandonBy(self);
  }
};
thread_local OwnedByThread ownedByThread;

void Track(std::shared_ptr<MutexObject> m) { ownedByThread.owned.push_back(std::move(m)); }

void Untrack(const MutexObject* m) {
  auto& list = ownedByThread.owned;
  auto it = std::find_if(list.begin(), list.end(), [m](const auto& p) { return p.get() == m; });
  if (it != list.end()) list.erase(it);
}

// Lock file name of a mutex name: safe characters kept, the rest escaped as %XX (case
// matters, as it does for object names); very long names end in a hash.
std::string LockFileName(std::u16string_view name) {
  std::string utf8 = ToUtf8(name);
  std::string out = "m_";
  for (unsigned char c : utf8) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  if (out.size() > 200) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : out) hash = (hash ^ c) * 1099511628211ull;
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, "~%016llx", static_cast<unsigned long long>(hash));
    out = out.substr(0, 150) + suffix;
  }
  return out;
}

bool SomeoneHoldsOpen(int fd) { return RangeLockedElsewhere(fd, kPresenceByte, 1).value_or(false); }

bool HoldOpen(int fd) { return HoldRangeShared(fd, kPresenceByte, 1); }

// Maps the shared part of a lock file, under the namespace lock. A fresh file (emptied:
// nobody has the mutex open) is made long enough and gets a free lock and marker. Null
// when the file cannot be sized or mapped.
MutexShared* MapShared(int fd, bool fresh) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return nullptr;
  if (st.st_size < static_cast<off_t>(sizeof(MutexShared)) && ftruncate(fd, sizeof(MutexShared)) != 0) return nullptr;
  void* view = mmap(nullptr, sizeof(MutexShared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) return nullptr;
  auto* shared = static_cast<MutexShared*>(view);
  if (fresh) {
    pthread_mutexattr_t attributes;
    bool made = pthread_mutexattr_init(&attributes) == 0;
    made = made && pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
           pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
           pthread_mutex_init(&shared->owner, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    if (!made) {
      munmap(view, sizeof(MutexShared));
      return nullptr;
    }
  }
  return shared;
}

}  // namespace

MutexObject::MutexObject(std::string lockFile, int fd, MutexShared* shared)
    : process_(HostProcessId()), lockFile_(std::move(lockFile)), fd_(fd), shared_(shared) {}

MutexObject::~MutexObject() {
  // A forked child's copies of the descriptor were closed at fork.
  if (lockFile_.empty() || process_ != HostProcessId()) return;
  munmap(shared_, sizeof(MutexShared));
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.named.find(lockFile_);
  if (it != r.named.end() && it->second.fd == fd_) r.named.erase(it);
  NamespaceLock ns(lockFile_.substr(0, lockFile_.rfind('/')));
  UniqueFd(fd_).Reset();  // drops the presence lock
}

void MutexObject::BecomeOwner(pid_t self) {
  owner_ = self;
  count_ = 1;
  Track(shared_from_this());
}

void MutexObject::TakeInitialOwnership() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!lockFile_.empty()) {
    if (pthread_mutex_trylock(&shared_->owner) != 0) return;  // cannot happen for a fresh object
    WriteMarker(true);
  }
  BecomeOwner(HostThreadId());
}

MutexObject::FileLock MutexObject::LockFile(DWORD milliseconds) {
  int result;
  if (milliseconds == INFINITE) {
    result = pthread_mutex_lock(&shared_->owner);
  } else if (milliseconds == 0) {
    result = pthread_mutex_trylock(&shared_->owner);
  } else {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
      deadline.tv_nsec -= 1000000000;
      ++deadline.tv_sec;
    }
    result = pthread_mutex_clocklock(&shared_->owner, CLOCK_MONOTONIC, &deadline);
  }
  // An owner that died left the lock to us; its marker still says "held", which makes the
  // take an abandoned one.
  if (result == EOWNERDEAD) result = pthread_mutex_consistent(&shared_->owner);
  if (result == 0) return FileLock::Taken;
  if (result == EBUSY || result == ETIMEDOUT) return FileLock::TimedOut;
  return FileLock::Failed;
}

void MutexObject::WriteMarker(bool held) {
  // "held pid=P tid=T" or "free", padded with spaces to the line's end. Written by hand:
  // a formatted print cost more than the rest of a take of an unowned mutex.
  char record[kMarkerSize];
  std::memset(record, ' ', sizeof record);
  char* at = record;
  auto put = [&](std::string_view text) { at = std::copy(text.begin(), text.end(), at); };
  auto number = [&](long value) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    if (error == std::errc()) put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  };
  if (held) {
    put("held pid=");
    number(static_cast<long>(HostProcessId()));
    put(" tid=");
    number(static_cast<long>(HostThreadId()));
  } else {
    put("free");
  }
  record[kMarkerSize - 1] = '\n';
  std::memcpy(shared_->marker, record, sizeof record);
}

bool MutexObject::MarkerSaysHeld() { return std::memcmp(shared_->marker, "held", 4) == 0; }

DWORD MutexObject::Acquire(DWORD milliseconds) {
  if (process_ != HostProcessId()) {
    SetCallError(ERROR_INVALID_HANDLE, "WaitForSingleObject");
    return WAIT_FAILED;
  }
  const pid_t self = HostThreadId();
  const bool timed = milliseconds != INFINITE;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timed ? milliseconds : 0);

  std::unique_lock<std::mutex> guard(lock_);
  if (owner_ == self) {
    ++count_;
    return WAIT_OBJECT_0;
  }
  auto free = [&] { return owner_ == 0 && !acquiring_; };
  if (!timed) changed_.wait(guard, free);
  else if (!changed_.wait_until(guard, deadline, free)) return WAIT_TIMEOUT;

  if (lockFile_.empty()) {
    bool wasAbandoned = std::exchange(abandoned_, false);
    BecomeOwner(self);
    return wasAbandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
  }

  // The other processes: the lock file, taken without holding the in-process lock so the
  // other threads here can still time out.
  acquiring_ = true;
  guard.unlock();
  DWORD left = 0;
  if (timed) {
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    left = remaining > 0 ? static_cast<DWORD>(remaining) : 0;
  }
  FileLock result = LockFile(timed ? left : INFINITE);
  guard.lock();
  acquiring_ = false;
  if (result != FileLock::Taken) {
    changed_.notify_all();
    if (result == FileLock::TimedOut) return WAIT_TIMEOUT;
    SetCallError(ERROR_INVALID_HANDLE, "WaitForSingleObject");
    return WAIT_FAILED;
  }
  // A proper release leaves "free"; "held" means the owner went away while owning.
  bool wasAbandoned = MarkerSaysHeld();
  WriteMarker(true);
  BecomeOwner(self);
  return wasAbandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

bool MutexObject::Release() {
  if (process_ != HostProcessId()) {
    SetCallError(ERROR_INVALID_HANDLE, "ReleaseMutex");
    return false;
  }
  std::shared_ptr<MutexObject> keep;  // dropped after the lock: it may be the last reference
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (owner_ != HostThreadId() || count_ == 0) {
      SetCallError(ERROR_NOT_OWNER, "ReleaseMutex");
      return false;
    }
    if (--count_ > 0) return true;
    if (!lockFile_.empty()) {
      WriteMarker(false);
      pthread_mutex_unlock(&shared_->owner);
    }
    owner_ = 0;
    keep = shared_from_this();
    Untrack(this);
    changed_.notify_all();
  }
  return true;
}

void MutexObject::AbandonBy(pid_t thread) {
  if (process_ != HostProcessId()) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (owner_ != thread) return;
  // Runs on the exiting thread, which holds the shared lock. The marker still says "held":
  // the next owner sees the mutex abandoned.
  if (lockFile_.empty()) abandoned_ = true;
  else pthread_mutex_unlock(&shared_->owner);
  owner_ = 0;
  count_ = 0;
  changed_.notify_all();
}

std::shared_ptr<MutexObject> CreateOrOpenMutex(std::u16string_view name, bool create, bool initialOwner,
                                               DWORD& error, bool& existed) {
  error = ERROR_SUCCESS;
  existed = false;
  if (name.empty()) {
    if (!create) {
      error = ERROR_INVALID_PARAMETER;
      return nullptr;
    }
    auto object = std::make_shared<MutexObject>(std::string(), -1, nullptr);
    if (initialOwner) object->TakeInitialOwnership();
    return object;
  }
  if (name.size() > MAX_PATH) {
    error = ERROR_FILENAME_EXCED_RANGE;
    return nullptr;
  }
  // ZUNT-DEPARTURE: one machine-wide namespace (no sessions): "Global\" and "Local\" name
  // the same objects.
  std::u16string_view local = name;
  for (std::u16string_view prefix : {u"Global\\", u"Local\\"})
    if (local.substr(0, prefix.size()) == prefix) {
      local.remove_prefix(prefix.size());
      break;
    }
  if (local.find(u'\\') != std::u16string_view::npos) {
    error = ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  std::string locks = MachineArea("locks");
  if (locks.empty() || !MakeHostFolders(locks + "/mutex")) {
    error = ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  const std::string folder = locks + "/mutex";
  const std::string path = folder + "/" + LockFileName(local);

  std::shared_ptr<MutexObject> object;  // declared first: released after the registry lock
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (auto it = r.named.find(path); it != r.named.end()) {
    object = it->second.object.lock();
    if (object) {
      existed = true;
      return object;
    }
  }
  NamespaceLock ns(folder);
  UniqueFd fd = OpenLockFile(path);
  if (!ns.ok() || !fd.Valid()) {
    error = ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  existed = SomeoneHoldsOpen(fd.Get());
  if (!existed && !create) {
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  if (!existed) {
    // Nobody has it open, so nobody owns it: a fresh object, whatever the file says.
    if (!TruncateHostFile(fd.Get())) {
      error = ERROR_PATH_NOT_FOUND;
      return nullptr;
    }
  }
  MutexShared* shared = MapShared(fd.Get(), !existed);
  if (!shared) {
    error = ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  if (!HoldOpen(fd.Get())) {
    munmap(shared, sizeof(MutexShared));
    error = ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  int rawFd = fd.Release();
  object = std::make_shared<MutexObject>(path, rawFd, shared);
  r.named[path] = Registry::Entry{object, rawFd};
  if (!existed && initialOwner) object->TakeInitialOwnership();
  return object;
}

}  // namespace zunt::win

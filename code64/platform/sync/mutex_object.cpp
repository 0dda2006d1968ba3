#include "sync/mutex_object.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/machine.h"
#include "base/text.h"
#include "host/host_file.h"
#include "host/host_lock.h"
#include "host/host_paths.h"
#include "host/process_ids.h"
#include "sync/sync.h"

namespace zunt::win {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMarkerSize = 64;
constexpr int64_t kPresenceByte = 0;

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

// The marker shared with the other processes through a mapping of the lock file, so that
// writing and reading it cost no system call while the lock is taken and given back.
// The file is made long enough first (under the namespace lock, by whoever opens it).
// Null when it cannot be mapped: the marker is then read and written through the file.
char* MapMarker(int fd) {
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0) return nullptr;
  if (st.st_size < static_cast<off_t>(kMarkerSize) && ftruncate(fd, kMarkerSize) != 0) return nullptr;
  void* view = mmap(nullptr, kMarkerSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return view == MAP_FAILED ? nullptr : static_cast<char*>(view);
}

}  // namespace

MutexObject::MutexObject(std::string lockFile, int fd)
    : process_(HostProcessId()), lockFile_(std::move(lockFile)), fd_(fd), marker_(MapMarker(fd)) {}

MutexObject::~MutexObject() {
  // A forked child's copies of the descriptor were closed at fork.
  if (lockFile_.empty() || process_ != HostProcessId()) return;
  if (marker_) munmap(marker_, kMarkerSize);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.named.find(lockFile_);
  if (it != r.named.end() && it->second.fd == fd_) r.named.erase(it);
  NamespaceLock ns(lockFile_.substr(0, lockFile_.rfind('/')));
  UniqueFd(fd_).Reset();  // drops the presence lock (and the ownership lock if still held)
}

void MutexObject::BecomeOwner(pid_t self) {
  owner_ = self;
  count_ = 1;
  Track(shared_from_this());
}

void MutexObject::TakeInitialOwnership() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!lockFile_.empty()) {
    if (LockHostFile(fd_, true, false) != FileLockResult::Taken) return;  // cannot happen for a fresh object
    WriteMarker(true);
  }
  BecomeOwner(HostThreadId());
}

MutexObject::FileLock MutexObject::LockFile(DWORD milliseconds) {
  if (milliseconds == INFINITE)
    return LockHostFile(fd_, true, true) == FileLockResult::Taken ? FileLock::Taken : FileLock::Failed;
  auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const FileLockResult result = LockHostFile(fd_, true, false);
    if (result == FileLockResult::Taken) return FileLock::Taken;
    if (result == FileLockResult::Failed) return FileLock::Failed;
    auto now = Clock::now();
    if (now >= deadline) return FileLock::TimedOut;
    std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(2)));
  }
}

void MutexObject::WriteMarker(bool held) {
  char record[kMarkerSize];
  std::memset(record, ' ', sizeof record);
  int n = held ? std::snprintf(record, sizeof record, "held pid=%d tid=%d", static_cast<int>(HostProcessId()),
                               static_cast<int>(HostThreadId()))
               : std::snprintf(record, sizeof record, "free");
  record[n] = ' ';
  record[kMarkerSize - 1] = '\n';
  if (marker_) {
    std::memcpy(marker_, record, sizeof record);
    return;
  }
  // A marker that cannot be written only loses the abandoned report.
  WriteHostBytesAt(fd_, record, sizeof record, 0);
}

bool MutexObject::MarkerSaysHeld() {
  char head[4] = {};
  if (marker_) std::memcpy(head, marker_, sizeof head);
  else if (!ReadHostBytesAt(fd_, head, sizeof head, 0)) return false;
  return std::memcmp(head, "held", 4) == 0;
}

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
      UnlockHostFile(fd_);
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
  if (lockFile_.empty()) abandoned_ = true;
  else UnlockHostFile(fd_);  // the marker still says "held": the next owner sees it abandoned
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
    auto object = std::make_shared<MutexObject>(std::string(), -1);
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
  if (!HoldOpen(fd.Get())) {
    error = ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  int rawFd = fd.Release();
  object = std::make_shared<MutexObject>(path, rawFd);
  r.named[path] = Registry::Entry{object, rawFd};
  if (!existed && initialOwner) object->TakeInitialOwnership();
  return object;
}

}  // namespace zunt::win

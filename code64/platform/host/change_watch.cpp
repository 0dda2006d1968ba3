#include "host/change_watch.h"

#include "host/environment_entry.h"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <linux/magic.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <unordered_map>

namespace zunt::win {
namespace {

// Changes only: reads, opens and closes after reading must move nothing.
constexpr uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                              IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
#ifdef IN_MASK_CREATE
// A folder already watched under another name (a bind mount) is refused, not shared.
constexpr uint32_t kOnce = IN_MASK_CREATE;
#else
constexpr uint32_t kOnce = 0;
#endif

struct Folder {
  int wd = -1;
  bool vouched = true;  // false once a link was found in it
};

// Folders are looked up by the views callers hand in, with no string made for it.
struct PathHash {
  using is_transparent = void;
  size_t operator()(std::string_view path) const { return std::hash<std::string_view>()(path); }
};

struct Watch {
  std::mutex lock;
  std::string root;       // machine root the instance watches
  bool started = false;   // an instance was tried for `root`
  int fd = -1;
  uint64_t instance = 0;  // 0 while there is no instance
  uint64_t changes = 0;
  bool failed = false;    // a folder looked at could not be vouched for
  std::unordered_map<std::string, Folder, PathHash, std::equal_to<>> folders;  // by host path
  std::unordered_map<int, std::string> paths;       // by watch descriptor
};

std::atomic<uint64_t> g_instances{0};

void ForgetInstance(Watch& w) {
  if (w.fd >= 0) close(w.fd);
  w.fd = -1;
  w.instance = 0;
  w.started = false;
  w.failed = false;
  w.folders.clear();
  w.paths.clear();
}

void AfterForkInChild();
void BeforeFork();
void AfterForkInParent();

Watch& State() {
  static Watch* state = [] {
    auto* w = new Watch;  // never destroyed: file calls may come during exit
    pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
    return w;
  }();
  return *state;
}

// The child must not read the parent's queue (each read would take the parent's events):
// it drops its copy of the descriptor and starts a watch of its own at its next look.
void BeforeFork() { State().lock.lock(); }
void AfterForkInParent() { State().lock.unlock(); }
void AfterForkInChild() {
  Watch& w = State();
  ForgetInstance(w);
  w.lock.unlock();
}

// File systems that report every change made on this machine. Network and user-space
// file systems can change under a watch with no event.
bool GivesEveryEvent(const std::string& path) {
  struct statfs fs {};
  if (statfs(path.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// The target of a link may lie anywhere, where no watch sees it change.
bool IsLink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool HoldsLink(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return true;
  bool link = false;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_type == DT_LNK) link = true;
    else if (entry->d_type == DT_UNKNOWN) link = IsLink(folder + "/" + entry->d_name);
    if (link) break;
  }
  closedir(dir);
  return link;
}

// Starts the instance for the current machine root; false when there is none to use.
bool Ready(Watch& w) {
  std::string_view root = MachineRootVariable();
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  if (root.empty()) return false;
  if (root != w.root) {
    ForgetInstance(w);
    w.root = root;
  }
  if (!w.started) {
    w.started = true;
    w.instance = (static_cast<uint64_t>(getpid()) << 32) | (g_instances.fetch_add(1) + 1);
    w.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w.fd < 0 || !GivesEveryEvent(w.root)) w.failed = true;
  }
  return w.fd >= 0;
}

void Purge(Watch& w, int wd) {
  auto found = w.paths.find(wd);
  if (found == w.paths.end()) return;
  const std::string gone = found->second;
  // The folders below went with it: their paths now name something else, or nothing.
  for (auto it = w.folders.begin(); it != w.folders.end();) {
    const std::string& path = it->first;
    if (path == gone || (path.size() > gone.size() && path.compare(0, gone.size(), gone) == 0 && path[gone.size()] == '/')) {
      inotify_rm_watch(w.fd, it->second.wd);
      w.paths.erase(it->second.wd);
      it = w.folders.erase(it);
    } else {
      ++it;
    }
  }
}

// Reads the events that came in; each read that gives any moves the counter.
void Drain(Watch& w) {
  alignas(inotify_event) char buffer[4096];
  bool overflow = false;
  for (;;) {
    const ssize_t n = read(w.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;  // nothing more
    if (n <= 0) {
      // The descriptor no longer reads events (closed behind the stand-in's back): the
      // watches it held are gone, and a new instance starts.
      if (errno == EBADF) w.fd = -1;
      overflow = true;
      break;
    }
    ++w.changes;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) overflow = true;
      if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
        Purge(w, event->wd);
      } else if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && !(event->mask & IN_ISDIR) && event->len) {
        auto folder = w.paths.find(event->wd);
        if (folder != w.paths.end() && IsLink(folder->second + "/" + event->name)) {
          w.folders[folder->second].vouched = false;
          w.failed = true;
        }
      }
    }
  }
  if (overflow) {
    // Events were lost: what the watches say can no longer be trusted. A new instance
    // starts with nothing watched; marks of the old one never match again.
    const std::string root = w.root;
    ForgetInstance(w);
    w.root = root;
    Ready(w);
  }
}

enum class Placed { Watched, Missing, Refused };

Placed AddFolder(Watch& w, const std::string& path) {
  const int wd = inotify_add_watch(w.fd, path.c_str(), kChanges | IN_ONLYDIR | IN_DONT_FOLLOW | kOnce);
  if (wd < 0) {
    // Nothing there, or a file: the folder above sees a folder made in its place.
    if (errno == ENOENT || (errno == ENOTDIR && !IsLink(path))) return Placed::Missing;
    w.failed = true;
    return Placed::Refused;
  }
  if (w.paths.count(wd) || !GivesEveryEvent(path)) {
    if (!w.paths.count(wd)) inotify_rm_watch(w.fd, wd);
    w.failed = true;
    return Placed::Refused;
  }
  Folder folder{wd, !HoldsLink(path)};
  if (!folder.vouched) w.failed = true;
  w.folders.emplace(path, folder);
  w.paths.emplace(wd, path);
  return Placed::Watched;
}

}  // namespace

WatchMark WatchHostPath(std::string_view hostPath, bool isFolder) {
  Watch& w = State();
  std::lock_guard<std::mutex> guard(w.lock);
  if (!Ready(w)) return {};
  while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.remove_suffix(1);
  if (hostPath.size() < w.root.size() || hostPath.compare(0, w.root.size(), w.root) != 0 ||
      (hostPath.size() > w.root.size() && hostPath[w.root.size()] != '/'))
    return {};
  std::string_view target = hostPath;
  if (!isFolder && hostPath.size() > w.root.size()) target = hostPath.substr(0, hostPath.rfind('/'));
  const WatchMark mark{w.instance, w.changes};
  // A folder is kept only with every folder above it: one look answers for the whole way.
  if (auto it = w.folders.find(target); it != w.folders.end()) return it->second.vouched ? mark : WatchMark{};
  std::string path;
  bool vouched = false;
  for (size_t end = w.root.size();;) {
    path.assign(target.substr(0, end));
    if (auto it = w.folders.find(path); it != w.folders.end()) {
      vouched = it->second.vouched;
    } else {
      const Placed placed = AddFolder(w, path);
      if (placed == Placed::Refused) return {};
      if (placed == Placed::Missing) break;  // the folder above, watched, stands for the rest
      vouched = w.folders[path].vouched;
    }
    if (end == target.size()) break;
    end = target.find('/', end + 1);
    if (end == std::string_view::npos) end = target.size();
  }
  return vouched ? mark : WatchMark{};
}

bool WatchUnchanged(const WatchMark& mark) {
  if (!mark.Valid()) return false;
  Watch& w = State();
  std::lock_guard<std::mutex> guard(w.lock);
  if (!Ready(w)) return false;
  Drain(w);
  return mark.instance == w.instance && mark.changes == w.changes;
}

WatchMark CurrentWatchMark(bool& vouched) {
  Watch& w = State();
  std::lock_guard<std::mutex> guard(w.lock);
  vouched = false;
  if (!Ready(w)) return {};
  Drain(w);
  vouched = !w.failed;
  return {w.instance, w.changes};
}

}  // namespace zunt::win

/*
 * Wraps the host's folder, stat and unlink calls as yes-or-no answers, and condenses a stat record
 * into a HostPathInfo snapshot. StatHostPath fills a snapshot through FillHostPathInfo,
 * SameHostState compares two of them, and HostStateSettled says whether one is old enough for a
 * later comparison to be relied on. Nothing is cached, so an answer describes only the moment of
 * its call.
 */
#include "host/host_paths.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace zunt::win {

bool MakeHostFolders(const std::string& path) {
  // The folders nearly always exist: one mkdir says so, before the walk from the root.
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
  // Makes each prefix that ends before a slash, parents first: "/a/b" tries "/a", then "/a/b".
  // Starting at 1 skips the empty prefix before a leading slash.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      const std::string partial = path.substr(0, pos);
      if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

bool ForEachHostEntry(const std::string& folder, const std::function<bool(const char* name)>& visit) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // Stopping early still counts as success; the result only tells whether the folder could be
    // opened.
    if (!visit(entry->d_name)) break;
  }
  closedir(dir);
  return true;
}

bool StatHostPath(const std::string& path, HostPathInfo& info, bool followLink) {
  struct stat st {};
  if ((followLink ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return false;
  FillHostPathInfo(st, info);
  return true;
}

void FillHostPathInfo(const struct stat& st, HostPathInfo& info) {
  info.folder = S_ISDIR(st.st_mode);
  info.regular = S_ISREG(st.st_mode);
  info.link = S_ISLNK(st.st_mode);
  info.device = static_cast<uint64_t>(st.st_dev);
  info.inode = static_cast<uint64_t>(st.st_ino);
  info.size = static_cast<uint64_t>(st.st_size);
  info.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  info.changedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

bool SameHostState(const HostPathInfo& a, const HostPathInfo& b) {
  // The change time catches a rewrite that kept the size and set the last-write time back.
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs &&
         a.changedNs == b.changedNs && a.folder == b.folder;
}

bool HostStateSettled(const HostPathInfo& info) {
  constexpr int64_t kSettledNs = 50 * 1000000;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t nowNs = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  // A change 49 ms ago is not settled, one 50 ms ago is. A change time ahead of the clock gives a
  // negative age and so is not settled either.
  return nowNs - info.changedNs >= kSettledNs;
}

bool HostPathExists(const std::string& path, bool followLink) {
  struct stat st {};
  return (followLink ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) == 0;
}

bool IsHostFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveHostFile(const std::string& path) { return unlink(path.c_str()) == 0; }

}  // namespace zunt::win

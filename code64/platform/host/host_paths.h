// Internal: what the stand-in asks of host paths for its own bookkeeping: folders made on
// demand, a folder's entries, whether and what a path is, removal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct stat;

namespace zunt::win {

// Creates a folder and its parents; true when it exists afterwards.
bool MakeHostFolders(const std::string& path);

// Calls `visit` with the name of each entry of a folder ("." and ".." left out) until it
// returns false. False when the folder cannot be read.
bool ForEachHostEntry(const std::string& folder, const std::function<bool(const char* name)>& visit);

// What a host path is. `modifiedNs` is the last-write time in nanoseconds since 1970,
// `changedNs` the time of its last change of content or metadata (which no caller can set).
struct HostPathInfo {
  bool folder = false;
  bool regular = false;
  bool link = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
};

// True when both describe the same file in the same state: same file, size and times.
bool SameHostState(const HostPathInfo& a, const HostPathInfo& b);

// True when the path's last change lies far enough back (50 ms) that any later change
// gives it another change time: the file system's clock ticks coarsely, so a change in
// the same tick as a read could otherwise leave every time as it was.
bool HostStateSettled(const HostPathInfo& info);

// Fills `info` for an existing path (a symbolic link is followed unless `followLink` is
// false); false when there is nothing at the path.
bool StatHostPath(const std::string& path, HostPathInfo& info, bool followLink = true);
bool HostPathExists(const std::string& path, bool followLink = true);
// The same from a stat record the caller already has.
void FillHostPathInfo(const struct stat& st, HostPathInfo& info);
bool IsHostFolder(const std::string& path);

// Removes a file (not a folder); false when it could not be removed.
bool RemoveHostFile(const std::string& path);

}  // namespace zunt::win

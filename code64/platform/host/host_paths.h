// Internal: what the stand-in asks of host paths for its own bookkeeping: folders made on
// demand, a folder's entries, whether and what a path is, removal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zunt::win {

// Creates a folder and its parents; true when it exists afterwards.
bool MakeHostFolders(const std::string& path);

// Calls `visit` with the name of each entry of a folder ("." and ".." left out) until it
// returns false. False when the folder cannot be read.
bool ForEachHostEntry(const std::string& folder, const std::function<bool(const char* name)>& visit);

// What a host path is. `modifiedNs` is the last-write time in nanoseconds since 1970.
struct HostPathInfo {
  bool folder = false;
  bool regular = false;
  bool link = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
};

// Fills `info` for an existing path (a symbolic link is followed unless `followLink` is
// false); false when there is nothing at the path.
bool StatHostPath(const std::string& path, HostPathInfo& info, bool followLink = true);
bool HostPathExists(const std::string& path, bool followLink = true);
bool IsHostFolder(const std::string& path);

// Removes a file (not a folder); false when it could not be removed.
bool RemoveHostFile(const std::string& path);

}  // namespace zunt::win

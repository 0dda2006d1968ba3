// Internal: a process's memory of host paths it found missing (a hive never written, a
// driver's optional helper). While the process's change watch saw nothing change since a
// mark taken before the look, nothing has been put at the path, and no stat is made. Else
// (or with no mark) each entry holds the state of the nearest folder on the way that
// existed: while that folder stands as it was, nothing has been put at the path either,
// so the look that found nothing need not run again. A state is kept only once settled,
// so a file put there in the same clock tick is never missed.
#pragma once

#include "host/change_watch.h"
#include "host/host_paths.h"

#include <map>
#include <mutex>
#include <string>

namespace zunt::win {

class MissingHostPaths {
 public:
  // True while `key` is remembered missing and its folder stands as it was.
  bool StillMissing(const std::string& key);
  // Remembers `key` as missing at host path `path` (after a look found nothing there;
  // `before` is the watch's mark of the path taken before that look, if any).
  void Remember(const std::string& key, const std::string& path, const WatchMark& before = {});
  void Forget(const std::string& key);

 private:
  struct Missing {
    std::string folder;
    HostPathInfo state;
    WatchMark mark;
  };
  std::mutex lock_;
  std::map<std::string, Missing> byKey_;
};

}  // namespace zunt::win

// Internal: a process's memory of host paths it found missing (a hive never written, a
// driver's optional helper), each with the state of the nearest folder on the way that
// existed. While that folder stands as it was, nothing has been put at the path, so the
// look that found nothing need not run again. A state is kept only once settled, so a
// file put there in the same clock tick is never missed.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "host/host_paths.h"

namespace zunt::win {

class MissingHostPaths {
 public:
  // True while `key` is remembered missing and its folder stands as it was.
  bool StillMissing(const std::string& key) const;
  // Remembers `key` as missing at host path `path` (after a look found nothing there).
  void Remember(const std::string& key, const std::string& path);
  void Forget(const std::string& key);

 private:
  struct Missing {
    std::string folder;
    HostPathInfo state;
  };
  mutable std::mutex lock_;
  std::map<std::string, Missing> byKey_;
};

}  // namespace zunt::win

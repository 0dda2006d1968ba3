#include "host/missing_paths.h"

namespace zunt::win {

bool MissingHostPaths::StillMissing(const std::string& key) const {
  Missing known;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return false;
    known = it->second;
  }
  // The stat runs outside the lock: other threads' looks need not wait for it.
  HostPathInfo now;
  return StatHostPath(known.folder, now) && SameHostState(now, known.state);
}

void MissingHostPaths::Remember(const std::string& key, const std::string& path) {
  Missing known{path, {}};
  bool stated = false;
  while (!stated && known.folder.size() > 1 && known.folder.rfind('/') != std::string::npos) {
    known.folder.resize(known.folder.rfind('/'));
    stated = StatHostPath(known.folder, known.state);
  }
  if (!stated || !known.state.folder || !HostStateSettled(known.state)) return;
  std::lock_guard<std::mutex> guard(lock_);
  byKey_[key] = std::move(known);
}

void MissingHostPaths::Forget(const std::string& key) {
  std::lock_guard<std::mutex> guard(lock_);
  byKey_.erase(key);
}

}  // namespace zunt::win

/*
 * Answers from memory whether a path found missing needs another look. Remember stores the state
 * of the nearest existing folder; StillMissing tries the watch mark first, then compares that
 * folder afresh and renews the mark if it is unchanged. A false answer means only "look again" and
 * leaves the entry in place.
 */
#include "host/missing_paths.h"

namespace zunt::win {

bool MissingHostPaths::StillMissing(const std::string& key) {
  Missing known;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return false;
    known = it->second;
  }
  if (WatchUnchanged(known.mark)) return true;
  // The stat runs outside the lock: other threads' looks need not wait for it. The new
  // mark is taken before it.
  const WatchMark fresh = WatchHostPath(known.folder, true);
  HostPathInfo now;
  if (!StatHostPath(known.folder, now) || !SameHostState(now, known.state)) return false;
  if (fresh.Valid()) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = byKey_.find(key);
    // The lock was released meanwhile, so the entry may have been forgotten or replaced; the new
    // mark vouches only for the folder state just checked.
    if (it != byKey_.end() && it->second.folder == known.folder && SameHostState(it->second.state, known.state))
      it->second.mark = fresh;
  }
  return true;
}

void MissingHostPaths::Remember(const std::string& key, const std::string& path, const WatchMark& before) {
  Missing known{path, {}, before};
  bool stated = false;
  // Climbs one folder at a time: for "/a/b/c" with only "/a" present, "/a/b" fails and "/a" is
  // kept.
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

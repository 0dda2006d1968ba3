#include "ini/profile_cache.h"

#include "base/machine.h"

#include <mutex>
#include <unordered_map>

namespace zunt::win::profile {
namespace {

// A process reads a handful of INI files; past this many names the cache starts afresh
// rather than growing without end.
constexpr size_t kMaxEntries = 256;

struct Entry {
  unsigned codePage = 0;
  std::string checkPath;
  HostPathInfo state;
  WatchMark mark;
  std::shared_ptr<const KeptProfile> profile;
};

struct Cache {
  std::mutex lock;
  std::string root;
  std::unordered_map<std::u16string, Entry> entries;
};

Cache& State() {
  static auto* cache = new Cache;  // never destroyed: profile calls may come during exit
  return *cache;
}

}  // namespace

std::shared_ptr<const KeptProfile> FindKeptProfile(const std::u16string& key, unsigned codePage) {
  Cache& c = State();
  std::string checkPath;
  HostPathInfo kept;
  WatchMark mark;
  std::shared_ptr<const KeptProfile> profile;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    const std::string root = MachineRoot();
    if (root != c.root) {
      c.entries.clear();
      c.root = root;
      return nullptr;
    }
    auto it = c.entries.find(key);
    if (it == c.entries.end() || it->second.codePage != codePage) return nullptr;
    checkPath = it->second.checkPath;
    kept = it->second.state;
    mark = it->second.mark;
    profile = it->second.profile;
  }
  if (WatchUnchanged(mark)) return profile;
  // The watch moved (or cannot vouch): the stat decides, outside the lock so that other
  // threads' reads need not wait for it. The new mark is taken before it.
  const WatchMark fresh = WatchHostPath(checkPath, !profile->found);
  HostPathInfo now;
  if (!StatHostPath(checkPath, now) || !SameHostState(now, kept)) return nullptr;
  if (fresh.Valid()) {
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.entries.find(key);
    if (it != c.entries.end() && it->second.profile == profile) it->second.mark = fresh;
  }
  return profile;
}

void KeepProfile(const std::u16string& key, unsigned codePage, std::string checkPath, const HostPathInfo& state,
                 const WatchMark& mark, KeptProfile profile) {
  if (!HostStateSettled(state)) return;
  Cache& c = State();
  std::lock_guard<std::mutex> guard(c.lock);
  if (MachineRoot() != c.root) {
    c.entries.clear();
    c.root = MachineRoot();
  }
  if (c.entries.size() >= kMaxEntries) c.entries.clear();
  c.entries[key] =
      Entry{codePage, std::move(checkPath), state, mark, std::make_shared<const KeptProfile>(std::move(profile))};
}

}  // namespace zunt::win::profile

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
  KeptProfile profile;   // no text once a write took it: the entry waits for the next read
  bool settled = false;  // else a recent text: its bytes decide, not the file's state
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

// The texts last written, by file: a process writes a handful of INI files.
constexpr size_t kMaxWritten = 16;

struct Written {
  unsigned codePage = 0;
  std::string bytes;
  std::shared_ptr<ProfileText> text;
};

struct WrittenTexts {
  std::mutex lock;
  std::string root;
  std::unordered_map<std::u16string, Written> entries;
};

WrittenTexts& WrittenState() {
  static auto* texts = new WrittenTexts;  // never destroyed, as the read cache
  return *texts;
}

// Takes the text a read kept for `key` out of the read cache, leaving its entry empty;
// null when there is none.
std::shared_ptr<const ProfileText> TakeKeptText(const std::u16string& key, unsigned codePage) {
  Cache& c = State();
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.entries.find(key);
  if (it == c.entries.end()) return nullptr;
  std::shared_ptr<const ProfileText> text = std::move(it->second.profile.text);
  const bool usable = it->second.codePage == codePage && it->second.profile.found;
  it->second.profile = KeptProfile{};
  return usable ? text : nullptr;
}

// A text out of both caches that the caller may edit: its own when no one else holds it
// (every text is made as a mutable object), else a copy.
std::shared_ptr<ProfileText> OwnText(std::shared_ptr<const ProfileText> text) {
  if (!text) return nullptr;
  if (text.use_count() == 1) return std::const_pointer_cast<ProfileText>(std::move(text));
  return std::make_shared<ProfileText>(*text);
}

}  // namespace

std::shared_ptr<ProfileText> TakeWrittenProfile(const std::u16string& key, unsigned codePage,
                                                std::string_view bytesNow) {
  // A read's kept entry may share the text: it goes first, the file is about to change.
  // When it is the parse of the bytes the file holds now (a read just before the write, of
  // a file another writer made), the write edits that rather than parse the bytes again.
  std::shared_ptr<const ProfileText> read = TakeKeptText(key, codePage);
  if (read && !read->IsParseOf(bytesNow)) read.reset();
  WrittenTexts& w = WrittenState();
  std::shared_ptr<ProfileText> text;
  {
    std::lock_guard<std::mutex> guard(w.lock);
    if (w.root != MachineRoot()) return OwnText(std::move(read));
    auto it = w.entries.find(key);
    if (it == w.entries.end()) return OwnText(std::move(read));
    if (it->second.text && it->second.codePage == codePage && it->second.bytes == bytesNow)
      text = std::move(it->second.text);
    w.entries.erase(it);
  }
  if (!text) return OwnText(std::move(read));
  // Out of both caches, only a read that still holds the text can share it; no one can
  // take it anew, so a count of one means it is this write's alone.
  if (text.use_count() > 1) text = std::make_shared<ProfileText>(*text);
  return text;
}

std::shared_ptr<const ProfileText> FindWrittenProfile(const std::u16string& key, unsigned codePage,
                                                      std::string_view bytesNow) {
  WrittenTexts& w = WrittenState();
  std::shared_ptr<ProfileText> stale;  // released outside the lock
  std::lock_guard<std::mutex> guard(w.lock);
  if (w.root != MachineRoot()) return nullptr;
  auto it = w.entries.find(key);
  if (it == w.entries.end() || !it->second.text) return nullptr;
  if (it->second.codePage != codePage || it->second.bytes != bytesNow) {
    // Another writer changed the file since: this text matches it no more. (A write of
    // this process racing the read only costs its next write a parse.)
    stale = std::move(it->second.text);
    return nullptr;
  }
  return it->second.text;
}

void KeepWrittenProfile(const std::u16string& key, unsigned codePage, std::string bytes,
                        std::shared_ptr<ProfileText> text) {
  WrittenTexts& w = WrittenState();
  std::lock_guard<std::mutex> guard(w.lock);
  if (w.root != MachineRoot()) {
    w.entries.clear();
    w.root = MachineRoot();
  }
  if (w.entries.size() >= kMaxWritten) w.entries.clear();
  w.entries[key] = Written{codePage, std::move(bytes), std::move(text)};
}

KeptProfile FindKeptProfile(const std::u16string& key, unsigned codePage, KeptProfile* recent) {
  Cache& c = State();
  std::string checkPath;
  HostPathInfo kept;
  WatchMark mark;
  KeptProfile profile;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    const std::string root = MachineRoot();
    if (root != c.root) {
      c.entries.clear();
      c.root = root;
      return {};
    }
    auto it = c.entries.find(key);
    if (it == c.entries.end() || it->second.codePage != codePage || !it->second.profile.text) return {};
    if (!it->second.settled) {
      if (recent) *recent = it->second.profile;
      return {};
    }
    checkPath = it->second.checkPath;
    kept = it->second.state;
    mark = it->second.mark;
    profile = it->second.profile;
  }
  if (WatchUnchanged(mark)) return profile;
  // The watch moved (or cannot vouch): the stat decides, outside the lock so that other
  // threads' reads need not wait for it. The new mark is taken before it.
  const WatchMark fresh = WatchHostPath(checkPath, !profile.found);
  HostPathInfo now;
  if (!StatHostPath(checkPath, now) || !SameHostState(now, kept)) return {};
  if (fresh.Valid()) {
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.entries.find(key);
    if (it != c.entries.end() && it->second.profile.text == profile.text) it->second.mark = fresh;
  }
  return profile;
}

void KeepProfile(const std::u16string& key, unsigned codePage, std::string checkPath, const HostPathInfo& state,
                 const WatchMark& mark, KeptProfile profile) {
  const bool settled = HostStateSettled(state);
  if (!settled && !profile.found) return;
  Cache& c = State();
  std::lock_guard<std::mutex> guard(c.lock);
  if (MachineRoot() != c.root) {
    c.entries.clear();
    c.root = MachineRoot();
  }
  if (c.entries.size() >= kMaxEntries && !c.entries.count(key)) c.entries.clear();
  c.entries[key] = Entry{codePage, std::move(checkPath), state, mark, std::move(profile), settled};
}

}  // namespace zunt::win::profile

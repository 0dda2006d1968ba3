#include "registry/hive_store.h"

#include "base/errors.h"
#include "base/machine.h"
#include "base/text.h"
#include "host/generations.h"
#include "host/host_file.h"
#include "host/host_paths.h"
#include "host/missing_paths.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace zunt::win::registry {
namespace {

// File name of a user's hive: the upper-cased name, '/' and '%' escaped.
std::string UserFileName(std::u16string_view user) {
  std::string name;
  for (char c : ToUtf8(Upcase(user))) {
    if (c == '/') name += "%2F";
    else if (c == '%') name += "%25";
    else name += c;
  }
  return name;
}

std::u16string UserFromFileName(std::string_view file) {
  std::string name;
  for (size_t i = 0; i < file.size(); ++i) {
    if (file.substr(i, 3) == "%2F") name += '/', i += 2;
    else if (file.substr(i, 3) == "%25") name += '%', i += 2;
    else name += file[i];
  }
  return ToUtf16(name);
}

void InitialKeys(const HiveRef& hive, Key& root) {
  uint64_t now = FileTimeNow();
  root.lastWrite = now;
  if (hive.machine) {
    root.AddSubkey(u"SOFTWARE", now)->AddSubkey(u"Classes", now);
    root.AddSubkey(u"SYSTEM", now);
  } else {
    root.AddSubkey(u"Software", now)->AddSubkey(u"Classes", now);
  }
}

// Hive files this process found missing (most machines never write HKLM): while the
// nearest folder on the way stands as it was, a read needs neither the lock nor the file.
MissingHostPaths& MissingHives() {
  static auto* missing = new MissingHostPaths;  // never destroyed: calls may come during exit
  return *missing;
}

// Hives this process read, each kept with the registry counter read before it: while the
// counter stands still no process has written a hive since (every write moves it after
// its file is in place), so a read session starts from the kept keys, with neither the
// lock nor the file. A hive found missing is kept as missing the same way.
struct KeptHive {
  GenerationStamp stamp;
  std::shared_ptr<Key> root;  // the initial keys when the file was missing; never changed once kept
};

struct KeptHives {
  std::mutex lock;
  std::map<std::string, KeptHive, std::less<>> byPath;
};

KeptHives& Kept() {
  static auto* kept = new KeptHives;  // never destroyed: calls may come during exit
  return *kept;
}

// The kept hive of the path when it is still current; nullopt otherwise.
std::optional<KeptHive> FindKept(const std::string& path, const std::optional<GenerationStamp>& now) {
  if (!now) return std::nullopt;
  KeptHives& kept = Kept();
  std::lock_guard hold(kept.lock);
  auto it = kept.byPath.find(path);
  if (it == kept.byPath.end() || it->second.stamp != *now) return std::nullopt;
  return it->second;
}

void Keep(const std::string& path, const std::optional<GenerationStamp>& stamp, std::shared_ptr<Key> root) {
  if (!stamp) return;
  KeptHives& kept = Kept();
  std::lock_guard hold(kept.lock);
  // Hives kept under an older counter can never be current again.
  std::erase_if(kept.byPath, [&](const auto& entry) { return entry.second.stamp != *stamp; });
  kept.byPath[path] = KeptHive{*stamp, std::move(root)};
}

}  // namespace

const MachineUser& CurrentMachineUser() {
  thread_local std::optional<GenerationStamp> stamp;
  thread_local MachineUser kept;
  // Read before the settings, so that a change in between is read again next time.
  const std::optional<GenerationStamp> now = ReadGeneration(Generation::MachineSettings);
  if (!now || now != stamp) {
    kept.name = MachineSettingW("user");
    kept.administrator = MachineSettingInt("administrator", 1) == 1;
    stamp = now;
  }
  return kept;
}

HiveRef CurrentUserHive() {
  HiveRef hive;
  hive.machine = false;
  hive.user = CurrentMachineUser().name;
  return hive;
}

std::string HiveFilePath(const HiveRef& hive) {
  std::string area = MachineArea("registry");
  if (hive.machine) return area + "/HKLM.hive";
  return area + "/users/" + UserFileName(hive.user) + ".hive";
}

std::vector<std::u16string> UserHiveNames() {
  std::vector<std::u16string> names{Upcase(CurrentMachineUser().name)};
  std::string folder = MachineArea("registry") + "/users";
  ForEachHostEntry(folder, [&](const char* name) {
    std::string_view file(name);
    if (file.size() <= 5 || file.substr(file.size() - 5) != ".hive") return true;
    std::u16string user = UserFromFileName(file.substr(0, file.size() - 5));
    bool known = false;
    for (const auto& n : names) known = known || EqualsIgnoreCase(n, user);
    if (!known) names.push_back(user);
    return true;
  });
  return names;
}

bool UserHiveExists(std::u16string_view user) {
  if (EqualsIgnoreCase(user, CurrentMachineUser().name)) return true;
  HiveRef hive;
  hive.machine = false;
  hive.user = std::u16string(user);
  return HostPathExists(HiveFilePath(hive));
}

DWORD HiveSession::Open(const HiveRef& hive, bool forWrite) {
  if (MachineRoot().empty()) return ERROR_PATH_NOT_FOUND;
  forWrite_ = forWrite;
  path_ = HiveFilePath(hive);
  // Read before the file, so that a write landing in between is read again next time.
  const std::optional<GenerationStamp> stamp = forWrite ? std::nullopt : ReadGeneration(Generation::Registry);
  if (std::optional<KeptHive> kept = FindKept(path_, stamp)) {
    shared_ = std::move(kept->root);
    return ERROR_SUCCESS;
  }
  if (!forWrite && MissingHives().StillMissing(path_)) {
    InitialKeys(hive, root_);
    return ERROR_SUCCESS;
  }
  std::string lockName = hive.machine ? std::string("HKLM") : "user:" + UserFileName(hive.user);
  if (DWORD err = lock_.Acquire(LockPathFor("registry", lockName), forWrite); err != ERROR_SUCCESS) return err;
  std::string text;
  DWORD err = ReadHostFile(path_, text);
  if (err == ERROR_FILE_NOT_FOUND) {
    MissingHives().Remember(path_, path_);
    if (!stamp) {
      InitialKeys(hive, root_);
      return ERROR_SUCCESS;
    }
    // A missing hive reads as its initial keys, made once while it stays missing.
    auto initial = std::make_shared<Key>();
    InitialKeys(hive, *initial);
    shared_ = initial;
    Keep(path_, stamp, std::move(initial));
    return ERROR_SUCCESS;
  }
  if (err != ERROR_SUCCESS) return err;
  if (!stamp) return ParseHive(text, root_) ? ERROR_SUCCESS : ERROR_BADDB;
  auto parsed = std::make_shared<Key>();
  if (!ParseHive(text, *parsed)) return ERROR_BADDB;
  shared_ = parsed;
  Keep(path_, stamp, std::move(parsed));
  return ERROR_SUCCESS;
}

DWORD HiveSession::Commit() {
  if (!forWrite_ || !lock_.Held()) return ERROR_INVALID_FUNCTION;
  auto slash = path_.rfind('/');
  if (!MakeHostFolders(path_.substr(0, slash))) return ERROR_CANTWRITE;
  DWORD err = ReplaceHostFile(path_, SerializeHive(root_));
  MissingHives().Forget(path_);
  // Every process's kept hives are read again, this one's too.
  BumpGeneration(Generation::Registry);
  return err == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}  // namespace zunt::win::registry

#include "registry/hive_store.h"

#include <map>
#include <mutex>

#include "base/errors.h"
#include "base/machine.h"
#include "base/text.h"
#include "host/host_file.h"
#include "host/host_paths.h"
#include "host/missing_paths.h"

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

}  // namespace

HiveRef CurrentUserHive() {
  HiveRef hive;
  hive.machine = false;
  hive.user = MachineSettingW("user");
  return hive;
}

std::string HiveFilePath(const HiveRef& hive) {
  std::string area = MachineArea("registry");
  if (hive.machine) return area + "/HKLM.hive";
  return area + "/users/" + UserFileName(hive.user) + ".hive";
}

std::vector<std::u16string> UserHiveNames() {
  std::vector<std::u16string> names{Upcase(MachineSettingW("user"))};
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
  if (EqualsIgnoreCase(user, MachineSettingW("user"))) return true;
  HiveRef hive;
  hive.machine = false;
  hive.user = std::u16string(user);
  return HostPathExists(HiveFilePath(hive));
}

DWORD HiveSession::Open(const HiveRef& hive, bool forWrite) {
  if (MachineRoot().empty()) return ERROR_PATH_NOT_FOUND;
  forWrite_ = forWrite;
  path_ = HiveFilePath(hive);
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
    InitialKeys(hive, root_);
    return ERROR_SUCCESS;
  }
  if (err != ERROR_SUCCESS) return err;
  return ParseHive(text, root_) ? ERROR_SUCCESS : ERROR_BADDB;
}

DWORD HiveSession::Commit() {
  if (!forWrite_ || !lock_.Held()) return ERROR_INVALID_FUNCTION;
  auto slash = path_.rfind('/');
  if (!MakeHostFolders(path_.substr(0, slash))) return ERROR_CANTWRITE;
  DWORD err = ReplaceHostFile(path_, SerializeHive(root_));
  MissingHives().Forget(path_);
  return err == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}  // namespace zunt::win::registry

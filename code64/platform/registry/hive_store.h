// Internal: where hives live in the machine folder, and a locked read-modify-write session
// over one hive file.
//   <machine>/registry/HKLM.hive            HKEY_LOCAL_MACHINE (HKEY_CLASSES_ROOT is its
//                                           SOFTWARE\Classes)
//   <machine>/registry/users/<USER>.hive    HKEY_USERS\<USER>, the user name upper-cased;
//                                           HKEY_CURRENT_USER is the current user's hive
// A hive file that does not exist yet reads as the hive's initial keys.
#pragma once

#include "host/host_lock.h"
#include "registry/hive.h"

#include <memory>
#include <string>
#include <vector>

namespace zunt::win::registry {

struct HiveRef {
  bool machine = true;
  std::u16string user;  // the user's hive when not machine
};

// The machine's user and whether it is an administrator, asked at nearly every call: kept
// per thread while the machine's settings counter stands still.
struct MachineUser {
  std::u16string name;
  bool administrator = true;
};
const MachineUser& CurrentMachineUser();

HiveRef CurrentUserHive();
std::string HiveFilePath(const HiveRef& hive);
// Users that have a hive (a file, or the current user's, which always exists), upper-cased.
std::vector<std::u16string> UserHiveNames();
bool UserHiveExists(std::u16string_view user);

// Holds the hive's lock (shared to read, exclusive to write) for its lifetime. A read
// session may start from keys the process kept from an earlier read while no process has
// written a hive since; it then takes neither the lock nor the file.
class HiveSession {
 public:
  // ERROR_SUCCESS, ERROR_BADDB for a damaged hive file, or the lock/read error.
  DWORD Open(const HiveRef& hive, bool forWrite);
  // The hive's keys. A read session's keys may be shared with other read sessions: only a
  // write session may change them.
  Key& Root() { return shared_ ? *shared_ : root_; }
  // Writes the hive back (only in a write session). The old file stays on failure.
  DWORD Commit();

 private:
  HostFileLock lock_;
  std::string path_;
  Key root_;
  std::shared_ptr<Key> shared_;  // the kept keys a read session reads
  bool forWrite_ = false;
};

}  // namespace zunt::win::registry

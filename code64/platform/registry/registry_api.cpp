// The exported registry calls. Each call resolves its key handle to a hive and a path,
// then works on the hive inside one locked session: shared for reads, exclusive for
// writes, so a change is whole or absent for every other process.
#include "base/errors.h"
#include "base/kernel_object.h"
#include "base/machine.h"
#include "base/text.h"
#include "registry/hive_store.h"
#include "registry/registry.h"

#include <cstring>
#include <functional>
#include <memory>

#ifndef ERROR_NOACCESS
#define ERROR_NOACCESS 998L
#endif

namespace zunt::win::registry {
namespace {

// Counted in characters for a single name between backslashes, not for the whole path.
constexpr size_t kMaxKeyNameLength = 255;
// Checked only when a value is set. A longer name in a query or delete is just looked up.
constexpr size_t kMaxValueNameLength = 16383;

// Where a key is: a path in a hive, or the top of HKEY_USERS (which lists the user hives).
struct Location {
  // When true, hive and path carry no meaning, because the list of user hives is not stored in a
  // hive.
  bool usersRoot = false;
  // Defaults to the machine hive, so a fresh Location is the top of HKEY_LOCAL_MACHINE.
  HiveRef hive;
  // Names from the hive's root downwards; empty means the root itself.
  std::vector<std::u16string> path;
};

class RegistryKeyObject : public KernelObject {
 public:
  // Stores where the key is, not a pointer to it. Each call opens the hive anew, so a pointer into
  // an earlier session's keys would not last, and the key may be deleted while the handle is open.
  RegistryKeyObject(Location location, ACCESS_MASK granted) : location(std::move(location)), granted(granted) {}
  ObjectKind Kind() const override { return ObjectKind::RegistryKey; }
  const Location location;
  // Fixed when the key is opened. Later calls compare against this and do not ask again who the
  // user is.
  const ACCESS_MASK granted;
};

bool IsAdministrator() { return CurrentMachineUser().administrator; }

// Writing under HKEY_LOCAL_MACHINE takes an administrator; a user hive is writable by its
// user (and administrators); the list of hives is not writable.
bool MayWrite(const Location& at) {
  if (at.usersRoot) return false;
  if (at.hive.machine) return IsAdministrator();
  const MachineUser& user = CurrentMachineUser();
  // The user's own hive is matched without regard to case, since hive names are upper-cased while
  // the account name may not be.
  return EqualsIgnoreCase(at.hive.user, user.name) || user.administrator;
}

// Replaces each generic right with its KEY_ set and then clears the generic bits, so that
// GrantAccess compares specific rights only. GENERIC_READ becomes 0x20019. The 32-bit and 64-bit
// view flags are dropped too: there is one view of the keys, and a leftover flag would look like a
// right that is not allowed.
ACCESS_MASK MapGenericRights(ACCESS_MASK m) {
  if (m & GENERIC_READ) m |= KEY_READ;
  if (m & GENERIC_WRITE) m |= KEY_WRITE;
  if (m & GENERIC_EXECUTE) m |= KEY_EXECUTE;
  if (m & GENERIC_ALL) m |= KEY_ALL_ACCESS;
  return m & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | KEY_WOW64_RES);
}

// Access check at open, as Windows does it: the rights asked for are granted whole or the
// open fails; MAXIMUM_ALLOWED grants what the user may have.
DWORD GrantAccess(const Location& at, REGSAM desired, ACCESS_MASK& granted) {
  // SYNCHRONIZE is added back because the KEY_ sets mask it out; without it, a request naming that
  // right would be refused.
  ACCESS_MASK allowed = (MayWrite(at) ? KEY_ALL_ACCESS : KEY_READ) | SYNCHRONIZE;
  ACCESS_MASK wanted = MapGenericRights(desired);
  if (wanted & MAXIMUM_ALLOWED) {
    granted = allowed;
    return ERROR_SUCCESS;
  }
  // One right too many refuses the whole open. A user who is no administrator and asks for
  // KEY_READ | KEY_SET_VALUE under HKEY_LOCAL_MACHINE gets ERROR_ACCESS_DENIED, not a read-only
  // handle.
  if (wanted & ~allowed) return ERROR_ACCESS_DENIED;
  granted = wanted;
  return ERROR_SUCCESS;
}

// Turns a predefined root into a location and returns false for other handles. The output is reset
// first, so nothing from an earlier use of the variable survives.
bool PredefinedLocation(HKEY key, Location& at) {
  at = Location{};
  // The reset location already is the root of the machine hive, so there is nothing to fill in.
  if (key == HKEY_LOCAL_MACHINE) return true;
  // ZUNT-DEPARTURE: HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes alone, without the user's
  // classes merged over it.
  if (key == HKEY_CLASSES_ROOT) {
    at.path = {u"SOFTWARE", u"Classes"};
    return true;
  }
  if (key == HKEY_CURRENT_USER) {
    // Looked up at each call, so the handle follows the current user instead of one fixed at
    // start.
    at.hive = CurrentUserHive();
    return true;
  }
  if (key == HKEY_USERS) {
    at.usersRoot = true;
    return true;
  }
  return false;
}

bool IsPredefined(HKEY key) {
  Location unused;
  return PredefinedLocation(key, unused);
}

// Gives the location and rights behind either kind of handle. A predefined root was never opened
// with a mask, so it carries the most the user may have at this moment; an opened key carries what
// it was granted then.
DWORD ResolveHandle(HKEY key, Location& at, ACCESS_MASK& granted) {
  if (PredefinedLocation(key, at)) return GrantAccess(at, MAXIMUM_ALLOWED, granted);
  auto object = LookupHandleAs<RegistryKeyObject>(key, ObjectKind::RegistryKey);
  if (!object) return ERROR_INVALID_HANDLE;
  at = object->location;
  granted = object->granted;
  return ERROR_SUCCESS;
}

// Splits "A\B\C" into its names. A trailing '\' is allowed; a leading one or an empty name
// inside is not.
DWORD SplitSubKey(const WCHAR* subKey, std::vector<std::u16string>& parts) {
  parts.clear();
  std::u16string_view rest = WideView(subKey);
  // An empty subkey is valid and yields no names: the caller then means the parent key itself.
  if (rest.empty()) return ERROR_SUCCESS;
  if (rest.front() == u'\\') return ERROR_BAD_PATHNAME;
  while (!rest.empty()) {
    size_t sep = rest.find(u'\\');
    std::u16string_view name = rest.substr(0, sep);
    // Reached for a doubled backslash. "A\\\\B" leaves "\\B" after the first separator, and its
    // first name is empty.
    if (name.empty()) return ERROR_BAD_PATHNAME;
    if (name.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    parts.emplace_back(name);
    if (sep == std::u16string_view::npos) break;
    // After a trailing backslash nothing is left, so the loop ends without an empty name: "A\\"
    // gives just "A".
    rest.remove_prefix(sep + 1);
  }
  return ERROR_SUCCESS;
}

// Adds the names to a location without looking whether the keys exist; only a user hive is
// checked. From the top of HKEY_USERS the first name chooses the hive, so "ANN\\Software" becomes
// hive ANN with the path "Software".
DWORD Descend(const Location& from, const std::vector<std::u16string>& parts, Location& to) {
  to = from;
  size_t first = 0;
  if (from.usersRoot && !parts.empty()) {
    if (!UserHiveExists(parts[0])) return ERROR_FILE_NOT_FOUND;
    to.usersRoot = false;
    to.hive.machine = false;
    to.hive.user = parts[0];
    first = 1;
  }
  to.path.insert(to.path.end(), parts.begin() + static_cast<std::ptrdiff_t>(first), parts.end());
  return ERROR_SUCCESS;
}

// The top of HKEY_USERS as a key: one empty subkey per user hive.
void BuildUsersRoot(Key& root) {
  // The list of hives is built for each call and has no stored write time, so it shows the time of
  // the call.
  uint64_t now = FileTimeNow();
  root.lastWrite = now;
  for (const auto& user : UserHiveNames())
    if (!root.FindSubkey(user)) root.AddSubkey(user, now);
  root.lastWrite = now;
}

// Runs `work` on the key a handle names. `need` is the access the handle must carry; a
// write session commits when `work` succeeds and reports a change.
LSTATUS WithKey(HKEY handle, ACCESS_MASK need, bool write,
                const std::function<LSTATUS(Key& key, bool& changed)>& work) {
  Location at;
  ACCESS_MASK granted = 0;
  if (DWORD err = ResolveHandle(handle, at, granted); err != ERROR_SUCCESS) return static_cast<LSTATUS>(err);
  // All the needed bits must be present. A need of 0 passes with any valid handle, which
  // RegFlushKey relies on.
  if ((granted & need) != need) return ERROR_ACCESS_DENIED;
  bool changed = false;
  // The list of hives is a temporary key made for this call, so there is no session to open and
  // nothing a write could be saved to.
  if (at.usersRoot) {
    if (write) return ERROR_ACCESS_DENIED;
    Key root;
    BuildUsersRoot(root);
    return work(root, changed);
  }
  // Lives until the function returns, so the work and the commit happen under the same lock. A
  // callback must not call back into the registry for the same hive while it holds it.
  HiveSession session;
  if (DWORD err = session.Open(at.hive, write); err != ERROR_SUCCESS) return static_cast<LSTATUS>(err);
  Key* key = FindKey(session.Root(), at.path);
  // The handle was good when it was opened, so a missing path means that the key was deleted
  // since, perhaps by another process.
  if (!key) return ERROR_KEY_DELETED;
  LSTATUS result = work(*key, changed);
  // Work that failed or changed nothing leaves the file alone. A failed commit replaces the
  // success of the work, so the caller learns that the change was not stored.
  if (result == ERROR_SUCCESS && write && changed) result = static_cast<LSTATUS>(session.Commit());
  return result;
}

// Serves both opening and creating. It checks the target's rights before it looks in the hive, so
// a caller without the rights gets ERROR_ACCESS_DENIED even for a key that does not exist.
LSTATUS OpenOrCreate(HKEY parent, const WCHAR* subKey, REGSAM desired, bool create, PHKEY result,
                     LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  Location from;
  ACCESS_MASK parentAccess = 0;
  if (DWORD err = ResolveHandle(parent, from, parentAccess); err != ERROR_SUCCESS) return static_cast<LSTATUS>(err);
  std::vector<std::u16string> parts;
  if (DWORD err = SplitSubKey(subKey, parts); err != ERROR_SUCCESS) return static_cast<LSTATUS>(err);
  Location target;
  if (DWORD err = Descend(from, parts, target); err != ERROR_SUCCESS)
    return static_cast<LSTATUS>(create ? ERROR_ACCESS_DENIED : err);  // hives are not created by keys
  ACCESS_MASK granted = 0;
  if (DWORD err = GrantAccess(target, desired, granted); err != ERROR_SUCCESS) return static_cast<LSTATUS>(err);

  DWORD outcome = REG_OPENED_EXISTING_KEY;
  // The top of HKEY_USERS needs no lookup, as it exists without a file; the handle is made
  // straight away.
  if (!target.usersRoot) {
    HiveSession session;
    // Creating takes the exclusive lock from the start, even if the key turns out to exist.
    // Otherwise another process could add the same key between the search and the commit.
    if (DWORD err = session.Open(target.hive, create); err != ERROR_SUCCESS) return static_cast<LSTATUS>(err);
    Key& root = session.Root();
    // A subkey cannot be opened through a handle whose own key is gone. This tells a deleted
    // parent from a missing child, which gives ERROR_FILE_NOT_FOUND below.
    if (!from.usersRoot && !FindKey(root, from.path)) return ERROR_KEY_DELETED;
    Key* key = &root;
    size_t depth = 0;
    // Walks down as far as the names exist. For "A\\B\\C" with only A present it stops with depth
    // 1 and key at A, which is where creation goes on.
    for (; depth < target.path.size(); ++depth) {
      Key* next = key->FindSubkey(target.path[depth]);
      if (!next) break;
      key = next;
    }
    if (depth < target.path.size()) {
      if (!create) return ERROR_FILE_NOT_FOUND;
      // Asked only when a key really has to be added, so creating a key that already exists works
      // as an open through a read-only parent.
      if (!(parentAccess & KEY_CREATE_SUB_KEY) || !MayWrite(target)) return ERROR_ACCESS_DENIED;
      uint64_t now = FileTimeNow();
      // Adds the missing names from the stopping point down, all with the same time. They go to
      // disk in a single commit, so others see the whole new path or none of it.
      for (; depth < target.path.size(); ++depth) key = key->AddSubkey(target.path[depth], now);
      // Done before the handle is registered, so a failed write gives the caller an error and no
      // handle to a key that was never stored.
      if (DWORD err = session.Commit(); err != ERROR_SUCCESS) return static_cast<LSTATUS>(err);
      outcome = REG_CREATED_NEW_KEY;
    }
  }
  *result = static_cast<HKEY>(RegisterHandle(std::make_shared<RegistryKeyObject>(std::move(target), granted)));
  if (disposition) *disposition = outcome;
  return ERROR_SUCCESS;
}

// Copies a name with its terminator into a caller's buffer of `*chars` characters; on
// success *chars becomes the length without the terminator.
LSTATUS CopyName(std::u16string_view name, LPWSTR buffer, LPDWORD chars) {
  // The buffer needs room for the terminator: "Run" takes 4 characters and then reports 3. If it
  // is too small, neither the buffer nor the count changes.
  if (name.size() + 1 > *chars) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
  buffer[name.size()] = 0;
  *chars = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Splits the 64-bit time into the two halves of a FILETIME; the first cast keeps just the low 32
// bits. A null output means that the caller does not want the time.
void StoreFileTime(uint64_t time, PFILETIME out) {
  if (!out) return;
  out->dwLowDateTime = static_cast<DWORD>(time);
  out->dwHighDateTime = static_cast<DWORD>(time >> 32);
}

}  // namespace
}  // namespace zunt::win::registry

using namespace zunt::win;
using namespace zunt::win::registry;

// The options argument is ignored. With an empty subkey this makes a second handle to the same
// key, with rights of its own, unlike RegOpenKeyW.
LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return OpenOrCreate(hKey, lpSubKey, samDesired, false, phkResult, nullptr);
}

LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  // Without a subkey the call hands back the key it was given.
  if (!lpSubKey || !*lpSubKey) {
    // Resolved only to check the handle. Since the caller gets the same handle and not a copy,
    // closing the result closes the original too.
    Location at;
    ACCESS_MASK granted = 0;
    if (DWORD err = ResolveHandle(hKey, at, granted); err != ERROR_SUCCESS) return static_cast<LSTATUS>(err);
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  return OpenOrCreate(hKey, lpSubKey, MAXIMUM_ALLOWED, false, phkResult, nullptr);
}

// The class, options and security arguments are ignored, as keys keep none of them.
LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                               const SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return OpenOrCreate(hKey, lpSubKey, samDesired, true, phkResult, lpdwDisposition);
}

LSTATUS WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  // Without a name there is nothing to create, so the call takes the path of RegOpenKeyW and
  // returns the same handle.
  if (!lpSubKey || !*lpSubKey) return RegOpenKeyW(hKey, nullptr, phkResult);
  return OpenOrCreate(hKey, lpSubKey, MAXIMUM_ALLOWED, true, phkResult, nullptr);
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  std::u16string_view name = WideView(lpValueName);
  return WithKey(hKey, KEY_QUERY_VALUE, false, [&](Key& key, bool&) -> LSTATUS {
    const Value* value = key.FindValue(name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    // Set before the size check, so the type is known even when the data does not fit.
    if (lpType) *lpType = value->type;
    if (!lpcbData) return ERROR_SUCCESS;
    DWORD size = static_cast<DWORD>(value->data.size());
    LSTATUS status = ERROR_SUCCESS;
    if (lpData) {
      // Nothing is copied in part. A 10-byte value with a 4-byte buffer leaves the buffer
      // untouched, returns ERROR_MORE_DATA and sets *lpcbData to 10, ready for a second call.
      if (size > *lpcbData) status = ERROR_MORE_DATA;
      else std::memcpy(lpData, value->data.data(), size);
    }
    *lpcbData = size;
    return status;
  });
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
  if (!lpData && cbData) return ERROR_NOACCESS;
  std::u16string_view name = WideView(lpValueName);
  if (name.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  return WithKey(hKey, KEY_SET_VALUE, true, [&](Key& key, bool& changed) -> LSTATUS {
    // The bytes are kept exactly as given, for strings too: no terminator is added or checked. A
    // null pointer with size 0 stores an empty value.
    std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    // An existing value is replaced in place, type and data together, and keeps its position and
    // the spelling of its name. A new one goes to the end, so it does not shift the indexes of
    // RegEnumValueW.
    if (Value* value = key.FindValue(name)) {
      value->type = dwType;
      value->data = std::move(data);
    } else {
      key.values.push_back(Value{std::u16string(name), dwType, std::move(data)});
    }
    key.lastWrite = FileTimeNow();
    // Without this WithKey would skip the commit and the change would be lost.
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  std::u16string_view name = WideView(lpValueName);
  return WithKey(hKey, KEY_SET_VALUE, true, [&](Key& key, bool& changed) -> LSTATUS {
    // Returns before the change flag is set, so a missing value costs no write and leaves the
    // key's time as it was.
    if (!key.RemoveValue(name)) return ERROR_FILE_NOT_FOUND;
    key.lastWrite = FileTimeNow();
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  Location from;
  ACCESS_MASK granted = 0;
  if (DWORD err = ResolveHandle(hKey, from, granted); err != ERROR_SUCCESS) return static_cast<LSTATUS>(err);
  std::vector<std::u16string> parts;
  if (DWORD err = SplitSubKey(lpSubKey, parts); err != ERROR_SUCCESS) return static_cast<LSTATUS>(err);
  Location target;
  if (DWORD err = Descend(from, parts, target); err != ERROR_SUCCESS) return static_cast<LSTATUS>(err);
  // Hive roots (and the list of hives) stay.
  if (target.usersRoot || target.path.empty() || (IsPredefined(hKey) && parts.empty())) return ERROR_ACCESS_DENIED;
  if (!MayWrite(target)) return ERROR_ACCESS_DENIED;
  HiveSession session;
  if (DWORD err = session.Open(target.hive, true); err != ERROR_SUCCESS) return static_cast<LSTATUS>(err);
  // The parent's path is the target's without its last name. The slice needs a path that is not
  // empty, which the check for hive roots above ensures.
  std::vector<std::u16string> parentPath(target.path.begin(), target.path.end() - 1);
  Key* parent = FindKey(session.Root(), parentPath);
  Key* key = parent ? parent->FindSubkey(target.path.back()) : nullptr;
  // A missing parent and a missing key give the same error.
  if (!key) return ERROR_FILE_NOT_FOUND;
  if (!key->subkeys.empty()) return ERROR_ACCESS_DENIED;  // Windows deletes leaves only
  parent->RemoveSubkey(target.path.back());
  parent->lastWrite = FileTimeNow();
  return static_cast<LSTATUS>(session.Commit());
}

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName || lpReserved) return ERROR_INVALID_PARAMETER;
  return WithKey(hKey, KEY_ENUMERATE_SUB_KEYS, false, [&](Key& key, bool&) -> LSTATUS {
    // Callers count up from 0 until they get this code, so it marks the normal end of a listing.
    if (dwIndex >= key.subkeys.size()) return ERROR_NO_MORE_ITEMS;
    // The index is a position in the order of the subkey map and not a lasting number. Adding or
    // deleting a subkey between two calls can shift the ones that follow.
    auto it = key.subkeys.begin();
    std::advance(it, dwIndex);
    const Key& sub = *it->second;
    if (LSTATUS status = CopyName(sub.name, lpName, lpcchName); status != ERROR_SUCCESS) return status;
    if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = 0;  // keys here carry no class
    if (lpcchClass) *lpcchClass = 0;
    StoreFileTime(sub.lastWrite, lpftLastWriteTime);
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  return WithKey(hKey, KEY_QUERY_VALUE, false, [&](Key& key, bool&) -> LSTATUS {
    if (dwIndex >= key.values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& value = key.values[dwIndex];
    // The name goes first, and if it does not fit, neither type nor data is touched. If only the
    // data fails to fit, the name length is already overwritten: for "Path", 64 becomes 4, so the
    // caller must set it back before a retry, which needs 5.
    if (LSTATUS status = CopyName(value.name, lpValueName, lpcchValueName); status != ERROR_SUCCESS) return status;
    if (lpType) *lpType = value.type;
    if (!lpcbData) return ERROR_SUCCESS;
    DWORD size = static_cast<DWORD>(value.data.size());
    LSTATUS status = ERROR_SUCCESS;
    if (lpData) {
      if (size > *lpcbData) status = ERROR_MORE_DATA;
      else std::memcpy(lpData, value.data.data(), size);
    }
    *lpcbData = size;
    return status;
  });
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  return WithKey(hKey, KEY_QUERY_VALUE, false, [&](Key& key, bool&) -> LSTATUS {
    // Checked before any output is filled, because even an empty class name needs room for its
    // terminator.
    if (lpClass && *lpcchClass == 0) return ERROR_MORE_DATA;
    if (lpClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    // Name lengths are in characters without the terminator, so a caller adds 1 for its buffer;
    // the data length is in bytes. A key with no subkeys or values reports 0.
    size_t maxSubKey = 0, maxValueName = 0, maxValue = 0;
    for (const auto& [upper, sub] : key.subkeys) maxSubKey = std::max(maxSubKey, sub->name.size());
    for (const Value& v : key.values) {
      maxValueName = std::max(maxValueName, v.name.size());
      maxValue = std::max(maxValue, v.data.size());
    }
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(key.subkeys.size());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(maxSubKey);
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(key.values.size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(maxValueName);
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(maxValue);
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;  // no per-key security kept
    StoreFileTime(key.lastWrite, lpftLastWriteTime);
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  if (IsPredefined(hKey)) return ERROR_SUCCESS;
  // The kind is checked first, so a handle to some other kind of object is refused and stays open.
  if (!LookupHandleAs<RegistryKeyObject>(hKey, ObjectKind::RegistryKey) || !UnregisterHandle(hKey))
    return ERROR_INVALID_HANDLE;
  return ERROR_SUCCESS;
}

// Asks for no rights, yet still goes through WithKey, so an invalid handle or a deleted key is
// reported.
LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  // Every change is already on disk when its call returns.
  return WithKey(hKey, 0, false, [](Key&, bool&) -> LSTATUS { return ERROR_SUCCESS; });
}

// Environment variables. The machine's own variables are answered with its Windows paths
// (a host variable of the same name would name a host path and mean nothing to Windows
// code); other names come from the host environment. Changes stay in this process.
#include "base/errors.h"
#include "base/machine.h"
#include "base/text.h"
#include "system/system.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Reads and expansions both resolve names through Lookup, which asks the process's overrides
// first, then the machine's variables, then the host environment, and stops at the first answer.
// SetEnvironmentVariableW writes only to the overrides, so the host environ is left as it was and
// getenv does not see the change. The overrides' lock covers the map alone and is released before
// the other two sources are asked.
extern char** environ;

namespace {

using namespace zunt::win;

// A removed name keeps an entry holding nullopt. Erasing the entry instead would let the machine's
// or the host's value show through again.
struct Overrides {
  std::mutex lock;
  std::map<std::u16string, std::optional<std::u16string>> values;  // key upcased; nullopt = removed
};

Overrides& ProcessOverrides() {
  static Overrides overrides;
  return overrides;
}

std::optional<std::u16string> MachineVariable(const std::u16string& upper) {
  std::u16string windows = WindowsDirectory();
  std::u16string drive = windows.substr(0, 2);
  std::u16string user = MachineSettingW("user", u"User");
  std::u16string profile = ProfileDirectory(user);
  if (upper == u"SYSTEMROOT" || upper == u"WINDIR") return windows;
  if (upper == u"SYSTEMDRIVE") return drive;
  if (upper == u"PROGRAMDATA" || upper == u"ALLUSERSPROFILE") return drive + u"\\ProgramData";
  if (upper == u"PROGRAMFILES" || upper == u"PROGRAMW6432") return drive + u"\\Program Files";
  if (upper == u"PUBLIC") return drive + u"\\Users\\Public";
  if (upper == u"USERPROFILE") return profile;
  if (upper == u"HOMEDRIVE") return drive;
  // Cuts the drive's two characters off, so a profile of C:\Users\User gives \Users\User. This
  // relies on the profile path starting with a drive of that length.
  if (upper == u"HOMEPATH") return profile.substr(drive.size());
  if (upper == u"APPDATA") return profile + u"\\AppData\\Roaming";
  if (upper == u"LOCALAPPDATA") return profile + u"\\AppData\\Local";
  if (upper == u"TEMP" || upper == u"TMP") return profile + u"\\AppData\\Local\\Temp";
  if (upper == u"USERNAME") return user;
  if (upper == u"COMPUTERNAME") return MachineSettingW("computer", u"ZUNTHOST");
  if (upper == u"OS") return u"Windows_NT";
  return std::nullopt;
}

std::optional<std::u16string> HostVariable(const std::u16string& name) {
  std::string narrow = ToUtf8(name);
  // The exact spelling wins; only then does a scan ignore case, taking the first match in environ
  // order. A host "Path" is thus found when "PATH" is asked for.
  if (const char* v = std::getenv(narrow.c_str())) return ToUtf16(v);
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (!eq || eq == *e) continue;
    if (EqualsIgnoreCase(ToUtf16(std::string_view(*e, eq - *e)), name)) return ToUtf16(eq + 1);
  }
  return std::nullopt;
}

std::optional<std::u16string> Lookup(std::u16string_view name) {
  if (name.empty()) return std::nullopt;
  std::u16string upper = Upcase(name);
  {
    Overrides& o = ProcessOverrides();
    std::lock_guard<std::mutex> guard(o.lock);
    auto it = o.values.find(upper);
    if (it != o.values.end()) return it->second;
  }
  if (auto v = MachineVariable(upper)) return v;
  return HostVariable(std::u16string(name));
}

}  // namespace

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  if (!lpName || (nSize > 0 && !lpBuffer)) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::optional<std::u16string> value = Lookup(WideView(lpName));
  if (!value) {
    SetCallError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // The size must leave room for the terminator. For "abc", nSize 3 returns 4 and leaves the
  // buffer untouched, while nSize 4 copies all four characters and returns 3.
  if (nSize <= value->size()) return static_cast<DWORD>(value->size() + 1);
  std::memcpy(lpBuffer, value->c_str(), (value->size() + 1) * sizeof(WCHAR));
  // An empty value returns 0 just as a failure does, so the cleared last error is what tells them
  // apart.
  if (value->empty()) SetCallError(ERROR_SUCCESS);
  return static_cast<DWORD>(value->size());
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
  std::u16string_view name = WideView(lpName);
  // The search starts at the second character, so a name may begin with '=': "=C:" is accepted and
  // "A=B" refused.
  if (name.empty() || name.find(u'=', 1) != std::u16string_view::npos) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Overrides& o = ProcessOverrides();
  std::lock_guard<std::mutex> guard(o.lock);
  // The key is upcased as in Lookup, or the entry would not be found. An empty string stores an
  // empty value; only null removes.
  if (lpValue) o.values[Upcase(name)] = std::u16string(lpValue);
  else o.values[Upcase(name)] = std::nullopt;
  return TRUE;
}

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
  if (!lpSrc || (nSize > 0 && !lpDst)) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string_view src(lpSrc);
  std::u16string out;
  size_t i = 0;
  while (i < src.size()) {
    if (src[i] != u'%') {
      out.push_back(src[i++]);
      continue;
    }
    size_t close = src.find(u'%', i + 1);
    if (close == std::u16string_view::npos) {
      out.append(src.substr(i));
      break;
    }
    std::optional<std::u16string> value = Lookup(src.substr(i + 1, close - i - 1));
    if (value) {
      // The value is not scanned again, so a '%' inside it stays literal.
      out += *value;
      i = close + 1;
    } else {
      // An unknown name stays as written; its closing '%' may open the next reference.
      out.append(src.substr(i, close - i));
      // With A unknown, "%A%OS%" first emits "%A", then reads "%OS%" from the second '%'. close is
      // past i, so the loop still advances.
      i = close;
    }
  }
  DWORD needed = static_cast<DWORD>(out.size() + 1);
  if (nSize < needed) {
    if (nSize > 0) lpDst[0] = 0;
    return needed;
  }
  std::memcpy(lpDst, out.c_str(), needed * sizeof(WCHAR));
  return needed;
}

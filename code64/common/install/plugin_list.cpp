// Both sources of the plug-in list; the registry's entries first, then the INI's.
#include "install/plugin_list.h"

#include "core/sys_memory.h"

#include "windows.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Buffers are two units larger than this limit, so an id of 251 characters still fits and can be
// recognised as too long instead of passing as a shortened one.
constexpr size_t kMaxIdChars = 250;
constexpr DWORD kMaxValueBytes = 252;  // a string value this long or longer counts as absent

std::u16string Wide(const char* s) {
  // With length -1 the count includes the closing zero. The resize below drops it again, and a
  // failed conversion ends as an empty string.
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  std::u16string out(n > 0 ? static_cast<size_t>(n) : 1, u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, s, -1, out.data(), n);
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return out;
}

// A zero-filled copy in the ANSI code page; null when memory runs out.
char* AnsiCopy(const std::u16string& s) {
  // An empty text still yields an allocated one-byte string, so a null result means that the
  // allocation failed.
  int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) n = 1;
  auto* out = static_cast<char*>(SysAllocZeroed(static_cast<size_t>(n)));
  if (out && n > 1) WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, out, n, nullptr, nullptr);
  return out;
}

bool SameId(const std::u16string& a, const std::u16string& b) {
  return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// Also takes a half-built entry, whose strings not yet made are null because the entry was
// allocated zero-filled.
void FreeEntry(PluginEntry* e) {
  if (!e) return;
  SysFreeMemory(e->id);
  SysFreeMemory(e->name);
  SysFreeMemory(e->path);
  SysFreeMemory(e);
}

// The two flags keep a value that is absent, which becomes a null pointer in the entry, apart from
// one that is present but empty.
struct Source {
  std::u16string id, name, path;
  bool hasName = false, hasPath = false;
  std::int32_t forceRaw = 0, perPrinter = 0;
};

bool ReadString(HKEY key, const char16_t* value, std::u16string& out) {
  WCHAR buffer[kMaxValueBytes / 2 + 1] = {};
  // The last unit is withheld from the query and stays zero, so the text is terminated even if the
  // registry stored it without a zero. Sizes are in bytes and count a stored zero: at most 250
  // bytes pass, which is 124 characters plus the zero.
  DWORD type = 0, bytes = sizeof(buffer) - sizeof(WCHAR);
  if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS ||
      type != REG_SZ || bytes >= kMaxValueBytes)
    return false;
  out = buffer;
  return true;
}

// A missing value and one of another type both read as 0.
std::int32_t ReadDword(HKEY key, const char16_t* value) {
  DWORD v = 0, type = 0, bytes = sizeof(v);
  if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&v), &bytes) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return 0;
  return static_cast<std::int32_t>(v);
}

std::u16string IniString(const std::u16string& section, const char16_t* key, const std::u16string& file) {
  WCHAR buffer[kMaxIdChars + 2] = {};
  DWORD n = GetPrivateProfileStringW(section.c_str(), key, u"", buffer, static_cast<DWORD>(std::size(buffer)),
                                     file.c_str());
  // A text that fills more than the limit is treated as missing, not cut short.
  return n > kMaxIdChars ? std::u16string() : std::u16string(buffer, n);
}

}  // namespace

// The caller owns the result and releases it with PlugFreePluginList. Null stands for a missing
// argument, for no plug-ins found, and for memory running out alike.
PluginList* ListPlugins(const char* kind, const char* directory) {
  if (!kind || !directory) return nullptr;
  const std::u16string wideKind = Wide(kind), wideDir = Wide(directory);
  const std::u16string keyPath = u"Software\\TAVIK\\ZuntPlugins\\" + wideKind;
  std::vector<Source> sources;

  HKEY kindKey = nullptr;
  std::vector<std::u16string> registryIds;
  // The ids are collected before any entry is opened, because the INI pass has to compare against
  // the full set. The key stays open meanwhile, as the entries are opened relative to it.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &kindKey) == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      WCHAR name[kMaxIdChars + 2] = {};
      DWORD chars = static_cast<DWORD>(std::size(name));
      LSTATUS s = RegEnumKeyExW(kindKey, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
      if (s == ERROR_NO_MORE_ITEMS) break;
      // A name too long for the buffer returns another status and is passed over; the enumeration
      // then continues with the next index.
      if (s == ERROR_SUCCESS && chars <= kMaxIdChars) registryIds.emplace_back(name, chars);
    }
  }
  const std::u16string iniPath = wideDir + u"\\ZUNTPLUG.ini";
  std::vector<std::u16string> iniIds;
  const UINT count = GetPrivateProfileIntW(wideKind.c_str(), u"Count", 0, iniPath.c_str());
  // Numbering starts at "PluginID0", and at most 65,536 numbers are tried however large the stored
  // count is.
  for (UINT n = 0; n < count && n < 0x10000; ++n) {
    char key[24];
    std::snprintf(key, sizeof(key), "PluginID%u", n);
    std::u16string id = IniString(wideKind, Wide(key).c_str(), iniPath);
    if (id.empty()) continue;
    bool known = false;
    // Letter case is ignored, so "Abc" in the INI is dropped when the registry has "ABC": the
    // registry's entry wins.
    for (const auto& r : registryIds) known |= SameId(r, id);
    if (!known) iniIds.push_back(id);
  }
  if (registryIds.empty() && iniIds.empty()) {
    if (kindKey) RegCloseKey(kindKey);
    return nullptr;
  }
  for (const auto& id : registryIds) {
    HKEY key = nullptr;
    // An id whose key cannot be opened is left out, and the INI does not fill in for it, since the
    // id already counted as known above.
    if (RegOpenKeyExW(kindKey, id.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    Source s;
    s.id = id;
    s.hasName = ReadString(key, u"Name", s.name);
    s.hasPath = ReadString(key, u"InstallPath", s.path);
    s.forceRaw = ReadDword(key, u"ForceRAW");
    s.perPrinter = ReadDword(key, u"PerPrinter");
    RegCloseKey(key);
    sources.push_back(std::move(s));
  }
  if (kindKey) RegCloseKey(kindKey);
  for (const auto& id : iniIds) {
    Source s;
    s.id = id;
    s.name = IniString(id, u"Name", iniPath);
    // An INI path is taken relative to the given directory: "C:\p" and "a.dll" give "C:\p\a.dll".
    // A registry path is used as it stands.
    s.path = wideDir + u"\\" + IniString(id, u"InstallPath", iniPath);
    s.hasName = s.hasPath = true;
    s.forceRaw = static_cast<std::int32_t>(GetPrivateProfileIntW(id.c_str(), u"ForceRAW", 0, iniPath.c_str()));
    s.perPrinter = static_cast<std::int32_t>(GetPrivateProfileIntW(id.c_str(), u"PerPrinter", 0, iniPath.c_str()));
    sources.push_back(std::move(s));
  }
  // Still possible here, when registry ids were found but none of their keys could be opened.
  if (sources.empty()) return nullptr;

  auto* list = static_cast<PluginList*>(SysAllocZeroed(sizeof(PluginList)));
  if (!list) return nullptr;
  list->entries = static_cast<PluginEntry**>(SysAllocZeroed(sources.size() * sizeof(PluginEntry*)));
  if (!list->entries) {
    SysFreeMemory(list);
    return nullptr;
  }
  for (const Source& s : sources) {
    auto* e = static_cast<PluginEntry*>(SysAllocZeroed(sizeof(PluginEntry)));
    if (e) {
      e->id = AnsiCopy(s.id);
      e->name = s.hasName ? AnsiCopy(s.name) : nullptr;
      e->path = s.hasPath ? AnsiCopy(s.path) : nullptr;
      e->forceRaw = s.forceRaw;
      e->perPrinter = s.perPrinter;
    }
    // The list is all or nothing. The current entry is freed on its own because it is not in the
    // array yet; the list then frees the earlier ones.
    if (!e || !e->id || (s.hasName && !e->name) || (s.hasPath && !e->path)) {
      FreeEntry(e);
      PlugFreePluginList(list);
      return nullptr;
    }
    // The count grows only once an entry is complete, so freeing the list at any point meets
    // finished entries alone.
    list->entries[list->count++] = e;
  }
  return list;
}

void PlugFreePluginList(PluginList* list) {
  if (!list) return;
  // The entries go first, since their addresses are held in the array that is freed next.
  for (std::uint32_t i = 0; i < list->count; ++i) FreeEntry(list->entries[i]);
  SysFreeMemory(list->entries);
  SysFreeMemory(list);
}

// Frees the strings, the array and the list itself, so the caller must not release any of them
// separately.
void PlugFreeIdList(IdList* list) {
  if (!list) return;
  for (std::uint32_t i = 0; i < list->count; ++i) SysFreeMemory(list->items[i]);
  SysFreeMemory(list->items);
  SysFreeMemory(list);
}

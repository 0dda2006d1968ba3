#include "modules/module_search.h"

#include "base/errors.h"
#include "base/machine.h"
#include "base/text.h"
#include "host/change_watch.h"
#include "host/host_paths.h"
#include "host/missing_paths.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace zunt::win {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool EndsWithIgnoreCase(std::u16string_view s, std::u16string_view tail) {
  return s.size() >= tail.size() && EqualsIgnoreCase(s.substr(s.size() - tail.size()), tail);
}

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

bool StatRegular(const std::string& host, ModuleFile& out) {
  HostPathInfo info;
  if (!StatHostPath(host, info) || !info.regular) return false;
  out.host = host;
  out.device = info.device;
  out.inode = info.inode;
  out.state = info;
  return true;
}

// A module of the build's module folder: "<stem>.so" for "<stem>.dll", matched
// case-insensitively as Windows matches file names.
bool FindInModuleFolder(const std::string& folder, std::u16string_view leaf, ModuleFile& out) {
  bool isDll = EndsWithIgnoreCase(leaf, u".dll");
  std::u16string_view stem = isDll ? leaf.substr(0, leaf.size() - 4) : leaf;
  std::u16string wanted = std::u16string(stem) + u".so";
  bool found = false;
  ForEachHostEntry(folder, [&](const char* name) {
    std::u16string entry;
    if (!Utf8ToUtf16(name, entry) || !EqualsIgnoreCase(entry, wanted)) return true;
    if (!StatRegular(folder + "/" + name, out)) return true;
    std::u16string shown = entry.substr(0, entry.size() - 3) + (isDll ? u".dll" : u"");
    out.windows = SystemDirectory() + u"\\" + shown;
    found = true;
    return false;
  });
  return found;
}

// Module paths this process found missing (a driver asks for its optional helpers on
// every open): while the nearest folder on the way stands as it was, nothing has been put
// at the path under any case, and the search of the folder need not run again. Keyed by
// the machine root and the upper-case Windows path.
MissingHostPaths& MissingModules() {
  static auto* missing = new MissingHostPaths;  // never destroyed: loads may come during exit
  return *missing;
}

// Empty for a path that is not absolute (it depends on the current folder).
std::string MissingKey(std::u16string_view windowsPath) {
  if (windowsPath.size() < 3 || windowsPath[1] != u':' || !IsSeparator(windowsPath[2])) return std::string();
  std::string key = MachineRoot();
  key += '|';
  std::string path;
  if (!Utf16ToUtf8(Upcase(windowsPath), path)) return std::string();
  return key + path;
}

}  // namespace

bool IsAbsentModule(std::u16string_view leaf) {
  std::u16string list = MachineSettingW("absent_modules");
  std::u16string_view rest = list;
  while (!rest.empty()) {
    size_t comma = rest.find(u',');
    std::u16string_view item = Trim(rest.substr(0, comma));
    rest = comma == std::u16string_view::npos ? std::u16string_view() : rest.substr(comma + 1);
    if (item.empty()) continue;
    if (EqualsIgnoreCase(item, leaf)) return true;
    if (item.find(u'.') == std::u16string_view::npos && EqualsIgnoreCase(std::u16string(item) + u".dll", leaf))
      return true;
  }
  return false;
}

DWORD ParseModuleName(std::u16string_view given, ModuleName& out) {
  if (given.empty()) return ERROR_INVALID_PARAMETER;
  out = {};
  out.name = std::u16string(given);
  size_t cut = out.name.find_last_of(u"\\/");
  out.hasFolder = cut != std::u16string::npos || (out.name.size() >= 2 && out.name[1] == u':');
  if (cut == std::u16string::npos && out.hasFolder) cut = 1;  // "C:name"
  size_t leafStart = cut == std::u16string::npos ? 0 : cut + 1;
  if (leafStart >= out.name.size()) return ERROR_MOD_NOT_FOUND;  // a folder, not a file
  // Windows adds ".dll" to a leaf without extension; a trailing dot means "no extension".
  std::u16string_view leaf(out.name.data() + leafStart, out.name.size() - leafStart);
  if (leaf.back() == u'.') out.name.pop_back();
  else if (leaf.find(u'.') == std::u16string_view::npos) out.name += u".dll";
  out.leaf = out.name.substr(leafStart);
  for (char16_t c : out.leaf)
    if (IsSeparator(c)) return ERROR_MOD_NOT_FOUND;
  if (out.leaf.empty()) return ERROR_MOD_NOT_FOUND;
  return ERROR_SUCCESS;
}

DWORD LocateModule(const ModuleName& name, ModuleFile& out) {
  MappedPath mapped;
  if (name.hasFolder) {
    const std::string key = MissingKey(name.name);
    if (!key.empty() && MissingModules().StillMissing(key)) return ERROR_MOD_NOT_FOUND;
    // The mark is taken before the path is looked for, on the folders named as given; the
    // search puts watches on folders found in another case before it looks into them.
    std::string exact;
    const WatchMark mark =
        !key.empty() && ExactHostPath(name.name, exact) == ERROR_SUCCESS ? WatchHostPath(exact) : WatchMark{};
    if (MapWindowsPath(name.name, mapped) != ERROR_SUCCESS) return ERROR_MOD_NOT_FOUND;
    if (!mapped.exists) {
      if (!key.empty()) MissingModules().Remember(key, mapped.host, mark);
      return ERROR_MOD_NOT_FOUND;
    }
    if (!StatRegular(mapped.host, out)) return ERROR_MOD_NOT_FOUND;
    out.windows = mapped.windows;
    return ERROR_SUCCESS;
  }
  if (MapWindowsPath(SystemDirectory() + u"\\" + name.leaf, mapped) == ERROR_SUCCESS && mapped.exists &&
      StatRegular(mapped.host, out)) {
    out.windows = mapped.windows;
    return ERROR_SUCCESS;
  }
  const char* env = std::getenv("ZUNT_MODULE_PATH");
  std::string_view folders = env ? env : "";
  while (!folders.empty()) {
    size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    if (!folder.empty() && FindInModuleFolder(folder, name.leaf, out)) return ERROR_SUCCESS;
  }
  return ERROR_MOD_NOT_FOUND;
}

}  // namespace zunt::win

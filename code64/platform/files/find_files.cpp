// FindFirstFileW / FindNextFileW: a search lists its folder once, matches the pattern as
// Windows does and hands the entries out in Windows' name order ("." and ".." first).
#include "base/errors.h"
#include "base/kernel_object.h"
#include "base/text.h"
#include "files/file_metadata.h"
#include "files/file_paths.h"
#include "files/files.h"
#include "files/wildcards.h"
#include "host/change_watch.h"
#include "host/host_paths.h"
#include "security/security_internal.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace zunt::win {
namespace {

// Runs a folder search over a snapshot. FindFirstFileW splits the name into folder and pattern,
// lists and sorts the folder, and stores the filled-in matches here behind a handle. FindNextFileW
// only copies out the entry at `next` and moves on, so files made or deleted after the first call
// do not change a running search. FindClose gives the handle up.
struct FindObject : KernelObject {
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
  ObjectKind Kind() const override { return ObjectKind::FindSearch; }
};

bool FillEntry(const std::string& host, const std::u16string& name, WIN32_FIND_DATAW& data) {
  // The name must leave room in cFileName for its terminator, which the memset below supplies. On
  // false the caller leaves the entry out and the search goes on.
  if (name.size() >= MAX_PATH) return false;
  struct stat lst {}, st {};
  if (lstat(host.c_str(), &lst) != 0) return false;
  // Size and times come from a link's target, while the attributes and the reparse tag are worked
  // out from the link itself. A link whose target cannot be reached is still listed, with its own
  // size and times.
  if (stat(host.c_str(), &st) != 0) st = lst;
  std::memset(&data, 0, sizeof data);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  data.dwFileAttributes = WindowsAttributesOf(host, lst);
  data.ftCreationTime = MakeFileTime(FileCreationTime(host, st));
  data.ftLastAccessTime = MakeFileTime(FileTimeFromTimespec(st.st_atim));
  data.ftLastWriteTime = MakeFileTime(FileTimeFromTimespec(st.st_mtim));
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size);
  if (S_ISLNK(lst.st_mode)) data.dwReserved0 = 0xA000000Cu;  // IO_REPARSE_TAG_SYMLINK
  std::memcpy(data.cFileName, name.data(), name.size() * sizeof(WCHAR));
  return true;
}

}  // namespace
}  // namespace zunt::win

using namespace zunt::win;

HANDLE WINAPI FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  if (!fileName || !findData) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string name(WideView(fileName));
  for (auto& c : name)
    if (c == u'/') c = u'\\';
  size_t slash = name.find_last_of(u'\\');
  std::u16string pattern = slash == std::u16string::npos ? name : name.substr(slash + 1);
  // A drive without a backslash is split after the colon: "C:*.txt" searches "C:" for "*.txt",
  // while a bare "*.txt" searches ".".
  if (slash == std::u16string::npos && name.size() >= 2 && name[1] == u':') pattern = name.substr(2);
  std::u16string folder = slash == std::u16string::npos ? (name.size() >= 2 && name[1] == u':' ? name.substr(0, 2) : u".")
                                                        : name.substr(0, slash + 1);
  // A name ending in a backslash, such as "C:\dir\", leaves no pattern and finds nothing.
  if (pattern.empty()) {
    SetCallError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  MappedPath dir;
  DWORD err = MapWindowsPath(folder, dir);
  // The folder's own entries are listed: it is watched itself, not only its parent.
  if (err == ERROR_SUCCESS) WatchHostPath(dir.host, true);
  if (err == ERROR_SUCCESS && (!dir.exists || !IsHostFolder(dir.host))) err = ERROR_PATH_NOT_FOUND;
  if (err == ERROR_SUCCESS) err = CheckFileAccess(dir.host, FILE_LIST_DIRECTORY);
  if (err != ERROR_SUCCESS) {
    SetCallError(err);
    return INVALID_HANDLE_VALUE;
  }
  // A drive root such as "C:\" is three characters long and gets no "." and ".." entries.
  bool root = dir.windows.size() <= 3;

  std::vector<std::pair<std::u16string, std::string>> names;  // Windows name, host path
  if (!root) {
    names.emplace_back(u".", dir.host);
    names.emplace_back(u"..", HostParent(dir.host));
  }
  std::vector<std::pair<std::u16string, std::string>> found;
  ForEachHostEntry(dir.host, [&](const char* hostName) {
    std::u16string entry;
    if (Utf8ToUtf16(hostName, entry))  // else not a name Windows could show
      found.emplace_back(std::move(entry), dir.host + "/" + hostName);
    return true;
  });
  // Sorted apart from the dot entries, which would otherwise land behind names such as "!a".
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return CompareIgnoreCase(a.first, b.first) < 0; });
  names.insert(names.end(), found.begin(), found.end());

  auto search = std::make_shared<FindObject>();
  for (const auto& [entry, host] : names) {
    if (!WildcardMatch(pattern, entry)) continue;
    WIN32_FIND_DATAW data;
    // A file deleted since the listing fails its lstat here and is dropped, without failing the
    // search.
    if (FillEntry(host, entry, data)) search->entries.push_back(data);
  }
  if (search->entries.empty()) {
    SetCallError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *findData = search->entries[0];
  // Entry 0 has just been handed out, so the first FindNextFileW starts at 1.
  search->next = 1;
  SetCallError(ERROR_SUCCESS);
  return RegisterHandle(search);
}

BOOL WINAPI FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData) {
  auto search = LookupHandleAs<FindObject>(findFile, ObjectKind::FindSearch);
  if (!search) {
    SetCallError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!findData) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // At the end `next` stays put, so further calls give the same error, and the handle stays
  // registered until FindClose.
  if (search->next >= search->entries.size()) {
    SetCallError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *findData = search->entries[search->next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE findFile) {
  // The kind is checked first, so that a handle to some other object is refused and not
  // unregistered.
  if (!LookupHandleAs<FindObject>(findFile, ObjectKind::FindSearch) || !UnregisterHandle(findFile)) {
    SetCallError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

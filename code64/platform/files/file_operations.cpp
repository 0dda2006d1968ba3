// Operations on files and folders by name: delete, copy, move, folders, attributes.
#include "base/errors.h"
#include "base/text.h"
#include "files/file_metadata.h"
#include "files/file_paths.h"
#include "files/files.h"
#include "files/share_modes.h"
#include "host/change_watch.h"
#include "host/host_errors.h"
#include "host/host_file.h"
#include "host/host_paths.h"
#include "host/unique_fd.h"
#include "security/security_internal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace zunt::win {
namespace {


// Deleting needs DELETE on the object or FILE_DELETE_CHILD on its folder.
DWORD CheckDeleteAccess(const std::string& host) {
  if (CheckFileAccess(host, DELETE) == ERROR_SUCCESS) return ERROR_SUCCESS;
  return CheckFileAccess(HostParent(host), FILE_DELETE_CHILD);
}

bool DirectoryIsEmpty(const std::string& host) {
  bool empty = true;
  return ForEachHostEntry(host, [&](const char*) { return empty = false; }) && empty;
}

bool CopyContent(int from, int to) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// The last component as the caller wrote it (a rename may change only the case).
std::string GivenLeaf(const WCHAR* name) {
  std::u16string norm;
  if (NormalizeWindowsPath(WideView(name), norm) != ERROR_SUCCESS) return {};
  while (norm.size() > 3 && norm.back() == u'\\') norm.pop_back();
  size_t slash = norm.find_last_of(u'\\');
  std::string leaf;
  if (slash == std::u16string::npos || !Utf16ToUtf8(std::u16string_view(norm).substr(slash + 1), leaf)) return {};
  return leaf;
}

}  // namespace
}  // namespace zunt::win

using namespace zunt::win;

BOOL WINAPI DeleteFileW(LPCWSTR fileName) {
  MappedPath path;
  if (DWORD err = ResolveExisting(fileName, path); err != ERROR_SUCCESS) return Fail(err);
  struct stat st {};
  if (lstat(path.host.c_str(), &st) != 0) return Fail(ERROR_FILE_NOT_FOUND);
  bool link = S_ISLNK(st.st_mode);
  if (!link && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (!link && (WindowsAttributesOf(path.host, st) & FILE_ATTRIBUTE_READONLY)) return Fail(ERROR_ACCESS_DENIED);
  if (DWORD err = CheckDeleteAccess(path.host); err != ERROR_SUCCESS) return Fail(err);
  if (!link)
    if (DWORD err = ProbeDeleteAccess(path.host, st); err != ERROR_SUCCESS) return Fail(err);
  if (unlink(path.host.c_str()) != 0) return Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

BOOL WINAPI CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  MappedPath source, target;
  if (DWORD err = ResolveExisting(existingFileName, source); err != ERROR_SUCCESS) return Fail(err);
  if (DWORD err = ResolveForCreate(newFileName, target); err != ERROR_SUCCESS) return Fail(err);
  struct stat sst {};
  if (stat(source.host.c_str(), &sst) != 0) return Fail(ERROR_FILE_NOT_FOUND);
  if (S_ISDIR(sst.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (DWORD err = CheckFileAccess(source.host, FILE_GENERIC_READ); err != ERROR_SUCCESS) return Fail(err);
  UniqueFd in(open(source.host.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) return Fail(ERROR_ACCESS_DENIED);
  UniqueFd inSlot, outSlot;
  if (DWORD err = TakeShareState(in.Get(), FILE_GENERIC_READ, FILE_SHARE_READ, false, inSlot); err != ERROR_SUCCESS)
    return Fail(err);

  struct stat tst {};
  bool targetExists = target.exists && stat(target.host.c_str(), &tst) == 0;
  if (targetExists) {
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    if (S_ISDIR(tst.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (tst.st_dev == sst.st_dev && tst.st_ino == sst.st_ino) return Fail(ERROR_SHARING_VIOLATION);
    if (WindowsAttributesOf(target.host) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN))
      return Fail(ERROR_ACCESS_DENIED);
    if (DWORD err = CheckFileAccess(target.host, FILE_GENERIC_WRITE); err != ERROR_SUCCESS) return Fail(err);
  } else {
    if (DWORD err = CheckFileAccess(HostParent(target.host), FILE_ADD_FILE); err != ERROR_SUCCESS) return Fail(err);
  }
  // Read-write: the share state is held as read locks on the descriptor.
  UniqueFd out(open(target.host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (targetExists ? 0 : O_EXCL), 0666));
  if (out.Get() < 0) return Fail(ErrorFromErrno(errno, MissingIs::Path, ERROR_ACCESS_DENIED));
  if (DWORD err = TakeShareState(out.Get(), FILE_GENERIC_WRITE | DELETE, 0, false, outSlot); err != ERROR_SUCCESS) {
    if (!targetExists) unlink(target.host.c_str());
    return Fail(err);
  }
  if (ftruncate(out.Get(), 0) != 0 || !CopyContent(in.Get(), out.Get())) {
    if (!targetExists) unlink(target.host.c_str());
    return Fail(ERROR_WRITE_FAULT);
  }
  // The copy keeps the attributes and the last-write time; it is a new file otherwise.
  DWORD attributes = WindowsAttributesOf(source.host, sst) & kStoredAttributeMask;
  WriteStoredAttributes(target.host, attributes | FILE_ATTRIBUTE_ARCHIVE);
  if (!targetExists) {
    WriteStoredCreationTime(target.host, CurrentFileTime());
    RecordNewObjectSecurity(target.host, nullptr);
  }
  struct timespec times[2] = {sst.st_atim, sst.st_mtim};
  futimens(out.Get(), times);
  return TRUE;
}

BOOL WINAPI MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
  return MoveFileExW(existingFileName, newFileName, 0);
}

BOOL WINAPI MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  // ZUNT-DEPARTURE: no delayed deletes (a null new name, run at the next start): refused.
  if (!newFileName) return Fail(ERROR_INVALID_PARAMETER);
  MappedPath source, target;
  if (DWORD err = ResolveExisting(existingFileName, source); err != ERROR_SUCCESS) return Fail(err);
  if (DWORD err = ResolveForCreate(newFileName, target); err != ERROR_SUCCESS) return Fail(err);
  struct stat sst {};
  if (lstat(source.host.c_str(), &sst) != 0) return Fail(ERROR_FILE_NOT_FOUND);
  if (DWORD err = CheckDeleteAccess(source.host); err != ERROR_SUCCESS) return Fail(err);
  if (!S_ISLNK(sst.st_mode))
    if (DWORD err = ProbeDeleteAccess(source.host, sst); err != ERROR_SUCCESS) return Fail(err);

  std::string destination = target.host;
  struct stat tst {};
  if (target.exists && lstat(target.host.c_str(), &tst) == 0) {
    bool same = tst.st_dev == sst.st_dev && tst.st_ino == sst.st_ino;
    if (same) {
      // Only the case of the name changes: rename to the name as written.
      std::string leaf = GivenLeaf(newFileName);
      if (leaf.empty()) return Fail(ERROR_INVALID_NAME);
      destination = HostParent(target.host) + "/" + leaf;
    } else {
      if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
      if (S_ISDIR(tst.st_mode) || S_ISDIR(sst.st_mode)) return Fail(ERROR_ACCESS_DENIED);
      if (WindowsAttributesOf(target.host, tst) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
      if (DWORD err = CheckDeleteAccess(target.host); err != ERROR_SUCCESS) return Fail(err);
      if (DWORD err = ProbeDeleteAccess(target.host, tst); err != ERROR_SUCCESS) return Fail(err);
    }
  } else {
    DWORD right = S_ISDIR(sst.st_mode) ? FILE_ADD_SUBDIRECTORY : FILE_ADD_FILE;
    if (DWORD err = CheckFileAccess(HostParent(target.host), right); err != ERROR_SUCCESS) return Fail(err);
  }
  if (rename(source.host.c_str(), destination.c_str()) != 0) {
    if (errno == EXDEV) return Fail(ERROR_NOT_SAME_DEVICE);
    return Fail(ERROR_ACCESS_DENIED);
  }
  return TRUE;
}

// ZUNT-DEPARTURE: Windows has no call that replaces a file whole in one step with its new
// content kept out of the file's folder; writers of whole settings files use this one.
BOOL WINAPI ZuntReplaceFileWhole(LPCWSTR fileName, LPCVOID data, DWORD size) {
  if (!fileName || (!data && size)) return Fail(ERROR_INVALID_PARAMETER);
  MappedPath target;
  if (DWORD err = ResolveForCreate(fileName, target); err != ERROR_SUCCESS) return Fail(err);
  struct stat st {};
  const bool exists = target.exists && lstat(target.host.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (WindowsAttributesOf(target.host, st) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
    if (DWORD err = CheckFileAccess(target.host, FILE_WRITE_DATA); err != ERROR_SUCCESS) return Fail(err);
    if (DWORD err = CheckDeleteAccess(target.host); err != ERROR_SUCCESS) return Fail(err);
    if (DWORD err = ProbeDeleteAccess(target.host, st); err != ERROR_SUCCESS) return Fail(err);
  } else if (DWORD err = CheckFileAccess(HostParent(target.host), FILE_ADD_FILE); err != ERROR_SUCCESS) {
    return Fail(err);
  }
  // An existing file's attributes, times and security pass with its "user." attributes;
  // a new file gets what a created one gets.
  const auto asCreated = [&](const std::string& made) {
    if (exists) return true;
    if (!WriteStoredAttributes(made, FILE_ATTRIBUTE_ARCHIVE) || !WriteStoredCreationTime(made, CurrentFileTime()))
      return false;
    RecordNewObjectSecurity(made, nullptr);
    return true;
  };
  const std::string_view content(static_cast<const char*>(data), size);
  if (DWORD err = ReplaceHostFile(target.host, content, asCreated); err != ERROR_SUCCESS) return Fail(err);
  return TRUE;
}

BOOL WINAPI CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security) {
  MappedPath path;
  if (DWORD err = ResolveForCreate(pathName, path); err != ERROR_SUCCESS) return Fail(err);
  if (path.exists) return Fail(ERROR_ALREADY_EXISTS);
  if (DWORD err = CheckFileAccess(HostParent(path.host), FILE_ADD_SUBDIRECTORY); err != ERROR_SUCCESS)
    return Fail(err);
  if (mkdir(path.host.c_str(), 0777) != 0) {
    // A folder that is there already is ERROR_ALREADY_EXISTS here, where a file's create
    // says ERROR_FILE_EXISTS.
    const DWORD error = ErrorFromErrno(errno, MissingIs::Path, ERROR_ACCESS_DENIED);
    return Fail(error == ERROR_FILE_EXISTS ? ERROR_ALREADY_EXISTS : error);
  }
  WriteStoredCreationTime(path.host, CurrentFileTime());
  RecordNewObjectSecurity(path.host, security ? security->lpSecurityDescriptor : nullptr);
  return TRUE;
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR pathName) {
  MappedPath path;
  if (DWORD err = ResolveExisting(pathName, path); err != ERROR_SUCCESS) return Fail(err);
  struct stat st {};
  if (lstat(path.host.c_str(), &st) != 0) return Fail(ERROR_FILE_NOT_FOUND);
  if (S_ISLNK(st.st_mode)) {
    // A link to a folder goes away as a folder would; its target stays.
    if (!IsHostFolder(path.host)) return Fail(ERROR_DIRECTORY);
    if (unlink(path.host.c_str()) != 0) return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
  }
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  if (WindowsAttributesOf(path.host, st) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
  if (DWORD err = CheckDeleteAccess(path.host); err != ERROR_SUCCESS) return Fail(err);
  if (!DirectoryIsEmpty(path.host)) return Fail(ERROR_DIR_NOT_EMPTY);
  if (DWORD err = ProbeDeleteAccess(path.host, st); err != ERROR_SUCCESS) return Fail(err);
  if (rmdir(path.host.c_str()) != 0) return Fail(ErrorFromErrno(errno, MissingIs::Path, ERROR_ACCESS_DENIED));
  return TRUE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR fileName) {
  MappedPath path;
  if (DWORD err = ResolveExisting(fileName, path); err != ERROR_SUCCESS) {
    SetCallError(err);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = WindowsAttributesOf(path.host);
  if (attributes == INVALID_FILE_ATTRIBUTES) SetCallError(ERROR_FILE_NOT_FOUND);
  return attributes;
}

BOOL WINAPI SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
  MappedPath path;
  if (DWORD err = ResolveExisting(fileName, path); err != ERROR_SUCCESS) return Fail(err);
  if (DWORD err = CheckFileAccess(path.host, FILE_WRITE_ATTRIBUTES); err != ERROR_SUCCESS) return Fail(err);
  // NORMAL alone clears everything; DIRECTORY and the other kinds cannot be set.
  DWORD stored = attributes & kStoredAttributeMask & ~FILE_ATTRIBUTE_NORMAL;
  if (!WriteStoredAttributes(path.host, stored)) return Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

namespace zunt::win {
namespace {

// The answers for paths named in their on-disk case, each kept with the change watch's
// mark taken before its look: while nothing changed under the watched folders, the
// answer is given again with no system call but the watch's check. The last-access time
// is the one of that look (reads move no watch, as the times of an open handle).
struct KeptAttributeData {
  WatchMark mark;
  WIN32_FILE_ATTRIBUTE_DATA data;
};

struct AttributeMemory {
  std::mutex lock;
  std::unordered_map<std::string, KeptAttributeData> byPath;
};

AttributeMemory& KeptAttributes() {
  static auto* memory = new AttributeMemory;  // never destroyed: calls may come during exit
  return *memory;
}

constexpr size_t kKeptAnswers = 256;

bool FindKeptAttributes(const std::string& host, WIN32_FILE_ATTRIBUTE_DATA& data) {
  AttributeMemory& memory = KeptAttributes();
  KeptAttributeData kept;
  {
    std::lock_guard<std::mutex> guard(memory.lock);
    auto it = memory.byPath.find(host);
    if (it == memory.byPath.end()) return false;
    kept = it->second;
  }
  if (!WatchUnchanged(kept.mark)) return false;
  data = kept.data;
  return true;
}

void KeepAttributes(const std::string& host, const WatchMark& mark, const WIN32_FILE_ATTRIBUTE_DATA& data) {
  AttributeMemory& memory = KeptAttributes();
  std::lock_guard<std::mutex> guard(memory.lock);
  if (memory.byPath.size() >= kKeptAnswers) memory.byPath.clear();
  memory.byPath[host] = KeptAttributeData{mark, data};
}

}  // namespace
}  // namespace zunt::win

BOOL WINAPI GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
  if (level != GetFileExInfoStandard || !information) return Fail(ERROR_INVALID_PARAMETER);
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
  MappedPath path;
  // One call gives the state and the birth time of the path itself.
  struct statx sx {};
  auto lookup = [&] {
    return statx(AT_FDCWD, path.host.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0;
  };
  // A path named in its on-disk case is found by its own look; any other takes the lookup.
  WatchMark mark;
  const bool exact = fileName && ExactHostPath(WideView(fileName), path.host) == ERROR_SUCCESS;
  if (exact) {
    if (FindKeptAttributes(path.host, *data)) return TRUE;
    mark = WatchHostPath(path.host);  // before the look whose answer is kept
  }
  if (!exact || !lookup()) {
    mark = {};
    if (DWORD err = ResolveExisting(fileName, path); err != ERROR_SUCCESS) return Fail(err);
    if (!lookup()) return Fail(ERROR_FILE_NOT_FOUND);
  }
  struct stat lst {};
  lst.st_mode = sx.stx_mode;
  lst.st_size = static_cast<off_t>(sx.stx_size);
  lst.st_atim = {static_cast<time_t>(sx.stx_atime.tv_sec), static_cast<long>(sx.stx_atime.tv_nsec)};
  lst.st_mtim = {static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)};
  // Only a link has a target of its own to describe.
  struct stat st = lst;
  uint64_t created;
  DWORD attributes;
  if (S_ISLNK(lst.st_mode)) {
    if (stat(path.host.c_str(), &st) != 0) st = lst;
    created = FileCreationTime(path.host, st);
    attributes = WindowsAttributesOf(path.host, lst);
  } else {
    const StoredMetadata stored = ReadStoredMetadata(path.host, sx);
    const bool born = (sx.stx_mask & STATX_BTIME) != 0;
    created = stored.created.value_or(born ? FileTimeFromTimespec({static_cast<time_t>(sx.stx_btime.tv_sec),
                                                                   static_cast<long>(sx.stx_btime.tv_nsec)})
                                           : FileTimeFromTimespec(lst.st_mtim));
    attributes = WindowsAttributesFrom(lst.st_mode, stored.attributes);
  }
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  data->dwFileAttributes = attributes;
  data->ftCreationTime = MakeFileTime(created);
  data->ftLastAccessTime = MakeFileTime(FileTimeFromTimespec(st.st_atim));
  data->ftLastWriteTime = MakeFileTime(FileTimeFromTimespec(st.st_mtim));
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  // Files only: a folder's own times move with its entries, which its parent's watch does
  // not see; a link's target may lie where no watch sees it.
  if (mark.Valid() && S_ISREG(lst.st_mode)) KeepAttributes(path.host, mark, *data);
  return TRUE;
}

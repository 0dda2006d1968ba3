// CreateFileW and the operations on file handles.
#include "files/file_handles.h"

#include "base/errors.h"
#include "base/text.h"
#include "files/file_metadata.h"
#include "files/file_paths.h"
#include "files/files.h"
#include "files/kept_security.h"
#include "files/share_modes.h"
#include "host/host_errors.h"
#include "host/host_file.h"
#include "security/security_internal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace zunt::win {
namespace {


HANDLE FailHandle(DWORD error, const char* function = __builtin_FUNCTION()) {
  SetCallError(error, function);
  return INVALID_HANDLE_VALUE;
}

constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA;

// Sets ARCHIVE once per handle, as Windows marks a file changed since its last backup.
void MarkArchive(FileObject& f) {
  if (f.archiveMarked || f.directory) return;
  f.archiveMarked = true;
  auto stored = ReadStoredAttributes(f.host);
  DWORD attributes = stored ? *stored : FILE_ATTRIBUTE_ARCHIVE;
  if (!(attributes & FILE_ATTRIBUTE_ARCHIVE) || !stored)
    WriteStoredAttributes(f.host, (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_ARCHIVE);
}

// Whether a handle of these rights and sharing may keep the file's state from its open:
// it takes part in sharing (an attribute-only open holds nothing) and lets nobody write.
bool KeepsState(DWORD access, DWORD shareMode) {
  return !(access & kWriteRights) && (access & (FILE_READ_DATA | FILE_EXECUTE)) && !(shareMode & FILE_SHARE_WRITE);
}

// Completes a read-only open of an existing path named in its on-disk case (the usual
// open): the file is opened straight away, since the open itself shows that the path
// exists, and its state is taken once the share state stands, so a kept state shows
// nothing that an open still writing could change. A refusal of a file is the answer
// (ERROR_SUCCESS with the handle otherwise); null with ERROR_SUCCESS, nothing held, when
// the path cannot be opened so or is a folder: the full way then tells why or opens it.
// The handle takes `host` over.
//
// The access check comes before the share state, as on Windows, so a refused open never
// stands in another's way. A descriptor kept from an earlier open that grants the access
// stands in for reading it again; the stat taken once the share state stands then shows
// whether it still holds, and when it does not, the descriptor is read and decides anew.
HANDLE OpenExactFile(std::string& host, DWORD access, DWORD shareMode, DWORD& error) {
  error = ERROR_SUCCESS;
  // An open that holds a slot takes a description open for writing where the host allows
  // it (not for a folder, which the full way opens), rather than a second one.
  UniqueFd fd(NeedsShareSlot(access, shareMode) ? open(host.c_str(), O_RDWR | O_CLOEXEC) : -1);
  if (!fd.Valid()) fd.Reset(open(host.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) return nullptr;
  const std::shared_ptr<const KeptDescriptor> kept = FindKeptDescriptor(host);
  const bool presumed = kept && CheckStoredFileAccess(kept->Stored(), access) == ERROR_SUCCESS;
  std::vector<BYTE> stored;
  bool present = false;
  int64_t readAt = 0;
  auto checkStored = [&] {
    readAt = DescriptorReadTime();
    present = ReadStoredSecurity(fd.Get(), stored);
    return CheckStoredFileAccess(present ? &stored : nullptr, access);
  };
  if (!presumed) error = checkStored();
  UniqueFd shareSlot;
  if (error == ERROR_SUCCESS) error = TakeShareState(fd.Get(), access, shareMode, false, shareSlot);
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0 || S_ISDIR(st.st_mode)) {
    error = ERROR_SUCCESS;
    return nullptr;  // closing the descriptor drops its share state
  }
  const bool read = !presumed || !kept->Holds(st);
  if (presumed && read) {
    // The file changed since its descriptor was kept: a refusal now outranks a sharing
    // violation, as the order of the checks gives.
    if (DWORD refused = checkStored(); refused != ERROR_SUCCESS) error = refused;
  }
  if (read) KeepDescriptor(host, st, readAt, present, std::move(stored));
  if (error != ERROR_SUCCESS) return nullptr;
  auto file = std::make_shared<FileObject>();
  file->fd = std::move(fd);
  file->shareSlot = std::move(shareSlot);
  file->host = std::move(host);
  file->access = access;
  if (KeepsState(access, shareMode)) {
    file->keptTimes = ReadGeneration(Generation::FileTimes);
    if (file->keptTimes) file->kept = st;
  }
  HANDLE handle = RegisterHandle(file);
  SetCallError(ERROR_SUCCESS);
  return handle;
}

}  // namespace

FileObject::~FileObject() {
  if (deleteOnClose) {
    if (directory) rmdir(host.c_str());
    else unlink(host.c_str());
  }
}

std::shared_ptr<FileObject> LookupFile(HANDLE handle) { return LookupHandleAs<FileObject>(handle, ObjectKind::File); }

bool FileState(const FileObject& f, struct stat& st) {
  if (f.kept && ReadGeneration(Generation::FileTimes) == f.keptTimes) {
    st = *f.kept;
    return true;
  }
  return fstat(f.fd.Get(), &st) == 0;
}

}  // namespace zunt::win

using namespace zunt::win;

HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  if (!fileName) return FailHandle(ERROR_INVALID_PARAMETER);
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return FailHandle(ERROR_INVALID_PARAMETER);
  if (shareMode & ~(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) return FailHandle(ERROR_INVALID_PARAMETER);
  GENERIC_MAPPING mapping = FileGenericMapping();
  DWORD access = desiredAccess;
  MapGenericMask(&access, &mapping);
  if (access & MAXIMUM_ALLOWED) access = (access & ~MAXIMUM_ALLOWED) | FILE_ALL_ACCESS;
  if (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) access |= DELETE;
  bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  if (disposition == TRUNCATE_EXISTING && !(access & FILE_WRITE_DATA)) return FailHandle(ERROR_INVALID_PARAMETER);
  // The handle is given deleteOnClose only once the open succeeded: an object dropped on a
  // failure must not delete the file it was refused (or that another open just made).
  const bool deleteOnClose = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;

  MappedPath path;
  struct stat st {};
  bool exists;
  if (disposition == OPEN_EXISTING && !(access & kWriteRights) && !deleteOnClose &&
      ExactHostPath(WideView(fileName), path.host) == ERROR_SUCCESS) {
    DWORD error;
    if (HANDLE handle = OpenExactFile(path.host, access, shareMode, error)) return handle;
    if (error != ERROR_SUCCESS) return FailHandle(error);
  }
  if (DWORD err = ResolveForCreate(fileName, path); err != ERROR_SUCCESS) return FailHandle(err);
  // A plain file as found by the path's lookup needs no second look; links are followed.
  exists = path.exists && (path.plainFile || stat(path.host.c_str(), &st) == 0);
  if (path.exists && !exists) return FailHandle(ERROR_FILE_NOT_FOUND);  // dangling link
  if (path.plainFile) st.st_mode = S_IFREG;

  auto file = std::make_shared<FileObject>();
  file->host = path.host;
  file->access = access;
  bool created = false;

  if (exists) {
    if (disposition == CREATE_NEW) return FailHandle(ERROR_FILE_EXISTS);
    if (S_ISDIR(st.st_mode)) {
      if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || truncate) return FailHandle(ERROR_ACCESS_DENIED);
      file->directory = true;
    }
    // The attributes matter only to opens that change the file (an xattr read saved for
    // the others).
    bool changes = (access & kWriteRights) || truncate || deleteOnClose;
    if ((changes && !file->directory) || disposition == CREATE_ALWAYS) {
      DWORD attributes = WindowsAttributesOf(path.host);
      if (!file->directory && (attributes & FILE_ATTRIBUTE_READONLY) && changes) return FailHandle(ERROR_ACCESS_DENIED);
      // Overwriting a hidden or system file must name those attributes again.
      if (disposition == CREATE_ALWAYS &&
          (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) &
           ~(flagsAndAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))))
        return FailHandle(ERROR_ACCESS_DENIED);
    }
    int flags = O_CLOEXEC | (file->directory ? (O_RDONLY | O_DIRECTORY) : ((access & kWriteRights) || truncate ? O_RDWR : O_RDONLY));
    // An open that holds a slot takes a description open for writing where it can.
    if (!(flags & (O_RDWR | O_DIRECTORY)) && NeedsShareSlot(access, shareMode))
      file->fd.Reset(open(path.host.c_str(), (flags & ~O_RDONLY) | O_RDWR));
    if (!file->fd.Valid()) file->fd.Reset(open(path.host.c_str(), flags));
    // The descriptor is read through the open file (one walk of the path fewer); a
    // refused open is closed before anything was done with it.
    if (file->fd.Valid())
      if (DWORD err = CheckFileAccess(file->fd.Get(), access | (truncate ? FILE_WRITE_DATA : 0)); err != ERROR_SUCCESS)
        return FailHandle(err);
  } else {
    if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return FailHandle(ERROR_FILE_NOT_FOUND);
    if (DWORD err = CheckFileAccess(HostParent(path.host), FILE_ADD_FILE); err != ERROR_SUCCESS) return FailHandle(err);
    file->fd.Reset(open(path.host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file->fd.Valid() && errno == EEXIST) {
      // Another open made the file meanwhile: open it as the existing file it now is.
      if (disposition == CREATE_NEW) return FailHandle(ERROR_FILE_EXISTS);
      return CreateFileW(fileName, desiredAccess, shareMode, security, disposition, flagsAndAttributes, nullptr);
    }
    created = file->fd.Valid();
  }
  // The leaf is what can be missing here: the folder was found above.
  if (!file->fd.Valid()) return FailHandle(ErrorFromErrno(errno, MissingIs::File, ERROR_ACCESS_DENIED));

  if (DWORD err = TakeShareState(file->fd.Get(), access, shareMode, file->directory, file->shareSlot);
      err != ERROR_SUCCESS) {
    if (created) unlink(path.host.c_str());
    return FailHandle(err);
  }

  DWORD given = flagsAndAttributes & kStoredAttributeMask & ~FILE_ATTRIBUTE_NORMAL;
  if (created) {
    WriteStoredAttributes(path.host, given | FILE_ATTRIBUTE_ARCHIVE);
    WriteStoredCreationTime(path.host, CurrentFileTime());
    RecordNewObjectSecurity(path.host, security ? security->lpSecurityDescriptor : nullptr);
    file->archiveMarked = true;
  } else if (truncate) {
    if (ftruncate(file->fd.Get(), 0) != 0) return FailHandle(ErrorFromErrno(errno, MissingIs::File, ERROR_ACCESS_DENIED));
    struct timespec now[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    futimens(file->fd.Get(), now);
    if (disposition == CREATE_ALWAYS) {
      DWORD kept = WindowsAttributesOf(path.host) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
      WriteStoredAttributes(path.host, kept | given | FILE_ATTRIBUTE_ARCHIVE);
      file->archiveMarked = true;
    } else {
      MarkArchive(*file);
    }
  }
  file->deleteOnClose = deleteOnClose;
  HANDLE handle = RegisterHandle(file);
  bool existed = exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  SetCallError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  if (bytesRead) *bytesRead = 0;
  auto f = LookupFile(handle);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (f->directory) return Fail(ERROR_INVALID_FUNCTION);
  if (!(f->access & FILE_READ_DATA)) return Fail(ERROR_ACCESS_DENIED);
  if (!buffer && bytesToRead) return Fail(ERROR_INVALID_PARAMETER);
  off_t offset = -1;
  if (overlapped)
    offset = static_cast<off_t>((static_cast<uint64_t>(overlapped->u.s.OffsetHigh) << 32) | overlapped->u.s.Offset);
  DWORD done = 0;
  auto* out = static_cast<BYTE*>(buffer);
  while (done < bytesToRead) {
    ssize_t n = offset >= 0 ? pread(f->fd.Get(), out + done, bytesToRead - done, offset + done)
                            : read(f->fd.Get(), out + done, bytesToRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (bytesRead) *bytesRead = done;
      return Fail(ERROR_READ_FAULT);
    }
    if (n == 0) break;  // end of file: success with what was read
    done += static_cast<DWORD>(n);
  }
  // A synchronous handle read at an offset leaves the file pointer after the data.
  if (offset >= 0) lseek(f->fd.Get(), offset + done, SEEK_SET);
  if (overlapped) overlapped->InternalHigh = done;
  if (bytesRead) *bytesRead = done;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      LPOVERLAPPED overlapped) {
  if (bytesWritten) *bytesWritten = 0;
  auto f = LookupFile(handle);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (f->directory) return Fail(ERROR_INVALID_FUNCTION);
  if (!(f->access & kWriteRights)) return Fail(ERROR_ACCESS_DENIED);
  if (!buffer && bytesToWrite) return Fail(ERROR_INVALID_PARAMETER);
  off_t offset = -1;
  if (overlapped)
    offset = static_cast<off_t>((static_cast<uint64_t>(overlapped->u.s.OffsetHigh) << 32) | overlapped->u.s.Offset);
  else if (!(f->access & FILE_WRITE_DATA))
    offset = lseek(f->fd.Get(), 0, SEEK_END);  // append-only handles write at the end
  DWORD done = 0;
  auto* in = static_cast<const BYTE*>(buffer);
  while (done < bytesToWrite) {
    ssize_t n = offset >= 0 ? pwrite(f->fd.Get(), in + done, bytesToWrite - done, offset + done)
                            : write(f->fd.Get(), in + done, bytesToWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (bytesWritten) *bytesWritten = done;
      if (done) MarkArchive(*f);
      return Fail(n < 0 ? ErrorFromErrno(errno, MissingIs::File, ERROR_WRITE_FAULT) : ERROR_WRITE_FAULT);
    }
    done += static_cast<DWORD>(n);
  }
  if (offset >= 0) lseek(f->fd.Get(), offset + done, SEEK_SET);
  if (overlapped) overlapped->InternalHigh = done;
  if (bytesWritten) *bytesWritten = done;
  if (bytesToWrite) MarkArchive(*f);
  return TRUE;
}

namespace {

bool Seek(FileObject& f, int64_t distance, DWORD method, int64_t& result, const char* function = __builtin_FUNCTION()) {
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetCallError(ERROR_INVALID_PARAMETER, function);
    return false;
  }
  int64_t base = 0;
  if (whence == SEEK_CUR) base = lseek(f.fd.Get(), 0, SEEK_CUR);
  if (whence == SEEK_END) {
    struct stat st {};
    if (fstat(f.fd.Get(), &st) != 0) {
      SetCallError(ERROR_INVALID_HANDLE, function);
      return false;
    }
    base = st.st_size;
  }
  if (base < 0 || (distance < 0 && base + distance < 0)) {
    SetCallError(ERROR_NEGATIVE_SEEK, function);
    return false;
  }
  result = lseek(f.fd.Get(), base + distance, SEEK_SET);
  if (result < 0) {
    SetCallError(ERROR_INVALID_PARAMETER, function);
    return false;
  }
  return true;
}

}  // namespace

DWORD WINAPI SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method) {
  auto f = LookupFile(handle);
  if (!f) {
    SetCallError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t move = distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                     static_cast<uint32_t>(distance))
                              : static_cast<int64_t>(distance);
  int64_t result = 0;
  if (!Seek(*f, move, method, result)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(result) >> 32);
  SetCallError(ERROR_SUCCESS);  // INVALID_SET_FILE_POINTER can be a valid low part
  return static_cast<DWORD>(result);
}

BOOL WINAPI SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER newPointer, DWORD method) {
  auto f = LookupFile(handle);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  int64_t result = 0;
  if (!Seek(*f, distance.QuadPart, method, result)) return FALSE;
  if (newPointer) newPointer->QuadPart = result;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE handle, LPDWORD fileSizeHigh) {
  auto f = LookupFile(handle);
  struct stat st {};
  if (!f || !FileState(*f, st)) {
    SetCallError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  uint64_t size = f->directory ? 0 : static_cast<uint64_t>(st.st_size);
  if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(size >> 32);
  SetCallError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL WINAPI GetFileSizeEx(HANDLE handle, PLARGE_INTEGER fileSize) {
  auto f = LookupFile(handle);
  struct stat st {};
  if (!f || !FileState(*f, st)) return Fail(ERROR_INVALID_HANDLE);
  if (!fileSize) return Fail(ERROR_INVALID_PARAMETER);
  fileSize->QuadPart = f->directory ? 0 : st.st_size;
  return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE handle) {
  auto f = LookupFile(handle);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (f->directory || !(f->access & FILE_WRITE_DATA)) return Fail(ERROR_ACCESS_DENIED);
  off_t at = lseek(f->fd.Get(), 0, SEEK_CUR);
  if (at < 0 || ftruncate(f->fd.Get(), at) != 0) return Fail(ErrorFromErrno(errno, MissingIs::File, ERROR_ACCESS_DENIED));
  MarkArchive(*f);
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE handle) {
  auto f = LookupFile(handle);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!(f->access & kWriteRights)) return Fail(ERROR_ACCESS_DENIED);
  // ZUNT-DEPARTURE: a stand-in built for throw-away machines syncs nothing (DurableWrites).
  if (DurableWrites() && fsync(f->fd.Get()) != 0) return Fail(ERROR_WRITE_FAULT);
  return TRUE;
}

DWORD WINAPI GetFileType(HANDLE handle) {
  if (!LookupFile(handle)) {
    SetCallError(ERROR_INVALID_HANDLE);
    return FILE_TYPE_UNKNOWN;
  }
  SetCallError(ERROR_SUCCESS);
  // ZUNT-DEPARTURE: every file handle is a disk file (no pipes, consoles or devices).
  return FILE_TYPE_DISK;
}

BOOL WINAPI GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  auto f = LookupFile(handle);
  struct stat st {};
  if (!f || !FileState(*f, st)) return Fail(ERROR_INVALID_HANDLE);
  if (creation) *creation = MakeFileTime(FileCreationTime(f->host, st));
  if (lastAccess) *lastAccess = MakeFileTime(FileTimeFromTimespec(st.st_atim));
  if (lastWrite) *lastWrite = MakeFileTime(FileTimeFromTimespec(st.st_mtim));
  return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE handle, const FILETIME* creation, const FILETIME* lastAccess,
                        const FILETIME* lastWrite) {
  auto f = LookupFile(handle);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!(f->access & FILE_WRITE_ATTRIBUTES)) return Fail(ERROR_ACCESS_DENIED);
  // A null pointer, zero, or all ones (stop updating) leave the time as it is.
  auto given = [](const FILETIME* ft) {
    if (!ft) return false;
    uint64_t v = FileTimeValue(*ft);
    return v != 0 && v != 0xFFFFFFFFFFFFFFFFull;
  };
  struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  if (given(lastAccess)) times[0] = TimespecFromFileTime(FileTimeValue(*lastAccess));
  if (given(lastWrite)) times[1] = TimespecFromFileTime(FileTimeValue(*lastWrite));
  if (futimens(f->fd.Get(), times) != 0) return Fail(ERROR_INVALID_PARAMETER);
  // Handles that keep the file's state from their open ask again.
  if (given(lastAccess) || given(lastWrite)) BumpGeneration(Generation::FileTimes);
  if (given(creation) && !WriteStoredCreationTime(f->host, FileTimeValue(*creation))) return Fail(ERROR_ACCESS_DENIED);
  return TRUE;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information) {
  auto f = LookupFile(handle);
  struct stat st {};
  if (!f || fstat(f->fd.Get(), &st) != 0) return Fail(ERROR_INVALID_HANDLE);
  if (!information) return Fail(ERROR_INVALID_PARAMETER);
  uint64_t size = f->directory ? 0 : static_cast<uint64_t>(st.st_size);
  uint64_t index = static_cast<uint64_t>(st.st_ino);
  information->dwFileAttributes = WindowsAttributesOf(f->host, st);
  information->ftCreationTime = MakeFileTime(FileCreationTime(f->host, st));
  information->ftLastAccessTime = MakeFileTime(FileTimeFromTimespec(st.st_atim));
  information->ftLastWriteTime = MakeFileTime(FileTimeFromTimespec(st.st_mtim));
  information->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  information->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  information->nFileSizeLow = static_cast<DWORD>(size);
  information->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  information->nFileIndexHigh = static_cast<DWORD>(index >> 32);
  information->nFileIndexLow = static_cast<DWORD>(index);
  return TRUE;
}

// File mappings over mmap. A mapping object keeps its own descriptor of the file, so views
// and mappings outlive the file handle, as on Windows.
#include "base/errors.h"
#include "base/kernel_object.h"
#include "files/file_handles.h"
#include "files/files.h"

#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zunt::win {
namespace {

// View offsets must be multiples of this: 65536 is accepted, 4096 is not.
constexpr uint64_t kAllocationGranularity = 65536;

struct MappingObject : KernelObject {
  UniqueFd fd;  // a duplicate of the file's: the mapping outlives the file handle
  DWORD protect = 0;
  // Fixed at creation; MapViewOfFile checks views against it, not against the file's current
  // length.
  uint64_t size = 0;
  ObjectKind Kind() const override { return ObjectKind::FileMapping; }
};

struct ViewTable {
  std::mutex lock;
  std::map<const void*, size_t> views;  // base address -> length
};

ViewTable& Views() {
  // Never deleted, so views can still be unmapped while static objects are being destroyed at
  // exit.
  static auto* table = new ViewTable;
  return *table;
}

// The default argument is evaluated at the call, so the error is recorded under the caller's name.
// Failure here is a null handle, not INVALID_HANDLE_VALUE.
HANDLE FailHandle(DWORD error, const char* function = __builtin_FUNCTION()) {
  SetCallError(error, function);
  return nullptr;
}

}  // namespace
}  // namespace zunt::win

using namespace zunt::win;

HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES /*security*/, DWORD protect,
                                 DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCWSTR /*name*/) {
  auto f = LookupFile(file);
  if (!f || f->directory) return FailHandle(ERROR_INVALID_HANDLE);
  // Only the low byte holds the page protection; section flags above it are dropped.
  DWORD page = protect & 0xFF;
  if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY)
    return FailHandle(ERROR_INVALID_PARAMETER);
  // Every mapping needs read access, but only PAGE_READWRITE needs write access, because copied
  // pages never reach the file.
  if (!(f->access & FILE_READ_DATA)) return FailHandle(ERROR_ACCESS_DENIED);
  if (page == PAGE_READWRITE && !(f->access & FILE_WRITE_DATA)) return FailHandle(ERROR_ACCESS_DENIED);
  struct stat st {};
  if (fstat(f->fd.Get(), &st) != 0) return FailHandle(ERROR_INVALID_HANDLE);
  uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
  uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  // A maximum size of zero means the whole file, which an empty file cannot supply.
  if (size == 0) {
    if (fileSize == 0) return FailHandle(ERROR_FILE_INVALID);
    size = fileSize;
  } else if (size > fileSize) {
    // Only a writable mapping may grow its file.
    if (page != PAGE_READWRITE) return FailHandle(ERROR_ACCESS_DENIED);
    // The file grows now, before any view exists: a 100-byte file mapped with a maximum of 4096 is
    // 4096 bytes long from here on.
    if (ftruncate(f->fd.Get(), static_cast<off_t>(size)) != 0) return FailHandle(ERROR_DISK_FULL);
  }
  auto mapping = std::make_shared<MappingObject>();
  mapping->fd.Reset(fcntl(f->fd.Get(), F_DUPFD_CLOEXEC, 0));
  if (!mapping->fd.Valid()) return FailHandle(ERROR_TOO_MANY_OPEN_FILES);
  mapping->protect = page;
  mapping->size = size;
  SetCallError(ERROR_SUCCESS);
  return RegisterHandle(mapping);
}

LPVOID WINAPI MapViewOfFile(HANDLE handle, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                            SIZE_T bytesToMap) {
  auto mapping = LookupHandleAs<MappingObject>(handle, ObjectKind::FileMapping);
  if (!mapping) {
    SetCallError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  uint64_t offset = (static_cast<uint64_t>(fileOffsetHigh) << 32) | fileOffsetLow;
  if (offset % kAllocationGranularity != 0) {
    SetCallError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  bool write = (desiredAccess & FILE_MAP_WRITE) && !(desiredAccess & FILE_MAP_COPY);
  bool copy = (desiredAccess & FILE_MAP_COPY) != 0;
  if (write && mapping->protect != PAGE_READWRITE) {
    SetCallError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // The offset is tested first so that the subtraction cannot wrap. With a size of 100000 and an
  // offset of 65536, up to 34464 bytes fit. An offset at the very end leaves nothing to map, and
  // mmap refuses a length of zero.
  if (offset > mapping->size || (bytesToMap && bytesToMap > mapping->size - offset) ||
      (bytesToMap == 0 && offset == mapping->size)) {
    SetCallError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  size_t length = bytesToMap ? bytesToMap : static_cast<size_t>(mapping->size - offset);
  int prot = PROT_READ | (write || copy ? PROT_WRITE : 0);
  // MAP_PRIVATE keeps writes to a copy view out of the file, so they work even over a read-only
  // descriptor.
  void* view = mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, mapping->fd.Get(), static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    SetCallError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  ViewTable& t = Views();
  std::lock_guard<std::mutex> guard(t.lock);
  // UnmapViewOfFile is given only the address, while munmap also needs the length.
  t.views[view] = length;
  return view;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID baseAddress) {
  ViewTable& t = Views();
  size_t length = 0;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    // Only the exact base address of a view matches; an address inside it fails.
    auto it = t.views.find(baseAddress);
    if (it == t.views.end()) {
      SetCallError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    // Erased before munmap: once the range is free, another thread's mmap may get the same address
    // and record it, and a later erase would remove that new entry.
    t.views.erase(it);
  }
  munmap(const_cast<void*>(baseAddress), length);
  return TRUE;
}

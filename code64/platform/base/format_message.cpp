// FormatMessageW for system error codes: the texts of the error codes the stand-in and
// the driver report, each ending in CR LF as the system's do.
#include "base/errors.h"
#include "base/memory.h"
#include "base/row_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Texts kept in the rows (no addresses in the table, see base/row_text.h).
struct SystemText {
  // The key SystemTextOf compares. The texts leave out the CR LF, since FormatMessageW appends it
  // to whichever row it finds.
  DWORD code;
  zunt::win::RowText<char16_t, 96> text;
};

// Searched from the top, so the order of rows is free, but a second row for the same code would
// not be reached.
constexpr SystemText kSystemTexts[] = {
    {ERROR_SUCCESS, u"The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, u"Incorrect function."},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command."},
    {ERROR_BAD_FORMAT, u"An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_DATA, u"The data is invalid."},
    {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device."},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device."},
    {ERROR_SHARING_VIOLATION, u"The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     u"The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, u"Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported."},
    {ERROR_BAD_NETPATH, u"The network path was not found."},
    {ERROR_FILE_EXISTS, u"The file exists."},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found."},
    {ERROR_DIR_NOT_EMPTY, u"The directory is not empty."},
    {ERROR_BAD_PATHNAME, u"The specified path is invalid."},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long."},
    {ERROR_MORE_DATA, u"More data is available."},
    {ERROR_DIRECTORY, u"The directory name is invalid."},
    {ERROR_INVALID_PRINTER_NAME, u"The printer name is invalid."},
    {ERROR_UNKNOWN_PRINTER_DRIVER, u"The printer driver is unknown."},
    {ERROR_PRINTER_DELETED, u"The printer has been deleted."},
    {ERROR_PRINT_CANCELLED, u"Your file waiting to be printed was deleted."},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired."},
    {ERROR_NOT_FOUND, u"Element not found."},
};

// Walks the rows until the code matches. The pointer leads into the static table, so it stays
// valid and the caller must not free it. ERROR_SUCCESS has a row of its own: code 0 gives a text,
// while null means that no row exists.
const char16_t* SystemTextOf(DWORD code) {
  for (const SystemText& row : kSystemTexts)
    if (row.code == code) return row.text.c_str();
  return nullptr;
}

}  // namespace

// Finds the row for messageId, appends the line end and hands the text over in one of two ways: in
// a block allocated here, or in the caller's own buffer. The source, language and argument
// parameters are unnamed because nothing reads them. The result is the length without the
// terminator, and 0 means failure with the last error set.
DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, va_list*) {
  // ZUNT-DEPARTURE: only system texts (FORMAT_MESSAGE_FROM_SYSTEM), inserts never
  // expanded, one language; message tables of modules and FROM_STRING are not kept.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) ||
      !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Looked up before either way of output is chosen, so an unknown code allocates nothing and
  // leaves the caller's buffer untouched.
  const char16_t* found = SystemTextOf(messageId);
  if (!found) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  std::u16string text(found);
  text += u"\r\n";
  // Counts characters without the terminator: "Access is denied." has 17, so with CR LF the length
  // is 19 and the copies below move 20.
  const DWORD length = static_cast<DWORD>(text.size());
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // With ALLOCATE_BUFFER, size is the least number of characters to allocate, not a limit. For a
    // length of 19, a size of 0 gives 20 units and a size of 64 gives 64.
    const DWORD units = std::max(length + 1, size);
    auto* out = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, units * sizeof(WCHAR)));
    if (!out) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    // In this mode buffer is really the address of a pointer, which receives the new block. The
    // block then belongs to the caller, who frees it with LocalFree. The byte count relies on
    // WCHAR being as wide as char16_t.
    std::memcpy(out, text.c_str(), (length + 1) * sizeof(WCHAR));
    *reinterpret_cast<WCHAR**>(buffer) = out;
    return length;
  }
  // Here size is the room in characters and must cover the terminator too: for a length of 19, a
  // size of 19 is refused and 20 is enough. The text is not cut short to fit.
  if (size < length + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), (length + 1) * sizeof(WCHAR));
  return length;
}

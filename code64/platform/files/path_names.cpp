// Path names and the well-known folders, with Windows' buffer protocol.
#include "base/errors.h"
#include "base/machine.h"
#include "base/text.h"
#include "files/file_paths.h"
#include "files/files.h"

#include <cstring>
#include <string>

namespace zunt::win {
namespace {

// Copies `text` when it fits with its terminator and answers its length; otherwise answers
// the size needed including the terminator and leaves the buffer alone.
DWORD CopyOut(const std::u16string& text, WCHAR* buffer, DWORD size) {
  if (!buffer || size < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

// GetShortPathNameW and GetLongPathNameW answer the name as given once it is known to exist.
// ZUNT-DEPARTURE: no 8.3 names; the machine's file system keeps none.
DWORD SameName(LPCWSTR in, LPWSTR out, DWORD size, const char* function = __builtin_FUNCTION()) {
  if (!in) {
    SetCallError(ERROR_INVALID_PARAMETER, function);
    return 0;
  }
  MappedPath path;
  if (DWORD err = ResolveExisting(in, path); err != ERROR_SUCCESS) {
    SetCallError(err, function);
    return 0;
  }
  std::u16string name(WideView(in));  // copied first: the buffers may be the same
  return CopyOut(name, out, size);
}

}  // namespace
}  // namespace zunt::win

using namespace zunt::win;

DWORD WINAPI GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
  if (!fileName) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string full;
  if (DWORD err = NormalizeWindowsPath(WideView(fileName), full); err != ERROR_SUCCESS) {
    SetCallError(err);
    return 0;
  }
  DWORD result = CopyOut(full, buffer, bufferLength);
  if (filePart && result == full.size()) {
    size_t slash = full.find_last_of(u'\\');
    *filePart = (slash == std::u16string::npos || slash + 1 == full.size()) ? nullptr : buffer + slash + 1;
  }
  return result;
}

DWORD WINAPI GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD bufferLength) {
  return SameName(longPath, shortPath, bufferLength);
}

DWORD WINAPI GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferLength) {
  return SameName(shortPath, longPath, bufferLength);
}

DWORD WINAPI GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
  std::u16string temp = ProfileDirectory(MachineSettingW("user")) + u"\\AppData\\Local\\Temp\\";
  return CopyOut(temp, buffer, bufferLength);
}

UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size) { return CopyOut(SystemDirectory(), buffer, size); }

UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size) { return CopyOut(WindowsDirectory(), buffer, size); }

UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size) { return CopyOut(WindowsDirectory(), buffer, size); }

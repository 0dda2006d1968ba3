// Small helpers shared by the file tests.
#pragma once

#include "support/machine_fixture.h"

#include "base/errors.h"
#include "base/handles.h"
#include "files/files.h"

#include <string>

namespace zunt::test {

// Writes a whole file through the Windows calls; false on any failure.
inline bool WriteWholeFile(const WCHAR* name, const std::string& content) {
  HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == content.size();
}

inline std::string ReadWholeFile(const WCHAR* name) {
  HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out(GetFileSize(h, nullptr), '\0');
  DWORD read = 0;
  ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &read, nullptr);
  out.resize(read);
  CloseHandle(h);
  return out;
}

}  // namespace zunt::test

// shell32.dll: the known folders of the machine's current user and of all users.
#include "base/errors.h"
#include "base/machine.h"
#include "files/files.h"
#include "optional/shell.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

// Maps folder ids, either GUIDs or the older CSIDL numbers, to Windows paths and hands them out in
// two ways. Both routes end in one GUID table, whose per-user entries are built on the profile
// directory of the user named in the machine settings. An empty string means an unknown folder
// throughout, and each entry point turns it into its own error code. If the caller asks for it,
// the folder is created before the path is returned.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Windows path of a known folder, empty for one this machine does not know.
std::u16string KnownFolder(const GUID& id) {
  std::u16string profile = zunt::win::ProfileDirectory(zunt::win::MachineSettingW("user"));
  if (SameGuid(id, FOLDERID_ProgramData)) return u"C:\\ProgramData";
  if (SameGuid(id, FOLDERID_LocalAppData)) return profile + u"\\AppData\\Local";
  if (SameGuid(id, FOLDERID_LocalAppDataLow)) return profile + u"\\AppData\\LocalLow";
  if (SameGuid(id, FOLDERID_RoamingAppData)) return profile + u"\\AppData\\Roaming";
  if (SameGuid(id, FOLDERID_Documents)) return profile + u"\\Documents";
  return {};
}

std::u16string CsidlFolder(int folder) {
  // The high byte of the low word carries flags, so 0x801C (create plus local application data) is
  // looked up as 0x001C.
  switch (folder & ~CSIDL_FLAG_MASK) {
    case CSIDL_COMMON_APPDATA: return KnownFolder(FOLDERID_ProgramData);
    case CSIDL_LOCAL_APPDATA: return KnownFolder(FOLDERID_LocalAppData);
    case CSIDL_APPDATA: return KnownFolder(FOLDERID_RoamingAppData);
    case CSIDL_PERSONAL: return KnownFolder(FOLDERID_Documents);
    default: return {};
  }
}

// Creates the folder and its missing parents (the create flags of both calls).
bool EnsureFolder(const std::u16string& path) {
  // Starts behind the drive prefix "C:\", so the root is not created. For "C:\ProgramData" the
  // only part is the whole path; deeper paths yield one part at each backslash, parents first.
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != u'\\') continue;
    std::u16string part = path.substr(0, i);
    // Parts that already exist are passed over. On failure the last error is left for the callers,
    // which read it straight away to build their HRESULT.
    if (GetFileAttributesW(part.c_str()) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(part.c_str(), nullptr))
      return false;
  }
  return true;
}

}  // namespace

WINAPI_EXPORT HRESULT WINAPI SHGetKnownFolderPath(REFKNOWNFOLDERID folderId, DWORD flags, HANDLE /*token*/,
                                                  PWSTR* path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  std::u16string folder = KnownFolder(folderId);
  if (folder.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if ((flags & KF_FLAG_CREATE) && !EnsureFolder(folder)) return HRESULT_FROM_WIN32(GetLastError());
  // Allocated as CoTaskMemAlloc does, from the process heap: the caller frees it there.
  auto* out = static_cast<PWSTR>(std::malloc((folder.size() + 1) * sizeof(WCHAR)));
  if (!out) return E_OUTOFMEMORY;
  // The extra character is the terminating zero.
  std::memcpy(out, folder.c_str(), (folder.size() + 1) * sizeof(WCHAR));
  *path = out;
  return S_OK;
}

WINAPI_EXPORT HRESULT WINAPI SHGetFolderPathW(HWND /*owner*/, int folderId, HANDLE /*token*/, DWORD flags,
                                              LPWSTR path) {
  // Current and default path types are both accepted and give the same path.
  if (!path || flags > SHGFP_TYPE_DEFAULT) return E_INVALIDARG;
  std::u16string folder = CsidlFolder(folderId);
  if (folder.empty()) return E_INVALIDARG;
  // The caller's buffer is taken to hold MAX_PATH characters, terminator included, so the longest
  // path that passes is MAX_PATH - 1.
  if (folder.size() >= MAX_PATH) return E_FAIL;
  if ((folderId & CSIDL_FLAG_CREATE) && !EnsureFolder(folder)) return HRESULT_FROM_WIN32(GetLastError());
  std::memcpy(path, folder.c_str(), (folder.size() + 1) * sizeof(WCHAR));
  return S_OK;
}

// Callers reach these functions through pointers of the types in shell.h, so a signature that
// drifts from them must stop the build.
static_assert(std::is_same_v<decltype(&SHGetKnownFolderPath), ShGetKnownFolderPathFn>);
static_assert(std::is_same_v<decltype(&SHGetFolderPathW), ShGetFolderPathWFn>);

// Optional system modules that Windows code loads by name and resolves with
// GetProcAddress, so it can live without them: shell32.dll (known folders), ole32.dll
// (the task allocator that frees shell32's results) and userenv.dll (profile folders).
// They are not part of zuntwin: this header gives their entry points' types and constants.
#pragma once
#include "base/wintypes.h"

// Known folders (shell32.dll SHGetKnownFolderPath).
inline constexpr KNOWNFOLDERID FOLDERID_ProgramData = {
    0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppDataLow = {
    0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};
inline constexpr KNOWNFOLDERID FOLDERID_RoamingAppData = {
    0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
inline constexpr KNOWNFOLDERID FOLDERID_Documents = {
    0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};

#define KF_FLAG_DEFAULT 0x00000000u
#define KF_FLAG_CREATE 0x00008000u

// Folder ids of SHGetFolderPathW.
#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// The version record that DllGetVersion fills (comctl32.dll exports it): one declaration
// for the module and its callers, whose call goes through a pointer of the function's own type.
typedef struct _DLLVERSIONINFO {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
} DLLVERSIONINFO;
static_assert(sizeof(DLLVERSIONINFO) == 20);
#define DLLVER_PLATFORM_NT 0x00000002

// Entry points, as resolved with GetProcAddress.
typedef HRESULT(WINAPI* DLLGETVERSIONPROC)(DLLVERSIONINFO* info);
typedef HRESULT(WINAPI* ShGetKnownFolderPathFn)(REFKNOWNFOLDERID folderId, DWORD flags, HANDLE token, PWSTR* path);
typedef HRESULT(WINAPI* ShGetFolderPathWFn)(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
typedef LPVOID(WINAPI* CoTaskMemAllocFn)(SIZE_T bytes);
typedef void(WINAPI* CoTaskMemFreeFn)(LPVOID block);
typedef BOOL(WINAPI* GetUserProfileDirectoryWFn)(HANDLE token, LPWSTR profileDir, LPDWORD size);

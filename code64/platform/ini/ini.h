// INI files through the profile calls: 8-bit text in the machine's ANSI code page, read and
// written whole under a lock shared by every process of the machine. Nothing is cached:
// each call sees the file as it is on disk, and a write is on disk when the call returns.
#pragma once
#include "base/wintypes.h"

WINAPI_EXPORT DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                                    LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
WINAPI_EXPORT UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault,
                                                LPCWSTR lpFileName);
WINAPI_EXPORT DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                                     LPCWSTR lpFileName);
WINAPI_EXPORT DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);
WINAPI_EXPORT BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                                     LPCWSTR lpFileName);
WINAPI_EXPORT BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName);

// Stand-in administration (not Windows): several key writes to one file made as one.
// Each entry is applied in order as WritePrivateProfileStringW(lpAppName, lpKeyName,
// lpString, lpFileName) would apply it (a null key deletes the section, a null string the
// key), under one take of the file's lock and with one rewrite of the file, so the file
// goes from before the first write to after the last in one step. FALSE with
// ERROR_INVALID_PARAMETER, and nothing written, when any entry is one the single call
// refuses (no section, a line break, '=' in a key, ']' in a section); otherwise as the
// single call fails. No entries: TRUE, nothing touched.
typedef struct ZUNT_PROFILE_WRITE {
  LPCWSTR lpAppName;
  LPCWSTR lpKeyName;
  LPCWSTR lpString;
} ZUNT_PROFILE_WRITE;
WINAPI_EXPORT BOOL WINAPI ZuntWritePrivateProfileStrings(const ZUNT_PROFILE_WRITE* writes, DWORD count,
                                                         LPCWSTR lpFileName);

// Stand-in administration (not Windows): holds, exclusively, the per-file lock that every
// profile call on `lpFileName` takes, until ZuntUnlockProfileFile. A writer that rewrites
// an INI file whole through the file calls (read, new file, rename) holds it from the read
// to the rename, so a profile write of another thread or process in between waits and is
// not lost. Profile calls on that file made while holding it wait too, also on the
// holder's thread: call none. Null (last error set) when the file cannot be mapped or
// the lock cannot be had.
WINAPI_EXPORT void* WINAPI ZuntLockProfileFile(LPCWSTR lpFileName);
// Drops a lock ZuntLockProfileFile took; null is ignored.
WINAPI_EXPORT void WINAPI ZuntUnlockProfileFile(void* lock);

// The registry: predefined root keys, key handles, values kept as typed bytes.
// Keys live in hive files of the machine (one for HKEY_LOCAL_MACHINE, one per user under
// HKEY_USERS); every call reads and writes them under a lock, so changes show in other
// processes at once.
#pragma once
#include "base/wintypes.h"

// Never dereferenced in the registry calls. The struct only gives HKEY a pointer type of its own,
// so that the compiler rejects other handle types. A handle's meaning comes from a predefined
// value or from the handle table.
struct HKEY__ { int unused; };
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
// The same type as ACCESS_MASK, so generic rights and MAXIMUM_ALLOWED can be passed as well as the
// KEY_ bits below.
typedef ACCESS_MASK REGSAM;
typedef LONG LSTATUS;

// The cast through LONG makes the value negative, so a 64-bit handle is sign-extended: 0x80000000
// becomes 0xFFFFFFFF80000000. Compare handles with these macros, not with the bare 32-bit numbers.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#ifndef REG_NONE
// The type is a tag stored beside the bytes. RegSetValueExW neither checks it against the data nor
// converts anything by it.
#define REG_NONE 0u
#endif
#ifndef REG_SZ
#define REG_SZ 1u
#endif
#ifndef REG_EXPAND_SZ
#define REG_EXPAND_SZ 2u
#endif
#ifndef REG_BINARY
#define REG_BINARY 3u
#endif
#ifndef REG_DWORD
#define REG_DWORD 4u
#endif
#ifndef REG_DWORD_LITTLE_ENDIAN
// A second name for type 4, so a value stored under either name reads back as the same type.
#define REG_DWORD_LITTLE_ENDIAN 4u
#endif
#ifndef REG_DWORD_BIG_ENDIAN
#define REG_DWORD_BIG_ENDIAN 5u
#endif
#ifndef REG_LINK
#define REG_LINK 6u
#endif
#ifndef REG_MULTI_SZ
#define REG_MULTI_SZ 7u
#endif
#ifndef REG_QWORD
#define REG_QWORD 11u
#endif
#ifndef REG_QWORD_LITTLE_ENDIAN
#define REG_QWORD_LITTLE_ENDIAN 11u
#endif

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
// Both view flags together (0x0100 | 0x0200), used as a mask to strip them from a request.
#define KEY_WOW64_RES 0x0300u
// Works out to 0x20019: READ_CONTROL with query (1), enumerate (8) and notify (0x10).
#define KEY_READ ((STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE)
// Works out to 0x20006. It holds no query right, so a handle opened with this alone cannot read
// values back.
#define KEY_WRITE ((STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE)
#define KEY_EXECUTE (KEY_READ & ~SYNCHRONIZE)
// Works out to 0xF003F, the four standard rights and the six key rights.
#define KEY_ALL_ACCESS                                                                                     \
  ((STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS | \
    KEY_NOTIFY | KEY_CREATE_LINK) &                                                                        \
   ~SYNCHRONIZE)
#define KEY_INPUT 0x20009u  // query values and enumerate subkeys, with READ_CONTROL

#define REG_OPTION_RESERVED 0x0000u
#define REG_OPTION_NON_VOLATILE 0x0000u
// Accepted by RegCreateKeyExW without effect: the options argument is not read, so such a key is
// stored in the hive file like the others.
#define REG_OPTION_VOLATILE 0x0001u
#define REG_OPTION_CREATE_LINK 0x0002u
#define REG_OPTION_BACKUP_RESTORE 0x0004u
#define REG_OPTION_OPEN_LINK 0x0008u

// Reported when at least one name of the path had to be added, even if the first names already
// existed.
#define REG_CREATED_NEW_KEY 0x0001u
#define REG_OPENED_EXISTING_KEY 0x0002u

WINAPI_EXPORT LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                           PHKEY phkResult);
WINAPI_EXPORT LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
WINAPI_EXPORT LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass,
                                             DWORD dwOptions, REGSAM samDesired,
                                             const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                                             LPDWORD lpdwDisposition);
WINAPI_EXPORT LSTATUS WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
// A null lpData asks for the size only. A buffer that is too small gives ERROR_MORE_DATA with the
// needed size in *lpcbData.
WINAPI_EXPORT LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                              LPBYTE lpData, LPDWORD lpcbData);
WINAPI_EXPORT LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                            const BYTE* lpData, DWORD cbData);
WINAPI_EXPORT LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
WINAPI_EXPORT LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
WINAPI_EXPORT LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                                           LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                                           PFILETIME lpftLastWriteTime);
WINAPI_EXPORT LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                           LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
WINAPI_EXPORT LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                              LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen,
                                              LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                              LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                              LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);
// Closing a predefined root succeeds and does nothing, so callers need not tell the two kinds of
// handle apart.
WINAPI_EXPORT LSTATUS WINAPI RegCloseKey(HKEY hKey);
WINAPI_EXPORT LSTATUS WINAPI RegFlushKey(HKEY hKey);

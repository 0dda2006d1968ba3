// Loadable modules: LoadLibrary over dlopen with Windows' reference counting and DllMain
// notifications.
//
// A name with a folder ("C:\...\zuntgr.dll") is loaded from that file of the machine
// (files there are ELF shared objects with Windows names). A bare name is found, in
// order, among the modules already loaded (by leaf name), in the machine's System32
// folder, and in each folder of ZUNT_MODULE_PATH (':'-separated host folders) as
// "<name>.so"; a name without an extension gets ".dll". The machine setting
// "absent_modules" (comma-separated leaf names) makes modules absent.
#pragma once
#include "base/wintypes.h"

#ifndef DLL_PROCESS_DETACH
#define DLL_PROCESS_DETACH 0
#endif
#ifndef DLL_PROCESS_ATTACH
#define DLL_PROCESS_ATTACH 1
#endif
#ifndef DLL_THREAD_ATTACH
#define DLL_THREAD_ATTACH 2
#endif
#ifndef DLL_THREAD_DETACH
#define DLL_THREAD_DETACH 3
#endif

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040u
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100u
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200u
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400u
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800u
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000u

// The signature of a module's exported "DllMain".
typedef BOOL(WINAPI* PDLL_MAIN)(HINSTANCE module, DWORD reason, LPVOID reserved);

WINAPI_EXPORT HMODULE WINAPI LoadLibraryW(LPCWSTR fileName);
// The name is text of the machine's ANSI code page.
WINAPI_EXPORT HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
// The data-file and image-resource flags load the module as an ordinary one (DllMain
// included); the search flags are accepted and the usual search order applies.
WINAPI_EXPORT HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
WINAPI_EXPORT FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
WINAPI_EXPORT BOOL WINAPI FreeLibrary(HMODULE module);
// Null gives the main program. No reference is added.
WINAPI_EXPORT HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);
// The Windows path the module was loaded from; modules found through ZUNT_MODULE_PATH
// show as "C:\Windows\System32\<name>.dll".
WINAPI_EXPORT DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
WINAPI_EXPORT BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);

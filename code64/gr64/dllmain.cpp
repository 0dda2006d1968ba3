// Process attach and detach of zuntgr.
#include "dllmain.h"

#include "core/library_kind.h"
#include "description/description_cache.h"

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) zunt::CoreSetLibraryKind(zunt::LibraryKind::Graphics);
  // The compiled descriptions of this library's cache go with the library.
  if (reason == DLL_PROCESS_DETACH) DescFreeCache();
  return TRUE;
}

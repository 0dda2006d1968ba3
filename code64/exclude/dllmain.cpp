// Process attach and detach of zuntexc.
#include "dllmain.h"

#include "core/library_kind.h"

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) zunt::CoreSetLibraryKind(zunt::LibraryKind::Service);
  return TRUE;
}

// Process attach and detach of zuntexc.
#include "zunt/dllmain.h"

#include "core/library_kind.h"
#include "lifecycle/process_setup.h"

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    zunt::CoreSetLibraryKind(zunt::LibraryKind::Service);
    CoreProcessAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    // The cached contexts and compiled descriptions of this library's copy of the core
    // go with the library.
    CoreProcessDetach();
  }
  return TRUE;
}

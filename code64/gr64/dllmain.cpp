// Process attach and detach of zuntgr.
#include "zunt/dllmain.h"

#include "core/library_kind.h"
#include "entry/pdev.h"
#include "lifecycle/process_setup.h"

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    zunt::CoreSetLibraryKind(zunt::LibraryKind::Graphics);
    // DrvEnablePDEV refuses to work without the module handle.
    GrSetModuleHandle(module);
    CoreProcessAttach();
  } else if (reason == DLL_PROCESS_DETACH) {
    // The cached contexts and compiled descriptions of this library's copy of the core
    // go with the library.
    CoreProcessDetach();
    GrSetModuleHandle(nullptr);
  }
  return TRUE;
}

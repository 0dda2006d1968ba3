// A small module for the loader tests, built several times under different names. Its
// DllMain appends each process attach and detach to <machine>/module_events.log, so the
// record outlives the module.
#include "windows.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#ifndef TEST_MODULE_NAME
#error "TEST_MODULE_NAME names the module in the event log"
#endif
#ifndef TEST_MODULE_ATTACH_RESULT
#define TEST_MODULE_ATTACH_RESULT TRUE
#endif

namespace {

HMODULE self = nullptr;
int calls = 0;  // module state: starts again at each fresh load

void LogEvent(DWORD reason, LPVOID reserved) {
  const char* root = std::getenv("ZUNT_MACHINE");
  if (!root) return;
  std::string path = std::string(root) + "/module_events.log";
  char line[128];
  int n = std::snprintf(line, sizeof line, "%s %s%s\n", TEST_MODULE_NAME,
                        reason == DLL_PROCESS_ATTACH ? "attach" : "detach", reserved ? " exiting" : "");
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  ssize_t written = write(fd, line, static_cast<size_t>(n));
  (void)written;
  close(fd);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE module, DWORD reason,
                                                                      LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH || reason == DLL_PROCESS_DETACH) LogEvent(reason, reserved);
  if (reason == DLL_PROCESS_ATTACH) {
    self = module;
    DisableThreadLibraryCalls(module);
    return TEST_MODULE_ATTACH_RESULT;
  }
  return TRUE;
}

extern "C" __attribute__((visibility("default"))) int TestModuleCalls() { return ++calls; }
extern "C" __attribute__((visibility("default"))) HMODULE TestModuleSelf() { return self; }

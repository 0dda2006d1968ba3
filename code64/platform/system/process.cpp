// Process and thread ids: the host's, which are unique machine-wide as Windows' are.
#include "system/system.h"

#include <sys/syscall.h>
#include <unistd.h>

DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

DWORD WINAPI GetCurrentThreadId(void) { return static_cast<DWORD>(syscall(SYS_gettid)); }

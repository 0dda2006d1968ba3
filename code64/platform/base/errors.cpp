#include "base/errors.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>  // write: a trace line goes out in one call, whole among other processes'

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

// Where failures are traced: not decided yet, nowhere, or a descriptor. Decided at the first
// failure of a process (and again in a forked child, whose environment may differ).
constexpr int kUndecided = -2;
constexpr int kOff = -1;
std::atomic<int> g_traceFd{kUndecided};

void ForgetTraceTarget() {
  const int fd = g_traceFd.exchange(kUndecided);
  if (fd > STDERR_FILENO) close(fd);
}

int TraceTarget() {
  int fd = g_traceFd.load(std::memory_order_relaxed);
  if (fd != kUndecided) return fd;
  static const bool registered = [] { return pthread_atfork(nullptr, nullptr, ForgetTraceTarget) == 0; }();
  (void)registered;
  const char* setting = std::getenv("ZUNT_TRACE_FAILURES");
  int chosen = kOff;
  if (setting && *setting && std::strcmp(setting, "0") != 0)
    chosen = std::strcmp(setting, "1") == 0 ? STDERR_FILENO : open(setting, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (chosen < 0) chosen = kOff;
  int expected = kUndecided;
  if (!g_traceFd.compare_exchange_strong(expected, chosen)) {
    if (chosen > STDERR_FILENO) close(chosen);  // another thread decided first
    return expected;
  }
  return chosen;
}

void Trace(DWORD code, const char* function) {
  const int fd = TraceTarget();
  if (fd < 0) return;
  char line[256];
  const int n = std::snprintf(line, sizeof line, "zunt: %s: error %u (pid %d)\n", function ? function : "?",
                              static_cast<unsigned>(code), static_cast<int>(getpid()));
  if (n > 0) {
    ssize_t written = write(fd, line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    (void)written;  // a trace that cannot be written is no failure of the call
  }
}

}  // namespace

DWORD WINAPI GetLastError(void) { return t_lastError; }
void WINAPI SetLastError(DWORD code) { t_lastError = code; }

namespace zunt::win {

void SetCallError(DWORD code, const char* function) {
  t_lastError = code;
  if (code != ERROR_SUCCESS && g_traceFd.load(std::memory_order_relaxed) != kOff) Trace(code, function);
}

DWORD CallResult(DWORD code, const char* function) {
  if (code != ERROR_SUCCESS && g_traceFd.load(std::memory_order_relaxed) != kOff) Trace(code, function);
  return code;
}

}  // namespace zunt::win

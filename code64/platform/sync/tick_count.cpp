// The tick count and Sleep. Tests fix the tick count either for one process (the override)
// or for every process of a machine (the "tick_count" setting).
#include "base/machine.h"
#include "sync/sync.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sched.h>
#include <string>
#include <time.h>

namespace {

// Both tick counts come from CurrentTicks, so a fixed value reaches them alike, and the 32-bit
// form just keeps the low half. Any negative override is stored as -1 and means none. Sleep reads
// neither fixed value and takes real time.
std::atomic<int64_t> tickOverride{-1};

ULONGLONG ClockMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000u + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000u;
}

ULONGLONG CurrentTicks() {
  int64_t fixed = tickOverride.load(std::memory_order_relaxed);
  if (fixed >= 0) return static_cast<ULONGLONG>(fixed);
  std::string setting = zunt::win::MachineSetting("tick_count");
  if (!setting.empty()) {
    // The number must run to the setting's end: "12x" and an overflow fall through to the real
    // clock. '-' is tested because strtoull negates instead of failing.
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(setting.c_str(), &end, 10);
    if (errno == 0 && end && *end == 0 && setting[0] != '-') return value;
  }
  return ClockMilliseconds();
}

}  // namespace

DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(CurrentTicks()); }

ULONGLONG WINAPI GetTickCount64(void) { return CurrentTicks(); }

void ZuntSetTickCountOverride(int64_t ms) { tickOverride.store(ms < 0 ? -1 : ms, std::memory_order_relaxed); }

void WINAPI Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) {
      timespec hour{3600, 0};
      nanosleep(&hour, nullptr);
    }
  }
  // 2500 ms becomes 2 s and 500000000 ns. After a signal, nanosleep leaves the unslept time in
  // left and the loop goes on from there.
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// System time and local time. The setting "local_time" freezes both for tests.
// ZUNT-DEPARTURE: local time is UTC (no time zone, no daylight saving), so runs give the
// same times whatever the host's zone.
// Calendar arithmetic is the files area's FILETIME/SYSTEMTIME conversion.
#include "base/machine.h"
#include "files/files.h"
#include "system/system.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace {

using namespace zunt::win;

constexpr int64_t kEpochDifference = 11644473600LL;  // seconds from 1601-01-01 to 1970-01-01
constexpr int64_t kTicksPerSecond = 10000000;        // FILETIME counts 100 ns

FILETIME FileTimeOf(uint64_t ticks) {
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// The frozen time of the machine, when set and well formed.
bool FixedTime(FILETIME& ft) {
  std::string text = MachineSetting("local_time");
  if (text.empty()) return false;
  unsigned y, mo, d, h, mi, s, ms = 0;
  int n = std::sscanf(text.c_str(), "%u-%u-%u %u:%u:%u.%u", &y, &mo, &d, &h, &mi, &s, &ms);
  if (n < 6 || y > 0xFFFF || mo > 0xFFFF || d > 0xFFFF || h > 0xFFFF || mi > 0xFFFF || s > 0xFFFF || ms > 0xFFFF)
    return false;
  SYSTEMTIME st{static_cast<WORD>(y), static_cast<WORD>(mo), 0, static_cast<WORD>(d),
                static_cast<WORD>(h), static_cast<WORD>(mi), static_cast<WORD>(s), static_cast<WORD>(ms)};
  return SystemTimeToFileTime(&st, &ft) != FALSE;  // refuses impossible dates
}

FILETIME Now() {
  FILETIME ft;
  if (FixedTime(ft)) return ft;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return FileTimeOf(static_cast<uint64_t>((static_cast<int64_t>(ts.tv_sec) + kEpochDifference) * kTicksPerSecond +
                                          ts.tv_nsec / 100));
}

void NowAsSystemTime(LPSYSTEMTIME out) {
  FILETIME ft = Now();
  FileTimeToSystemTime(&ft, out);
}

}  // namespace

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime) NowAsSystemTime(lpSystemTime);
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime) NowAsSystemTime(lpSystemTime);
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  if (lpSystemTimeAsFileTime) *lpSystemTimeAsFileTime = Now();
}

// FILETIME (100 ns since 1601-01-01 UTC) and SYSTEMTIME conversions. The simulated
// machine's local time is UTC, so the local conversions copy.
#include "base/errors.h"
#include "files/file_metadata.h"
#include "files/files.h"

namespace zunt::win {
namespace {

// Converts between 64-bit tick counts and calendar fields by splitting a time into whole days
// since 1601 and the ticks left in the day. The calendar helpers count days from 1970, so both
// public conversions shift by kDays1601To1970 around them. Arguments are checked before the output
// is written, so a refused call leaves it as it was.
constexpr uint64_t kTicksPerDay = 864000000000ULL;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDays1601To1970 = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March here, so January and February belong to the year before and a
  // leap day comes last, where it shifts no later month.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day number of 1970-01-01 counted from 0000-03-01: for that date era is 4, yoe
  // 369, doy 306 and doe 135080, which gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365; otherwise the last day of a leap year would
  // spill into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }


}  // namespace
}  // namespace zunt::win

using namespace zunt::win;

LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
  uint64_t x = FileTimeValue(*a), y = FileTimeValue(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  if (!fileTime || !systemTime) return Fail(ERROR_INVALID_PARAMETER);
  uint64_t ticks = FileTimeValue(*fileTime);
  if (ticks >= 0x8000000000000000ULL) return Fail(ERROR_INVALID_PARAMETER);
  uint64_t days = ticks / kTicksPerDay;
  uint64_t rest = ticks % kTicksPerDay;
  int64_t y;
  unsigned m, d;
  CivilFromDays(static_cast<int64_t>(days) - kDays1601To1970, y, m, d);
  systemTime->wYear = static_cast<WORD>(y);
  systemTime->wMonth = static_cast<WORD>(m);
  systemTime->wDay = static_cast<WORD>(d);
  systemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  systemTime->wHour = static_cast<WORD>(rest / 36000000000ULL);
  systemTime->wMinute = static_cast<WORD>(rest / 600000000ULL % 60);
  systemTime->wSecond = static_cast<WORD>(rest / 10000000ULL % 60);
  systemTime->wMilliseconds = static_cast<WORD>(rest / 10000ULL % 1000);
  return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* s, LPFILETIME fileTime) {
  if (!s || !fileTime) return Fail(ERROR_INVALID_PARAMETER);
  static const unsigned kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (s->wYear < 1601 || s->wYear > 30827 || s->wMonth < 1 || s->wMonth > 12 || s->wDay < 1 || s->wHour > 23 ||
      s->wMinute > 59 || s->wSecond > 59 || s->wMilliseconds > 999)
    return Fail(ERROR_INVALID_PARAMETER);
  // The range check above must come first, since the month indexes the table. February has 28 days
  // in 1900 and 29 in 2000.
  unsigned monthDays = kMonthDays[s->wMonth - 1] + (s->wMonth == 2 && IsLeap(s->wYear) ? 1 : 0);
  if (s->wDay > monthDays) return Fail(ERROR_INVALID_PARAMETER);
  int64_t days = DaysFromCivil(s->wYear, s->wMonth, s->wDay) + kDays1601To1970;
  // The ULL factors keep the sums in 64 bits. 1601-01-02 00:00:01.500 is day 1 and gives
  // 864000000000 + 10000000 + 5000000 = 864015000000 ticks.
  uint64_t ticks = static_cast<uint64_t>(days) * kTicksPerDay +
                   ((s->wHour * 60ULL + s->wMinute) * 60ULL + s->wSecond) * 10000000ULL + s->wMilliseconds * 10000ULL;
  *fileTime = MakeFileTime(ticks);
  return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  if (!fileTime || !localFileTime) return Fail(ERROR_INVALID_PARAMETER);
  *localFileTime = *fileTime;
  return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
  if (!fileTime || !localFileTime) return Fail(ERROR_INVALID_PARAMETER);
  *fileTime = *localFileTime;
  return TRUE;
}

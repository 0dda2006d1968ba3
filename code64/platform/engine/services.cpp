// The engine's small services: local time, code pages, UTF-16 to multibyte.
#include "engine/engine_objects.h"
#include "strings/codepage.h"
#include "system/system.h"

#include <cstring>

using namespace zunt::engine;

WINAPI_EXPORT VOID WINAPI EngQueryLocalTime(PENG_TIME_FIELDS ptf) {
  Record("EngQueryLocalTime");
  if (!ptf) return;
  // The machine's clock, which a test fixes with the setting "local_time".
  SYSTEMTIME st;
  GetLocalTime(&st);
  ptf->usYear = st.wYear;
  ptf->usMonth = st.wMonth;
  ptf->usDay = st.wDay;
  ptf->usHour = st.wHour;
  ptf->usMinute = st.wMinute;
  ptf->usSecond = st.wSecond;
  ptf->usMilliseconds = st.wMilliseconds;
  ptf->usWeekday = st.wDayOfWeek;
}

WINAPI_EXPORT VOID WINAPI EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage) {
  Record("EngGetCurrentCodePage");
  const USHORT acp = static_cast<USHORT>(zunt::win::AnsiCodePage());
  // The OEM page that goes with the ANSI one: 437 beside 1252, 932 itself.
  if (OemCodePage) *OemCodePage = acp == 1252 ? 437 : acp;
  if (AnsiCodePage) *AnsiCodePage = acp;
}

WINAPI_EXPORT VOID WINAPI EngUnicodeToMultiByteN(PCHAR MultiByteString, ULONG MaxBytesInMultiByteString,
                                                 PULONG BytesInMultiByteString, PWSTR UnicodeString,
                                                 ULONG BytesInUnicodeString) {
  Record("EngUnicodeToMultiByteN");
  ULONG written = 0;
  if (MultiByteString && UnicodeString) {
    std::string out;
    zunt::win::WideToAnsi(std::u16string_view(UnicodeString, BytesInUnicodeString / sizeof(WCHAR)), out);
    written = static_cast<ULONG>(std::min<size_t>(out.size(), MaxBytesInMultiByteString));
    // A double-byte character is not split at the end.
    if (written < out.size() && written > 0) {
      size_t i = 0;
      ULONG whole = 0;
      while (i < written) {
        size_t len = zunt::win::IsLeadByteIn(zunt::win::AnsiCodePage(), static_cast<BYTE>(out[i])) ? 2 : 1;
        if (i + len > written) break;
        i += len;
        whole = static_cast<ULONG>(i);
      }
      written = whole;
    }
    std::memcpy(MultiByteString, out.data(), written);
  }
  if (BytesInMultiByteString) *BytesInMultiByteString = written;
}

// The exported formatters and strsafe's copy and concatenation, over format.h.
#include "base/text.h"
#include "strings/codepage.h"
#include "strings/format.h"
#include "strings/strings.h"

#include <cstring>
#include <string>

namespace {

using namespace zunt::win;

// wsprintf's buffer is at most 1024 characters, terminator included.
constexpr size_t kWsprintfLimit = 1023;

// Needs room for text.size() + 1 characters. Callers ensure this by giving FormatWide a limit one
// below the buffer size.
void Store(WCHAR* dest, const std::u16string& text) {
  std::memcpy(dest, text.data(), text.size() * sizeof(WCHAR));
  dest[text.size()] = 0;
}

// Refusing 0 also protects the cch - 1 and the dest[0] writes that follow in the callers.
bool ValidCch(size_t cch) { return cch != 0 && cch <= STRSAFE_MAX_CCH; }

HRESULT PrintfCch(LPWSTR dest, size_t cch, LPCWSTR format, va_list args) {
  if (!dest || !ValidCch(cch)) return STRSAFE_E_INVALID_PARAMETER;
  if (!format) {
    // The size has been checked by now, so there is room to leave an empty string behind.
    dest[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  std::u16string text;
  // One character is kept for the terminator. With cch 1 the limit is 0, so any output at all is
  // reported as cut and dest holds an empty string.
  bool complete = FormatWide(format, args, PlainStrings::Wide, cch - 1, text);
  Store(dest, text);
  return complete ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

// Copies at most `count` characters of src behind `dest` (room for `cch` with the
// terminator): S_OK, or the cut result with STRSAFE_E_INSUFFICIENT_BUFFER.
HRESULT CopyBounded(LPWSTR dest, size_t cch, LPCWSTR src, size_t count) {
  // cch must be at least 1, or the terminator would have no place. With cch 4, "abc" fits, while
  // "abcd" stops at n = 3 with 'd' still waiting and counts as cut.
  size_t n = 0;
  while (n < count && src[n] && n + 1 < cch) ++n;
  // Decided before the move, because overlapping buffers could change src[n]. Testing n == count
  // first avoids reading src beyond the requested count.
  bool complete = n == count || src[n] == 0;
  std::memmove(dest, src, n * sizeof(WCHAR));
  dest[n] = 0;
  return complete ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

}  // namespace

int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) {
  if (!lpOut) return -1;
  if (!lpFmt) {
    lpOut[0] = 0;
    return -1;
  }
  std::u16string text;
  // The result is ignored, so a cut is not reported to the caller. No size is passed in either:
  // lpOut must have room for whatever is produced, up to 1024 characters with the terminator.
  FormatWide(lpFmt, arglist, PlainStrings::Wide, kWsprintfLimit, text);
  Store(lpOut, text);
  return static_cast<int>(text.size());
}

int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int n = wvsprintfW(lpOut, lpFmt, args);
  va_end(args);
  return n;
}

int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
  if (!lpOut) return -1;
  if (!lpFmt) {
    lpOut[0] = 0;
    return -1;
  }
  // Formatting happens entirely in wide characters: the format is widened here, Narrow makes a
  // plain %s read char text, and the finished text is converted back once.
  std::u16string format = AnsiToWide(std::string_view(lpFmt));
  std::u16string text;
  FormatWide(format.c_str(), arglist, PlainStrings::Narrow, kWsprintfLimit, text);
  std::string bytes = WideToAnsi(text);
  // Every character is at least one byte, so only the byte count can overflow here;
  // cut without leaving half a double-byte character behind.
  if (bytes.size() > kWsprintfLimit) {
    // Walks whole characters from the start, because a byte's role depends on those before it. If
    // fit is 1022 and the next character takes two bytes, 1024 exceeds 1023 and the text ends at
    // 1022 bytes.
    size_t fit = 0;
    while (fit < kWsprintfLimit) {
      size_t step = IsLeadByteIn(CP_ACP, static_cast<BYTE>(bytes[fit])) ? 2 : 1;
      if (fit + step > kWsprintfLimit) break;
      fit += step;
    }
    bytes.resize(fit);
  }
  std::memcpy(lpOut, bytes.data(), bytes.size());
  lpOut[bytes.size()] = 0;
  return static_cast<int>(bytes.size());
}

int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int n = wvsprintfA(lpOut, lpFmt, args);
  va_end(args);
  return n;
}

int WINAPI wvnsprintfW(LPWSTR pszDest, int cchDest, LPCWSTR pszFmt, va_list arglist) {
  // Sizes of zero and below must be refused before the cast to size_t, which would turn a negative
  // one into a huge limit.
  if (!pszDest || cchDest <= 0) return -1;
  if (!pszFmt) {
    pszDest[0] = 0;
    return -1;
  }
  std::u16string text;
  FormatWide(pszFmt, arglist, PlainStrings::Wide, static_cast<size_t>(cchDest) - 1, text);
  Store(pszDest, text);
  return static_cast<int>(text.size());
}

int wnsprintfW(LPWSTR pszDest, int cchDest, LPCWSTR pszFmt, ...) {
  va_list args;
  va_start(args, pszFmt);
  int n = wvnsprintfW(pszDest, cchDest, pszFmt, args);
  va_end(args);
  return n;
}

int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list argptr) {
  // A null buffer is accepted only with count 0. Then empty output returns 0 and anything longer
  // returns -1.
  if (!format || (!buffer && count != 0)) return -1;
  std::u16string text;
  // The limit is the full count, with no place reserved for a terminator. With count 3, "ab" is
  // stored with a terminator and returns 2, "abc" fills the buffer without one and returns 3, and
  // "abcd" stores "abc" and returns -1. The cap also keeps the length within an int.
  size_t limit = count > STRSAFE_MAX_CCH ? STRSAFE_MAX_CCH : count;
  bool complete = FormatWide(format, argptr, PlainStrings::Wide, limit, text);
  // Copied before the completeness test, so the cut text is in the buffer even when -1 is
  // returned.
  if (buffer) std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
  if (!complete) return -1;
  if (text.size() < count) buffer[text.size()] = 0;
  return static_cast<int>(text.size());
}

int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf(buffer, count, format, args);
  va_end(args);
  return n;
}

HRESULT WINAPI StringCchVPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, va_list argList) {
  return PrintfCch(pszDest, cchDest, pszFormat, argList);
}

HRESULT StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  HRESULT hr = PrintfCch(pszDest, cchDest, pszFormat, args);
  va_end(args);
  return hr;
}

HRESULT StringCbPrintfW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  // An odd byte count rounds down: 7 bytes are 3 characters, two of text and the terminator. A
  // single byte becomes size 0 and is refused.
  HRESULT hr = PrintfCch(pszDest, cbDest / sizeof(WCHAR), pszFormat, args);
  va_end(args);
  return hr;
}

HRESULT WINAPI StringCchCopyNW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc, size_t cchToCopy) {
  // Nothing is written on this path, since dest or its size cannot be relied on. The next check
  // can empty dest because this one has passed.
  if (!pszDest || !ValidCch(cchDest)) return STRSAFE_E_INVALID_PARAMETER;
  if (!pszSrc || cchToCopy > STRSAFE_MAX_CCH) {
    pszDest[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  return CopyBounded(pszDest, cchDest, pszSrc, cchToCopy);
}

HRESULT WINAPI StringCchCopyW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc) {
  // The count is the largest one allowed, so the end of pszSrc or the size of the destination
  // stops the copy first.
  return StringCchCopyNW(pszDest, cchDest, pszSrc, STRSAFE_MAX_CCH);
}

HRESULT WINAPI StringCbCopyW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszSrc) {
  return StringCchCopyW(pszDest, cbDest / sizeof(WCHAR), pszSrc);
}

HRESULT WINAPI StringCchCatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc) {
  // Unlike the copy functions, a null source leaves the existing text as it was.
  if (!pszDest || !ValidCch(cchDest) || !pszSrc) return STRSAFE_E_INVALID_PARAMETER;
  size_t used = 0;
  while (used < cchDest && pszDest[used]) ++used;
  // A destination with no terminator inside its size is not a string to append to.
  if (used == cchDest) return STRSAFE_E_INVALID_PARAMETER;
  // The remaining size includes the place of the old terminator, so it is at least 1. With cchDest
  // 6 and "abc" present, 3 places remain: appending "def" gives "abcde" and reports a cut.
  return CopyBounded(pszDest + used, cchDest - used, pszSrc, STRSAFE_MAX_CCH);
}

HRESULT WINAPI StringCbCatW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszSrc) {
  return StringCchCatW(pszDest, cbDest / sizeof(WCHAR), pszSrc);
}

HRESULT WINAPI StringCchLengthW(LPCWSTR psz, size_t cchMax, size_t* pcchLength) {
  size_t n = 0;
  bool ok = psz && cchMax <= STRSAFE_MAX_CCH;
  if (ok) {
    while (n < cchMax && psz[n]) ++n;
    // The terminator must lie within cchMax, so "abc" needs at least 4, and a cchMax of 0 always
    // fails.
    ok = n < cchMax;
  }
  // The length pointer is optional, and on failure it receives 0 rather than a partial count.
  if (pcchLength) *pcchLength = ok ? n : 0;
  return ok ? S_OK : STRSAFE_E_INVALID_PARAMETER;
}

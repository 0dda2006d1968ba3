// MultiByteToWideChar, WideCharToMultiByte and the code-page queries over codepage.h.
#include "base/errors.h"
#include "base/text.h"
#include "strings/codepage.h"
#include "strings/strings.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using namespace zunt::win;

// A text converted for the caller's buffer is laid out in a buffer of the thread's own that
// keeps its room from call to call: a size query and the fill after it, as every caller of
// these two makes them, allocate nothing. A buffer a long text grew is let go after the call.
constexpr size_t kKeptScratchUnits = 32768;

template <typename Text>
class ThreadScratch {
 public:
  explicit ThreadScratch(Text& text) : text_(text) {}
  ~ThreadScratch() {
    if (text_.capacity() > kKeptScratchUnits) Text().swap(text_);
  }
  ThreadScratch(const ThreadScratch&) = delete;
  ThreadScratch& operator=(const ThreadScratch&) = delete;
  Text& get() { return text_; }

 private:
  Text& text_;
};

}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr))
    return Fail(ERROR_INVALID_PARAMETER);
  // The machine's page is left unnamed here (CP_ACP is 0): an ASCII text does not need it.
  const bool alias = IsAnsiAlias(CodePage);
  const UINT cp = alias ? CodePage : ResolveCodePage(CodePage);
  if (!alias && cp == 0) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD allowed = cp == CP_UTF8 ? MB_ERR_INVALID_CHARS
                                      : (MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
  if ((dwFlags & ~allowed) || ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE)))
    return Fail(ERROR_INVALID_FLAGS);

  size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  const std::string_view in(lpMultiByteStr, length);
  if (IsAscii(in)) {
    // A character a byte, laid straight into the caller's buffer.
    if (length > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_ARITHMETIC_OVERFLOW);
    if (cchWideChar == 0) return static_cast<int>(length);
    std::copy_n(in.begin(), std::min(length, static_cast<size_t>(cchWideChar)), lpWideCharStr);
    if (length > static_cast<size_t>(cchWideChar)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<int>(length);
  }
  thread_local std::u16string scratch;
  ThreadScratch<std::u16string> kept(scratch);
  std::u16string& wide = kept.get();
  if (!CodePageToWide(cp, in, wide, (dwFlags & MB_ERR_INVALID_CHARS) != 0))
    return Fail(ERROR_NO_UNICODE_TRANSLATION);
  if (wide.size() > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_ARITHMETIC_OVERFLOW);
  if (cchWideChar == 0) return static_cast<int>(wide.size());
  if (wide.size() > static_cast<size_t>(cchWideChar)) {
    // Windows fills what fits before failing; callers must not rely on more.
    std::memcpy(lpWideCharStr, wide.data(), static_cast<size_t>(cchWideChar) * sizeof(WCHAR));
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(WCHAR));
  return static_cast<int>(wide.size());
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr))
    return Fail(ERROR_INVALID_PARAMETER);
  // As above: the machine's page (never UTF-8) is asked for only by a text that needs it.
  const bool alias = IsAnsiAlias(CodePage);
  const UINT cp = alias ? CodePage : ResolveCodePage(CodePage);
  if (!alias && cp == 0) return Fail(ERROR_INVALID_PARAMETER);
  if (cp == CP_UTF8) {
    if (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS);
    if (lpDefaultChar || lpUsedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
  } else {
    const DWORD allowed = WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
    if (dwFlags & ~allowed) return Fail(ERROR_INVALID_FLAGS);
  }

  size_t length = cchWideChar == -1 ? WideLength(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  const std::u16string_view in(lpWideCharStr, length);
  if (IsAscii(in)) {
    // A byte a character, and none needs the default.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
    if (length > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_ARITHMETIC_OVERFLOW);
    if (cbMultiByte == 0) return static_cast<int>(length);
    std::copy_n(in.begin(), std::min(length, static_cast<size_t>(cbMultiByte)), lpMultiByteStr);
    if (length > static_cast<size_t>(cbMultiByte)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<int>(length);
  }
  std::string_view defaultChar;
  if (lpDefaultChar) {
    // One character of the target page: a lead byte takes its trail byte along.
    size_t n = (IsLeadByteIn(cp, static_cast<BYTE>(lpDefaultChar[0])) && lpDefaultChar[1]) ? 2 : 1;
    defaultChar = std::string_view(lpDefaultChar, n);
  }
  thread_local std::string scratch;
  ThreadScratch<std::string> kept(scratch);
  std::string& bytes = kept.get();
  bool usedDefault = false;
  if (!WideToCodePage(cp, in, bytes, &usedDefault, defaultChar,
                      (dwFlags & WC_ERR_INVALID_CHARS) != 0))
    return Fail(ERROR_NO_UNICODE_TRANSLATION);
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_ARITHMETIC_OVERFLOW);
  if (cbMultiByte == 0) return static_cast<int>(bytes.size());
  if (bytes.size() > static_cast<size_t>(cbMultiByte)) {
    // Fill what fits without splitting a double-byte character.
    const bool doubleByte = ResolveCodePage(cp) == 932;
    size_t fit = 0;
    while (fit < static_cast<size_t>(cbMultiByte)) {
      size_t step = (doubleByte && IsLeadByteIn(932, static_cast<BYTE>(bytes[fit])) && fit + 1 < bytes.size()) ? 2 : 1;
      if (fit + step > static_cast<size_t>(cbMultiByte)) break;
      fit += step;
    }
    std::memcpy(lpMultiByteStr, bytes.data(), fit);
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(lpMultiByteStr, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

UINT WINAPI GetACP(void) { return AnsiCodePage(); }

UINT WINAPI GetOEMCP(void) { return AnsiCodePage(); }

BOOL WINAPI IsValidCodePage(UINT CodePage) {
  return CodePage != CP_ACP && CodePage != CP_OEMCP && CodePage != CP_THREAD_ACP && IsKnownCodePage(CodePage);
}

BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  if (!IsKnownCodePage(CodePage)) {
    SetCallError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return IsLeadByteIn(CodePage, TestChar) ? TRUE : FALSE;
}

BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) { return IsLeadByteIn(CP_ACP, TestChar) ? TRUE : FALSE; }

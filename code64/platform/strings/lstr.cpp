// The lstr* family and the character step / case helpers.
#include "base/errors.h"
#include "base/text.h"
#include "strings/codepage.h"
#include "strings/strings.h"

#include <cstring>
#include <string>

namespace {

using namespace zunt::win;

// The high and low ranges do not overlap, so one unit tells which half of a pair it is. That lets
// CharPrevW look back one unit instead of walking from the start.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Inverse of the name folding of base/text.h: the lower-case partner whose upper case is c.
char16_t DowncaseChar(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  // This lower-case partner lies below its capital, out of reach of the upward offsets tried next.
  if (c == 0x178) return 0xFF;
  // Each offset only proposes a candidate, which is accepted when UpcaseChar maps it back to c. A
  // character with no such partner is returned unchanged.
  for (int offset : {0x20, 1, 0x50}) {
    // Without this check the cast would wrap round to a low, unrelated character.
    if (c + offset > 0xFFFF) continue;
    char16_t x = static_cast<char16_t>(c + offset);
    if (UpcaseChar(x) == c) return x;
  }
  return c;
}

// True only for characters that have a different upper case, so digits and punctuation count as
// not lower.
bool IsLower(char16_t c) { return UpcaseChar(c) != c; }

// Windows orders words alphabetically first and puts lower case before upper case only
// when the strings are otherwise equal ("a" < "A" < "b").
int CompareLikeWindows(std::u16string_view a, std::u16string_view b) {
  // Case matters only on a tie. "a" against "B" is settled here, while "a" against "A" ties and
  // the loop returns -1 at the first differing unit. The loop indexes b by a's length, so it
  // relies on a tie meaning equal lengths.
  int r = CompareIgnoreCase(a, b);
  if (r != 0) return r;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return IsLower(a[i]) ? -1 : 1;
  return 0;
}

// A null string becomes an empty one, so the comparisons treat the two as equal.
std::u16string_view View(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

std::u16string FromAnsi(LPCSTR s) { return s ? AnsiToWide(std::string_view(s)) : std::u16string(); }

// One character packed in the low word of a pointer (CharUpperW's single-character form).
bool IsPackedChar(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

}  // namespace

LPSTR WINAPI CharNextA(LPCSTR lpsz) {
  // At the terminator the pointer comes back unchanged. CharPrevA relies on this to notice the end
  // of the string.
  if (!lpsz || !*lpsz) return const_cast<LPSTR>(lpsz);
  // A lead byte directly before the terminator is stepped over alone, since a step of two would
  // jump past the end.
  if (IsLeadByteIn(CP_ACP, static_cast<BYTE>(*lpsz)) && lpsz[1]) return const_cast<LPSTR>(lpsz + 2);
  return const_cast<LPSTR>(lpsz + 1);
}

LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
  if (!lpszStart || !lpszCurrent || lpszCurrent <= lpszStart) return const_cast<LPSTR>(lpszStart);
  // Only a walk from the start knows whether a byte is a trail byte.
  LPCSTR p = lpszStart;
  for (;;) {
    LPCSTR next = CharNextA(p);
    // Stops at the last character that begins before lpszCurrent. With a double-byte character at
    // the start and lpszCurrent at start + 2, the first step already reaches it and the start is
    // returned. The test next == p ends the walk when lpszCurrent lies beyond the terminator.
    if (next == p || next >= lpszCurrent) return const_cast<LPSTR>(p);
    p = next;
  }
}

LPWSTR WINAPI CharNextW(LPCWSTR lpsz) {
  if (!lpsz || !*lpsz) return const_cast<LPWSTR>(lpsz);
  // lpsz[1] may be read because lpsz[0] is not the terminator. A surrogate without its partner
  // counts as one character.
  if (IsHighSurrogate(lpsz[0]) && IsLowSurrogate(lpsz[1])) return const_cast<LPWSTR>(lpsz + 2);
  return const_cast<LPWSTR>(lpsz + 1);
}

LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent) {
  if (!lpszStart || !lpszCurrent || lpszCurrent <= lpszStart) return const_cast<LPWSTR>(lpszStart);
  LPCWSTR p = lpszCurrent - 1;
  // The comparison with lpszStart comes first so that p[-1] is never read from before the string.
  if (p > lpszStart && IsLowSurrogate(*p) && IsHighSurrogate(p[-1])) --p;
  return const_cast<LPWSTR>(p);
}

DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength) {
  if (!lpsz) return 0;
  // The count alone sets the range: a zero character neither ends the conversion nor is required.
  for (DWORD i = 0; i < cchLength; ++i) lpsz[i] = UpcaseChar(lpsz[i]);
  return cchLength;
}

DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength) {
  if (!lpsz) return 0;
  for (DWORD i = 0; i < cchLength; ++i) lpsz[i] = DowncaseChar(lpsz[i]);
  return cchLength;
}

LPWSTR WINAPI CharUpperW(LPWSTR lpsz) {
  if (IsPackedChar(lpsz))
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(UpcaseChar(static_cast<char16_t>(reinterpret_cast<uintptr_t>(lpsz)))));
  CharUpperBuffW(lpsz, static_cast<DWORD>(WideLength(lpsz)));
  return lpsz;
}

LPWSTR WINAPI CharLowerW(LPWSTR lpsz) {
  if (IsPackedChar(lpsz))
    return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(DowncaseChar(static_cast<char16_t>(reinterpret_cast<uintptr_t>(lpsz)))));
  CharLowerBuffW(lpsz, static_cast<DWORD>(WideLength(lpsz)));
  return lpsz;
}

int WINAPI lstrlenW(LPCWSTR lpString) { return static_cast<int>(WideLength(lpString)); }

int WINAPI lstrlenA(LPCSTR lpString) { return lpString ? static_cast<int>(std::strlen(lpString)) : 0; }

LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1 || !lpString2) return nullptr;
  // The + 1 carries the terminator along, and memmove allows the two strings to overlap. The
  // destination size is unknown here, so the caller must provide the room.
  std::memmove(lpString1, lpString2, (WideLength(lpString2) + 1) * sizeof(WCHAR));
  return lpString1;
}

LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return nullptr;
  std::memmove(lpString1, lpString2, std::strlen(lpString2) + 1);
  return lpString1;
}

LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
  if (!lpString1 || !lpString2) return nullptr;
  // With no room even for a terminator, nothing is written.
  if (iMaxLength <= 0) return lpString1;
  // One place is held back for the terminator: with iMaxLength 4, "hello" is stored as "hel" and a
  // zero.
  size_t n = 0;
  while (n + 1 < static_cast<size_t>(iMaxLength) && lpString2[n]) ++n;
  std::memmove(lpString1, lpString2, n * sizeof(WCHAR));
  lpString1[n] = 0;
  return lpString1;
}

LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
  if (!lpString1 || !lpString2) return nullptr;
  if (iMaxLength <= 0) return lpString1;
  size_t n = 0;
  while (n + 1 < static_cast<size_t>(iMaxLength) && lpString2[n]) ++n;
  std::memmove(lpString1, lpString2, n);
  lpString1[n] = 0;
  return lpString1;
}

LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1 || !lpString2) return nullptr;
  // The copy begins on the old terminator and brings its own, so lpString1 must already be
  // terminated and have room for both texts.
  lstrcpyW(lpString1 + WideLength(lpString1), lpString2);
  return lpString1;
}

LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
  if (!lpString1 || !lpString2) return nullptr;
  lstrcpyA(lpString1 + std::strlen(lpString1), lpString2);
  return lpString1;
}

int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) { return CompareLikeWindows(View(lpString1), View(lpString2)); }

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
  // Both sides are widened first, so ANSI strings are ordered by the same rules as wide ones.
  return CompareLikeWindows(FromAnsi(lpString1), FromAnsi(lpString2));
}

int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
  // There is no tie-break on case here, so "a" and "A" give 0, unlike in lstrcmpW.
  return CompareIgnoreCase(View(lpString1), View(lpString2));
}

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  return CompareIgnoreCase(FromAnsi(lpString1), FromAnsi(lpString2));
}

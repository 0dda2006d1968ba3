// Strings: code-page conversions, the lstr* family, character helpers and the bounded
// printf-style formatters (wsprintf, shlwapi's wnsprintf, the CRT's _snwprintf, strsafe).
//
// Formatter conversions: %d %i %u %x %X %o %c %s %p %% with the flags '-', '0', '+', ' ',
// '#', a width and a precision (either may be '*'), and the size prefixes h, l, ll, w,
// I32, I64 and I. As in Windows code `long` is 32 bits: %ld reads an int32_t. In the W
// functions %s and %c take WCHAR, %hs/%S/%hc/%C take char; in the A functions the other
// way round; %ls, %ws and %lc are always WCHAR. A null string prints "(null)".
#pragma once

#include "base/wintypes.h"
#include "strings/codepage.h"

#include <cstdarg>

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

#define STRSAFE_MAX_CCH 2147483647
#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007A)
#define STRSAFE_E_INVALID_PARAMETER ((HRESULT)0x80070057)
#define STRSAFE_E_END_OF_FILE ((HRESULT)0x80070026)

// Code pages.
WINAPI_EXPORT int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                             LPWSTR lpWideCharStr, int cchWideChar);
WINAPI_EXPORT int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                             LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                             LPBOOL lpUsedDefaultChar);
WINAPI_EXPORT UINT WINAPI GetACP(void);
WINAPI_EXPORT UINT WINAPI GetOEMCP(void);
WINAPI_EXPORT BOOL WINAPI IsValidCodePage(UINT CodePage);
WINAPI_EXPORT BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
WINAPI_EXPORT BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);

// Character steps and case (CharUpperW/CharLowerW also take one character in the low
// word of the pointer, as Windows does).
WINAPI_EXPORT LPSTR WINAPI CharNextA(LPCSTR lpsz);
WINAPI_EXPORT LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
WINAPI_EXPORT LPWSTR WINAPI CharNextW(LPCWSTR lpsz);
WINAPI_EXPORT LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent);
WINAPI_EXPORT LPWSTR WINAPI CharUpperW(LPWSTR lpsz);
WINAPI_EXPORT LPWSTR WINAPI CharLowerW(LPWSTR lpsz);
WINAPI_EXPORT DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
WINAPI_EXPORT DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);

// lstr*: null pointers give 0 / NULL rather than a fault. lstrcpyn copies at most
// iMaxLength - 1 characters and always terminates.
WINAPI_EXPORT int WINAPI lstrlenW(LPCWSTR lpString);
WINAPI_EXPORT int WINAPI lstrlenA(LPCSTR lpString);
WINAPI_EXPORT LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
WINAPI_EXPORT LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
WINAPI_EXPORT LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
WINAPI_EXPORT LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
WINAPI_EXPORT LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
WINAPI_EXPORT LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2);
WINAPI_EXPORT int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
WINAPI_EXPORT int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
WINAPI_EXPORT int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
WINAPI_EXPORT int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

// wsprintf: at most 1024 characters including the terminator; returns the characters
// stored, terminator excluded.
WINAPI_EXPORT int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
WINAPI_EXPORT int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
WINAPI_EXPORT int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
WINAPI_EXPORT int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);
// wnsprintf: at most cchDest characters including the terminator, always terminated;
// returns the characters stored, or -1 for a null buffer or format.
WINAPI_EXPORT int wnsprintfW(LPWSTR pszDest, int cchDest, LPCWSTR pszFmt, ...);
WINAPI_EXPORT int WINAPI wvnsprintfW(LPWSTR pszDest, int cchDest, LPCWSTR pszFmt, va_list arglist);
// _snwprintf: the CRT's contract: the length when it fits (terminated when there is room
// for the terminator), -1 when the text was cut (not terminated).
WINAPI_EXPORT int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...);
WINAPI_EXPORT int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list argptr);

// strsafe: S_OK, or STRSAFE_E_INSUFFICIENT_BUFFER with the result cut and terminated, or
// STRSAFE_E_INVALID_PARAMETER (size 0 or above STRSAFE_MAX_CCH, null arguments).
WINAPI_EXPORT HRESULT StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...);
WINAPI_EXPORT HRESULT StringCbPrintfW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszFormat, ...);
WINAPI_EXPORT HRESULT WINAPI StringCchVPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, va_list argList);
WINAPI_EXPORT HRESULT WINAPI StringCchCopyW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc);
WINAPI_EXPORT HRESULT WINAPI StringCbCopyW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszSrc);
WINAPI_EXPORT HRESULT WINAPI StringCchCopyNW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc, size_t cchToCopy);
WINAPI_EXPORT HRESULT WINAPI StringCchCatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc);
WINAPI_EXPORT HRESULT WINAPI StringCbCatW(LPWSTR pszDest, size_t cbDest, LPCWSTR pszSrc);
WINAPI_EXPORT HRESULT WINAPI StringCchLengthW(LPCWSTR psz, size_t cchMax, size_t* pcchLength);

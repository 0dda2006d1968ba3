// Internal conversions between UTF-16 and the code pages the stand-in knows: the machine's
// ANSI code page (Windows-1252 by default, 932 when the machine is set to it) and UTF-8.
// Other areas (INI files, the spooler's ANSI entry points, resources) use these rather
// than the exported MultiByteToWideChar / WideCharToMultiByte.
#pragma once

#include "base/wintypes.h"

#include <string>
#include <string_view>

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

namespace zunt::win {

// The machine's ANSI code page (setting "acp"): 1252 unless set to 932.
UINT AnsiCodePage();
// Resolves CP_ACP, CP_OEMCP and CP_THREAD_ACP to the machine's code page; returns 0 for
// code pages the stand-in does not know.
UINT ResolveCodePage(UINT codePage);
// True for 1252, 932 and 65001 (and the symbolic ones resolving to them).
bool IsKnownCodePage(UINT codePage);
// True when `byte` starts a two-byte character in `codePage` (only 932 has any).
bool IsLeadByteIn(UINT codePage, BYTE byte);
// True for CP_ACP, CP_OEMCP and CP_THREAD_ACP: names of the machine's ANSI code page.
bool IsAnsiAlias(UINT codePage);

// Every code page the stand-in knows maps the ASCII range (0x00-0x7F) to the same
// characters, so an ASCII text converts without asking which page the machine uses.
bool IsAscii(std::string_view text);
bool IsAscii(std::u16string_view text);

// Multi-byte -> UTF-16 (an ASCII text through any known page as it stands). Bytes that do not form a character become the code page's default
// character (U+30FB for 932, U+FFFD for UTF-8), or the call fails when `strict` is set.
// Returns false for an unknown code page or, when strict, for invalid input.
bool CodePageToWide(UINT codePage, std::string_view in, std::u16string& out, bool strict = false);
// UTF-16 -> multi-byte. Characters the code page cannot represent become `defaultChar`
// ('?' when empty) and set *usedDefault; no best-fit substitutes. For UTF-8, lone
// surrogates become U+FFFD, or the call fails when `strict` is set.
// Returns false for an unknown code page or, when strict, for invalid input.
bool WideToCodePage(UINT codePage, std::u16string_view in, std::string& out, bool* usedDefault = nullptr,
                    std::string_view defaultChar = {}, bool strict = false);

// The same through the machine's ANSI code page.
bool AnsiToWide(std::string_view in, std::u16string& out);
bool WideToAnsi(std::u16string_view in, std::string& out, bool* usedDefault = nullptr);
// Convenience forms for callers that accept the replacements.
std::u16string AnsiToWide(std::string_view in);
std::string WideToAnsi(std::u16string_view in);

}  // namespace zunt::win

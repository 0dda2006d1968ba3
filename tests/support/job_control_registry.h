// The job-control library's stand-in (QARJC64.DLL) keeps the job values and its test
// settings in the machine's registry: what a test sets there and reads back.
#pragma once

#include "windows.h"

#include <cstdint>
#include <string>

namespace zunt::test {

// The library's settings (the test log "TestLog", refusals) and the values it keeps for
// the sample printer.
inline constexpr char16_t kJobControlKey[] = u"SOFTWARE\\TAVIK\\JobControl";
inline constexpr char16_t kJobControlValuesKey[] = u"SOFTWARE\\TAVIK\\JobControl\\ZUNT Sample";

// The value name the library keeps a kind under ("Kind<n>").
std::u16string JobControlKindName(std::uint32_t kind);
// Sets a text (REG_SZ) under `keyName`, or a number (REG_DWORD) among the library's settings.
void SetJobControlText(const char16_t* keyName, const char16_t* name, const std::u16string& text);
void SetJobControlNumber(const char16_t* name, DWORD value);
// The library's call log, one character per unit (the log is ASCII).
std::string JobControlLog();

}  // namespace zunt::test

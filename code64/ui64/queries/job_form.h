// The job form check that DevQueryPrintEx runs: the job's paper against the spooler's
// forms and the description's papers, and the refusal text formatter.
#pragma once
#include "zunt/context/driver_context.h"

#include "spooler/winddiui.h"

#include <array>
#include <cstdarg>
#include <cstdint>

// A spooler form with its own copy of the name (pName points into it).
struct JobFormRecord {
    FORM_INFO_1W info{};
    std::array<WCHAR, 64> name{};
};

enum : std::int32_t { kJobFormFound = 0, kJobFormCustom = 1, kJobFormNone = 2 };

// The spooler's forms (level 1, the two-call size pattern), or null; `count` gets their
// number. The caller frees the list with SysFreeMemory.
FORM_INFO_1W* UiEnumForms(HANDLE hPrinter, DWORD* count);
// kJobFormFound (the device mode's paper fields rewritten to the form's, only those that
// lie within its dmSize), kJobFormCustom (a custom size no form matches, `out` filled as
// a user form of that size) or kJobFormNone.
std::int32_t UiFindJobForm(HANDLE hPrinter, DEVMODEW* devmode, JobFormRecord* out);
// 1 when a paper of the description matches the form (or is at least as large), else 0.
std::int32_t UiMatchDescriptionPaper(const JobFormRecord* form, std::int32_t reserved, std::int32_t flag,
                                     DriverContext* ctx);
// The built-in paper record of a form name: none in this build.
const void* UiFindFormPaper(const WCHAR* formName, DriverContext* ctx);
// 1 accept, 0 refuse (with the reason in info.pszErrorStr); this build refuses nothing.
std::int32_t UiCheckJobForm(DEVQUERYPRINT_INFO* info, const DEVMODEW* merged, DriverContext* ctx);
std::int32_t UiCheckJobOther(DEVQUERYPRINT_INFO* info, const DEVMODEW* merged, DriverContext* ctx);

// Formats into `buffer` of `length` characters, always terminated (nothing when null):
// '%!' a string of `library` by the next id, '%s' a string, '%c' a character, '%d',
// '%u', '%x', '%X' a 32-bit number; '%' before any other character gives that character.
// `needed` (when given) gets the characters the whole text needs, the terminator
// included. Answers the characters written, the terminator not counted.
std::int32_t UiFormatMessage(HINSTANCE library, WCHAR* buffer, std::int32_t length, DWORD* needed,
                             const WCHAR* format, ...);
std::int32_t UiFormatMessageV(HINSTANCE library, WCHAR* buffer, std::int32_t length, DWORD* needed,
                              const WCHAR* format, std::va_list args);

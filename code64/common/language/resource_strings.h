// The language resources of a context: strings from its language resource library,
// the code conversions of text members, and the language codes of help files.
#pragma once
#include "context/feature_modules.h"
#include "core/ansi_text.h"
#include "printer/language_codes.h"
#include "rules/action_lists.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

// The context's primary language resource library (the description's name with the
// display language's code) and its language-neutral one: loaded as resource libraries
// on first use and kept in the context until release; null when they cannot be had
// (the next call tries again).
HMODULE ResGetResourceModule(DriverContext* ctx);
HMODULE ResGetNeutralResourceModule(DriverContext* ctx);

// Empties the buffer, then loads string `id` from the context's primary language
// resource library: at most capacity - 1 characters and a terminating zero. A missing
// library or string leaves the buffer empty. With `decorate`, a loaded string gets the
// decoration of its id (ResDecorateString), in all three libraries.
void ResLoadString(DriverContext* ctx, std::uint16_t id, WCHAR* buffer, std::int32_t capacity, int decorate);
// Turns every '.' into ',' from the end of the text back to the first '(' met.
void ResUseDecimalComma(WCHAR* text);


// Frees both resource libraries of the context and forgets them.
void ResFreeResourceModules(DriverContext* ctx);


// A warning of the core for the user: string `id` of the language resource library with
// `text` as its one string insert, the printer name as caption, MB_ICONEXCLAMATION | MB_OK,
// owned by `parent` or the active window. The interface library installs the box at
// attach and it answers the button pressed. Without it (the graphics and service
// libraries) the warning is only recorded and IDOK answered.
using MsgWarningHandler = std::int32_t (*)(DriverContext* ctx, HWND parent, std::uint16_t id, const WCHAR* text);
void MsgSetWarningHandler(MsgWarningHandler handler);
std::int32_t MsgWarningWithText(DriverContext* ctx, HWND parent, std::uint16_t id, const WCHAR* text);
// The last warning this copy of the core recorded (id 0 when none) and how many were.
struct MsgRecordedWarning {
    std::uint16_t id;
    std::uint32_t count;
    WCHAR text[261];
};
MsgRecordedWarning MsgGetRecordedWarning();
void MsgClearRecordedWarnings();

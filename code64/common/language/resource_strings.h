// The language resources of a context: strings from its language resource library,
// the code conversions of text members, and the language codes of help files.
#pragma once
#include <cstdint>

#include "zunt/context/driver_context.h"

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
// System code page -> UTF-16 into at most `count` units, always terminated (count below
// 1: the text's length + 1). Returns the buffer.
WCHAR* ResAnsiToWide(WCHAR* buffer, const char* text, std::int32_t count);
// UTF-16 -> system code page within `count` bytes, the buffer zero-filled first (count
// of 0 or less: the text's length + 1). A text that needs all count bytes is left
// without a terminating zero; a double-byte character is never split. Returns the buffer.
char* ResWideToAnsi(char* buffer, const WCHAR* text, std::int32_t count);

// The two-letter code of the stored zdmLanguageID; "us" when the table has no such id.
const WCHAR* ResGetLanguageCode(DriverContext* ctx);
// The language of the driver's help file (two letters before its extension): id 1 and
// "us" when there is no help file or the letters are not a known code.
std::uint16_t ResGetHelpFileLanguageId(DriverContext* ctx);
const WCHAR* ResGetHelpFileLanguageCode(DriverContext* ctx);
// The same from the printer data "HelpFileName".
std::uint16_t ResGetPrinterHelpLanguageId(DriverContext* ctx);
const WCHAR* ResGetPrinterHelpLanguageCode(DriverContext* ctx);
// The language id of a file name's code (1 when unknown), and the code of an id.
std::uint16_t ResLanguageIdOfFileName(const WCHAR* fileName);
const WCHAR* ResLanguageCodeOfId(std::int32_t languageId);

// Frees both resource libraries of the context and forgets them.
void ResFreeResourceModules(DriverContext* ctx);

// Runs a built-in function that a rule action names (interface library): 1, 3 and 4
// refresh the paper items, 2 asks the sheet for a full refresh, others go to the
// feature modules' notify hooks. A null context does nothing.
void UiRunBuiltInFunction(DriverContext* ctx, std::uint16_t number);
// The property pages' own message handling, run before any feature module's: the
// handler the pages installed, else 0 (not handled).
std::int32_t UiBuiltInMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message);
// The property pages install their handling of page messages (the texts they set at
// WM_INITDIALOG) when they load and remove it (null) when they unload.
using UiPageMessageHandler = std::int32_t (*)(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                              std::uint32_t message);
void UiSetPageMessageHandler(UiPageMessageHandler handler);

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

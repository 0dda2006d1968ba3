// The interface library's message boxes: a message of the language resource library,
// with an optional prefix, insert and suffix, shown with MessageBoxW.
#pragma once
#include "zunt/context/driver_context.h"

#include "dialogs/msgbox.h"

#include <cstdint>

// Insert kinds.
inline constexpr std::uint16_t kMsgInsertNone = 0;     // invalid when an insert is given
inline constexpr std::uint16_t kMsgInsertString = 1;   // one wide string
inline constexpr std::uint16_t kMsgInsertNumbers = 2;  // an array of u16 numbers

// One message box.
struct MessageDescriptor {
    std::uint16_t messageId;  // string of the text (a format when an insert is given)
    std::uint16_t captionId;  // string of the caption; 0: the printer name
    std::uint16_t icon;       // MB_ICON* bits
    std::uint16_t buttons;    // MB_* button bits
    const WCHAR* prefix;      // before the message and an empty line, or null
    std::uint16_t insertKind;
    std::uint16_t numberCount;  // kind 2: how many numbers (1 to 8 are formatted)
    const void* insert;         // kind 1: const WCHAR*; kind 2: const std::uint16_t*
    const WCHAR* suffix;        // after the message, between empty lines, or null
};

// Ids of the messages the wrappers show.
inline constexpr std::uint16_t kMsgDeviceQueryProgress = 7001;
inline constexpr std::uint16_t kMsgDeviceQueryProblem = 7002;
inline constexpr std::uint16_t kMsgPresetRefresh = 7004;
inline constexpr std::uint16_t kMsgBatchInstallReplaces = 10017;
inline constexpr std::uint16_t kMsgSettingsFileMismatch = 10023;
inline constexpr std::uint16_t kMsgSettingsFileItems = 12041;

// MessageBoxW's answer; 0 for an invalid descriptor (an insert of kind 0 or of an unknown
// kind, kind 2 without numbers) or when memory runs out. Missing strings give empty texts;
// the box is still shown. The message's conversions are filled as language/message_format.h
// says, and the whole text is bounded by the sizes the parts give.
int MsgShowDescriptor(DriverContext* ctx, const MessageDescriptor* descriptor, HWND owner);

// The wrappers; a null window means the active window.
int MsgShow(DriverContext* ctx, HWND window, std::uint16_t messageId, std::uint16_t icon, std::uint16_t buttons);
int MsgShowMessage(DriverContext* ctx, HWND window, std::uint16_t messageId, std::uint16_t buttons);
int MsgWarning(DriverContext* ctx, HWND window, std::uint16_t messageId);
int MsgWarningOkCancel(DriverContext* ctx, HWND window, std::uint16_t messageId);
// The box behind the core's MsgWarningWithText (language/resource_strings.h): warning
// icon, MB_OK, the text as the one string insert.
std::int32_t MsgWarningWithTextBox(DriverContext* ctx, HWND window, std::uint16_t messageId, const WCHAR* text);

// The modeless progress dialog 4006 of the primary library, captioned with the printer
// name, with string `textId` in its static 5005; null when it cannot be made.
HWND MsgShowProgress(DriverContext* ctx, std::uint16_t textId);
BOOL MsgCloseProgress(HWND dialog);

// The system's text of an error code in a warning box captioned with the printer name;
// no box when the system has no text. Always 1.
int MsgShowSystemError(DriverContext* ctx, DWORD code, HWND owner);

// When a window of one of the outside application's classes that need it exists, each
// child of the dialog whose class the system registers gets that class's window
// procedure back; others keep theirs.
void UiResetChildWindowProcs(DriverContext* ctx, HWND dialog);
// The top-level window classes that ask for the reset.
const WCHAR* const* UiResetWindowClasses();

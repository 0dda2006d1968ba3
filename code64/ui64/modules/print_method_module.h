// The print-method module (module 9 of the feature-module table). Its message hook is
// the only one that looks at every page: the print-method dialog (1019) where the job
// type gets its identities (user ID, owner and document names, passwords, the merged
// job's file name) with the password confirmation (4005), the user-code confirmation
// (1027/1028), the focus after an alert on any page, and the device-settings pages
// (device_pages.h). Its notify hook reads the device's versions and raises an option's
// alert again; its event hook answers the sub-dialog, device-query and resolution events.
#pragma once
#include "zunt/context/driver_context.h"

#include "windows.h"

#include <cstdint>

std::int32_t UcfPrintMethodUiNotify(DriverContext* ctx, std::uint16_t code, void* state);
std::int32_t UcfPrintMethodEventHook(DriverContext* ctx, std::uint32_t event, void* data, void* state);
std::int32_t UcfPrintMethodMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                       std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                       void* state);

// The record of module event 17: the device query run through the modules.
struct UcfDeviceQueryEvent {
    HWND window;
    std::uint64_t result;
};

// The first `limit` bytes of the clipboard's ANSI text (CF_TEXT); false when the
// clipboard holds no text.
bool UcfClipboardText(HWND owner, std::size_t limit, std::string* out);
// A text field emptied (its item and its window) and given the focus.
void UcfEmptyField(DriverContext* ctx, PageRecord* page, std::uint16_t controlId);
void UcfFocusField(PageRecord* page, std::uint16_t controlId);
// The user-ID paste: letters and digits only, at most 8 bytes looked at. 1 refuses it.
std::int32_t UcfUserIdPaste(HWND owner);

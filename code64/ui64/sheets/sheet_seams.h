// Steps of the sheets that belong to parts not built yet, under their final names. Each
// does the least the sheets can live with and counts its calls (SheetSeamCalls), so a
// test sees that a sheet asked; the issues that build them replace them here.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

// The install options of the options INI: nothing applied yet.
void InstApplyInstallOptions(const WCHAR* printerName, DriverContext* ctx);
// The default-preset refresh (call type 0 document sheet, 1 device apply, 2 device
// sheet opening): nothing refreshed; 1.
int InstRunPresetRefresh(DriverContext* ctx, std::int32_t callType);

// The value commit of a control (store = 1: the item takes `value` first). Until the
// alerts arrive the value is stored and stays: 0.
std::int32_t UiCommitControlValue(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint64_t value,
                                  int store);
std::int32_t UiCommitControlValueAs(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                    std::uint64_t value);
// The option's first active alert raised without a value change: none shown yet, 0.
std::int32_t UiRaiseNodeAlert(DriverContext* ctx, PageRecord* page, const void* node);
// The option's actions and the built-in function: run without sub-dialogs; 0.
std::int32_t UiRunNodeActions(DriverContext* ctx, PageRecord* page, const void* node, std::int16_t builtInFunction);
// The hover popup of a control (and of a combo box's entry) at (x, y) of `window`: no
// popup yet; the last request is kept for the tests.
void UiShowHoverHelp(DriverContext* ctx, ControlRecord* control, HWND window, std::int32_t x, std::int32_t y,
                     std::int32_t entry);
struct HoverRequest {
    std::uint16_t controlId;
    std::int32_t entry;
    std::int32_t x, y;
};
HoverRequest SheetSeamLastHover();

long SheetSeamCalls(const char* name);

// The preset list (kind 50): the printer's stored presets as tiles, each a preview of the
// page the preset would print with its name below; choosing a tile applies its preset.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

// One entry per stored preset (its key the text, its value the item data); selects the
// current value. Answers 0.
std::int32_t CtlPresetListInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// LBN_SELCHANGE applies the chosen preset (the first one when an alert refuses it); 1
// when handled.
std::int32_t CtlPresetListCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam,
                                  LPARAM lParam);
// WM_DRAWITEM draws one tile with the settings of its preset, which are put back after.
std::int32_t CtlPresetListDraw(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                               WPARAM wParam, LPARAM lParam);

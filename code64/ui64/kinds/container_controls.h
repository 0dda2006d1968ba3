// Two container kinds: a tab control (104) that switches between groups of a page's
// controls, and a tree view (105) that lists every page of the context with the named
// item and current value of each of its controls.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

// One tab per row of the control's TabPagesBlock, the first one shown. Answers 0.
std::int32_t CtlTabInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// TCN_SELCHANGE of this tab control shows the tab chosen; always 0, so the notice also
// reaches the page's other controls.
std::int32_t CtlTabMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                           WPARAM wParam, LPARAM lParam);
// The controls of tab `index` shown, every other tab's hidden; nothing without a block or
// for an index past its tabs.
void CtlTabShowPage(PageRecord* page, ControlRecord* control, std::int32_t index);

// The tree filled again. Answers 0.
std::int32_t CtlTreeInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
std::int32_t CtlTreeMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                            WPARAM wParam, LPARAM lParam);

// The control-kind table: what each kind of control of a property page does when its
// page is created, when the page is refreshed, and when the control notifies its page
// or receives a message. The page procedure, the refresh, the re-initialisations and the
// feature modules reach the kinds only through the dispatch below.
#pragma once
#include "zunt/context/driver_context.h"
#include "zunt/items/control_blocks.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

using CtlActivateOp = std::int32_t (*)(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                                       WPARAM wParam, LPARAM lParam);
using CtlInitOp = std::int32_t (*)(DriverContext* ctx, PageRecord* page, ControlRecord* control);
using CtlRefreshOp = void (*)(DriverContext* ctx, PageRecord* page, ControlRecord* control);
using CtlCommandOp = std::int32_t (*)(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam,
                                      LPARAM lParam);
using CtlMessageOp = std::int32_t (*)(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                                      WPARAM wParam, LPARAM lParam);

// One row; any slot may be empty.
struct ControlKindEntry {
    std::int16_t kind;
    CtlActivateOp activate;
    CtlInitOp onInit;
    CtlRefreshOp refresh;
    CtlCommandOp command;
    CtlMessageOp message;
    WNDPROC subclassProc;
};

inline constexpr int kControlKindCount = 34;

// Kinds the page refresh and the control help single out by number.
inline constexpr std::int16_t kKindStaticText = 1;
inline constexpr std::int16_t kKindPicture = 2;
inline constexpr std::int16_t kKindValueIcon = 3;
inline constexpr std::int16_t kKindGroupFrame = 4;
inline constexpr std::int16_t kKindSpinScrollBar = 23;
inline constexpr std::int16_t kKindPictureList = 47;
inline constexpr std::int16_t kKindPresetList = 50;
inline constexpr std::int16_t kKindPaintedSlider = 84;
inline constexpr std::int16_t kKindTabControl = 104;

// Control flags read by the kinds.
inline constexpr std::uint32_t CTLF_LIMIT_260 = 1u << 22;
inline constexpr std::uint32_t CTLF_KEEP_BLANKS = 1u << 23;
inline constexpr std::uint32_t CTLF_PICTURE_ENTRIES = 1u << 27;
inline constexpr std::uint32_t CTLF_DISPLAY_UNITS = 1u << 31;

// The preset list, whose right-button presses are never routed to it.
inline constexpr std::uint16_t kPresetListControl = 2001;

// The table's 34 rows, in their stored order.
const ControlKindEntry* CtlGetKindTable();
const ControlKindEntry* CtlFindKind(std::int16_t kind);
// The control's extra-data block when its first u16 names `blockKind`, else null.
void* CtlGetExtraData(const ControlRecord* control, std::uint16_t blockKind);

std::int32_t CtlInitControl(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlRefreshControl(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// The kind's Command, without the hooks; 0 without one.
std::int32_t CtlDispatchCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam,
                                LPARAM lParam);
// A page's WM_COMMAND offered to one control: the hooks first, then the kind's Command
// when the command names this control; a handled command posts WM_PAINT to the page.
std::int32_t CtlRouteCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam,
                             LPARAM lParam);
// The kind's Message slot without hooks.
std::int32_t CtlDispatchMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                                WPARAM wParam, LPARAM lParam);
// Any other page message offered to one control (never to a hidden one, never a
// right-button press to the preset list); a handled message posts WM_PAINT to the page
// unless it is WM_DRAWITEM, WM_CTLCOLORLISTBOX or WM_CTLCOLORSCROLLBAR.
std::int32_t CtlRouteMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                             WPARAM wParam, LPARAM lParam);
// Selects the entry of a combo box whose item data is `value` and lets the control act
// on it as on a selection by the user; nothing when no entry holds it.
void CtlSelectComboEntryByData(DriverContext* ctx, PageRecord* page, std::uint16_t controlId, LPARAM value);

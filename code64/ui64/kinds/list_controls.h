// The list controls that pick one value of a PickOne option: combo boxes (43, 48), list
// boxes (42), owner-drawn picture lists (47) and check lists (49). Each entry stands for
// one value (its item data), labelled by the string of that id.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

std::int32_t CtlComboInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// The entry holding the item's value becomes the selection; none when no entry holds it.
void CtlSelectComboByValue(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// The same, only while the item carries a change mark, and keeping the old selection
// when no entry holds the value.
void CtlComboRefreshIfChanged(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// CBN_SELCHANGE of the current page: a refused disabled value, the alerts run again for
// the same value, else the new value committed.
std::int32_t CtlComboCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam,
                             LPARAM lParam);
std::int32_t CtlComboDrawItem(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                              WPARAM wParam, LPARAM lParam);

std::int32_t CtlListInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlSelectListByValue(DriverContext* ctx, PageRecord* page, ControlRecord* control);
std::int32_t CtlListCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam,
                            LPARAM lParam);
std::int32_t CtlPictureListInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
std::int32_t CtlPictureListMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                                   WPARAM wParam, LPARAM lParam);
// Check list: entry i shows and toggles the Boolean item extra[i]; the toggle stores
// without alerts.
std::int32_t CtlCheckListMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                                 WPARAM wParam, LPARAM lParam);

// Pictures of the check list's entries.
inline constexpr std::uint16_t kPictureCheckOff = 7001;
inline constexpr std::uint16_t kPictureCheckOffGrey = 7002;
inline constexpr std::uint16_t kPictureCheckOn = 7003;
inline constexpr std::uint16_t kPictureCheckOnGrey = 7004;

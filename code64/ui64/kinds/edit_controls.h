// Text edits (kinds 61, 62) of String items and numeric edits (63) of integer items. A
// numeric edit shows its value with the option's decimals and unit text, lengths in the
// display unit; it stores each accepted keystroke at once and runs the option's alerts
// and actions when the user leaves it.
#pragma once
#include "zunt/context/driver_context.h"

#include "user/winuser.h"
#include "windows.h"

#include <cstdint>

// Text -> integer scaled by `scale` (10 one decimal, 100 two, ...; 0 or 1 none), with the
// display language's decimal separator: a '-' before the first digit is the sign, other
// characters before it are skipped, fraction digits beyond the scale and everything after
// the number are ignored. No digit gives 0. The whole part is read in 64 bits and the
// result held within the 32-bit bounds, so an overlong number stays out of every range.
std::int32_t CtlParseNumber(const WCHAR* text, std::int32_t scale, DriverContext* ctx);

std::int32_t CtlEditInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlEditRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control);
std::int32_t CtlEditCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam,
                            LPARAM lParam);

std::int32_t CtlNumEditInit(DriverContext* ctx, PageRecord* page, ControlRecord* control);
void CtlNumEditRefresh(DriverContext* ctx, PageRecord* page, ControlRecord* control);
std::int32_t CtlNumEditCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, WPARAM wParam,
                               LPARAM lParam);
// WM_KILLFOCUS: the typed value taken, the option's alerts and actions run.
std::int32_t CtlNumEditKillFocus(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message,
                                 WPARAM wParam, LPARAM lParam);

// Display type of a string option that hides its text.
inline constexpr std::uint16_t kStringDisplayPassword = 0x100;
// The largest whole number a length may be typed with: millimetres and inches.
inline constexpr std::int32_t kLargestMetricLength = 45455070;
inline constexpr std::int32_t kLargestInchLength = 1789569;

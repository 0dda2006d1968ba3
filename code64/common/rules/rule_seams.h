// Calls of the rule operations into parts of the driver not written yet. Each answers
// as the rules must behave until its part arrives, which replaces the function here
// with the real one (same name, same contract).
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Gives the keyboard focus to the control `controlId` of an open page's dialog. There
// is no window system yet, so nothing gets the focus.
void UiFocusPageControl(DriverContext* ctx, const PageRecord* page, std::uint16_t controlId);

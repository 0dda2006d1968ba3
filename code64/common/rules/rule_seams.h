// Calls of the rule operations into parts of the driver not written yet. Each answers
// as the rules must behave until its part arrives, which replaces the function here
// with the real one (same name, same contract).
#pragma once
#include <cstdint>

#include "context/driver_context.h"

// The judge-condition dispatcher: the value of a computed condition item (723-914).
#include "judges/judge_evaluate.h"

// The resolution limit of the output resolution, check variant: 0 when the resolution
// may stay, else the resolution to use. The page-size limits are not built yet, so every
// resolution may stay.
std::uint16_t JudgeGetResolutionLimitForCheck(DriverContext* ctx, std::int32_t viaResolutionItem);

// Gives the keyboard focus to the control `controlId` of an open page's dialog. There
// is no window system yet, so nothing gets the focus.
void UiFocusPageControl(DriverContext* ctx, const PageRecord* page, std::uint16_t controlId);

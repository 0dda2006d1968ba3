// The settings summary module (module 7 of the feature-module table): a read-only text
// control that lists the current settings, one line a shown setting (its label, then its
// value), from the summary list of the control's record, each entry shown only where the
// current options make it matter. The status page (1020) has one; the presets module, the
// lock module and the print-method module paint theirs through UcfPaintSummary.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <string>

inline constexpr std::int32_t kSummaryListChars = 10240, kSummaryPlainChars = 1025;

// The control's text rebuilt and set when it changed; never claims the paint.
void UcfPaintSummary(DriverContext* ctx, PageRecord* page, ControlRecord* control);
// The text UcfPaintSummary sets, before the backslash-n of a multi-line control become
// line breaks.
std::u16string UcfBuildSummary(DriverContext* ctx, ControlRecord* control);

// Page 1020: the summary 2248 painted. Always 0.
std::int32_t UcfSummaryMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                   std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, void* state);

// The pages' own look at every window message before the feature modules see it, and the
// re-initialisation of list controls whose contents a change altered.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// One entry of a re-initialisation list; a page id 0 ends the list.
struct UiReinitEntry {
    std::uint16_t pageId;
    std::uint16_t controlId;
};
static_assert(sizeof(UiReinitEntry) == 4);

// Sets the captions pages 1003 and 1011 take at WM_INITDIALOG; consumes nothing: always 0.
std::int32_t UiBuiltInMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                  std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// The interface library's attach installs the hook into the module dispatch; detach
// removes it.
void UiInstallBuiltInMessageHook(bool install);

// Each {page, control} of the list whose page window is open is initialised again by its
// kind (the list refilled and its value selected).
void UiReinitControls(DriverContext* ctx, const UiReinitEntry* list);
void UiReinitInputTrayControls(DriverContext* ctx);
void UiReinitPaperSizeControls(DriverContext* ctx);
void UiReinitOutputTrayControls(DriverContext* ctx);
void UiReinitNupDuplexControls(DriverContext* ctx);
// The preset selectors and name fields; the two icon lists fall back to the first preset
// when their preset is past the presets left.
void UiReinitPresetControls(DriverContext* ctx);
// The stamp list of page 1003, emptied and refilled while a stamp is selected.
void UiReinitStampList(DriverContext* ctx);

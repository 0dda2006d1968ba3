// The presets module (module 0 of the feature-module table): the preset list of the
// presets page, the preset choices and name fields of the other pages, the preset
// manager's page (order, delete, import, name and comment) and the save-preset dialog.
// Applying and storing a preset's settings are the settings storage's; this module keeps
// the list, the selection item and the controls in step.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The module's page and control messages; non-zero when it handled one.
std::int32_t UcfPresetMessageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam, void* state);
// Event 3: the states of the preset manager's buttons, from the chosen entry and the
// number of presets.
std::int32_t UcfPresetEventHook(DriverContext* ctx, std::uint32_t event, void* data, void* state);

// The preset manager's page (1007): its commands and the duplicate-name message. Non-zero
// when handled.
std::int32_t UcfPresetManagerMessage(DriverContext* ctx, PageRecord* page, ControlRecord* control,
                                     std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

// The chosen entry of the preset manager's list: the list's own selection while it is
// shown, else what its item holds; -1 for none.
std::int32_t UcfPresetManagerSelection(DriverContext* ctx, const ControlRecord* list);
// The list's item takes entry `entry` (option value entry + 119) where it can hold it: the
// item is one bit of the work section, which keeps entries 0 and 1; a later entry stays
// chosen by the list alone, so that no other entry is stored in its place.
void UcfStorePresetListValue(DriverContext* ctx, const ControlRecord* list, std::int32_t entry);

// The device refresh of the preset manager keeps the option value of every listed internal
// item (10001-10434 outside the exclusion list) aside; the edit button that opened the
// manager stores them back once (true when there were any) and frees them.
void UcfSavePresetRefreshItems(DriverContext* ctx);
bool UcfRestorePresetRefreshItems(DriverContext* ctx);
void UcfFreePresetRefreshItems(DriverContext* ctx);

// The interface library's attach gives the module table the hooks of the modules built
// here; detach takes them back.
void UiInstallFeatureModules(bool install);

// The module table of the libraries without property pages (the service and graphics
// libraries): the same ten rows as the interface library's, keeping the hooks that work
// on settings alone and none that needs a window, a message box or a page.
#pragma once
#include "context/feature_modules.h"

// The ten rows in module order (module 4 with its 8-byte state block, which no hook here
// fills).
const UcfModuleEntry* UcfUiLessModuleTable();

// The custom paper size's event hook works on the paper items, which lie above this
// layer: the top layer installs it at start (null leaves the events unanswered).
void UcfSetCustomPaperSettingsEvent(UcfEventHook hook);

// The watermark editor's notify hook keeps a stamp, which lies above this layer: the top
// layer installs it at start (null leaves 327 unanswered).
void UcfSetWatermarkSettingsNotify(UcfNotifyHook hook);

// The colour module's hooks that work on settings alone live in a later layer, which
// installs them at start (CoreInstallLayerHooks): its notify hook of this table, its event
// hook of both tables and its judge-hook items 1292-1307. Until then they answer nothing.
using UcfJudgeHook = std::int32_t (*)(DriverContext* ctx, std::uint16_t item);
void UcfInstallColourHooks(UcfNotifyHook notify, UcfEventHook event, UcfJudgeHook judge);
std::int32_t UcfColourUiLessNotifyHook(DriverContext* ctx, std::uint16_t code, void* state);
std::int32_t UcfColourEventHook(DriverContext* ctx, std::uint32_t event, void* data, void* state);
std::int32_t UcfColourJudgeHook(DriverContext* ctx, std::uint16_t item);

// The settings lock's numbers that work on settings alone, shared with the interface
// library's lock module: the snapshot of the locked values (312) and, while the default
// lock is on, an option's item back to the reference copy's value (10000-11976, "BF_" and
// the item's member key). 1 when answered.
std::int32_t UcfLockSettingsNotify(DriverContext* ctx, std::uint16_t code, void* state);
// Its events that work on settings alone (settingsfiles/lock_files): 59 forces the locks
// into the listed preset files, 60 the resolution lock into the quality files; 1 for
// each, 0 for every other event.
std::int32_t UcfLockSettingsEvent(DriverContext* ctx, std::uint32_t event, void* data, void* state);

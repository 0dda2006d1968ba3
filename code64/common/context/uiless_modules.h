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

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

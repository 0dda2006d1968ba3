// The one-time refresh of the default presets as the property sheets run it, and the
// question the interface library puts before a refresh drops presets.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Call type 0: the document sheets (the user confirms the device options first), 1: the
// device settings were committed, 2: the device sheets open. Runs once per settings INI
// ("PresetRefresh" then 1, and printer data "PresetRefresh" = 1). Always 1.
int InstRunPresetRefresh(DriverContext* ctx, std::int32_t callType);
// Warning 10017 with OK and Cancel; true for OK. Installed as the core's prompt at attach.
bool UiAskStalePresets(DriverContext* ctx, const WCHAR* names);

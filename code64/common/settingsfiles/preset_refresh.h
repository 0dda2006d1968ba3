// The one-time refresh of the preset list after a driver package was installed: presets
// whose files no longer fit the printer leave the list, and the package's default presets
// not yet listed join it.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// True when the refresh ran to its end. With `ask`, a list that would lose presets is
// first put to the user through the prompt the library installed (none: the refresh goes
// on); a refusal changes nothing (false). False, with nothing changed, when the settings
// INI names no package, the package lists no default presets or one of its names cannot be
// resolved.
bool InstRefreshDefaultPresets(DriverContext* ctx, bool ask);
// Asks whether the presets named (each after two blanks) may leave the list; true to go on.
using InstStalePresetsPrompt = bool (*)(DriverContext* ctx, const WCHAR* names);
void InstSetStalePresetsPrompt(InstStalePresetsPrompt prompt);
// Whether a listed preset file may stay: loaded aside, it fits the printer when its load
// was refused for a header or lock reason, or when the preset choice it leaves raises no
// alert. The device mode is restored in every case.
bool InstIsPresetStillValid(const WCHAR* file, DriverContext* ctx);

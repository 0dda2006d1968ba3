// Internal: what other areas may ask about a loaded module (the resource functions read
// a module's file, for instance).
#pragma once

#include "base/wintypes.h"

#include <cstdint>
#include <span>
#include <string>

namespace zunt::win {

// Host path of the file behind a loaded module (null: the main program); false for an
// unknown handle.
bool ModuleHostPath(HMODULE module, std::string& hostPath);

// The resource script a module's build embedded (its export "ZuntResourceScript"), looked
// up once per load; nullptr for an unknown handle or a module without one. `serial` is
// set to a number of this load of the module, never given to another load.
const char* ModuleResourceScript(HMODULE module, uint64_t& serial);

// The resources of a loaded module: its script (null when it has none) and its picture
// archive (empty when it has none), valid while the module stays loaded. False for an
// unknown handle.
bool ModuleResources(HMODULE module, const char*& script, std::span<const BYTE>& files);

// Called by the loader when a load of a module ends (its last FreeLibrary): the string
// table that load found is released once no other load uses it.
void ForgetModuleStrings(uint64_t serial);

}  // namespace zunt::win

// Internal: what other areas may ask about a loaded module (the resource functions read
// a module's file, for instance).
#pragma once

#include <string>

#include "base/wintypes.h"

namespace zunt::win {

// Host path of the file behind a loaded module (null: the main program); false for an
// unknown handle.
bool ModuleHostPath(HMODULE module, std::string& hostPath);

}  // namespace zunt::win

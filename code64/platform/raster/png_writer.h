// A surface written as an 8-bit RGB PNG file, for a person to look at.
#pragma once

#include "raster/surface.h"

#include <string>

namespace zunt::raster {

// Writes to a host path; false when the file cannot be written.
bool WritePng(const Surface& s, const std::string& hostPath);

}  // namespace zunt::raster

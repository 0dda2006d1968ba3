// A PNG file read back into a 24-bit bitmap, for the tools that compare pictures.
#pragma once

#include "raster/raster.h"

#include <string>

namespace zunt::raster {

// Reads a host path; an invalid bitmap (with `error` set, naming the path) when the file
// cannot be read or is not a picture of 1 to 65,536 pixels a side.
Bitmap ReadPng(const std::string& hostPath, std::string* error);

}  // namespace zunt::raster

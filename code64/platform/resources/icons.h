// Internal: the pixels of an icon or cursor, for drawing it.
#pragma once

#include "raster/surface.h"
#include "resources/winres.h"

namespace zunt::win::res {

// The colour (32 bits) and the AND mask (1 bit, 1 where the background shows) of an icon;
// false for a handle that is not one.
bool IconPixels(HICON icon, const zunt::raster::Bitmap** color, const zunt::raster::Bitmap** mask);

}  // namespace zunt::win::res

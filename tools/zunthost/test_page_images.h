// The test page's rectangles and bitmaps: fills under the common raster operations, and
// pictures of every bitmap format, whole, in part, stretched, mirrored and masked.
#pragma once

#include "harness.h"

#include <vector>

namespace zunthost {

// Appends them to `operations`, laid out right of the line art at `dpi`.
void AddFillsAndImages(std::vector<zunt::harness::Operation>& operations, double dpi);

}  // namespace zunthost

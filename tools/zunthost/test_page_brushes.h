// The test page's brushes: each hatch, and pattern brushes of every format.
#pragma once

#include "harness.h"

#include <vector>

namespace zunthost {

void AddBrushes(std::vector<zunt::harness::Operation>& operations, double dpi);

}  // namespace zunthost

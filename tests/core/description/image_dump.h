// A text form of a relocated compiled-description image with every record reachable
// from its header and no addresses, so two images compare field by field.
#pragma once
#include "description/image.h"

#include <string>

namespace zunt::desc::test {

std::string DumpImage(const CompiledDescription* image);

}  // namespace zunt::desc::test

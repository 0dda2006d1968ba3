// Internal: Windows' wildcard matching of file names (case-insensitive). As Windows does,
// '?' may match nothing before a '.' or at the end of the name, a '.' before a wildcard or
// at the end of the pattern may match the end of the name, and a '*' before a '.' stops at
// the name's last '.': so "*.*" matches every name and "*." the names without extension.
#pragma once

#include <string_view>

namespace zunt::win {

bool WildcardMatch(std::u16string_view pattern, std::u16string_view name);

}  // namespace zunt::win

// The strings of a double-NUL-terminated list, as the profile calls give them.
#pragma once
#include "windows.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zunt::fuzz {

// The first names reach every path of a target; each more costs a lookup per name.
inline constexpr std::size_t kMaxListNames = 16;

// At most kMaxListNames strings of the first `length` units of `list`.
inline std::vector<std::u16string> SplitProfileList(const WCHAR* list, DWORD length) {
    std::vector<std::u16string> names;
    for (DWORD at = 0; at < length && list[at] && names.size() < kMaxListNames;) {
        std::u16string name(list + at);
        at += static_cast<DWORD>(name.size()) + 1;
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace zunt::fuzz

/*
 * Pure list rules that work only on their arguments: two decide which trays count, and one matches
 * names to permitted values by code and converts them to the caller's code page.
 */
#include "caps/list_rules.h"

#include <algorithm>

namespace zunt::api {

// Permitted {0, 3, 5} gives {0, 3, 5}; permitted {0, 3} gives {0, 3}, which is under three entries
// and is cut back to {0}.
std::vector<std::uint32_t> CapsOutputTrayList(const std::vector<std::uint32_t>& permitted) {
    std::vector<std::uint32_t> list{0};
    for (std::uint32_t v : permitted)
        if (v) list.push_back(v);
    if (list.size() < 3) list.resize(1);
    return list;
}

// Entries are counted, not distinct values: {7, 1} answers false, {7, 1, 2} true.
bool CapsHasTraysBesidesAuto(const std::vector<std::uint32_t>& trays) {
    return std::count_if(trays.begin(), trays.end(), [](std::uint32_t v) { return v != 7; }) > 1;
}

std::int32_t CapsNamesByCode(const std::vector<std::uint32_t>& permitted, const std::vector<std::uint16_t>& codes,
                             const std::vector<WCHAR>& names, std::size_t slot, const std::u16string& unnamed,
                             char* out, const std::function<bool(const WCHAR*, char*, std::size_t)>& toSlot) {
    // The slot test must come first, because the next operand divides by it.
    if (slot == 0 || names.size() / slot != codes.size()) return -1;
    // Every name of the source in the code page first: one that cannot be converted fails
    // the whole list.
    std::vector<char> converted(codes.size() * slot);
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (!toSlot(&names[i * slot], &converted[i * slot], slot)) return -1;
    std::int32_t result = static_cast<std::int32_t>(permitted.size());
    for (std::size_t i = 0; i < permitted.size(); ++i) {
        char* target = out + i * slot;
        const auto at = std::find(codes.begin(), codes.end(), permitted[i]);
        if (at != codes.end()) {
            std::copy_n(&converted[static_cast<std::size_t>(at - codes.begin()) * slot], slot, target);
        } else if (!toSlot(unnamed.c_str(), target, slot)) {
            // The loop goes on after this failure, so later values still get their names.
            result = -1;
        }
    }
    return result;
}

}  // namespace zunt::api

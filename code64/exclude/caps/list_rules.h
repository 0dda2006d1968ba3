// The rules by which capability lists and their names are put together from what the
// description permits, kept apart from the context so each rule can be tried on any list.
#pragma once
#include "base/wintypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zunt::api {

// Capability 6: the output trays with a leading 0; the zero values the rules permit are
// dropped, and fewer than two trays left answer the single element 0.
std::vector<std::uint32_t> CapsOutputTrayList(const std::vector<std::uint32_t>& permitted);

// Capability 23: more than one input tray other than the automatic one (7).
bool CapsHasTraysBesidesAuto(const std::vector<std::uint32_t>& trays);

// Names of permitted values matched by code: `codes` and `names` (wide texts of `slot`
// characters each) are the two sources, which must be of one count, and every name must
// convert (`toSlot`, into `slot` bytes), else -1. Each permitted value's slot of `out`
// gets the name of its code, or `unnamed` (the text of string 204) when no code matches;
// the answer is the number of values, or -1 when `unnamed` did not convert (the other
// slots are still filled).
std::int32_t CapsNamesByCode(const std::vector<std::uint32_t>& permitted, const std::vector<std::uint16_t>& codes,
                             const std::vector<WCHAR>& names, std::size_t slot, const std::u16string& unnamed,
                             char* out, const std::function<bool(const WCHAR*, char*, std::size_t)>& toSlot);

}  // namespace zunt::api

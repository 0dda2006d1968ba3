// Lookups of the description's names in the shared symbol tables.
#pragma once
#include "items/name_tables.h"

#include <string>
#include <string_view>

namespace zunt::desc {

inline const NamedItemRow* FindUiKeyword(std::string_view name) {
    return CtxFindNamedItem(std::string(name).c_str());
}

inline const ValueSymbolRow* FindValueName(std::string_view name) {
    return CtxFindValueNameByText(std::string(name).c_str());
}

}  // namespace zunt::desc

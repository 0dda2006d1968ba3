// A base followed by update lines, as an application offers them one at a time: the input
// is NUL-separated, the base first, then each update. After every step the change lines
// and the base must read back whole.
#include "exclusion_fuzz.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!zunt::fuzz::ExclusionHandle()) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExcHandle* handle = zunt::fuzz::ExclusionHandle();
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) parts.emplace_back();
        else parts.back().push_back(static_cast<char>(data[i]));
    }
    int length = -1;
    if (ExcSetCommandBase(handle, parts[0].c_str(), &length) < 0) return 0;
    for (std::size_t i = 1; i < parts.size() && i <= 8; ++i) {
        const int result = ExcUpdateCommand(handle, parts[i].c_str(), &length);
        if (result < -1 || result > 1) __builtin_trap();
        const std::string change = zunt::fuzz::ReadExclusionText(ExcGetCommandChange, handle);
        if (static_cast<int>(change.empty() ? 0 : change.size() + 1) != length) __builtin_trap();
        zunt::fuzz::ReadExclusionText(ExcGetCommandBase, handle);
    }
    return 0;
}

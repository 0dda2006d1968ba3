// A command name as an application asks ExcGetCommandValue for the words it may take:
// byte 0 chooses the acceptable-only list, the rest is the name. The handle holds a base
// loaded once; a list is read into a buffer of exactly its size and must end in two NULs.
#include "exclusion_fuzz.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ExcHandle* handle = zunt::fuzz::ExclusionHandle();
    if (!handle || ExcSetCommandBase(handle, zunt::fuzz::kExclusionSampleBase, nullptr) < 0) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    ExcHandle* handle = zunt::fuzz::ExclusionHandle();
    const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
    const int acceptable = data[0] & 1;
    int length = -1;
    const int sized = ExcGetCommandValue(handle, name.c_str(), acceptable, 0, nullptr, &length);
    if (sized != (length > 0 ? 1 : 0)) __builtin_trap();
    if (length <= 0) return 0;
    std::vector<char> list(static_cast<std::size_t>(length));
    if (ExcGetCommandValue(handle, name.c_str(), acceptable, length, list.data(), &length) != 0) __builtin_trap();
    if (length < 2 || list[static_cast<std::size_t>(length) - 1] != '\0' || list[static_cast<std::size_t>(length) - 2] != '\0')
        __builtin_trap();
    return 0;
}

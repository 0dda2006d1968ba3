// A base of PJL SET lines as an application hands it to ExcSetCommandBase: any bytes up to
// the first NUL. The base the library keeps and its change lines must read back whole.
#include "exclusion_fuzz.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!zunt::fuzz::ExclusionHandle()) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExcHandle* handle = zunt::fuzz::ExclusionHandle();
    const std::string text(reinterpret_cast<const char*>(data), size);
    int length = -1;
    const int result = ExcSetCommandBase(handle, text.c_str(), &length);
    if (result < -2 || result > 1) __builtin_trap();
    zunt::fuzz::ReadExclusionText(ExcGetCommandChange, handle);
    const std::string base = zunt::fuzz::ReadExclusionText(ExcGetCommandBase, handle);
    if (result < 0 && !base.empty()) __builtin_trap();  // a refused or malformed base keeps nothing
    return 0;
}

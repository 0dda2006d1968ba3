// The device mode an application hands to ZUNTDrvGetDevmodeEx to be merged: it carries
// no length, so it lies in a buffer of exactly the size its own dmSize and dmDriverExtra
// claim (at least its header words), and only that size may be read.
//
// Input: the device mode.
#include "settings_api_fuzz.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zunt::fuzz::SettingsApiHandle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ZuntDrvHandle h = zunt::fuzz::SettingsApiHandle();
    if (!h || size < 72) return 0;
    std::uint16_t dmSize = 0, dmDriverExtra = 0;
    std::memcpy(&dmSize, data + 68, 2);
    std::memcpy(&dmDriverExtra, data + 70, 2);
    const std::size_t claimed = std::max<std::size_t>(72, std::size_t{dmSize} + dmDriverExtra);
    std::vector<std::uint8_t> input(claimed, 0);
    std::memcpy(input.data(), data, std::min(size, claimed));
    std::vector<std::uint8_t> out(kZuntDrvDevmodeSize);
    ZUNTDrvGetDevmodeEx(h, kZuntDrvDevmodeMerge, out.data(), input.data());
    ZUNTDrvGetLastError(h);
    return 0;
}

// ZUNTDrvGetCaps over every id as an application asks: first for the count, then with a
// buffer sized from that count for the widest element any capability writes (260-byte
// name slots); the all-capabilities record gathered and freed.
//
// Input: bytes 0-3 the capability id (ids up to 300 most of the time).
#include "settings_api_fuzz.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zunt::fuzz::SettingsApiHandle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ZuntDrvHandle h = zunt::fuzz::SettingsApiHandle();
    if (!h || size < 4) return 0;
    std::uint32_t id = 0;
    std::memcpy(&id, data, 4);
    if (!(id & 0x40000000u)) id %= 300;
    if (id == kZuntDrvCapsFreeAll) return 0;  // frees only what a gather handed out
    if (id == kZuntDrvCapsGatherAll) {
        ZUNTDrvGetCaps(h, kZuntDrvCapsFreeAll, reinterpret_cast<void*>(ZUNTDrvGetCaps(h, id, nullptr)));
        return 0;
    }
    const auto n = ZUNTDrvGetCaps(h, id, nullptr);
    if (n > 0 && n < 4096) {
        std::vector<std::uint8_t> buffer((static_cast<std::size_t>(n) + 1) * 260, 0);
        ZUNTDrvGetCaps(h, id, buffer.data());
    }
    ZUNTDrvGetLastError(h);
    return 0;
}

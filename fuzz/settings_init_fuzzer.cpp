// The init record of ZUNTDrvInit with its enable flag, and the versions that follow: a
// handle opened afterwards answers its supported statuses at the version in force.
//
// Input: bytes 0-3 the enable flag, then the record (8 bytes; a shorter input gives no
// record).
#include "settings_api_fuzz.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zunt::fuzz::SettingsApiHandle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const ZuntDrvHandle h = zunt::fuzz::SettingsApiHandle();
    std::int32_t enable = 0;
    std::memcpy(&enable, data, 4);
    ZUNTDrvCheckAPIVer(zunt::fuzz::kSamplePrinterAnsi);
    if (size >= 12) {
        ZuntDrvInitRecord record{};
        std::memcpy(&record, data + 4, sizeof record);
        ZUNTDrvInit(enable, &record);
    } else {
        ZUNTDrvInit(enable, nullptr);
    }
    if (h) {
        const auto n = ZUNTDrvGetCaps(h, 0, nullptr);
        if (n > 0 && n <= 64) {
            std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(n));
            ZUNTDrvGetCaps(h, 0, bitmap.data());
        }
        StatusValueRecord value{};
        ZUNTDrvGetStatus(h, 22, &value, 0);
        ZUNTDrvGetLastError(h);
    }
    const ZuntDrvInitRecord newest{0, kZuntDrvApiVersionMax};
    ZUNTDrvInit(1, &newest);
    return 0;
}

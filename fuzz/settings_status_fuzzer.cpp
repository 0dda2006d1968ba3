// A status record as an application hands it to ZUNTDrvSetStatus and ZUNTDrvGetStatus.
//
// Input: bytes 0-1 the status id, 2-5 the structure or caller version, byte 6 the version
// mode and whether it is a set or a get; the rest fills the record, which lies in a
// buffer of exactly the size the status's record has.
#include "settings_api_fuzz.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The records' sizes at their driver's version, for the statuses whose get can answer -1
// before it tells a size (a capability gate): a set still takes the whole record.
std::size_t LayoutSize(std::uint32_t id) {
    switch (id) {
        case 1: return sizeof(StatusSettingsFileRecord);
        case 10: return sizeof(StatusPrintMethodRecord);
        case 16: return sizeof(StatusWatermarkRecord);
        case 26: return sizeof(StatusUserIdRecord);
        case 47: return sizeof(StatusHeaderFooterRecord);
        case 50: return sizeof(StatusServiceRecord);
        case 55: return sizeof(StatusCopyProtectRecord);
        case 56: return sizeof(StatusPresetRecord);
        case 59: return sizeof(StatusAuthUserRecord);
        case 60: return sizeof(StatusAuthModeRecord);
        case 63: return sizeof(StatusTrayInfoRecord);
        case 67: return sizeof(StatusChapterRecord);
        default: return sizeof(StatusValueRecord);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zunt::fuzz::SettingsApiHandle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    const ZuntDrvHandle h = zunt::fuzz::SettingsApiHandle();
    if (!h) return 0;
    const std::uint32_t id = (data[0] | (data[1] << 8)) % 300;
    std::uint32_t version = 0;
    std::memcpy(&version, data + 2, 4);
    const std::uint8_t how = data[6];
    // The record's size as the status gives it (a get with no record answers it).
    const std::int32_t recordSize = ZUNTDrvGetStatus(h, id, nullptr, 0);
    const std::size_t length = recordSize > 0 ? static_cast<std::size_t>(recordSize) : LayoutSize(id);
    std::vector<std::uint8_t> record(length, 0);
    std::memcpy(record.data(), data + 7, std::min(length, size - 7));
    std::vector<std::uint8_t> changed(64, 0);
    if (how & 1) {
        std::memcpy(record.data(), &version, 4);
        ZUNTDrvSetStatus(h, id, record.data(), (how & 2) ? changed.data() : nullptr, static_cast<std::int8_t>(how) >> 2);
    } else {
        ZUNTDrvGetStatus(h, id, (how & 2) ? record.data() : nullptr, version);
    }
    ZUNTDrvGetLastError(h);
    return 0;
}

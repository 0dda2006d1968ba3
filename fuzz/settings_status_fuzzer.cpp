// A status record as an application hands it to ZUNTDrvSetStatus and ZUNTDrvGetStatus.
//
// Input: bytes 0-1 (little-endian) the status id in bits 0-8 and the handle in bits 14-15
// (bit 14: settings in inches, else metric; bit 15: the administrator's locks on), 2-5 the
// structure or caller version, byte 6 the version mode and whether it is a set or a get;
// the rest fills the record. The record lies in a buffer of exactly the size of the
// structure version it is given at (a set) or asked at (a get), so a handler that reads or
// writes past its version's fields is caught.
#include "settings_api_fuzz.h"

#include "winspool.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The newest records' sizes, for the statuses whose get can answer -1 before it tells a
// size (a capability gate): a set still takes the whole record.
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

// The bytes of a record at a structure version: the status's own answer for that version,
// else its newest record's.
std::size_t RecordSize(ZuntDrvHandle h, std::uint32_t id, std::uint32_t version) {
    if (const std::int32_t n = ZUNTDrvGetStatus(h, id, nullptr, version); n > 0) return static_cast<std::size_t>(n);
    if (const std::int32_t n = ZUNTDrvGetStatus(h, id, nullptr, 0); n > 0) return static_cast<std::size_t>(n);
    return LayoutSize(id);
}

constexpr std::size_t kDmDisplayUnit = 580;  // zdmDspUnit of the device mode: 0 metric, 1 inch

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz set-up: %s\n", what);
    std::exit(2);
}

// A new handle on the sample printer; in inches as an application switches it: the
// handle's device mode with the unit changed, merged back.
ZuntDrvHandle OpenHandle(bool inches) {
    const ZuntDrvHandle h = ZUNTDrvEnable(zunt::fuzz::kSamplePrinterAnsi);
    if (!h) Fail("cannot open a settings handle");
    if (!inches) return h;
    std::vector<std::uint8_t> dm(kZuntDrvDevmodeSize), out(kZuntDrvDevmodeSize);
    if (ZUNTDrvGetDevmode(h, kZuntDrvDevmodeRecompute, dm.data()) != kZuntDrvDevmodeSize) Fail("no device mode");
    dm[kDmDisplayUnit] = 1;
    if (ZUNTDrvGetDevmodeEx(h, kZuntDrvDevmodeMerge, out.data(), dm.data()) != kZuntDrvDevmodeSize ||
        out[kDmDisplayUnit] != 1)
        Fail("cannot switch a handle to inches");
    return h;
}

// The administrator's settings locks (every bit of both lock groups) set or cleared in the
// printer's data; a handle takes them when it is opened.
void SetLocks(bool on) {
    HANDLE printer = zunt::fuzz::FuzzSamplePrinter();
    BYTE bits = on ? 0xFF : 0x00;
    for (const char16_t* name : {u"zdmLock000InfoBit", u"zdmLock001InfoBit"})
        if (SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_BINARY, &bits, 1) != ERROR_SUCCESS)
            Fail("cannot set the settings locks");
}

// The four handles by input bits: metric and inches, locks off and on.
const std::array<ZuntDrvHandle, 4>& Handles() {
    static const std::array<ZuntDrvHandle, 4> handles = [] {
        std::array<ZuntDrvHandle, 4> h{};
        h[0] = zunt::fuzz::SettingsApiHandle();
        if (!h[0]) Fail("cannot open a settings handle");
        h[1] = OpenHandle(true);
        SetLocks(true);
        h[2] = OpenHandle(false);
        h[3] = OpenHandle(true);
        SetLocks(false);
        return h;
    }();
    return handles;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Handles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    const std::uint32_t head = data[0] | (data[1] << 8);
    const std::uint32_t id = head & 0x1FF;
    const ZuntDrvHandle h = Handles()[head >> 14];
    std::uint32_t version = 0;
    std::memcpy(&version, data + 2, 4);
    const std::uint8_t how = data[6];
    std::vector<std::uint8_t> record(RecordSize(h, id, version), 0);
    std::memcpy(record.data(), data + 7, std::min(record.size(), size - 7));
    std::vector<std::uint8_t> changed(64, 0);
    if (how & 1) {
        if (record.size() >= 4) std::memcpy(record.data(), &version, 4);
        ZUNTDrvSetStatus(h, id, record.data(), (how & 2) ? changed.data() : nullptr, static_cast<std::int8_t>(how) >> 2);
    } else {
        ZUNTDrvGetStatus(h, id, (how & 2) ? record.data() : nullptr, version);
    }
    ZUNTDrvGetLastError(h);
    return 0;
}

// A printer name as an application hands it to ExcGetIniFileName and ExcGetDriverDevmode:
// ANSI bytes of the system code page, half the inputs under the double-byte code page 932.
//
// Input: byte 0 picks the code page (bit 0) and the device mode's flags (bits 1 and 2:
// 1, the only one the library takes, or 0, 2, -1); the rest is the name, which lies in a
// buffer of exactly its bytes and its terminator.
//
// Each export is asked with no buffer, a null buffer of a large size, one byte short of
// the needed length and exactly the needed length: a short answer writes nothing, a done
// one writes a whole path or a device mode named by the name.
#include "exclusion_fuzz.h"

#include "base/machine.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned char kUntouched = 0xA5;
constexpr std::array<int, 4> kFlags = {1, 0, 2, -1};

bool Untouched(const std::vector<char>& buffer) {
    for (char c : buffer)
        if (static_cast<unsigned char>(c) != kUntouched) return false;
    return true;
}

void AskIniFileName(const char* name) {
    int needed = -1;
    const int sized = ExcGetIniFileName(name, 0, nullptr, &needed);
    if (sized == -1) {
        if (needed != 0) __builtin_trap();
        return;
    }
    if (needed < 0 || sized != (needed > 0 ? 1 : 0)) __builtin_trap();
    int length = -1;
    if (ExcGetIniFileName(name, 4096, nullptr, &length) != sized || length != needed) __builtin_trap();
    if (needed == 0) return;
    std::vector<char> shortBuffer(static_cast<std::size_t>(needed), static_cast<char>(kUntouched));
    if (ExcGetIniFileName(name, needed - 1, shortBuffer.data(), &length) != 1 || length != needed ||
        !Untouched(shortBuffer))
        __builtin_trap();
    std::vector<char> path(static_cast<std::size_t>(needed), static_cast<char>(kUntouched));
    if (ExcGetIniFileName(name, needed, path.data(), &length) != 0 || length != needed ||
        std::strlen(path.data()) + 1 != path.size())
        __builtin_trap();
}

void AskDriverDevmode(const char* name, int flags) {
    // A null or short buffer is answered with the size whatever the flags.
    int length = -1;
    if (ExcGetDriverDevmode(name, flags, 0, nullptr, &length) != 1 || length != kExcAnsiDevmodeSize) __builtin_trap();
    length = -1;
    if (ExcGetDriverDevmode(name, flags, 4096, nullptr, &length) != 1 || length != kExcAnsiDevmodeSize)
        __builtin_trap();
    std::vector<char> record(kExcAnsiDevmodeSize, static_cast<char>(kUntouched));
    if (ExcGetDriverDevmode(name, flags, kExcAnsiDevmodeSize - 1, record.data(), &length) != 1 || !Untouched(record))
        __builtin_trap();

    const int result = ExcGetDriverDevmode(name, flags, kExcAnsiDevmodeSize, record.data(), nullptr);
    if (result == -1) {
        if (!Untouched(record)) __builtin_trap();  // a failure writes nothing
        return;
    }
    if (result != 0 || flags != 1) __builtin_trap();
    // dmDeviceName: the name, cut within 31 bytes, NUL-padded to 32.
    const std::size_t kept = strnlen(record.data(), CCHDEVICENAME);
    if (kept >= CCHDEVICENAME || std::strncmp(record.data(), name, kept) != 0) __builtin_trap();
    for (std::size_t i = kept; i < CCHDEVICENAME; ++i)
        if (record[i] != '\0') __builtin_trap();
    DEVMODEA header;
    std::memcpy(&header, record.data(), sizeof header);
    if (header.dmSize != sizeof(DEVMODEA) || header.dmSize + header.dmDriverExtra != kExcAnsiDevmodeSize)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zunt::fuzz::ExclusionSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    ZuntMachineSetSetting("acp", (data[0] & 1) ? "932" : "1252");
    std::vector<char> name(data + 1, data + size);
    name.push_back('\0');
    AskIniFileName(name.data());
    AskDriverDevmode(name.data(), kFlags[(data[0] >> 1) & 3]);
    ZuntMachineSetSetting("acp", "1252");
    return 0;
}

// A printer name as an application hands it to ZUNTDrvCheckAPIVer and ZUNTDrvEnable: ANSI
// bytes of the system code page, half the inputs under the double-byte code page 932
// (where a lead byte without its trail byte must not be read past the end).
//
// Input: byte 0 picks the code page; the rest is the name, which lies in a buffer of
// exactly its bytes and its terminator.
#include "settings_api_fuzz.h"

#include "base/machine.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zunt::fuzz::FuzzSamplePrinter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    ZuntMachineSetSetting("acp", (data[0] & 1) ? "932" : "1252");
    std::vector<char> name(data + 1, data + size);
    name.push_back('\0');
    ZUNTDrvCheckAPIVer(name.data());
    if (const ZuntDrvHandle h = ZUNTDrvEnable(name.data())) ZUNTDrvDisable(h);
    ZuntMachineSetSetting("acp", "1252");
    return 0;
}

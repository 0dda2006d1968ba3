// A colour profile a user chooses for the colour-matching list: its header checked as the
// interface library checks it before the file joins the list.
#include "core/library_kind.h"
#include "fuzz_machine.h"
#include "settingsfiles/colour_profiles.h"
#include "support/sample_printer.h"

#include "windows.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {
constexpr WCHAR kPath[] = u"C:\\FuzzData\\profile.icc";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zunt::fuzz::FuzzMachineRoot();
    zunt::CoreSetLibraryKind(zunt::LibraryKind::Interface);
    if (!CreateDirectoryW(u"C:\\FuzzData", nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!zunt::test::WriteMachineFile(kPath, std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
    const int taken = UcfIsColourProfile(kPath);
    // Taken only with every signature in place, which needs the first 52 bytes.
    const bool signatures = size >= 52 && std::memcmp(data + 12, "prtr", 4) == 0 &&
                            std::memcmp(data + 16, "RGB ", 4) == 0 && std::memcmp(data + 36, "acsp", 4) == 0;
    if (taken && !signatures) std::abort();
    return 0;
}

// INI text as any program may have left it, read key by key from sections read once
// (the stored-item load's reads): every key of every section, and a few keys the file
// may not hold, each with buffers too small for the answer, must give what the profile
// read of the same key gives.
#include "fuzz_machine.h"
#include "profile_lists.h"
#include "storage/ini_access.h"
#include "support/sample_printer.h"

#include "windows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace zunt;

namespace {

constexpr WCHAR kPath[] = u"C:\\FuzzData\\sections.ini";
constexpr DWORD kLarge = 65536;
constexpr DWORD kSizes[] = {64, 2, 1};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::FuzzMachineRoot();
    if (!CreateDirectoryW(u"C:\\FuzzData", nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!test::WriteMachineFile(kPath, text)) std::abort();
    // A zero byte inside a line cuts it in the section's list of lines, not in the file:
    // such input is not text, and is only read here, not compared.
    const bool comparable = text.find('\0') == std::string_view::npos;
    std::vector<WCHAR> buffer(kLarge);
    std::vector<std::u16string> sections =
        fuzz::SplitProfileList(buffer.data(), GetPrivateProfileSectionNamesW(buffer.data(), kLarge, kPath));
    sections.push_back(u"Not In The File");
    IniSectionReads reads(kPath);
    for (const std::u16string& section : sections) {
        std::vector<std::u16string> keys = fuzz::SplitProfileList(
            buffer.data(), GetPrivateProfileStringW(section.c_str(), nullptr, u"", buffer.data(), kLarge, kPath));
        keys.insert(keys.end(), {u"missing", u"PrnMethod", u"ACT_SECUREPRINT"});
        for (const std::u16string& key : keys)
            for (DWORD size : kSizes) {
                WCHAR expected[64], got[64];
                const DWORD n = IniReadString(section.c_str(), key.c_str(), u"default  ", expected, size, kPath);
                const DWORD m = reads.ReadString(section.c_str(), key.c_str(), u"default  ", got, size);
                if (comparable && (n != m || std::memcmp(expected, got, (n + 1) * sizeof(WCHAR)) != 0)) {
                    std::fprintf(stderr, "a key read from its section differs from the profile read\n");
                    std::abort();
                }
            }
    }
    return 0;
}

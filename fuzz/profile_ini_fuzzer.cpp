// INI text as any program may have left it, read through the profile calls: section
// names, each section whole and by keys, every value as text and as a number, with
// buffers too small for the answer; then one write, which must read back.
#include "fuzz_machine.h"
#include "profile_lists.h"
#include "support/sample_printer.h"

#include "windows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace zunt;

namespace {

constexpr WCHAR kPath[] = u"C:\\FuzzData\\input.ini";
constexpr DWORD kLarge = 65536;
// Lists cut to the smallest buffer that holds their two terminating zeros, and just past
// it, where a whole first name leaves no room for the next.
constexpr DWORD kListCuts[] = {2, 3, 4, 7};

void ReadSection(const std::u16string& section, std::vector<WCHAR>& buffer) {
    const WCHAR* name = section.c_str();
    GetPrivateProfileSectionW(name, buffer.data(), kLarge, kPath);
    for (DWORD cut : kListCuts) GetPrivateProfileSectionW(name, buffer.data(), cut, kPath);
    const DWORD keysLength = GetPrivateProfileStringW(name, nullptr, u"", buffer.data(), kLarge, kPath);
    const std::vector<std::u16string> keys = fuzz::SplitProfileList(buffer.data(), keysLength);
    for (DWORD cut : kListCuts) GetPrivateProfileStringW(name, nullptr, u"", buffer.data(), cut, kPath);
    for (const std::u16string& key : keys) {
        WCHAR small[2];
        GetPrivateProfileStringW(name, key.c_str(), u"default", buffer.data(), kLarge, kPath);
        GetPrivateProfileStringW(name, key.c_str(), u"default", small, 2, kPath);
        GetPrivateProfileStringW(name, key.c_str(), u"default", small, 1, kPath);
        GetPrivateProfileIntW(name, key.c_str(), -7, kPath);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::FuzzMachineRoot();
    if (!CreateDirectoryW(u"C:\\FuzzData", nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!test::WriteMachineFile(kPath, std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
    std::vector<WCHAR> buffer(kLarge);
    const DWORD namesLength = GetPrivateProfileSectionNamesW(buffer.data(), kLarge, kPath);
    for (DWORD cut : kListCuts) GetPrivateProfileSectionNamesW(buffer.data(), cut, kPath);
    for (const std::u16string& section : fuzz::SplitProfileList(buffer.data(), namesLength)) ReadSection(section, buffer);

    // A write keeps the other lines and is found again by the same names.
    if (!WritePrivateProfileStringW(u"Fuzz Section", u"FuzzKey", u"written", kPath)) std::abort();
    WCHAR value[16];
    GetPrivateProfileStringW(u"Fuzz Section", u"FuzzKey", u"", value, 16, kPath);
    if (std::u16string_view(value) != u"written") {
        std::fprintf(stderr, "a value written is not read back\n");
        std::abort();
    }
    WritePrivateProfileStringW(u"Fuzz Section", nullptr, nullptr, kPath);
    return 0;
}

// INI text as any program may have left it, read through the profile calls: section
// names, each section whole and by keys, every value as text and as a number, with
// buffers too small for the answer; then one write, which must read back. A key or a
// section read from bytes nothing has split into lines yet must answer as the split text
// does.
#include "fuzz_machine.h"
#include "profile_lists.h"
#include "support/sample_printer.h"

#include "windows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace zunt;

namespace {

constexpr WCHAR kPath[] = u"C:\\FuzzData\\input.ini";
constexpr WCHAR kOneKeyPath[] = u"C:\\FuzzData\\one-key.ini";
// Section and key names the input's lines offer, read one by one.
constexpr std::size_t kMaxOneKeyReads = 6;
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

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The bytes as names, one byte a character: what the input's lines name in ASCII.
std::u16string Widen(std::string_view bytes) {
    std::u16string wide;
    for (const char c : bytes) wide.push_back(static_cast<unsigned char>(c));
    return wide;
}

// Pairs of a section the input names ("[...]") with a key ("...=") after it.
std::vector<std::pair<std::u16string, std::u16string>> NamedKeys(std::string_view text) {
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    std::u16string section;
    while (!text.empty() && pairs.size() < kMaxOneKeyReads) {
        const std::size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (const std::size_t open = line.find('['), close = line.find(']'); open < close && close != line.npos)
            section = Widen(line.substr(open + 1, close - open - 1));
        else if (const std::size_t equals = line.find('='); equals != line.npos)
            pairs.emplace_back(section, Widen(line.substr(0, equals)));
    }
    return pairs;
}

// Each named key read first from the bytes alone (a file of them nothing has read yet: a
// line of its own at the end tells each read's bytes apart), then from the split text.
void CompareOneKeyReads(std::string_view input) {
    std::size_t n = 0;
    for (const auto& [section, key] : NamedKeys(input)) {
        const std::string bytes = std::string(input) + "\n;" + std::to_string(n++);
        if (!test::WriteMachineFile(kOneKeyPath, bytes)) std::abort();
        WCHAR straight[64], split[64], names[64];
        const DWORD straightLength =
            GetPrivateProfileStringW(section.c_str(), key.c_str(), u"none", straight, 64, kOneKeyPath);
        const DWORD straightError = GetLastError();
        GetPrivateProfileSectionNamesW(names, 64, kOneKeyPath);
        const DWORD splitLength = GetPrivateProfileStringW(section.c_str(), key.c_str(), u"none", split, 64, kOneKeyPath);
        if (straightLength != splitLength || straightError != GetLastError() ||
            std::u16string_view(straight, straightLength) != std::u16string_view(split, splitLength))
            Fail("a key read from the bytes differs from the split text's");
    }
    // The same for whole sections, cut buffers too, each from a file nothing has read (an
    // empty input names none: the unit test reads the empty file).
    if (input.empty()) return;
    std::vector<std::u16string> sections;
    for (const auto& named : NamedKeys(input))
        if (sections.empty() || sections.back() != named.first) sections.push_back(named.first);
    sections.push_back(u"no such section");
    for (const std::u16string& section : sections) {
        for (const DWORD size : {kListCuts[3], DWORD{256}}) {
            const std::string bytes = std::string(input) + "\n;s" + std::to_string(n++);
            if (!test::WriteMachineFile(kOneKeyPath, bytes)) std::abort();
            WCHAR straight[256], split[256], names[64];
            const DWORD straightLength = GetPrivateProfileSectionW(section.c_str(), straight, size, kOneKeyPath);
            const DWORD straightError = GetLastError();
            GetPrivateProfileSectionNamesW(names, 64, kOneKeyPath);
            const DWORD splitLength = GetPrivateProfileSectionW(section.c_str(), split, size, kOneKeyPath);
            if (straightLength != splitLength || straightError != GetLastError() ||
                std::u16string_view(straight, straightLength) != std::u16string_view(split, splitLength))
                Fail("a section read from the bytes differs from the split text's");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::FuzzMachineRoot();
    if (!CreateDirectoryW(u"C:\\FuzzData", nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CompareOneKeyReads(input);
    if (!test::WriteMachineFile(kPath, input)) std::abort();
    std::vector<WCHAR> buffer(kLarge);
    const DWORD namesLength = GetPrivateProfileSectionNamesW(buffer.data(), kLarge, kPath);
    for (DWORD cut : kListCuts) GetPrivateProfileSectionNamesW(buffer.data(), cut, kPath);
    for (const std::u16string& section : fuzz::SplitProfileList(buffer.data(), namesLength)) ReadSection(section, buffer);

    // A write keeps the other lines and is found again by the same names.
    if (!WritePrivateProfileStringW(u"Fuzz Section", u"FuzzKey", u"written", kPath)) std::abort();
    WCHAR value[16];
    GetPrivateProfileStringW(u"Fuzz Section", u"FuzzKey", u"", value, 16, kPath);
    if (std::u16string_view(value) != u"written") Fail("a value written is not read back");
    WritePrivateProfileStringW(u"Fuzz Section", nullptr, nullptr, kPath);
    return 0;
}

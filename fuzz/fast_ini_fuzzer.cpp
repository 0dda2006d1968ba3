// A settings file as the whole-file INI reader meets it: every section header and key
// line of the input looked up (keys resuming where the last lookup ended, as the
// settings walk does, through the scan and through a cursor, which must agree), the
// section blocks found in the raw bytes, and one section rewritten from the values read,
// which must then open the file.
#include "fuzz_machine.h"
#include "storage/fast_ini.h"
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

constexpr WCHAR kPath[] = u"C:\\FuzzData\\settings.ini";
constexpr std::size_t kMaxNames = 16;  // the first names reach every path; each more costs a lookup per name

DriverContext* g_ctx = nullptr;

std::u16string Wide(std::string_view bytes) {
    if (bytes.empty()) return {};
    std::u16string wide(bytes.size(), u'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                      static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return wide;
}

std::string Narrow(const std::u16string& wide) {
    if (wide.empty()) return {};
    std::string narrow(wide.size() * 2, '\0');
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(),
                                      static_cast<int>(narrow.size()), nullptr, nullptr);
    narrow.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return narrow;
}

// Names as the input's lines offer them: "[name]" headers, the text before '=', and for a
// line with more than one '=' the text before its last.
struct Names {
    std::vector<std::u16string> sections, keys;
};
Names NamesOf(std::string_view text) {
    Names names;
    while (!text.empty() && (names.sections.size() < kMaxNames || names.keys.size() < kMaxNames)) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = line.substr(0, line.find('\0'));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line[0] == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string_view::npos && names.sections.size() < kMaxNames)
                names.sections.push_back(Wide(line.substr(1, close - 1)));
        } else if (const std::size_t eq = line.find('='); eq != std::string_view::npos && names.keys.size() < kMaxNames) {
            names.keys.push_back(Wide(line.substr(0, eq)));
            if (const std::size_t last = line.rfind('='); last != eq && names.keys.size() < kMaxNames)
                names.keys.push_back(Wide(line.substr(0, last)));
        }
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::FuzzSamplePrinter();
    if (!CreateDirectoryW(u"C:\\FuzzData", nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
    static fuzz::FuzzContext ctx;  // only holds the last error
    g_ctx = ctx.get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!test::WriteMachineFile(kPath, text)) std::abort();
    const Names names = NamesOf(text);

    // Lookups in the whole-file buffer.
    char* buffer = FastIniReadFile(kPath);
    if (!buffer) std::abort();
    std::u16string lastSection, lastKey, lastValue;
    for (const std::u16string& section : names.sections) {
        const char* found = FastIniFindSection(section.c_str(), buffer);
        std::uint32_t position = 0;
        // The same lookups through a cursor, which must answer each exactly as the scan.
        FastIniCursor cursor(found);
        const auto same = [&](std::int64_t scanned, std::int64_t got, const WCHAR* a, const WCHAR* b) {
            if (scanned == got && position == cursor.position() && std::u16string_view(a) == b) return;
            std::fprintf(stderr, "a cursor's lookup differs from the scan's\n");
            std::abort();
        };
        for (const std::u16string& key : names.keys) {
            WCHAR value[64], tiny[2], seen[64];
            const std::uint16_t n = FastIniGetString(key.c_str(), u"default", value, 64, found, &position);
            same(n, FastIniGetString(key.c_str(), u"default", seen, 64, cursor), value, seen);
            if (n > 0) {
                lastSection = section;
                lastKey = key;
                lastValue = value;
            }
            const std::uint16_t t = FastIniGetString(key.c_str(), nullptr, tiny, 2, found, &position);
            same(t, FastIniGetString(key.c_str(), nullptr, seen, 2, cursor), tiny, seen);
            const std::int32_t i = FastIniGetInt(key.c_str(), -7, found, &position);
            same(i, FastIniGetInt(key.c_str(), -7, cursor), u"", u"");
        }
    }
    FastIniFree(buffer);

    // Section blocks in the raw bytes, which have no terminating zero here.
    std::vector<char> raw(text.begin(), text.end());
    for (const std::u16string& section : names.sections) {
        std::uint32_t blockLength = 0;
        FastIniFindSectionBlock(Narrow(section).c_str(), raw.data(), static_cast<std::uint32_t>(raw.size()),
                                &blockLength);
    }

    // A section rewritten from what was read goes first in the file, byte for byte.
    char block[512];
    std::uint32_t length = 0;
    const std::u16string section = lastSection.empty() ? u"Fuzz" : lastSection;
    if (!FastIniBeginSection(&length, section.c_str(), block, sizeof block)) return 0;
    if (!FastIniAppendKey(&length, lastKey.empty() ? u"Key" : lastKey.c_str(), lastValue.c_str(), block, sizeof block))
        return 0;
    if (!FastIniReplaceSection(g_ctx, kPath, section.c_str(), block, length)) std::abort();
    char* rewritten = FastIniReadFile(kPath);
    if (!rewritten || std::memcmp(rewritten, block, length) != 0) {
        std::fprintf(stderr, "the rewritten section does not open the file\n");
        std::abort();
    }
    FastIniFree(rewritten);
    return 0;
}

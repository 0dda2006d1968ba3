// A command name as an application hands it to ExcGetPrinterOption and ExcGetPrinterValue,
// any bytes up to the first NUL; the name's first byte (as a signed value) also chooses the
// kind for ExcGetWaterMarkList. The handle holds a base loaded once.
//
// Every query is asked with no buffer, with a null buffer of a large size, with a small and
// a negative size, with a large buffer and with a buffer of exactly the needed length: each
// must give the same needed length, write nothing when it answers 1, and write a whole
// answer (a word list ended by two NULs, a word ended by one, watermark blocks of PJL SET
// lines) when it answers 0.
#include "exclusion_fuzz.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Query = int (*)(ExcHandle*, const std::string&, int, char*, int*);

enum class Shape { WordList, Word, Blocks };

constexpr unsigned char kUntouched = 0xA5;

bool Untouched(const std::vector<char>& buffer) {
    for (char c : buffer)
        if (static_cast<unsigned char>(c) != kUntouched) return false;
    return true;
}

// A watermark's block: "@PJL SET NAME = VALUE \r\n" lines to its end. The value of a text
// item is quoted and may hold blanks (a stamp's text), so it is not read as one word.
bool WholeSetLines(std::string_view block) {
    constexpr std::string_view kStart = "@PJL SET ", kEnd = " \r\n";
    while (!block.empty()) {
        const std::size_t end = block.find('\n');
        if (end == std::string_view::npos) return false;
        const std::string_view line = block.substr(0, end + 1);
        if (!line.starts_with(kStart) || !line.ends_with(kEnd) || line.find('\r') != line.size() - 2) return false;
        const std::size_t equals = line.find(" = ", kStart.size());
        if (equals == std::string_view::npos || equals == kStart.size()) return false;
        if (line.substr(kStart.size(), equals - kStart.size()).find_first_of(" \t\"") != std::string_view::npos)
            return false;
        block.remove_prefix(end + 1);
    }
    return true;
}

// An answer of 0 with `length` bytes in `text` is whole for its shape.
bool WholeAnswer(Shape shape, const char* text, int length) {
    if (length == 0) return true;
    const auto n = static_cast<std::size_t>(length);
    if (text[n - 1] != '\0') return false;
    switch (shape) {
        case Shape::Word:
            return std::strlen(text) + 1 == n;
        case Shape::WordList:
        case Shape::Blocks:
            // NUL-ended parts, none empty, then one more NUL; a watermark's block is
            // PJL SET lines to its end.
            if (n < 2 || text[n - 2] != '\0') return false;
            for (std::size_t at = 0; at < n - 1;) {
                const std::size_t part = std::strlen(text + at);
                if (part == 0) return false;
                if (shape == Shape::Blocks && !WholeSetLines(std::string_view(text + at, part))) return false;
                at += part + 1;
            }
            return true;
    }
    return false;
}

void Ask(Query query, Shape shape, ExcHandle* handle, const std::string& name) {
    int needed = -1;
    const int sized = query(handle, name, 0, nullptr, &needed);
    if (needed < 0 || sized != (needed > 0 ? 1 : 0)) __builtin_trap();

    int length = -1;
    if (query(handle, name, 4096, nullptr, &length) != sized || length != needed) __builtin_trap();
    if (query(handle, name, 0, nullptr, nullptr) != sized) __builtin_trap();

    for (const int size : {0, 3, -1, 4096}) {
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 1, static_cast<char>(kUntouched));
        length = -1;
        const int result = query(handle, name, size, buffer.data(), &length);
        if (length != needed) __builtin_trap();
        if (needed > 0 && size < needed) {
            if (result != 1 || !Untouched(buffer)) __builtin_trap();
        } else if (result != 0 || !WholeAnswer(shape, buffer.data(), needed)) {
            __builtin_trap();
        }
    }
    if (needed == 0) return;
    std::vector<char> exact(static_cast<std::size_t>(needed), static_cast<char>(kUntouched));
    if (query(handle, name, needed, exact.data(), &length) != 0 || length != needed ||
        !WholeAnswer(shape, exact.data(), needed))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ExcHandle* handle = zunt::fuzz::ExclusionHandle();
    if (!handle || ExcSetCommandBase(handle, zunt::fuzz::kExclusionSampleBase, nullptr) < 0) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExcHandle* handle = zunt::fuzz::ExclusionHandle();
    const std::string name(reinterpret_cast<const char*>(data), size);
    Ask([](ExcHandle* h, const std::string& n, int s, char* b, int* l) { return ExcGetPrinterOption(h, n.c_str(), s, b, l); },
        Shape::WordList, handle, name);
    Ask([](ExcHandle* h, const std::string& n, int s, char* b, int* l) { return ExcGetPrinterValue(h, n.c_str(), s, b, l); },
        Shape::Word, handle, name);
    Ask([](ExcHandle* h, const std::string& n, int s, char* b, int* l) {
            return ExcGetWaterMarkList(h, static_cast<signed char>(n.c_str()[0]), s, b, l);
        },
        Shape::Blocks, handle, name);
    return 0;
}

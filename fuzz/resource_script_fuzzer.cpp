// A resource script as a language module carries it, read through LoadStringW: the
// program itself exports the script (as a resource module does), and every string id
// the script names is loaded into buffers of several sizes and by pointer.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "modules/resources.h"
#include "windows.h"

namespace {
constexpr std::size_t kScriptCapacity = 1 << 16;
constexpr UINT kFixedIds[] = {0, 1, 96, 65535, 65536};
}  // namespace

// Read by the stand-in's LoadStringW through GetProcAddress on the main program.
extern "C" __attribute__((visibility("default"))) char ZuntResourceScript[kScriptCapacity + 1];
char ZuntResourceScript[kScriptCapacity + 1];

namespace {

void Load(UINT id) {
    WCHAR buffer[256];
    LoadStringW(nullptr, id, buffer, 256);
    LoadStringW(nullptr, id, buffer, 1);
    LoadStringW(nullptr, id, buffer, 2);
    const WCHAR* direct = nullptr;
    const int length = LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&direct), 0);
    // The string itself: read it whole, so a short one shows.
    if (length > 0 && direct) {
        volatile WCHAR sum = 0;
        for (int i = 0; i < length; ++i) sum = sum + direct[i];
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    size = std::min(size, kScriptCapacity);
    std::memcpy(ZuntResourceScript, data, size);
    ZuntResourceScript[size] = '\0';

    std::string_view script(ZuntResourceScript, std::strlen(ZuntResourceScript));
    std::vector<UINT> ids(std::begin(kFixedIds), std::end(kFixedIds));
    while (!script.empty() && ids.size() < 32) {
        const std::size_t end = script.find('\n');
        const std::string_view line = script.substr(0, end);
        script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
        UINT id = 0;
        if (std::from_chars(line.data(), line.data() + line.size(), id).ec == std::errc()) ids.push_back(id);
    }
    for (UINT id : ids) Load(id);
    return 0;
}

// A resource script as a language module carries it, read through LoadStringW: a module
// is loaded by name for each input, the input written into its exported script, and every
// string id the script names is loaded into buffers of several sizes and by pointer; the
// module is then freed, so the next input's load parses its own script. Each menu the script
// names is loaded and walked to its entries' texts.
#include "fuzz_machine.h"

#include "dialogs/winmenu.h"
#include "modules/modules.h"
#include "modules/resources.h"
#include "windows.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {
constexpr std::size_t kScriptCapacity = 1 << 16;  // the module's buffer, less its terminator
constexpr UINT kFixedIds[] = {0, 1, 96, 65535, 65536};

void Load(HMODULE module, UINT id) {
    WCHAR buffer[256];
    LoadStringW(module, id, buffer, 256);
    LoadStringW(module, id, buffer, 1);
    LoadStringW(module, id, buffer, 2);
    const WCHAR* direct = nullptr;
    const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&direct), 0);
    // The string itself: read it whole, so a short one shows.
    if (length > 0 && direct) {
        volatile WCHAR sum = 0;
        for (int i = 0; i < length; ++i) sum = sum + direct[i];
    }
}

void WalkMenu(HMENU menu, int depth) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        WCHAR text[64];
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (HMENU popup = GetSubMenu(menu, i); popup && depth < 8) WalkMenu(popup, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zunt::fuzz::FuzzMachineRoot();  // the loader searches the machine and the build's modules
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HMODULE module = LoadLibraryW(u"zuntfuzzres.dll");
    if (!module) std::abort();
    auto* script = reinterpret_cast<char*>(GetProcAddress(module, "ZuntResourceScript"));
    if (!script) std::abort();
    size = std::min(size, kScriptCapacity);
    std::memcpy(script, data, size);
    script[size] = '\0';

    std::string_view text(script, std::strlen(script));
    std::vector<UINT> ids(std::begin(kFixedIds), std::end(kFixedIds)), menus;
    while (!text.empty() && ids.size() < 32) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        UINT id = 0;
        if (std::from_chars(line.data(), line.data() + line.size(), id).ec == std::errc()) ids.push_back(id);
        if (line.starts_with("[Menu ") && menus.size() < 8 &&
            std::from_chars(line.data() + 6, line.data() + line.size(), id).ec == std::errc())
            menus.push_back(id);
    }
    for (UINT id : ids) Load(module, id);
    for (UINT id : menus)
        if (HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(id))) {
            WalkMenu(menu, 0);
            DestroyMenu(menu);
        }
    FreeLibrary(module);
    return 0;
}

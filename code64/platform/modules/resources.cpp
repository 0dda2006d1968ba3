// LoadStringW over the resource script that a module's build embedded.
#include "modules/resources.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/text.h"
#include "modules/module_registry.h"
#include "modules/modules.h"
#include "strings/codepage.h"

namespace zunt::win {
namespace {

using StringTable = std::map<UINT, std::u16string>;

std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default: out += '\\'; out += text[i]; break;
        }
    }
    return out;
}

StringTable ParseStrings(std::string_view script) {
    StringTable table;
    bool inStrings = false;
    while (!script.empty()) {
        const std::size_t end = script.find('\n');
        std::string_view line = script.substr(0, end);
        script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            inStrings = line == "[Strings]";
            continue;
        }
        if (!inStrings) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        unsigned id = 0;
        const auto [p, ec] = std::from_chars(line.data(), line.data() + eq, id);
        if (ec != std::errc() || p != line.data() + eq || id > 0xFFFF) continue;
        std::u16string text;
        if (!CodePageToWide(CP_UTF8, Unescape(line.substr(eq + 1)), text)) continue;
        table[id] = std::move(text);
    }
    return table;
}

// Parsed scripts, by the script's address and text: a module loaded again at the same
// address with other resources gets a table of its own. Kept for the process's life, so
// the pointers handed out with bufferMax 0 stay valid. A lookup compares the script with
// the texts kept for its address in place (no copy per call).
// Each load of a module finds its table once; later calls find it by the load's serial.
struct ScriptCache {
    std::mutex lock;
    std::map<const char*, std::map<std::string, std::unique_ptr<StringTable>, std::less<>>> tables;
    std::map<uint64_t, const StringTable*> byLoad;
};

const StringTable* TableOf(HMODULE module) {
    static ScriptCache* cache = new ScriptCache;  // outlives modules detached at exit
    uint64_t serial = 0;
    const char* script = ModuleResourceScript(module, serial);
    if (!script) return nullptr;
    std::lock_guard<std::mutex> guard(cache->lock);
    if (auto known = cache->byLoad.find(serial); known != cache->byLoad.end()) return known->second;
    auto& parsed = cache->tables[script];
    const std::string_view text(script);
    auto it = parsed.find(text);
    if (it == parsed.end()) it = parsed.emplace(std::string(text), std::make_unique<StringTable>(ParseStrings(script))).first;
    cache->byLoad.emplace(serial, it->second.get());
    return it->second.get();
}

}  // namespace
}  // namespace zunt::win

using namespace zunt::win;

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
    if (!buffer || bufferMax < 0) {
        SetCallError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (bufferMax > 0) buffer[0] = 0;
    HMODULE module = instance ? instance : GetModuleHandleW(nullptr);
    const StringTable* table = TableOf(module);
    if (!table) {
        SetCallError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    const auto it = table->find(id);
    if (it == table->end() || it->second.empty()) {
        SetCallError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const std::u16string& text = it->second;
    if (bufferMax == 0) {
        *reinterpret_cast<const WCHAR**>(buffer) = text.c_str();
        return static_cast<int>(text.size());
    }
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(bufferMax) - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

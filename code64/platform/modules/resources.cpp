// LoadStringW over the resource script that a module's build embedded.
#include "modules/resources.h"

#include "base/errors.h"
#include "base/text.h"
#include "modules/module_registry.h"
#include "modules/modules.h"
#include "strings/codepage.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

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
// address with other resources gets a table of its own, and two loads of one script share
// theirs. A table lives while a load that found it stands, so the pointers handed out with
// bufferMax 0 stay valid as long as the module is loaded (as pointers into a module's image
// do on Windows). A lookup compares the script with the texts kept for its address in place
// (no copy per call). Each load of a module finds its table once; later calls find it by the
// load's serial.
struct SharedTable {
    std::unique_ptr<StringTable> table;
    std::size_t loads = 0;
};
using TablesOfAddress = std::map<std::string, SharedTable, std::less<>>;
struct LoadEntry {
    const char* script;
    TablesOfAddress::iterator shared;
};
struct ScriptCache {
    std::mutex lock;
    std::map<const char*, TablesOfAddress> tables;
    std::map<uint64_t, LoadEntry> byLoad;
};

ScriptCache& Cache() {
    static ScriptCache* cache = new ScriptCache;  // outlives modules detached at exit
    return *cache;
}

const StringTable* TableOf(HMODULE module) {
    ScriptCache& cache = Cache();
    uint64_t serial = 0;
    const char* script = ModuleResourceScript(module, serial);
    if (!script) return nullptr;
    std::lock_guard<std::mutex> guard(cache.lock);
    if (auto known = cache.byLoad.find(serial); known != cache.byLoad.end()) return known->second.shared->second.table.get();
    auto& parsed = cache.tables[script];
    const std::string_view text(script);
    auto it = parsed.find(text);
    if (it == parsed.end())
        it = parsed.emplace(std::string(text), SharedTable{std::make_unique<StringTable>(ParseStrings(text)), 0}).first;
    ++it->second.loads;
    cache.byLoad.emplace(serial, LoadEntry{script, it});
    return it->second.table.get();
}

}  // namespace

void ForgetModuleStrings(uint64_t serial) {
    ScriptCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    const auto load = cache.byLoad.find(serial);
    if (load == cache.byLoad.end()) return;
    const auto [script, shared] = load->second;
    cache.byLoad.erase(load);
    if (--shared->second.loads > 0) return;
    const auto address = cache.tables.find(script);
    address->second.erase(shared);
    if (address->second.empty()) cache.tables.erase(address);
}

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

#include "storage/fast_ini.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/handle_owners.h"
#include "core/sys_memory.h"
#include "language/resource_strings.h"
#include "paths/printer_paths.h"
#include "storage/path_compose.h"
#include "windows.h"

namespace {

// UTF-16 -> system code page, whole; empty for null.
std::string ToAnsi(const WCHAR* text) {
    if (!text || !text[0]) return {};
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1) return {};
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), needed, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(needed - 1));
    return narrow;
}

// A name must fit its 522-byte buffer whole: a cut name could address another section
// or key.
bool NameFits(const std::string& name) { return name.size() < kFastIniNameBytes; }

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The first n bytes of `text` equal `name` without regard to ASCII case. `text` is
// zero-terminated or at least n bytes long, so the compare stops at its end.
bool StartsWithFolded(const char* text, const std::string& name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (text[i] == '\0' || Fold(text[i]) != Fold(name[i])) return false;
    }
    return true;
}

// The start of the next line of zero-terminated text; at the terminating zero it stays
// on the zero, so a walk never steps past the buffer.
const char* NextLine(const char* p) {
    while (*p && *p != '\n') ++p;
    return *p ? p + 1 : p;
}

// The default in `out`; 0, so callers can tell it from a value that was found.
std::uint16_t GiveDefault(const WCHAR* defaultText, WCHAR* out, std::uint32_t capacity) {
    if (!out || capacity == 0) return 0;
    std::fill_n(out, capacity, WCHAR{0});
    std::uint32_t n = 0;
    if (defaultText)
        while (n + 1 < capacity && defaultText[n]) {
            out[n] = defaultText[n];
            ++n;
        }
    return 0;
}

// Appends bytes when they fit, else leaves the block as it was.
BOOL AppendLine(std::uint32_t* length, char* block, std::uint32_t capacity, const std::string& line) {
    if (!length || !block || *length > capacity || line.size() > capacity - *length) return FALSE;
    std::memcpy(block + *length, line.data(), line.size());
    *length += static_cast<std::uint32_t>(line.size());
    return TRUE;
}

bool WriteAll(HANDLE file, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written != chunk) return false;
        data += chunk;
        size -= chunk;
    }
    return true;
}

}  // namespace

char* FastIniReadFile(const WCHAR* path) {
    if (!PathIsAbsolute(path)) return nullptr;
    ScopedFile file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!file) return nullptr;
    LARGE_INTEGER size{};
    // The buffer's size and the reads are 32-bit: a larger file is no settings file.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || size.QuadPart >= 0xFFFFFFFFll) return nullptr;
    const auto bytes = static_cast<DWORD>(size.QuadPart);
    SysMemoryPtr<char> buffer(static_cast<char*>(SysAllocZeroed(static_cast<std::size_t>(bytes) + 1)));
    if (!buffer) return nullptr;
    DWORD read = 0;
    if (bytes > 0 && (!ReadFile(file.get(), buffer.get(), bytes, &read, nullptr) || read != bytes)) return nullptr;
    return buffer.release();
}

void FastIniFree(char* buffer) { SysFreeMemory(buffer); }

const char* FastIniFindSection(const WCHAR* section, const char* buffer) {
    if (!section || !buffer) return nullptr;
    const std::string name = ToAnsi(section);
    if (!NameFits(name)) return nullptr;
    for (const char* line = buffer; *line; line = NextLine(line)) {
        if (line[0] == '[' && StartsWithFolded(line + 1, name) && line[1 + name.size()] == ']')
            return NextLine(line);
    }
    return nullptr;
}

std::uint16_t FastIniGetString(const WCHAR* key, const WCHAR* defaultText, WCHAR* out, std::uint32_t capacity,
                               const char* section, std::uint32_t* position) {
    if (!section) {
        if (position) *position = 0;
        return GiveDefault(defaultText, out, capacity);
    }
    if (!position || !key || !out || capacity == 0) return GiveDefault(defaultText, out, capacity);
    const std::string name = ToAnsi(key);
    if (name.empty() || !NameFits(name)) return GiveDefault(defaultText, out, capacity);

    const char* const start = section + *position;
    const char* line = start;
    bool secondPass = false;
    for (;;) {
        if (*line == '[' || *line == '\0') {
            if (secondPass) {
                *position = 0;
                return GiveDefault(defaultText, out, capacity);
            }
            secondPass = true;
            line = section;
            if (line == start) return GiveDefault(defaultText, out, capacity);  // a full circle already
            continue;
        }
        if (StartsWithFolded(line, name) && line[name.size()] == '=') {
            const char* value = line + name.size() + 1;
            std::size_t n = 0;
            while (value[n] && value[n] != '\r' && value[n] != '\n') ++n;
            if (n == 0) break;  // an empty value reads as missing
            const std::size_t copied = std::min<std::size_t>(n, capacity - 1);
            const std::string text(value, copied);
            ResAnsiToWide(out, text.c_str(), static_cast<std::int32_t>(std::min<std::uint32_t>(capacity, 0x7FFFFFFF)));
            *position = static_cast<std::uint32_t>(NextLine(value + n) - section);
            return static_cast<std::uint16_t>(std::min<std::size_t>(copied, 0xFFFF));
        }
        line = NextLine(line);
        if (secondPass && line == start) return GiveDefault(defaultText, out, capacity);
    }
    // The key is there with an empty value: the lookup goes on from the next line.
    *position = static_cast<std::uint32_t>(NextLine(line) - section);
    return GiveDefault(defaultText, out, capacity);
}

std::int32_t FastIniGetInt(const WCHAR* key, std::int32_t defaultNumber, const char* section,
                           std::uint32_t* position) {
    WCHAR text[11] = {};
    if (FastIniGetString(key, u"", text, 11, section, position) == 0) return defaultNumber;
    std::string narrow;
    for (const WCHAR* p = text; *p; ++p) narrow.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    return static_cast<std::int32_t>(std::strtol(narrow.c_str(), nullptr, 10));
}

BOOL FastIniBeginSection(std::uint32_t* length, const WCHAR* section, char* block, std::uint32_t capacity) {
    if (!length || !block) return FALSE;
    const std::string name = ToAnsi(section);
    if (name.empty()) return TRUE;
    if (!NameFits(name)) return FALSE;
    return AppendLine(length, block, capacity, "[" + name + "]\r\n");
}

BOOL FastIniAppendKey(std::uint32_t* length, const WCHAR* key, const WCHAR* value, char* block,
                      std::uint32_t capacity) {
    if (!length || !block) return FALSE;
    const std::string name = ToAnsi(key);
    if (name.empty()) return TRUE;
    if (!NameFits(name)) return FALSE;
    std::string text = ToAnsi(value);
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return AppendLine(length, block, capacity, name + "=" + text + "\r\n");
}

BOOL FastIniReplaceSection(DriverContext* ctx, const WCHAR* file, const WCHAR* section, const char* block,
                           std::uint32_t blockLength) {
    if (!ctx || !file || !section || !block) return FALSE;
    const std::string name = ToAnsi(section);
    if (!NameFits(name)) return FALSE;

    std::vector<char> old;
    {
        ScopedFile in(CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
        if (!in) {
            // Rewriting a file whose other sections could not be read would lose them.
            CtxSetLastError(ctx, static_cast<std::int32_t>(GetLastError()));
            return FALSE;
        }
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(in.get(), &size) || size.QuadPart < 0 || size.QuadPart >= 0xFFFFFFFFll) return FALSE;
        old.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        if (!old.empty() && (!ReadFile(in.get(), old.data(), static_cast<DWORD>(old.size()), &read, nullptr) ||
                             read != old.size()))
            return FALSE;
    }

    std::uint32_t oldLength = 0;
    const char* oldBlock =
        FastIniFindSectionBlock(name.c_str(), old.data(), static_cast<std::uint32_t>(old.size()), &oldLength);
    std::vector<char> content(block, block + blockLength);
    if (oldBlock) {
        const std::size_t at = static_cast<std::size_t>(oldBlock - old.data());
        content.insert(content.end(), old.begin(), old.begin() + static_cast<std::ptrdiff_t>(at));
        content.insert(content.end(), old.begin() + static_cast<std::ptrdiff_t>(at + oldLength), old.end());
    } else {
        content.insert(content.end(), old.begin(), old.end());
    }

    ScopedFile out(CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) {
        CtxSetLastError(ctx, static_cast<std::int32_t>(GetLastError()));
        return FALSE;
    }
    if (WriteAll(out.get(), content.data(), content.size())) return TRUE;
    // A half-written file would lose the other sections: put the old content back.
    const DWORD error = GetLastError();
    if (SetFilePointer(out.get(), 0, nullptr, FILE_BEGIN) == 0 && WriteAll(out.get(), old.data(), old.size()))
        SetEndOfFile(out.get());
    SetLastError(error);
    return FALSE;
}

const char* FastIniFindSectionBlock(const char* section, const char* content, std::uint32_t length,
                                    std::uint32_t* blockLength) {
    if (blockLength) *blockLength = 0;
    if (!section || !content) return nullptr;
    const std::string name(section);
    // The start of the line after `at`, never past the end of the content.
    const auto next = [&](std::uint32_t at) {
        while (at < length && content[at] != '\n') ++at;
        return at < length ? at + 1 : length;
    };
    const auto isHeader = [&](std::uint32_t at) {
        if (at >= length || content[at] != '[') return false;
        if (length - at - 1 < name.size() + 1) return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (Fold(content[at + 1 + i]) != Fold(name[i])) return false;
        return content[at + 1 + name.size()] == ']';
    };
    for (std::uint32_t at = 0; at < length; at = next(at)) {
        if (!isHeader(at)) continue;
        std::uint32_t end = next(at);
        while (end < length && content[end] != '[') end = next(end);
        if (blockLength) *blockLength = end - at;
        return content + at;
    }
    return nullptr;
}

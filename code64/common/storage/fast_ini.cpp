#include "storage/fast_ini.h"

#include "core/ansi_text.h"
#include "core/handle_owners.h"
#include "core/sys_memory.h"
#include "storage/path_compose.h"
#include "storage/printer_paths.h"

#include "windows.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// UTF-16 -> system code page, whole, appended to `out`; nothing for null or empty.
void AppendAnsi(std::string& out, const WCHAR* text) {
    if (!text || !text[0]) return;
    // A short text (every key, most values) converts in one call into room for the longest
    // text a code page makes of it (four bytes a unit); a longer one is sized first.
    constexpr std::size_t kShortUnits = 128;
    if (std::char_traits<WCHAR>::length(text) < kShortUnits) {
        char narrow[kShortUnits * 4 + 1];
        const int written = WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
        if (written > 1) out.append(narrow, static_cast<std::size_t>(written - 1));
        return;
    }
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1) return;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, out.data() + at, needed, nullptr, nullptr);
    out.resize(at + static_cast<std::size_t>(needed - 1));
}

std::string ToAnsi(const WCHAR* text) {
    std::string narrow;
    AppendAnsi(narrow, text);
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
    p += std::strcspn(p, "\n");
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

// Leading blanks, a sign and decimal digits; beyond 32 bits the result saturates, as
// the C runtime's conversion does.
std::int32_t SaturatedDecimal(const WCHAR* text) {
    while (*text == u' ' || *text == u'\t') ++text;
    bool negative = false;
    if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
    std::int64_t value = 0;
    const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
    for (; *text >= u'0' && *text <= u'9'; ++text) value = std::min(limit, value * 10 + (*text - u'0'));
    return static_cast<std::int32_t>(negative ? -value : value);
}

// The next rewrite's write fails (test switch).
std::atomic<bool> failNextRewriteWrite{false};
std::atomic<std::uint64_t> fileReads{0};
std::atomic<std::uint64_t> fileRewrites{0};

}  // namespace

char* FastIniReadFile(const WCHAR* path) {
    if (!PathIsAbsolute(path)) return nullptr;
    // Existing files only: paths come from shared INI files and package lists, and a
    // read must not leave a file behind.
    ScopedFile file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return static_cast<char*>(SysAllocZeroed(1));
        return nullptr;
    }
    LARGE_INTEGER size{};
    // The buffer's size and the reads are 32-bit: a larger file is no settings file.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || size.QuadPart >= 0xFFFFFFFFll) return nullptr;
    const auto bytes = static_cast<DWORD>(size.QuadPart);
    // Filled whole by the read below (a short read gives no buffer), so not zeroed first.
    SysMemoryPtr<char> buffer(static_cast<char*>(SysAllocUnfilled(static_cast<std::size_t>(bytes) + 1)));
    if (!buffer) return nullptr;
    buffer.get()[bytes] = '\0';
    DWORD read = 0;
    if (bytes > 0 && (!ReadFile(file.get(), buffer.get(), bytes, &read, nullptr) || read != bytes)) return nullptr;
    ++fileReads;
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
    // The key and the value in the thread's own buffers, which keep their room from one
    // lookup to the next (a load looks up a thousand keys).
    thread_local std::string name;
    thread_local std::string text;
    name.clear();
    AppendAnsi(name, key);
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
            const std::size_t n = std::strcspn(value, "\r\n");
            if (n == 0) break;  // an empty value reads as missing
            const std::size_t copied = std::min<std::size_t>(n, capacity - 1);
            text.assign(value, copied);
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
    return SaturatedDecimal(text);
}

namespace {

// The line a section header or a key adds to a block, for the fixed block and the growing
// one alike: an empty name adds nothing (an empty line), a name that does not fit is
// refused (nullopt), a value's line ends become blanks.
std::optional<std::string> SectionLine(const WCHAR* section) {
    const std::string name = ToAnsi(section);
    if (name.empty()) return std::string();
    if (!NameFits(name)) return std::nullopt;
    return "[" + name + "]\r\n";
}

enum class LineMade { Nothing, Refused, Made };

// Appends a key's line to `out` in place (no line of its own is made first: a save adds a
// thousand); for an empty key (Nothing) or a key too long (Refused) `out` stays as it was.
LineMade AppendKeyLine(std::string& out, const WCHAR* key, const WCHAR* value) {
    const std::size_t mark = out.size();
    AppendAnsi(out, key);
    const std::size_t nameBytes = out.size() - mark;
    if (nameBytes == 0) return LineMade::Nothing;
    if (nameBytes >= kFastIniNameBytes) {
        out.resize(mark);
        return LineMade::Refused;
    }
    out += '=';
    const std::size_t valueAt = out.size();
    AppendAnsi(out, value);
    for (auto c = out.begin() + static_cast<std::ptrdiff_t>(valueAt); c != out.end(); ++c)
        if (*c == '\r' || *c == '\n') *c = ' ';
    out += "\r\n";
    return LineMade::Made;
}

}  // namespace

BOOL FastIniBeginSection(std::uint32_t* length, const WCHAR* section, char* block, std::uint32_t capacity) {
    if (!length || !block) return FALSE;
    const std::optional<std::string> line = SectionLine(section);
    if (!line) return FALSE;
    return line->empty() || AppendLine(length, block, capacity, *line);
}

BOOL FastIniAppendKey(std::uint32_t* length, const WCHAR* key, const WCHAR* value, char* block,
                      std::uint32_t capacity) {
    if (!length || !block) return FALSE;
    // The line is made in the thread's own buffer, which keeps its room from line to line.
    thread_local std::string line;
    line.clear();
    switch (AppendKeyLine(line, key, value)) {
        case LineMade::Nothing: return TRUE;
        case LineMade::Refused: return FALSE;
        case LineMade::Made: break;
    }
    return AppendLine(length, block, capacity, line);
}

BOOL FastIniBlock::BeginSection(const WCHAR* section) {
    const std::optional<std::string> line = SectionLine(section);
    if (!line) return FALSE;
    if (text_.capacity() < kFastIniBlockCapacity) text_.reserve(kFastIniBlockCapacity);
    text_ += *line;
    return TRUE;
}

BOOL FastIniBlock::AppendKey(const WCHAR* key, const WCHAR* value) {
    return AppendKeyLine(text_, key, value) == LineMade::Refused ? FALSE : TRUE;
}

BOOL FastIniReplaceSection(DriverContext* ctx, const WCHAR* file, const WCHAR* section, const char* block,
                           std::uint32_t blockLength) {
    if (!ctx || !file || !section || !block) return FALSE;
    const std::string name = ToAnsi(section);
    if (!NameFits(name)) return FALSE;
    const auto fail = [ctx](DWORD error) {
        CtxSetLastError(ctx, static_cast<std::int32_t>(error));
        return FALSE;
    };

    // No profile write may land between the read and the rename.
    std::unique_ptr<void, void (*)(void*)> iniLock(ZuntLockProfileFile(file), [](void* lock) {
        ZuntUnlockProfileFile(lock);
    });
    if (!iniLock) return fail(GetLastError());

    // The old content, through an open that fails where creating the file would
    // (no write right, read-only, another writer holding it).
    std::vector<char> old;
    {
        ScopedFile in(CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (in) {
            LARGE_INTEGER size{};
            if (!GetFileSizeEx(in.get(), &size) || size.QuadPart < 0 || size.QuadPart >= 0xFFFFFFFFll)
                return fail(ERROR_ARITHMETIC_OVERFLOW);
            old.resize(static_cast<std::size_t>(size.QuadPart));
            DWORD read = 0;
            if (!old.empty() && (!ReadFile(in.get(), old.data(), static_cast<DWORD>(old.size()), &read, nullptr) ||
                                 read != old.size()))
                return fail(GetLastError());
        } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            return fail(GetLastError());
        }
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

    if (content.size() > MAXDWORD) return fail(ERROR_ARITHMETIC_OVERFLOW);
    if (failNextRewriteWrite.exchange(false)) return fail(ERROR_WRITE_FAULT);
    // The old file becomes the new one in one step, keeping its attributes and security;
    // the new content is written outside the file's folder, so a save cut short (a
    // killed program, a lost machine) leaves the old file and nothing beside it.
    if (!ZuntReplaceFileWhole(file, content.data(), static_cast<DWORD>(content.size()))) return fail(GetLastError());
    ++fileRewrites;
    return TRUE;
}

void FastIniFailNextRewriteWrite() { failNextRewriteWrite = true; }

FastIniFileCounts FastIniGetFileCounts() { return {fileReads.load(), fileRewrites.load()}; }

const char* FastIniFindSectionBlock(const char* section, const char* content, std::uint32_t length,
                                    std::uint32_t* blockLength) {
    if (blockLength) *blockLength = 0;
    if (!section || !content) return nullptr;
    const std::string name(section);
    // The start of the line after `at`, never past the end of the content.
    const auto next = [&](std::uint32_t at) {
        if (at >= length) return length;
        const void* end = std::memchr(content + at, '\n', length - at);
        return end ? static_cast<std::uint32_t>(static_cast<const char*>(end) - content) + 1 : length;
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

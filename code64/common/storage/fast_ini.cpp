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
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// UTF-16 -> system code page, whole, appended to `out`; nothing for null or empty.
void AppendAnsi(std::string& out, const WCHAR* text) {
    if (!text || !text[0]) return;
    // ASCII is the same bytes in every code page: the common case (every key, most values)
    // takes no conversion call.
    const std::size_t at = out.size();
    for (const WCHAR* c = text;; ++c) {
        if (*c == 0) return;
        if (*c >= 0x80) break;
        out += static_cast<char>(*c);
    }
    out.resize(at);
    // Any other short text converts in one call into room for the longest text a code
    // page makes of it (four bytes a unit); a longer one is sized first.
    constexpr std::size_t kShortUnits = 128;
    if (std::char_traits<WCHAR>::length(text) < kShortUnits) {
        char narrow[kShortUnits * 4 + 1];
        const int written = WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
        if (written > 1) out.append(narrow, static_cast<std::size_t>(written - 1));
        return;
    }
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1) return;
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

namespace {

// The key and the value in the thread's own buffers, which keep their room from one
// lookup to the next (a load looks up a thousand keys). The name is empty when the key
// cannot be looked up (empty or too long).
const std::string& KeyName(const WCHAR* key) {
    thread_local std::string name;
    name.clear();
    AppendAnsi(name, key);
    if (!NameFits(name)) name.clear();
    return name;
}

bool IsKeyLine(const char* line, const std::string& name) {
    return StartsWithFolded(line, name) && line[name.size()] == '=';
}

// The key line a lookup from section + position finds: the first at or after the position
// up to the section's end, else the first from the section's start back to the position.
// Not found: null, with *restart set when the second part ran into the section's end
// (the position was not the start of one of the section's lines).
const char* ScanForKey(const char* section, std::uint32_t position, const std::string& name, bool* restart) {
    *restart = false;
    const char* const start = section + position;
    const char* line = start;
    bool secondPass = false;
    for (;;) {
        if (*line == '[' || *line == '\0') {
            if (secondPass) {
                *restart = true;
                return nullptr;
            }
            secondPass = true;
            line = section;
            if (line == start) return nullptr;  // a full circle already
            continue;
        }
        if (IsKeyLine(line, name)) return line;
        line = NextLine(line);
        if (secondPass && line == start) return nullptr;
    }
}

// The answer for the key line found: its value, or the default for an empty value, with
// the position at the start of the next line either way.
std::uint16_t GiveValue(const char* section, const char* line, std::size_t nameSize, const WCHAR* defaultText,
                        WCHAR* out, std::uint32_t capacity, std::uint32_t* position) {
    const char* value = line + nameSize + 1;
    const std::size_t n = std::strcspn(value, "\r\n");
    if (n == 0) {  // an empty value reads as missing; the lookup goes on from the next line
        *position = static_cast<std::uint32_t>(NextLine(line) - section);
        return GiveDefault(defaultText, out, capacity);
    }
    const std::size_t copied = std::min<std::size_t>(n, capacity - 1);
    if (std::all_of(value, value + copied, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // ASCII reads as it stands in every code page: no conversion buffer.
        std::transform(value, value + copied, out, [](char c) { return static_cast<WCHAR>(c); });
        out[copied] = 0;
        out[std::min<std::uint32_t>(capacity, 0x7FFFFFFF) - 1] = 0;  // as the conversion leaves the buffer
    } else {
        thread_local std::string text;
        text.assign(value, copied);
        ResAnsiToWide(out, text.c_str(), static_cast<std::int32_t>(std::min<std::uint32_t>(capacity, 0x7FFFFFFF)));
    }
    *position = static_cast<std::uint32_t>(NextLine(value + n) - section);
    return static_cast<std::uint16_t>(std::min<std::size_t>(copied, 0xFFFF));
}

// The scan of a lookup, whole: the answer and the position it leaves.
std::uint16_t ScanLookup(const std::string& name, const WCHAR* defaultText, WCHAR* out, std::uint32_t capacity,
                         const char* section, std::uint32_t* position) {
    bool restart = false;
    if (const char* line = ScanForKey(section, *position, name, &restart))
        return GiveValue(section, line, name.size(), defaultText, out, capacity, position);
    if (restart) *position = 0;
    return GiveDefault(defaultText, out, capacity);
}

// A cursor's lookups look this many lines on from the position before they turn to the
// index: a walk in the order the file was written finds its keys there.
constexpr int kLinesBeforeIndex = 8;

// The first part of ScanForKey, at most kLinesBeforeIndex lines: the key line, or null.
const char* ScanNearPosition(const char* start, const std::string& name) {
    const char* line = start;
    for (int n = 0; n < kLinesBeforeIndex && *line != '[' && *line != '\0'; ++n, line = NextLine(line))
        if (IsKeyLine(line, name)) return line;
    return nullptr;
}

}  // namespace

// The section's key lines by key, compared as IsKeyLine compares: the key of a line is its
// text up to its first '=', folded. A name holding '=' or a line end can match a line
// another way, so such a name is never looked up here.
class FastIniCursor::KeyIndex {
 public:
    explicit KeyIndex(const char* section) : section_(section) {
        std::size_t lines = 0;
        const char* line = section;
        for (; *line != '[' && *line != '\0'; line = NextLine(line)) ++lines;
        end_ = static_cast<std::uint32_t>(line - section);
        lines_.reserve(lines);
        std::size_t slots = 16;
        while (slots < 2 * lines) slots *= 2;
        slots_.assign(slots, Slot{});
        for (line = section; *line != '[' && *line != '\0';) {
            const std::size_t n = std::strcspn(line, "=\n");
            const char* next = line[n] == '\n' ? line + n + 1 : NextLine(line + n);
            if (line[n] == '=' && n > 0) Add(static_cast<std::uint32_t>(line - section), std::string_view(line, n));
            line = next;
        }
    }

    // Whether a lookup of `name` from `position` can be answered here: the position is
    // the start of one of the section's lines or its end, and the name matches lines only
    // by their key.
    bool Answers(const std::string& name, std::uint32_t position) const {
        if (position > end_ || (position > 0 && position < end_ && section_[position - 1] != '\n')) return false;
        return name.find_first_of("=\n") == std::string::npos;
    }

    // The key line ScanForKey finds from `position` (one Answers accepts), or null.
    const char* Find(const std::string& name, std::uint32_t position) const {
        const std::string_view key(name);
        const std::uint32_t hash = HashOf(key);
        for (std::size_t s = hash & (slots_.size() - 1);; s = (s + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[s];
            if (slot.line == kNone) return nullptr;
            if (slot.hash != hash || !SameKey(slot.line, key)) continue;
            for (std::uint32_t e = slot.line; e != kNone; e = lines_[e].next)
                if (lines_[e].at >= position) return section_ + lines_[e].at;
            return section_ + lines_[slot.line].at;
        }
    }

 private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    struct Line {
        std::uint32_t at;      // the line's offset in the section
        std::uint32_t length;  // its key's bytes
        std::uint32_t next;    // the next line of the same key, or kNone
        std::uint32_t last;    // of a key's first line: the key's last line so far
    };
    // Open addressing over at least twice the lines: a key's first line and its hash.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t line = kNone;
    };

    static std::uint32_t HashOf(std::string_view key) {
        std::uint32_t h = 2166136261u;
        for (const char c : key) h = (h ^ static_cast<unsigned char>(Fold(c))) * 16777619u;
        return h;
    }
    bool SameKey(std::uint32_t line, std::string_view key) const {
        if (lines_[line].length != key.size()) return false;
        const char* text = section_ + lines_[line].at;
        for (std::size_t i = 0; i < key.size(); ++i)
            if (Fold(text[i]) != Fold(key[i])) return false;
        return true;
    }
    void Add(std::uint32_t at, std::string_view key) {
        const auto line = static_cast<std::uint32_t>(lines_.size());
        lines_.push_back({at, static_cast<std::uint32_t>(key.size()), kNone, line});
        const std::uint32_t hash = HashOf(key);
        for (std::size_t s = hash & (slots_.size() - 1);; s = (s + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[s];
            if (slot.line == kNone) {
                slot = {hash, line};
                return;
            }
            if (slot.hash == hash && SameKey(slot.line, key)) {
                Line& first = lines_[slot.line];
                lines_[first.last].next = line;
                first.last = line;
                return;
            }
        }
    }

    const char* section_;
    std::uint32_t end_ = 0;  // the offset of the line that ends the section (or of the zero)
    std::vector<Line> lines_;
    std::vector<Slot> slots_;
};

FastIniCursor::FastIniCursor(const char* section) : section_(section) {}
FastIniCursor::~FastIniCursor() = default;

const FastIniCursor::KeyIndex* FastIniCursor::Index() {
    if (!indexed_) {
        indexed_ = true;
        try {
            index_ = std::make_unique<KeyIndex>(section_);
        } catch (const std::bad_alloc&) {
            index_.reset();  // the lookups scan, as without a cursor
        }
    }
    return index_.get();
}

std::uint16_t FastIniGetString(const WCHAR* key, const WCHAR* defaultText, WCHAR* out, std::uint32_t capacity,
                               const char* section, std::uint32_t* position) {
    if (!section) {
        if (position) *position = 0;
        return GiveDefault(defaultText, out, capacity);
    }
    if (!position || !key || !out || capacity == 0) return GiveDefault(defaultText, out, capacity);
    const std::string& name = KeyName(key);
    if (name.empty()) return GiveDefault(defaultText, out, capacity);
    return ScanLookup(name, defaultText, out, capacity, section, position);
}

std::uint16_t FastIniGetString(const WCHAR* key, const WCHAR* defaultText, WCHAR* out, std::uint32_t capacity,
                               FastIniCursor& cursor) {
    const char* section = cursor.section();
    std::uint32_t* position = &cursor.position();
    if (!section) {
        *position = 0;
        return GiveDefault(defaultText, out, capacity);
    }
    if (!key || !out || capacity == 0) return GiveDefault(defaultText, out, capacity);
    const std::string& name = KeyName(key);
    if (name.empty()) return GiveDefault(defaultText, out, capacity);
    if (!cursor.Indexed())
        if (const char* line = ScanNearPosition(section + *position, name))
            return GiveValue(section, line, name.size(), defaultText, out, capacity, position);
    const FastIniCursor::KeyIndex* index = cursor.Index();
    if (!index || !index->Answers(name, *position))
        return ScanLookup(name, defaultText, out, capacity, section, position);
    if (const char* line = index->Find(name, *position))
        return GiveValue(section, line, name.size(), defaultText, out, capacity, position);
    return GiveDefault(defaultText, out, capacity);  // a miss from a line's start keeps the position
}

std::int32_t FastIniGetInt(const WCHAR* key, std::int32_t defaultNumber, const char* section,
                           std::uint32_t* position) {
    WCHAR text[11] = {};
    if (FastIniGetString(key, u"", text, 11, section, position) == 0) return defaultNumber;
    return SaturatedDecimal(text);
}

std::int32_t FastIniGetInt(const WCHAR* key, std::int32_t defaultNumber, FastIniCursor& cursor) {
    WCHAR text[11] = {};
    if (FastIniGetString(key, u"", text, 11, cursor) == 0) return defaultNumber;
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
    return FastIniReplaceSection(ctx, file, section, block, blockLength, nullptr);
}

BOOL FastIniReplaceSection(DriverContext* ctx, const WCHAR* file, const WCHAR* section, const char* block,
                           std::uint32_t blockLength, const FastIniBlockFinish& finish) {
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
    std::string content(block, blockLength);
    const std::size_t restAt = content.size();
    if (oldBlock) {
        const std::size_t at = static_cast<std::size_t>(oldBlock - old.data());
        content.append(old.data(), at);
        content.append(old.data() + at + oldLength, old.size() - at - oldLength);
    } else {
        content.append(old.data(), old.size());
    }
    if (finish) {
        std::string head = content.substr(0, restAt);
        finish(head, std::string_view(content).substr(restAt));
        content.replace(0, restAt, head);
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

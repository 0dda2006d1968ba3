#include "settingsfiles/default_section.h"

#include "core/sys_memory.h"
#include "install/default_keys.h"
#include "items/devmode_copies.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "printer/printer_info.h"
#include "rules/devmode_upgrade.h"
#include "settingsfiles/condition_sections.h"
#include "settingsfiles/settings_files.h"
#include "settingsfiles/settings_packages.h"
#include "storage/data_folders.h"
#include "storage/fast_ini.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/lock_data.h"
#include "storage/path_compose.h"
#include "storage/printer_paths.h"
#include "storage/settings_items.h"
#include "validation/value_checks.h"

#include "windows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint16_t kMachineIdItem = 35;
constexpr std::uint16_t kValidatedFirst = 35;
constexpr std::uint16_t kValidatedLast = 696;

bool IsFontTableItem(std::uint32_t id) { return id >= ITM_zdmFontTableNum && id <= ITM_zdmOptionFont; }
bool IsLogCodeItem(std::uint32_t id) { return id >= ITM_zdmServerLogCode && id <= ITM_zdmLogCode; }

// The six font-table members as they were before a transfer, put back at its end; a write
// sees them as 0 in between.
class FontTablesKept {
 public:
    FontTablesKept(DriverContext* ctx, bool zero) {
        for (std::uint16_t id = ITM_zdmFontTableNum; id <= ITM_zdmOptionFont; ++id) {
            Member& m = members_[id - ITM_zdmFontTableNum];
            const ItemDescriptor* item = ItmFindDescriptor(ctx, id);
            m.at = item ? ItmGetMemberAddress(ctx, item) : nullptr;
            m.size = item ? std::min<std::size_t>(ItmTypeSize(item->type), sizeof m.kept) : 0;
            if (!m.at || m.size == 0) {
                m.at = nullptr;
                continue;
            }
            std::memcpy(m.kept, m.at, m.size);
            if (zero) std::memset(m.at, 0, m.size);
        }
    }
    ~FontTablesKept() {
        for (const Member& m : members_)
            if (m.at) std::memcpy(m.at, m.kept, m.size);
    }
    FontTablesKept(const FontTablesKept&) = delete;
    FontTablesKept& operator=(const FontTablesKept&) = delete;

 private:
    struct Member {
        std::uint8_t* at = nullptr;
        std::size_t size = 0;
        std::uint8_t kept[8] = {};
    };
    std::array<Member, 6> members_{};
};

char16_t LowerChar(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Keys compared as their A-Z lowered forms, without making them.
struct LowerHash {
    std::size_t operator()(std::u16string_view key) const {
        std::size_t hash = 14695981039346656037ull;
        for (const char16_t c : key) hash = (hash ^ LowerChar(c)) * 1099511628211ull;
        return hash;
    }
};
struct LowerEqual {
    bool operator()(std::u16string_view a, std::u16string_view b) const {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (LowerChar(a[i]) != LowerChar(b[i])) return false;
        return true;
    }
};

std::u16string_view KeyOfLine(std::u16string_view line) {
    const std::size_t equals = line.find(u'=');
    std::u16string_view key = line.substr(0, equals == std::u16string_view::npos ? line.size() : equals);
    while (!key.empty() && (key.back() == u' ' || key.back() == u'\t')) key.remove_suffix(1);
    return key;
}

// "key=value" lines made by the item store's block writer (ANSI, CR LF) as UTF-16 lines,
// held in one pool: a block of hundreds of lines costs two blocks, not one per line.
class WideLines {
 public:
    explicit WideLines(std::string_view block) {
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        spans.reserve(block.size() / 16);
        pool_.reserve(block.size());
        std::size_t at = 0;
        while (at < block.size()) {
            std::size_t end = block.find('\n', at);
            if (end == std::string_view::npos) end = block.size();
            std::size_t stop = end;
            if (stop > at && block[stop - 1] == '\r') --stop;
            if (stop > at) {
                const std::size_t from = pool_.size();
                AppendDecoded(block.substr(at, stop - at));
                spans.emplace_back(from, pool_.size() - from);
            }
            at = end + 1;
        }
        lines_.reserve(spans.size());
        for (const auto& [from, size] : spans) lines_.push_back(std::u16string_view(pool_).substr(from, size));
    }
    WideLines(const WideLines&) = delete;
    WideLines& operator=(const WideLines&) = delete;
    const std::vector<std::u16string_view>& lines() const { return lines_; }

 private:
    void AppendDecoded(std::string_view bytes) {
        const std::size_t at = pool_.size();
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            pool_.resize(at + bytes.size());
            std::transform(bytes.begin(), bytes.end(), pool_.begin() + static_cast<std::ptrdiff_t>(at),
                           [](char c) { return static_cast<char16_t>(c); });
            return;
        }
        const int size = static_cast<int>(bytes.size());
        const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
        if (n <= 0) return;
        pool_.resize(at + static_cast<std::size_t>(n));
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, pool_.data() + at, n);
    }

    std::u16string pool_;
    std::vector<std::u16string_view> lines_;
};

}  // namespace

std::vector<std::u16string> SfileBlockLines(const FastIniBlock& block) {
    const WideLines wide(std::string_view(block.data(), block.size()));
    return std::vector<std::u16string>(wide.lines().begin(), wide.lines().end());
}

namespace {

// A section's lines (as GetPrivateProfileSectionW gives them) with `lines` merged in: a
// key already there takes its new line in place of its first line, the others follow in
// the order their keys first come, each as its last line; keys are told apart ignoring
// the case of A-Z. The result's lines stand where they are (the section's, the caller's).
std::vector<std::u16string_view> MergeLines(const std::vector<std::u16string_view>& section,
                                            const std::vector<std::u16string_view>& lines) {
    // Only the caller's few keys are looked up: each line of the section is hashed once.
    // The keys sit in one open-addressed table of places in `keys`, in the order they
    // first come, so a merge costs a few blocks however many lines it has.
    struct Key {
        std::u16string_view key;
        std::u16string_view last;  // the key's last line
        bool placed = false;       // it replaced a line of the section
    };
    std::vector<Key> keys;
    keys.reserve(lines.size());
    std::size_t capacity = 16;
    while (capacity < 2 * lines.size()) capacity *= 2;
    const std::size_t mask = capacity - 1;
    std::vector<std::uint32_t> slots(capacity, 0);  // a place in `keys` plus one; 0 is free
    const auto slotOf = [&](std::u16string_view key) -> std::uint32_t& {
        std::size_t at = LowerHash{}(key) & mask;
        while (slots[at] != 0 && !LowerEqual{}(keys[slots[at] - 1].key, key)) at = (at + 1) & mask;
        return slots[at];
    };
    for (const std::u16string_view line : lines) {
        const std::u16string_view key = KeyOfLine(line);
        std::uint32_t& slot = slotOf(key);
        if (slot == 0) {
            keys.push_back(Key{key, line, false});
            slot = static_cast<std::uint32_t>(keys.size());
        } else {
            keys[slot - 1].last = line;
        }
    }
    std::vector<std::u16string_view> merged;
    merged.reserve(section.size() + lines.size());
    for (const std::u16string_view line : section) {
        const std::uint32_t slot = slotOf(KeyOfLine(line));
        if (slot == 0 || keys[slot - 1].placed) {
            merged.push_back(line);
            continue;
        }
        keys[slot - 1].placed = true;
        merged.push_back(keys[slot - 1].last);
    }
    for (const Key& k : keys)
        if (!k.placed) merged.push_back(k.last);
    return merged;
}

bool SameLines(const std::vector<std::u16string_view>& a, const std::vector<std::u16string_view>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool IsBlankChar(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view TrimBlanks(std::u16string_view s) {
    while (!s.empty() && IsBlankChar(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlankChar(s.back())) s.remove_suffix(1);
    return s;
}

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One line's bytes (without its line end) as the machine's ANSI code page reads them.
void DecodeLine(std::string_view bytes, std::u16string& out) {
    out.clear();
    if (IsAscii(bytes)) {
        // Widened in place: an assign from bytes would build a temporary string per line.
        out.resize(bytes.size());
        std::transform(bytes.begin(), bytes.end(), out.begin(), [](char c) { return static_cast<char16_t>(c); });
        return;
    }
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, out.data(), n);
}

// A line as the profile calls write it: in the ANSI code page, a character they cannot
// give as '?'.
void AppendEncoded(std::string& out, std::u16string_view line) {
    if (line.empty()) return;
    if (std::all_of(line.begin(), line.end(), [](char16_t c) { return c < 0x80; })) {
        const std::size_t at = out.size();
        out.resize(at + line.size());
        std::transform(line.begin(), line.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                       [](char16_t c) { return static_cast<char>(c); });
        return;
    }
    const int size = static_cast<int>(line.size());
    const int n = WideCharToMultiByte(CP_ACP, 0, line.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_ACP, 0, line.data(), size, out.data() + at, n, nullptr, nullptr);
}

bool HasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

// Whether the text that follows a section's block in the file starts with its next
// section, blank lines aside: the profile calls then read the block's lines alone as the
// section, and keep the blank lines where they are.
bool RestStartsWithSection(std::string_view rest) {
    std::u16string wide;
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        DecodeLine(line, wide);
        const std::u16string_view text = TrimBlanks(wide);
        if (text.empty()) continue;
        return text.front() == u'[' && text.find(u']') != std::u16string_view::npos;
    }
    return true;
}

// What merging `lines` into the section (SfileMergeIntoSection) would make of a block
// ("[name]" CR LF, then "key=value" CR LF lines) just laid before `rest` in the file,
// laid into the block itself, so the file is written once. False, with the block as it
// was, where the outcome is not certain from these alone (lines of the file's own join
// the section, a line the merge would refuse, a section too large to read whole): the
// caller then merges through the file.
bool MergeIntoBlock(std::string& block, std::string_view rest, const WCHAR* section,
                    const std::vector<std::u16string_view>& lines) {
    if (lines.empty()) return true;
    const std::string_view text(block);
    const std::size_t headerEnd = text.find("\r\n");
    if (text.empty() || text.front() != '[' || headerEnd == std::string_view::npos) return false;
    if (HasLineBreak(section) || std::u16string_view(section).find(u']') != std::u16string_view::npos) return false;
    if (!RestStartsWithSection(rest)) return false;

    // The block's lines as the section reads: "key=value", blanks around both trimmed.
    std::u16string pool;
    pool.reserve(text.size());
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    spans.reserve(text.size() / 16);
    std::u16string wide;
    for (std::size_t at = headerEnd + 2; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string_view::npos) return false;
        const std::string_view raw = text.substr(at, end - at);
        at = end + 2;
        if (raw.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
        DecodeLine(raw, wide);
        const std::u16string_view line = TrimBlanks(wide);
        const std::size_t equals = line.find(u'=');
        if (line.empty() || line.front() == u';' || line.front() == u'[' || equals == std::u16string_view::npos)
            return false;
        const std::size_t from = pool.size();
        pool += TrimBlanks(line.substr(0, equals));
        pool += u'=';
        pool += TrimBlanks(line.substr(equals + 1));
        spans.emplace_back(from, pool.size() - from);
    }
    std::vector<std::u16string_view> existing;
    existing.reserve(spans.size());
    std::size_t chars = 2;
    for (const auto& [from, size] : spans) {
        existing.push_back(std::u16string_view(pool).substr(from, size));
        chars += size + 1;
    }
    for (const std::u16string_view line : lines) chars += line.size() + 1;
    if (chars + 2 >= kSfileSectionReadLimit) return false;

    const std::vector<std::u16string_view> merged = MergeLines(existing, lines);
    if (SameLines(merged, existing)) return true;  // the section already reads so
    // The section's own lines were checked above; a line of the caller's that the write
    // would refuse leaves it to the merge through the file, which refuses it.
    for (const std::u16string_view line : lines) {
        const std::u16string_view trimmed = TrimBlanks(line);
        if (line.empty() || HasLineBreak(line) || (!trimmed.empty() && trimmed.front() == u'[')) return false;
    }
    // Every line of the section written anew, each ended by CR LF.
    std::string made(text.substr(0, headerEnd + 2));
    made.reserve(text.size() + 64 * lines.size());
    for (const std::u16string_view line : merged) {
        AppendEncoded(made, line);
        made += "\r\n";
    }
    block = std::move(made);
    return true;
}

}  // namespace

namespace {

// SfileMergeIntoSection on lines that stand elsewhere.
bool MergeIntoSection(const WCHAR* file, const WCHAR* section, const std::vector<std::u16string_view>& lines) {
    if (lines.empty()) return true;
    SfileSectionBuffer buffer;
    bool complete = true;
    const std::uint32_t read = SfileReadWholeSection(file, section, buffer, &complete);
    if (!complete) {
        bool ok = true;
        for (const std::u16string_view line : lines) {
            const std::size_t equals = line.find(u'=');
            const std::u16string key(line.substr(0, equals));
            const std::u16string value(equals == std::u16string_view::npos ? u"" : line.substr(equals + 1));
            if (!IniWriteString(section, key.c_str(), value.c_str(), file)) ok = false;
        }
        return ok;
    }
    // The lines stay where they are (the buffer, the caller's lines).
    std::vector<std::u16string_view> existing;
    existing.reserve(read / 16);
    for (std::size_t at = 0; at < read && buffer[at];) {
        const std::u16string_view line(buffer.data() + at);
        existing.push_back(line);
        at += line.size() + 1;
    }
    const std::vector<std::u16string_view> merged = MergeLines(existing, lines);
    // Every line already there as it would be written: the file stays as it is.
    if (SameLines(merged, existing)) return true;
    std::size_t length = 2;
    for (const std::u16string_view line : merged) length += line.size() + 1;
    std::u16string text;
    text.reserve(length);
    for (const std::u16string_view line : merged) {
        text += line;
        text.push_back(u'\0');
    }
    text.push_back(u'\0');
    std::array<WCHAR, kIniSectionCapacity> name{};
    PathPutText(name.data(), static_cast<std::uint32_t>(name.size()), section);
    IniEscapeSectionName(name.data());
    const BOOL ok = WritePrivateProfileSectionW(name.data(), text.data(), file);
    const DWORD error = GetLastError();
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);  // flush for the other processes
    SetLastError(error);
    return ok != FALSE;
}

}  // namespace

bool SfileMergeIntoSection(const WCHAR* file, const WCHAR* section, const std::vector<std::u16string>& lines) {
    return MergeIntoSection(file, section, std::vector<std::u16string_view>(lines.begin(), lines.end()));
}

namespace {

bool FitsSectionName(const WCHAR* section) {
    return section && section[0] && std::char_traits<WCHAR>::length(section) < kIniSectionCapacity;
}

struct ItemRange {
    std::uint16_t first;
    std::uint16_t last;
};

// The items of the ranges from the section, the file read once for all of them; the font
// tables stay as they were.
bool ReadRanges(const WCHAR* file, std::uint32_t flags, DriverContext* ctx, const WCHAR* section,
                std::initializer_list<ItemRange> ranges) {
    SysMemoryPtr<char> buffer(FastIniReadFile(file));
    if (!buffer) return true;  // an unreadable file moves nothing; the transfer still succeeds
    std::array<WCHAR, kIniSectionCapacity> name{};
    PathPutText(name.data(), static_cast<std::uint32_t>(name.size()), section);
    IniEscapeSectionName(name.data());
    const char* start = FastIniFindSection(name.data(), buffer.get());
    if (!start) return true;
    // One index of the section's keys serves every range.
    FastIniCursor image(start);
    for (const ItemRange& range : ranges) {
        // Each range's lookups start at the section's start, and the font tables are put
        // back after each, as a read of its own would.
        FontTablesKept fonts(ctx, false);
        image.position() = 0;
        for (std::uint32_t id = range.first; id <= range.last; ++id) {
            // The font tables belong to the printer, never to a file.
            if (IsFontTableItem(id) || ((flags & SFILE_INSTALL) && IsLogCodeItem(id))) continue;
            ItemDescriptor* item = ItmFindDescriptor(ctx, static_cast<std::uint16_t>(id));
            const WCHAR* key = ItmGetMemberName(ctx, static_cast<std::uint16_t>(id));
            if (!item || !key || !key[0]) continue;
            StorageRedirect redirect(item, name.data(), key);
            IniReadItem(ctx, item, file, &image);
        }
    }
    return true;
}

bool ReadRange(const WCHAR* file, std::uint32_t flags, DriverContext* ctx, const WCHAR* section,
               std::uint16_t first, std::uint16_t last) {
    return ReadRanges(file, flags, ctx, section, {{first, last}});
}

// The "key=value" lines of the items first..last as the section would hold them, appended
// to `block`; false when an item could not be written.
bool AppendRangeLines(const WCHAR* file, std::uint32_t flags, DriverContext* ctx, const WCHAR* escapedSection,
                      std::uint16_t first, std::uint16_t last, std::string& block) {
    // Each item's line is laid at the start of the buffer: nothing in it is read unwritten.
    const auto line = std::make_unique_for_overwrite<char[]>(kFastIniBlockCapacity);
    bool ok = true;
    FontTablesKept fonts(ctx, true);
    for (std::uint32_t id = first; id <= last; ++id) {
        if ((flags & SFILE_INSTALL) && IsLogCodeItem(id)) continue;
        ItemDescriptor* item = ItmFindDescriptor(ctx, static_cast<std::uint16_t>(id));
        const WCHAR* key = ItmGetMemberName(ctx, static_cast<std::uint16_t>(id));
        if (!item || !key || !key[0]) continue;
        // The lock word is written as whether any lock is set; its own value stays.
        const bool lockSummary = id == ITM_zdmLockInfoLockInfo;
        const std::uint64_t kept = lockSummary ? ItmGetRawValue(ctx, ITM_zdmLockInfoLockInfo) : 0;
        if (lockSummary) ItmSetRawValue(ctx, ITM_zdmLockInfoLockInfo, ItmHasAnyLock(ctx) ? 1 : 0);
        StorageRedirect redirect(item, escapedSection, key);
        std::uint32_t length = 0;
        if (!WriteItemToIni(nullptr, ctx, item, file, line.get(), &length)) ok = false;
        block.append(line.get(), length);
        if (lockSummary) ItmSetRawValue(ctx, ITM_zdmLockInfoLockInfo, kept);
    }
    return ok;
}

// The items of the ranges into the section, in one rewrite of the file: each range's
// lines are merged in turn, as separate transfers of the ranges would leave them. One
// result per range: false when one of its items could not be written or the merge failed.
template <std::size_t N>
std::array<bool, N> WriteRanges(const WCHAR* file, std::uint32_t flags, DriverContext* ctx, const WCHAR* section,
                                const std::array<ItemRange, N>& ranges) {
    std::array<WCHAR, kIniSectionCapacity> name{};
    PathPutText(name.data(), static_cast<std::uint32_t>(name.size()), section);
    IniEscapeSectionName(name.data());
    std::string block;
    std::array<bool, N> ok{};
    for (std::size_t i = 0; i < N; ++i)
        ok[i] = AppendRangeLines(file, flags, ctx, name.data(), ranges[i].first, ranges[i].last, block);
    if (!MergeIntoSection(file, name.data(), WideLines(block).lines())) ok.fill(false);
    return ok;
}

bool WriteRange(const WCHAR* file, std::uint32_t flags, DriverContext* ctx, const WCHAR* section,
                std::uint16_t first, std::uint16_t last) {
    return WriteRanges<1>(file, flags, ctx, section, {{{first, last}}})[0];
}

// The data folder's zuntdef.txt into `out` (260 characters); false when it cannot be named.
bool DefaultsTextPath(DriverContext* ctx, WCHAR* out) {
    out[0] = 0;
    PathInDataDir(out, MAX_PATH, kSfileDefaultsTextName, ctx);
    return out[0] != 0;
}

BOOL TransferInternalItems(const WCHAR* file, std::uint32_t flags, DriverContext* ctx, const WCHAR* section) {
    // Written, both ranges reach the section in one rewrite of the file.
    if ((flags & SFILE_WRITE) && ctx && ctx->devmode && PathIsAbsolute(file) && FitsSectionName(section)) {
        const auto ok = WriteRanges<2>(file, flags, ctx, section,
                                       {{{kSfileInternalFirst, kSfileInternalLast},
                                         {kSfileTrayNamesFirst, kSfileTrayNamesLast}}});
        return ok[0] && ok[1] ? TRUE : FALSE;
    }
    // Read, both ranges come from one read of the file.
    if (!(flags & SFILE_WRITE) && (flags & SFILE_READ) && ctx && ctx->devmode && PathIsAbsolute(file) &&
        FitsSectionName(section)) {
        ReadRanges(file, flags, ctx, section,
                   {{kSfileInternalFirst, kSfileInternalLast}, {kSfileTrayNamesFirst, kSfileTrayNamesLast}});
        return TRUE;
    }
    const BOOL a = SfileTransferItemRange(file, flags, ctx, section, kSfileInternalFirst, kSfileInternalLast);
    const BOOL b = SfileTransferItemRange(file, flags, ctx, section, kSfileTrayNamesFirst, kSfileTrayNamesLast);
    return a && b ? TRUE : FALSE;
}

void ValidateWholeRecord(DriverContext* ctx) {
    SfileValidateItemRange(ctx, kValidatedFirst, kValidatedLast);
    SfileValidateItemRange(ctx, kSfileInternalFirst, kSfileInternalLast);
    SfileValidateItemRange(ctx, kSfileTrayNamesFirst, kSfileTrayNamesLast);
}

// "LockDefaultData" into the reference record and, when it is of this major version, into
// the context's record (an older minor upgraded on the way).
bool TakeLockDefaultData(DriverContext* ctx) {
    if (!PrnLoadLockDefaultData(ctx->hPrinter, ctx)) return false;
    const int age = DmCompareVersion(ctx->work->defaultDevmode);
    if (age != 0 && age != 1) return false;  // an older major version: as if missing
    PrnCopyStoredRecordIntoLive(ctx->devmode, ctx->work->defaultDevmode);
    if (age == 1) DmUpgradeVersion(ctx->work->defaultDevmode, ctx);
    return true;
}

}  // namespace

BOOL SfileDefaultSectionName(DriverContext* ctx, WCHAR* out) {
    if (!out) return FALSE;
    out[0] = 0;
    const WCHAR* printer = ctx ? CtxGetPrinterName(ctx) : nullptr;
    if (!printer || !printer[0]) return FALSE;
    std::u16string name(printer);
    name += kSfileDefaultSectionSuffix;
    if (name.size() >= kIniSectionCapacity) return FALSE;
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = 0;
    IniEscapeSectionName(out);
    return TRUE;
}

BOOL SfileTransferItemRange(const WCHAR* file, std::uint32_t flags, DriverContext* ctx, const WCHAR* section,
                            std::uint16_t first, std::uint16_t last) {
    if (!ctx || !ctx->devmode || !PathIsAbsolute(file) || !FitsSectionName(section)) return FALSE;
    if (flags & SFILE_WRITE) return WriteRange(file, flags, ctx, section, first, last) ? TRUE : FALSE;
    if (flags & SFILE_READ) return ReadRange(file, flags, ctx, section, first, last) ? TRUE : FALSE;
    return TRUE;
}

void SfileValidateItemRange(DriverContext* ctx, std::uint16_t first, std::uint16_t last) {
    if (!ctx || !ctx->devmode) return;
    for (std::uint32_t id = first; id <= last; ++id) {
        const ItemDescriptor* item = ItmFindDescriptor(ctx, static_cast<std::uint16_t>(id));
        if (!item) continue;
        ItmCheckAndRepairValue(static_cast<std::uint16_t>(id), ItmReadMember(ctx, item), ctx);
    }
}

BOOL SfileWriteDefaultSection(DriverContext* ctx) {
    std::array<WCHAR, kIniSectionCapacity> section{};
    if (!ctx || !ctx->work || !SfileDefaultSectionName(ctx, section.data())) return FALSE;
    const std::u16string ini = CtxGetSettingsIniPath(ctx) ? CtxGetSettingsIniPath(ctx) : u"";
    if (!PathIsAbsolute(ini.c_str())) return FALSE;
    const std::uint32_t internalFlags = SFILE_INSTALL | SFILE_WRITE;
    if (!ctx->devmode) {
        BOOL walked = FALSE;
        {
            SfileSectionNameGuard redirect(ctx, section.data());
            if (!redirect.active()) return FALSE;
            walked = WalkSettingsItems(ctx->hPrinter, ini.c_str(), SFILE_WRITE, ctx);
        }
        if (!walked) return FALSE;
        return TransferInternalItems(ini.c_str(), internalFlags, ctx, section.data());
    }
    // The internal items and the tray names merge into the section the walk writes, in
    // the walk's one rewrite of the file. The walk leaves the record as it found it: their
    // lines are made first, under the printer's own name.
    std::string internal;
    const bool internalMade = AppendRangeLines(ini.c_str(), internalFlags, ctx, section.data(), kSfileInternalFirst,
                                               kSfileInternalLast, internal);
    const bool traysMade = AppendRangeLines(ini.c_str(), internalFlags, ctx, section.data(), kSfileTrayNamesFirst,
                                            kSfileTrayNamesLast, internal);
    const WideLines wide(internal);
    const std::vector<std::u16string_view>& lines = wide.lines();
    bool merged = false;
    BOOL walked = FALSE;
    {
        SfileSectionNameGuard redirect(ctx, section.data());
        if (!redirect.active()) return FALSE;
        walked = WalkSettingsItemsWith(ctx->hPrinter, ini.c_str(), SFILE_WRITE, ctx,
                                       [&](std::string& block, std::string_view rest, bool itemsMade) {
                                           if (itemsMade) merged = MergeIntoBlock(block, rest, section.data(), lines);
                                       });
    }
    if (!walked) return FALSE;
    if (!merged && !MergeIntoSection(ini.c_str(), section.data(), lines)) return FALSE;
    return internalMade && traysMade ? TRUE : FALSE;
}

BOOL SfileReadDefaultSection(DriverContext* ctx) {
    std::array<WCHAR, kIniSectionCapacity> section{};
    if (!ctx || !ctx->work || !SfileDefaultSectionName(ctx, section.data())) return FALSE;
    const std::u16string ini = CtxGetSettingsIniPath(ctx) ? CtxGetSettingsIniPath(ctx) : u"";
    const WCHAR* machineKey = ItmGetMemberName(ctx, kMachineIdItem);
    if (!PathIsAbsolute(ini.c_str()) || !machineKey || !machineKey[0]) return FALSE;
    // A section without the machine key counts as absent.
    WCHAR* text = ctx->work->textBuffer;
    IniReadString(section.data(), machineKey, u"", text, kIniSectionCapacity, ini.c_str());
    if (!text[0]) return FALSE;
    {
        SfileSectionNameGuard redirect(ctx, section.data());
        if (!redirect.active()) return FALSE;
        WalkSettingsItems(ctx->hPrinter, ini.c_str(), SFILE_READ, ctx);
    }
    TransferInternalItems(ini.c_str(), SFILE_INSTALL | SFILE_READ, ctx, section.data());
    return TRUE;
}

BOOL SfileRefreshDefaultData(DriverContext* ctx) {
    if (!ctx || !ctx->work || !ctx->devmode || !ctx->work->defaultDevmode) return FALSE;
    SysMemoryPtr<DevmodeRecord> kept = SysAllocRecord<DevmodeRecord>();
    if (!kept) return FALSE;
    DmCopyRecord(kept.get(), ctx->devmode);

    if (TakeLockDefaultData(ctx)) {
        ValidateWholeRecord(ctx);
    } else if (!SfileReadDefaultSection(ctx)) {
        // Neither store holds the defaults: the reference record as the context has it.
        PrnCopyStoredRecordIntoLive(ctx->devmode, ctx->work->defaultDevmode);
        ValidateWholeRecord(ctx);
    }

    DmCopyRecord(ctx->work->defaultDevmode, ctx->devmode);
    DmClearListReferences(ctx->work->defaultDevmode);  // the reference record owns no list
    PrnStoreLockDefaultData(ctx->hPrinter, ctx);
    SfileWriteDefaultSection(ctx);

    DmCopyRecord(ctx->devmode, kept.get());
    return TRUE;
}

BOOL SfileTransferDefaultsText(const WCHAR* file, std::uint32_t flags, DriverContext* ctx) {
    if (!ctx) return FALSE;
    const bool installRead = (flags & SFILE_INSTALL) && (flags & SFILE_READ);
    const WCHAR* section = installRead ? CtxGetLanguageCode(ctx) : kSfileDefaultsTextItemsSection;
    TransferInternalItems(file, flags, ctx, section);
    return TRUE;
}

BOOL SfileWriteDefaultsText(const WCHAR* file, std::uint32_t flags, DriverContext* ctx) {
    if (!ctx) return FALSE;
    std::array<WCHAR, MAX_PATH> path{};
    if (flags & SFILE_INSTALL) {
        if (!DefaultsTextPath(ctx, path.data())) return FALSE;
        file = path.data();
    }
    return SfileTransferDefaultsText(file, flags | SFILE_WRITE, ctx);
}

BOOL SfileWriteModelDefaultFile(DriverContext* ctx) {
    if (!ctx) return FALSE;
    std::array<WCHAR, MAX_PATH> path{};
    if (!InstReadModelDefaultZst(path.data(), ctx) || !path[0]) return TRUE;
    PathMakeDriverDirRelative(path.data(), MAX_PATH, ctx);
    const WCHAR* language = CtxGetLanguageCode(ctx);
    if (!PathIsAbsolute(path.data()) || !FitsSectionName(language)) return TRUE;
    std::array<WCHAR, kIniSectionCapacity> section{};
    PathPutText(section.data(), static_cast<std::uint32_t>(section.size()), language);
    SfileWriteHeader(path.data(), nullptr, ctx, section.data(), FALSE);
    TransferInternalItems(path.data(), SFILE_INSTALL | SFILE_WRITE, ctx, section.data());
    return TRUE;
}

BOOL SfileWritePresetSectionWorker(HANDLE hPrinter, const WCHAR*, std::uint32_t flags, DriverContext* ctx) {
    if (!ctx) return FALSE;
    std::array<WCHAR, MAX_PATH> path{};
    if (!DefaultsTextPath(ctx, path.data())) return FALSE;
    return WalkSettingsItems(hPrinter, path.data(), flags | SFILE_DEFAULTS_TEXT | SFILE_WRITE, ctx);
}

BOOL SfileWritePresetSection(HANDLE hPrinter, const WCHAR* file, std::uint32_t flags, DriverContext* ctx) {
    if (!ctx) return FALSE;
    if (flags & ~(SFILE_QUIET | SFILE_WRITE)) return SfileWritePresetSectionWorker(hPrinter, file, flags, ctx);
    SfileSectionNameGuard driver(ctx, CtxGetDriverName(ctx));
    return SfileWritePresetSectionWorker(hPrinter, file, flags, ctx);
}

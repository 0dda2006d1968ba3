#include "storage/ini_access.h"

#include "core/handle_owners.h"
#include "printer/language_codes.h"

#include "windows.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// The escaped section in a buffer of 261 characters; false for a longer name. A null
// section (the call enumerates sections) stays null.
struct EscapedSection {
    WCHAR text[kIniSectionCapacity] = {};
    const WCHAR* name = nullptr;

    bool From(const WCHAR* section) {
        if (!section) return true;
        const std::u16string_view given(section);
        if (given.size() >= kIniSectionCapacity) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        std::char_traits<WCHAR>::copy(text, given.data(), given.size());
        IniEscapeSectionName(text);
        name = text;
        return true;
    }
};

WCHAR FoldAscii(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 0x20) : c; }

DWORD CopyDefault(const WCHAR* defaultValue, WCHAR* out, DWORD size) {
    if (!out || size == 0) return 0;
    std::char_traits<WCHAR>::assign(out, size, WCHAR{0});
    DWORD n = 0;
    if (defaultValue)
        while (n + 1 < size && defaultValue[n]) {
            out[n] = defaultValue[n];
            ++n;
        }
    return n;
}

}  // namespace

WCHAR* IniEscapeSectionName(WCHAR* section) {
    if (!section) return section;
    for (WCHAR* p = section; *p; ++p)
        if (*p == u'[' || *p == u']') *p = u',';
    return section;
}

UINT IniReadInt(const WCHAR* section, const WCHAR* key, INT defaultValue, const WCHAR* file) {
    EscapedSection s;
    if (!s.From(section)) return static_cast<UINT>(defaultValue);
    return GetPrivateProfileIntW(s.name, key, defaultValue, file);
}

DWORD IniReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* out, DWORD size,
                    const WCHAR* file) {
    EscapedSection s;
    if (!s.From(section)) return CopyDefault(defaultValue, out, size);
    return GetPrivateProfileStringW(s.name, key, defaultValue, out, size, file);
}

std::int32_t IniReadListCount(const WCHAR* section, const WCHAR* key, const WCHAR* file) {
    const auto count = static_cast<std::int32_t>(IniReadInt(section, key, 0, file));
    return std::clamp(count, 0, kIniMaxListCount);
}

std::u16string IniReadNameList(const WCHAR* section, const WCHAR* file) {
    // Far beyond any settings INI: a list cut there is taken as it stands.
    constexpr std::size_t kMostChars = std::size_t{1} << 26;
    std::u16string names(4096, u'\0');
    for (;;) {
        const DWORD n = IniReadString(section, nullptr, u"", names.data(), static_cast<DWORD>(names.size()), file);
        if (n + 2 < names.size() || names.size() >= kMostChars) {
            names.resize(std::min<std::size_t>(n, names.size() - 2));
            names.push_back(u'\0');
            return names;
        }
        names.assign(names.size() * 4, u'\0');
    }
}

std::vector<std::int32_t> IniNumberedNames(const std::u16string& names, std::u16string_view prefix,
                                           std::initializer_list<std::u16string_view> suffixes, std::int32_t limit) {
    const auto same = [](std::u16string_view a, std::u16string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
        return true;
    };
    std::vector<std::int32_t> numbers;
    for (std::size_t at = 0; at < names.size() && names[at];) {
        const std::u16string_view name(names.c_str() + at);
        at += name.size() + 1;
        if (name.size() <= prefix.size() || !same(name.substr(0, prefix.size()), prefix)) continue;
        std::size_t end = prefix.size();
        std::int64_t n = 0;
        while (end < name.size() && end - prefix.size() < 10 && name[end] >= u'0' && name[end] <= u'9')
            n = n * 10 + (name[end++] - u'0');
        const std::size_t digits = end - prefix.size();
        if (digits == 0 || (digits > 1 && name[prefix.size()] == u'0') || n >= limit) continue;
        const std::u16string_view rest = name.substr(end);
        if (std::any_of(suffixes.begin(), suffixes.end(), [&](std::u16string_view s) { return same(rest, s); }))
            numbers.push_back(static_cast<std::int32_t>(n));
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

BOOL IniWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
    EscapedSection s;
    if (!s.From(section)) return FALSE;
    // A line break inside a value would end the line and start a bogus one.
    std::u16string oneLine;
    if (value) {
        oneLine = value;
        for (WCHAR& c : oneLine)
            if (c == u'\r' || c == u'\n') c = u' ';
    }
    const BOOL ok = WritePrivateProfileStringW(s.name, key, value ? oneLine.c_str() : nullptr, file);
    const DWORD error = GetLastError();
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
    SetLastError(error);
    return ok;
}

BOOL IniKeyWrites::Write(const WCHAR* section, const WCHAR* key, const WCHAR* value) {
    EscapedSection s;
    if (!section) SetLastError(ERROR_INVALID_PARAMETER);
    if (!section || !s.From(section)) return FALSE;
    Entry entry{s.name, key ? key : u"", value ? value : u"", key != nullptr, value != nullptr};
    for (WCHAR& c : entry.value)
        if (c == u'\r' || c == u'\n') c = u' ';
    entries_.push_back(std::move(entry));
    return TRUE;
}

BOOL IniKeyWrites::Flush() {
    if (entries_.empty()) return TRUE;
    std::vector<ZUNT_PROFILE_WRITE> writes;
    writes.reserve(entries_.size());
    for (const Entry& e : entries_)
        writes.push_back({e.section.c_str(), e.hasKey ? e.key.c_str() : nullptr, e.hasValue ? e.value.c_str() : nullptr});
    const WCHAR* file = file_.empty() ? nullptr : file_.c_str();
    BOOL ok = ZuntWritePrivateProfileStrings(writes.data(), static_cast<DWORD>(writes.size()), file);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (!ok && error == ERROR_INVALID_PARAMETER) {
        // A write the profile calls refuse: the others are made one by one.
        ok = TRUE;
        for (const ZUNT_PROFILE_WRITE& w : writes)
            if (!WritePrivateProfileStringW(w.lpAppName, w.lpKeyName, w.lpString, file)) {
                ok = FALSE;
                error = GetLastError();
            }
    }
    entries_.clear();
    SetLastError(error);
    return ok;
}

BOOL IniWriteStringKeepTime(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
    FILETIME created{}, kept{};
    bool haveTime = false;
    {
        ScopedFile f(CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
        haveTime = f && GetFileTime(f.get(), &created, nullptr, &kept);
    }
    const BOOL ok = IniWriteString(section, key, value, file);
    if (haveTime) {
        ScopedFile f(CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
        // The profile write may replace the file whole: its creation time goes back too.
        if (f) SetFileTime(f.get(), &created, nullptr, &kept);
    }
    return ok;
}

namespace {

// The largest section read whole, in characters; a larger one is read key by key.
constexpr DWORD kWholeSectionLimit = 1u << 22;

// A key the profile calls compare as it is written: printable ASCII without blanks at
// either end (they trim the name and send it through the ANSI code page first).
bool IsPlainKey(std::u16string_view key) {
    if (key.empty() || key.front() == u' ' || key.back() == u' ') return false;
    return std::all_of(key.begin(), key.end(), [](WCHAR c) { return c >= 0x20 && c < 0x7F; });
}

// Whether a key of the file equals a plain key, ignoring case: no other character folds to
// an ASCII letter in the profile calls' comparison.
bool SameKey(std::u16string_view fileKey, std::u16string_view key) {
    if (fileKey.size() != key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (FoldAscii(fileKey[i]) != FoldAscii(key[i])) return false;
    return true;
}

// Copies text cut to size - 1 characters, as the profile calls do: the length copied.
DWORD CopyCut(std::u16string_view text, WCHAR* out, DWORD size) {
    const auto n = static_cast<DWORD>(std::min<std::size_t>(text.size(), size - 1));
    std::char_traits<WCHAR>::copy(out, text.data(), n);
    out[n] = 0;
    return n;
}

}  // namespace

const IniSectionReads::Section& IniSectionReads::Load(const WCHAR* escapedName) {
    for (const Section& kept : sections_)
        if (kept.name == escapedName) return kept;
    Section& section = sections_.emplace_back();
    section.name = escapedName;
    // A section that fills the buffer may have been cut (the answer is then size - 2): the
    // buffer grows until the answer is shorter.
    std::u16string buffer(4096, u'\0');
    DWORD length = 0;
    for (;;) {
        length = GetPrivateProfileSectionW(escapedName, buffer.data(), static_cast<DWORD>(buffer.size()), file_);
        if (length + 2 < buffer.size()) break;
        if (buffer.size() >= kWholeSectionLimit) return section;
        buffer.assign(buffer.size() * 4, u'\0');
    }
    section.whole = true;
    section.text.assign(buffer.data(), length);
    // Lines come as "key=value" (both trimmed, quotes kept) or as other text; a line that
    // starts with '[' is never an entry, even with a '=' in it.
    for (std::uint32_t at = 0; at < section.text.size();) {
        const std::u16string_view line(section.text.c_str() + at);
        const std::size_t equals = line.find(u'=');
        if (!line.empty() && line.front() != u'[' && equals != std::u16string_view::npos)
            section.entries.push_back({at, static_cast<std::uint32_t>(equals),
                                       static_cast<std::uint32_t>(at + equals + 1),
                                       static_cast<std::uint32_t>(line.size() - equals - 1)});
        at += static_cast<std::uint32_t>(line.size() + 1);
    }
    return section;
}

DWORD IniSectionReads::ReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* out,
                                  DWORD size) {
    if (!out || size == 0) return 0;
    if (!section || !key || !IsPlainKey(key)) return IniReadString(section, key, defaultValue, out, size, file_);
    EscapedSection s;
    if (!s.From(section)) return CopyDefault(defaultValue, out, size);
    const Section& kept = Load(s.name);
    if (!kept.whole) return GetPrivateProfileStringW(s.name, key, defaultValue, out, size, file_);
    const std::u16string_view text(kept.text), wanted(key);
    for (const Entry& e : kept.entries) {
        if (!SameKey(text.substr(e.key, e.keyLength), wanted)) continue;
        std::u16string_view value = text.substr(e.value, e.valueLength);
        // One pair of surrounding quotes, either kind, is removed.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return CopyCut(value, out, size);
    }
    // The default loses its trailing blanks.
    std::u16string_view fallback = defaultValue ? std::u16string_view(defaultValue) : std::u16string_view();
    while (!fallback.empty() && fallback.back() == u' ') fallback.remove_suffix(1);
    return CopyCut(fallback, out, size);
}

const WCHAR* UlistGetLanguageCode(DriverContext* ctx) { return ResGetLanguageCode(ctx); }

const char* TextNextLine(const char* text, std::uint32_t* count) {
    std::uint32_t n = 0;
    if (text) {
        for (;;) {
            const char c = text[n++];
            if (c == '\n' || c == '\0') break;
        }
    }
    if (count) *count = n;
    return text ? text + n : nullptr;
}

std::int32_t IniWideToLong(const WCHAR* text) {
    while (*text == u' ' || *text == u'\t') ++text;
    bool negative = false;
    if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
    std::uint32_t value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10u + static_cast<std::uint32_t>(*text - u'0');
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

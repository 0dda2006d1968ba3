#include "storage/ini_access.h"

#include <string>
#include <string_view>

#include "core/handle_owners.h"
#include "language/resource_strings.h"
#include "windows.h"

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

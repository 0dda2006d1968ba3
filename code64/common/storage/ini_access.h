// The three wrappers through which every INI read and write of the driver passes, and the
// small text helpers of the INI code.
//
// Section names never contain '[' or ']': the wrappers turn both into ',' first, so a
// printer named "Office [2]" keeps its settings in section "Office ,2,". A section name
// longer than 260 characters is refused rather than cut (a cut name could reach another
// printer's section). Values are written on one line: CR and LF become blanks. Every
// write is flushed at once (kept writes at their Flush), so the other libraries, in other
// processes, see it.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t kIniSectionCapacity = 261;  // 260 characters and the zero

// In place: every '[' and ']' becomes ','. The same text; null stays null. (The service
// library's double-byte-aware form gives the same result on UTF-16 text.)
WCHAR* IniEscapeSectionName(WCHAR* section);

// GetPrivateProfileIntW under the escaped section; the default when the section is refused.
UINT IniReadInt(const WCHAR* section, const WCHAR* key, INT defaultValue, const WCHAR* file);
// GetPrivateProfileStringW under the escaped section: characters copied. A refused section
// gives the default (cut to size - 1 characters, the rest of the buffer zeroed).
DWORD IniReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* out,
                    DWORD size, const WCHAR* file);
// WritePrivateProfileStringW under the escaped section (a null key deletes the section,
// a null value the key), then the flush. False when refused or when the write fails.
BOOL IniWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file);
// The largest count of a user list ("Count", "QualityCount", "StampCount"). Every user may
// write the settings INI, so a count is never taken beyond what a package can list.
inline constexpr std::int32_t kIniMaxListCount = 65534;
// A list count read with IniReadInt: 0 when missing or negative, at most kIniMaxListCount.
std::int32_t IniReadListCount(const WCHAR* section, const WCHAR* key, const WCHAR* file);
// The names of the file's sections (null section) or of a section's keys, each ended by a
// zero and the list by a further zero, read whole (the buffer grows until it fits).
std::u16string IniReadNameList(const WCHAR* section, const WCHAR* file);
// The numbers below `limit` for which some name of such a list reads `prefix`, the number
// (decimal, no sign, no leading zero: as the lists write it), then one of the suffixes,
// letters compared without regard to case; ascending, each once. A list entry is found
// from the names there are, however large its count.
std::vector<std::int32_t> IniNumberedNames(const std::u16string& names, std::u16string_view prefix,
                                           std::initializer_list<std::u16string_view> suffixes, std::int32_t limit);

// Key writes to one INI file kept and made together, so a large file is rewritten once
// for a score of keys rather than once per key. Write keeps what IniWriteString would
// write (the section escaped, line breaks in the value made blanks; a null key deletes
// the section, a null value the key) and refuses, as it does, a section name it cannot
// escape; Flush makes the kept writes in file order through one profile call (the
// stand-in's ZuntWritePrivateProfileStrings), or one by one when that call refuses one of
// them, so the others still land as they would have. The writes not yet made are made
// when the object ends. A caller that reads the file, or lets other code write it, while
// writes are kept flushes first.
class IniKeyWrites {
 public:
    explicit IniKeyWrites(const WCHAR* file) : file_(file ? file : u"") {}
    ~IniKeyWrites() { Flush(); }
    IniKeyWrites(const IniKeyWrites&) = delete;
    IniKeyWrites& operator=(const IniKeyWrites&) = delete;

    BOOL Write(const WCHAR* section, const WCHAR* key, const WCHAR* value);
    // TRUE when every kept write was made (also when none was kept).
    BOOL Flush();

 private:
    struct Entry {
        std::u16string section, key, value;
        bool hasKey, hasValue;
    };
    std::u16string file_;
    std::vector<Entry> entries_;
};

// IniWriteString that puts the file's last-write (and creation) time back afterwards; a
// missing file is created empty first, so its last-write time stays its creation time.
BOOL IniWriteStringKeepTime(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file);

// Many keys of one INI file read in a row (the stored-item load reads a score of them):
// each section is read once, whole, and its keys are looked up in memory, so the file is
// looked at once per section rather than once per key. Each answer is the one IniReadString
// gives for the file as it was when the section was read: the first entry of the first
// section of that name, blanks trimmed and one pair of quotes removed, cut to size - 1
// characters; else the default without its trailing blanks. Keys that are not plain ASCII,
// and sections too large to read whole, go to IniReadString itself. A caller that writes the
// file (or lets other code write it) between two reads calls Forget in between.
class IniSectionReads {
 public:
    explicit IniSectionReads(const WCHAR* file) : file_(file) {}
    DWORD ReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* out, DWORD size);
    void Forget() { sections_.clear(); }

 private:
    struct Entry {
        std::uint32_t key, keyLength, value, valueLength;  // positions in the section's text
    };
    struct Section {
        std::u16string name;  // escaped, as asked
        bool whole = false;   // false: too large, read key by key
        std::u16string text;  // "key=value\0...\0"
        std::vector<Entry> entries;
    };
    const Section& Load(const WCHAR* escapedName);

    const WCHAR* file_;
    std::vector<Section> sections_;
};

// The language code that names the language sections of the settings INI.
const WCHAR* UlistGetLanguageCode(DriverContext* ctx);

// An INI value read as the C runtime's wide atol reads it: blanks, a sign, decimal digits;
// the result wraps to 32 bits, so a value written with %lu reads back whole.
std::int32_t IniWideToLong(const WCHAR* text);
// The position after the next line feed of 8-bit text, and the bytes stepped over (the
// line feed included). At a terminating zero without a line feed: one past the zero,
// counting it; the caller bounds its walk by the text length.
const char* TextNextLine(const char* text, std::uint32_t* count = nullptr);

/*
 * Judges whether a settings file applies to a printer, and handles the names, list entries and
 * copies of such files. Condition lines, a disable section and a watermark key each give their own
 * verdict, and SfileAddPresetIfApplicable combines them when its flag asks for it. Relative names
 * are expanded against system or driver directories, and quality entries are appended to the
 * printer's INI section under the settings lock. SfileRewriteCopy carries two sections over as raw
 * text and sends the settings themselves through the context's record, which a snapshot protects.
 */
#include "settingsfiles/condition_sections.h"

#include "context/context_extensions.h"
#include "description/option_nodes.h"
#include "install/install_services.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/name_tables.h"
#include "printer/printer_info.h"
#include "rules/condition_slots.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/settings_files.h"
#include "storage/data_folders.h"
#include "storage/file_utils.h"
#include "storage/ini_access.h"
#include "storage/path_compose.h"
#include "storage/path_names.h"
#include "storage/printer_paths.h"
#include "storage/settings_items.h"
#include "storage/settings_lock.h"
#include "storage/system_info.h"

#include "windows.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Counts the ending 0, so a built path has at most kPathChars - 1 characters.
constexpr std::uint32_t kPathChars = MAX_PATH;
constexpr std::uint32_t kInstallFlagCheckApplicable = 0x40;
// Read back, this default means the key is missing; a key really holding 32767 is therefore taken
// as not set.
constexpr std::uint32_t kIniMissingMark = 0x7FFF;
// Works the same way for the version key, so a stored 65535 counts as no version.
constexpr std::uint32_t kVersionMissingMark = 0xFFFF;
// A section or value larger than this is not copied at all rather than copied cut.
constexpr std::size_t kCopyBufferLimit = std::size_t{1} << 22;

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }
bool IsSeparator(WCHAR c) { return c == u'|' || c == u'&'; }

std::u16string_view::size_type SkipBlanks(std::u16string_view line, std::u16string_view::size_type at) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    return at;
}

// The term at `at`: its text up to a blank, a tab, a separator or the end.
std::u16string_view TermAt(std::u16string_view line, std::u16string_view::size_type& at) {
    // On return `at` rests on the character that stopped the term, so the caller can look at the
    // separator next. An empty result means no term begins here.
    const auto start = at;
    while (at < line.size() && !IsBlank(line[at]) && !IsSeparator(line[at]) && line[at] != 0) ++at;
    return line.substr(start, at - start);
}

// A term: "!" negates the test of the name; a name the test does not know never holds,
// negated or not.
bool TermHolds(std::u16string_view term, const SfileTermTest& test) {
    const bool negated = !term.empty() && term.front() == u'!';
    // Removes a single "!"; with "!!X" the test would be asked for "!X".
    if (negated) term.remove_prefix(1);
    // The test has three answers: negative for an unknown name, 0 for no, anything else for yes.
    const int value = test(term);
    if (value < 0) return false;
    return negated ? value == 0 : value != 0;
}

std::u16string ConditionKey(int group, int line) {
    std::u16string key = kSfileConditionKeyPrefix;
    key += static_cast<char16_t>(u'0' + group);
    key += u'_';
    key += static_cast<char16_t>(u'0' + line);
    return key;
}

// A whole section as GetPrivateProfileSectionW gives it ("key=value\0...\0\0"), read
// again with a larger buffer while the answer is cut (the call answers size - 2 then).
// Empty for a missing or empty section; `complete` false when no buffer up to the limit
// held it.
std::vector<WCHAR> ReadWholeSection(const WCHAR* file, const WCHAR* section, bool& complete) {
    complete = true;
    std::vector<WCHAR> buffer(kSfileCopyBufferChars);
    for (;;) {
        const DWORD n = GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()), file);
        // An answer of size - 2 may be a cut one, so a section that just fits is also read once
        // more with a larger buffer.
        if (n + 2 < buffer.size()) {
            // n includes the 0 that ends each line but not the final one; the extra character
            // keeps that second 0, by which WritePrivateProfileSectionW finds the end.
            buffer.resize(n == 0 ? 0 : n + 1);
            return buffer;
        }
        // The limit is tested after a read, so a buffer that has reached it still gets its try.
        if (buffer.size() >= kCopyBufferLimit) {
            complete = false;
            return {};
        }
        buffer.assign(buffer.size() * 2, 0);
    }
}

// A value through the INI wrapper, read again with a larger buffer while it is cut (the
// call answers size - 1 then).
std::u16string ReadWholeValue(const WCHAR* section, const WCHAR* key, const WCHAR* file) {
    std::vector<WCHAR> buffer(kSfileCopyBufferChars);
    for (;;) {
        const DWORD n = IniReadString(section, key, u"", buffer.data(), static_cast<DWORD>(buffer.size()), file);
        // Here one character is lost to the ending 0, so n + 1 equal to the size means possibly
        // cut.
        if (n + 1 < buffer.size()) return std::u16string(buffer.data(), n);
        // A value too large to read whole comes back empty, which the caller cannot tell from a
        // missing one and does not copy.
        if (buffer.size() >= kCopyBufferLimit) return {};
        buffer.assign(buffer.size() * 2, 0);
    }
}

// Deletes the target's section and writes the source's in its place. A source section
// too large to read whole leaves the target's section as it was: a cut condition list
// would let the file apply to printers it excludes.
void CopySection(const WCHAR* target, const WCHAR* source, const WCHAR* section) {
    bool complete = true;
    const std::vector<WCHAR> lines = ReadWholeSection(source, section, complete);
    if (!complete) return;
    // The null key deletes the whole section. This has to happen before the test for an empty
    // source, or conditions the source does not have would stay in the target.
    IniWriteString(section, nullptr, nullptr, target);
    if (lines.empty()) return;
    WritePrivateProfileSectionW(section, lines.data(), target);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, target);  // flush for the other processes
}

// The resolution table of SfileExpandNameEx: the built path, empty when it cannot be.
std::u16string ExpandedName(std::u16string_view name, bool driverBased, DriverContext* ctx) {
    // One buffer serves all the lambdas below, so each returns its text as a string of its own
    // before the next call overwrites it.
    std::array<WCHAR, kPathChars> buffer{};
    const auto driverDir = [&]() -> std::u16string {
        PathGetDriverDirOfHandle(buffer.data(), kPathChars, ctx ? ctx->hPrinter : nullptr);
        return buffer.data();
    };
    const auto inDirectory = [](const std::u16string& dir, std::u16string_view rest) -> std::u16string {
        // An unknown directory gives an empty result instead of a path starting at the root; the
        // caller takes empty as failure.
        return dir.empty() ? std::u16string() : dir + u"\\" + std::u16string(rest);
    };
    const auto systemDir = [&]() -> std::u16string {
        return PathGetSystemDirectory(buffer.data(), kPathChars, ctx) ? std::u16string(buffer.data()) : std::u16string();
    };
    const auto inDriverDir = [&](std::u16string_view rest) -> std::u16string {
        const std::u16string dir = driverDir();  // ends with "\"
        return dir.empty() ? std::u16string() : dir + std::u16string(rest);
    };

    const bool prefixed = PathStartsWithIgnoringCase(name, u"%windir%") || PathStartsWithIgnoringCase(name, u"%sysdir%") ||
                          name.substr(0, 3) == u"..\\" || name.substr(0, 2) == u".\\";
    // Names without a prefix are not measured here; SfileExpandNameEx checks the length of what is
    // built from them.
    if (prefixed && name.size() >= kPathChars) return {};

    if (PathStartsWithIgnoringCase(name, u"%windir%")) {
        // Both markers are 8 characters long.
        const auto rest = name.substr(8);
        // In driver-based mode the Windows directory marker leads to the driver directory instead.
        if (driverBased) return inDriverDir(rest);
        PathGetSystemWindowsDirectory(buffer.data(), kPathChars);
        return inDirectory(buffer.data(), rest);
    }
    if (PathStartsWithIgnoringCase(name, u"%sysdir%")) {
        const auto rest = name.substr(8);
        if (!driverBased) return inDirectory(systemDir(), rest);
        // The system directory marker becomes the data directory in driver-based mode, not the
        // driver directory.
        return PathGetDataDir(buffer.data(), kPathChars, ctx) ? inDirectory(buffer.data(), rest) : std::u16string();
    }
    if (name.substr(0, 3) == u"..\\") {
        // The callee takes a terminated string, which a view does not promise. The name is passed
        // with its "..\" still in front.
        const std::u16string copy(name);
        PathInSystemDirParent(buffer.data(), kPathChars, copy.c_str());
        return buffer.data();
    }
    // A plain name and one starting with ".\" mean the same place.
    const auto rest = name.substr(0, 2) == u".\\" ? name.substr(2) : name;
    return driverBased ? inDriverDir(rest) : inDirectory(systemDir(), rest);
}

const WCHAR* OrEmpty(const WCHAR* text) { return text ? text : u""; }

}  // namespace

// Works strictly from left to right, with no precedence between the separators. "A|B&C" with A
// true skips B and lets C decide, as (A|B)&C would. "A&B|C" with A false is FALSE at once, and C
// is never looked at.
BOOL SfileEvaluateConditionLine(std::u16string_view line, const SfileTermTest& test) {
    auto at = SkipBlanks(line, 0);
    const std::u16string_view first = TermAt(line, at);
    // An empty line, or one that begins with a separator, does not hold.
    if (first.empty()) return FALSE;
    bool result = TermHolds(first, test);
    for (;;) {
        at = SkipBlanks(line, at);
        // Terms need a separator between them: "A B" ends after A.
        if (at >= line.size() || !IsSeparator(line[at])) break;
        const WCHAR separator = line[at++];
        at = SkipBlanks(line, at);
        const std::u16string_view term = TermAt(line, at);
        // A separator at the end is ignored, so "A|" has the value of A.
        if (term.empty()) break;
        // Returns from the whole line, not just from the term, so a later "|" cannot rescue it.
        if (!result && separator == u'&') return FALSE;
        if (result && separator == u'|') continue;  // skipped; the next separator decides
        result = TermHolds(term, test);
    }
    return result ? TRUE : FALSE;
}

BOOL SfileCheckConditions(const WCHAR* file, DriverContext* ctx) {
    if (!file || !ctx) return TRUE;
    const NamedItemRow* named = CtxFindNamedItem("ZUD_ConditionOption");
    // Without the named item or its node there is nothing to test the terms against, and the file
    // counts as applicable.
    if (!named) return TRUE;
    const OptionNode* node = DescGetListNode(named->node, ctx);
    if (!node) return TRUE;

    // A term names an option value by its symbol; it holds when that value is excluded.
    const SfileTermTest test = [&](std::u16string_view name) -> int {
        std::string narrow;
        for (char16_t c : name) {
            // Answering -1 rather than 0 matters for negated terms: "!" before such a name must
            // not make it hold.
            if (c == 0 || c > 0x7E) return -1;  // symbols are plain ASCII
            narrow += static_cast<char>(c);
        }
        // An empty name, as a lone "!" leaves, is unknown too.
        const ValueSymbolRow* row = narrow.empty() ? nullptr : CtxFindValueNameByText(narrow.c_str());
        if (!row) return -1;
        return RuleIsExcluded(node, row->option, ctx) != 0 ? 1 : 0;
    };

    // All groups must hold, and a group holds when one of its lines does. If both lines of group 0
    // fail, the answer is FALSE whatever group 1 says.
    for (int group = 0; group < 10; ++group) {
        // Starts true so that a group without a first line sets no condition.
        bool groupHolds = true;
        for (int n = 0; n < 10; ++n) {
            std::array<WCHAR, kSfileConditionLineChars> line{};
            const std::u16string key = ConditionKey(group, n);
            if (IniReadString(kSfileConditionSection, key.c_str(), u"", line.data(), kSfileConditionLineChars, file) == 0)
                break;
            if (SfileEvaluateConditionLine(line.data(), test)) {
                groupHolds = true;
                break;
            }
            groupHolds = false;
        }
        if (!groupHolds) return FALSE;
    }
    return TRUE;
}

BOOL SfileIsEnabledForDriver(const WCHAR* file, DriverContext* ctx) {
    if (!file || !ctx) return TRUE;
    const WCHAR* driver = CtxGetDriverName(ctx);
    if (!driver || !driver[0]) return TRUE;
    // The driver's name is the key, and a missing key reads 0, so a file is enabled unless it says
    // otherwise.
    return IniReadInt(kSfileDisableSection, driver, 0, file) == 0 ? TRUE : FALSE;
}

BOOL SfileCheckWatermarkKey(const WCHAR* file, DriverContext* ctx) {
    if (!ctx) return TRUE;
    // The watermark key matters only while this item is not 0.
    if (ItmGetRawValue(ctx, ITM_zdmFunc2SelectTintBlockUI) == 0) return TRUE;
    // From here on doubt refuses the file, unlike the earlier tests that let it pass.
    if (!file) return FALSE;
    std::uint32_t length = 0;
    const WCHAR* found = PathFindExtension(file, &length);  // sets the length first
    const std::u16string_view extension(found, length);
    const WCHAR* section = nullptr;
    // The extension picks the section to look in. The comparison is case-sensitive, and any other
    // extension leaves the section null, which ends in FALSE.
    if (extension == u"zsr")
        section = CtxGetPrinterName(ctx);
    else if (extension == u"zsd")
        section = CtxGetLanguageCode(ctx);
    const WCHAR* key = ItmGetMemberName(ctx, ITM_zdmFuncSelectWaterMark);
    if (!section || !key) return FALSE;
    // The key is the item's own member name; a value other than 0 makes the file unsuitable.
    return IniReadInt(section, key, 0, file) == 0 ? TRUE : FALSE;
}

BOOL SfileAddPresetIfApplicable(const WCHAR*, const WCHAR* file, const WCHAR* name, const WCHAR* comment,
                                std::uint32_t installFlags, DriverContext* ctx) {
    if (!file || !ctx) return TRUE;
    // Without the flag none of the tests runs and the preset is appended as it is. A file that
    // fails a test is skipped but still answered TRUE, so the result does not tell whether an
    // entry was added.
    if ((installFlags & kInstallFlagCheckApplicable) &&
        (!SfileIsEnabledForDriver(file, ctx) || !SfileCheckConditions(file, ctx) || !SfileCheckWatermarkKey(file, ctx)))
        return TRUE;
    const WCHAR* shownName = name && name[0] ? name : kSfileNoName;
    UcfAppendPreset(ctx, file, shownName, OrEmpty(comment));
    return TRUE;
}

BOOL SfileHasVersionKey(const WCHAR* file, DriverContext* ctx) {
    if (!file || !ctx) return FALSE;
    // The key is looked up in the printer's section; any value but the mark counts, 0 included.
    return IniReadInt(CtxGetPrinterName(ctx), kSfileVersionKey, static_cast<INT>(kVersionMissingMark), file) !=
                   kVersionMissingMark
               ? TRUE
               : FALSE;
}

BOOL SfileCheckDataCopy(const WCHAR*, DriverContext*) { return TRUE; }

BOOL SfileExpandNameEx(WCHAR* path, std::uint32_t capacity, int mode, DriverContext* ctx) {
    if (!path || capacity == 0) return FALSE;
    // The search stops at the capacity, so an unterminated buffer is not read past its end.
    const std::u16string_view name(path, std::find(path, path + capacity, u'\0') - path);
    if (name.size() == capacity) return FALSE;  // not terminated inside the buffer
    // A full path stays as it is and succeeds whatever the mode.
    if (PathIsAbsolute(path)) return TRUE;
    const bool driverBased = mode == 1 && SysIsNt5OrLater();
    const std::u16string result = ExpandedName(name, driverBased, ctx);
    // The result must leave room for its ending 0: a capacity of 100 takes 99 characters. On
    // failure the caller's path is unchanged.
    if (result.empty() || result.size() >= std::min(capacity, kPathChars)) return FALSE;
    PathPutText(path, capacity, result);
    return TRUE;
}

// Mode 0 builds on the system directories, whatever the Windows version.
BOOL SfileExpandName(WCHAR* path, std::uint32_t capacity, DriverContext* ctx) {
    return SfileExpandNameEx(path, capacity, 0, ctx);
}

BOOL SfileResolveName(WCHAR* path, std::uint32_t capacity, DriverContext* ctx) {
    // The expansion is written first, so when only the extension test fails, FALSE is returned
    // with the path already expanded.
    return SfileExpandNameEx(path, capacity, 1, ctx) && PathHasShortExtensionOf(path) ? TRUE : FALSE;
}

BOOL PathSetPresetExtension(WCHAR* out, const WCHAR* path, std::uint32_t capacity) {
    return PathReplaceExtension(out, capacity, path, u"zsd") ? TRUE : FALSE;
}

BOOL PathHasShortExtensionOf(const WCHAR* path) { return path && PathHasShortExtension(path) ? TRUE : FALSE; }

BOOL IniIsKeySet(const WCHAR* iniPath, const WCHAR* section, const WCHAR* key) {
    if (!iniPath || !section || !key) return FALSE;
    const UINT value = IniReadInt(section, key, static_cast<INT>(kIniMissingMark), iniPath);
    // Missing and 0 give the same answer, FALSE.
    return value != kIniMissingMark && value != 0 ? TRUE : FALSE;
}

BOOL SfileReadQualityName(const WCHAR* file, const WCHAR* section, WCHAR* out) {
    return InstReadIniText(file, section, kSfileQualityNameKey, out) ? TRUE : FALSE;
}

BOOL SfileAddQualityEntry(const WCHAR*, const WCHAR* file, const WCHAR* name, std::int32_t, DriverContext* ctx) {
    if (!file || !ctx) return FALSE;
    // Only a null name gets the placeholder here; an empty one is stored empty, whereas
    // SfileAddPresetIfApplicable replaces both.
    UlistAppendQualityEntry(ctx, file, name ? name : kSfileNoName);
    return TRUE;
}

// For n = 3 this gives "QualityList3", or "QualityList3Name" with the name asked for.
void UlistFormatQualityKeyEx(WCHAR* out, std::size_t capacity, std::int32_t n, bool withName) {
    if (!out || capacity == 0) return;
    const std::string digits = std::to_string(n);
    std::u16string key = u"QualityList";
    key.append(digits.begin(), digits.end());
    if (withName) key += u"Name";
    PathPutText(out, static_cast<std::uint32_t>(std::min<std::size_t>(capacity, UINT32_MAX)), key);
}

void UlistAppendQualityEntry(DriverContext* ctx, const WCHAR* file, const WCHAR* name) {
    if (!ctx || !file) return;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const WCHAR* section = CtxGetPrinterName(ctx);
    if (!ini || !ini[0] || !section) return;
    // From the count's read to its write, as the preset list's append.
    SettingsLockGuard lock(ctx);
    // The count is also the number of the next free entry: 2 means entries 0 and 1 exist and this
    // one becomes 2.
    const auto n = static_cast<std::int32_t>(IniReadInt(section, u"QualityCount", 0, ini));
    // The longest key has 11 letters, up to 11 characters of number and "Name", 26 in all, so 40
    // is ample.
    std::array<WCHAR, 40> key{};
    UlistFormatQualityKeyEx(key.data(), key.size(), n, false);
    IniWriteString(section, key.data(), file, ini);
    UlistFormatQualityKeyEx(key.data(), key.size(), n, true);
    IniWriteString(section, key.data(), OrEmpty(name), ini);
    const std::string count = std::to_string(static_cast<std::int64_t>(n) + 1);
    // Written last, so a reader that goes by the count does not meet an entry whose file or name
    // is still missing.
    IniWriteString(section, u"QualityCount", std::u16string(count.begin(), count.end()).c_str(), ini);
}

void UlistClearQualityCount(DriverContext* ctx) {
    if (!ctx) return;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const WCHAR* section = CtxGetPrinterName(ctx);
    if (!ini || !ini[0] || !section) return;
    // The entries' own keys stay in the section; later appends start again at 0 and overwrite
    // them.
    IniWriteString(section, u"QualityCount", u"0", ini);
}

BOOL PathMakeQualityCopyName(WCHAR* out, const WCHAR* file, std::uint32_t capacity, DriverContext* ctx) {
    if (!out || capacity == 0) return FALSE;
    // Emptied before `file` is read, so the two must not be the same buffer; on failure the caller
    // finds an empty name.
    out[0] = 0;
    if (!file || !file[0] || !ctx) return FALSE;
    std::array<WCHAR, kPathChars> dir{};
    if (!PathGetMachineDataDir(dir.data(), kPathChars, ctx) || !dir[0]) return FALSE;
    std::u16string leaf = PathFindLeaf(file);
    // "Report.zsd" becomes "Report.zsq"; a name without a dot is kept without an extension.
    if (const auto dot = leaf.rfind(u'.'); dot != std::u16string::npos) leaf = leaf.substr(0, dot + 1) + u"zsq";
    const std::u16string result = std::u16string(dir.data()) + u"\\" + leaf;
    // A name that does not fit is refused, not cut, since a cut name would point to another file.
    if (result.size() >= std::min(capacity, kPathChars)) return FALSE;
    PathPutText(out, capacity, result);
    return TRUE;
}

void SfileRewriteCopy(const WCHAR* target, const WCHAR* source, std::uint32_t flags, DriverContext* ctx) {
    if (!target || !source || !ctx || !PathFileExists(source)) return;
    CopySection(target, source, kSfileConditionSection);
    CopySection(target, source, kSfileDisableSection);

    // The record goes back as it was on every path out.
    struct SnapshotScope {
        DriverContext* ctx;
        explicit SnapshotScope(DriverContext* c) : ctx(c) { CtxPushSnapshot(ctx); }
        // Also runs on the early return further down, when the language or printer name is
        // missing.
        ~SnapshotScope() { CtxPopSnapshot(ctx, 1); }
        SnapshotScope(const SnapshotScope&) = delete;
        SnapshotScope& operator=(const SnapshotScope&) = delete;
    } snapshot(ctx);

    // The source is read into the context's record and written out from there, so the save has to
    // follow the load directly, while the record still holds the source's settings.
    SfileLoad(ctx->hPrinter, source, flags | SFILE_LANGUAGE_SECTION, ctx);
    SfileSave(ctx->hPrinter, target, flags | SFILE_LANGUAGE_SECTION, ctx);

    const WCHAR* language = CtxGetLanguageCode(ctx);
    const WCHAR* printer = CtxGetPrinterName(ctx);
    if (!language || !printer) return;
    // The key moves between sections: it is read from the source's language section and written to
    // the target's printer section.
    const std::u16string readonly = ReadWholeValue(language, kSfileReadonlyKey, source);
    // A missing or empty value writes nothing, leaving the target's key as the save left it.
    if (!readonly.empty()) IniWriteString(printer, kSfileReadonlyKey, readonly.c_str(), target);
}


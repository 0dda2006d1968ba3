#include "settingsfiles/settings_packages.h"

#include "context/context.h"
#include "context/feature_modules.h"
#include "install/default_keys.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "printer/printer_info.h"
#include "settingsfiles/condition_sections.h"
#include "settingsfiles/default_section.h"
#include "settingsfiles/settings_files.h"
#include "storage/data_folders.h"
#include "storage/file_utils.h"
#include "storage/folder_security.h"
#include "storage/ini_access.h"
#include "storage/item_store.h"
#include "storage/path_compose.h"
#include "storage/path_names.h"
#include "storage/printer_paths.h"
#include "storage/settings_lock.h"
#include "zunt/model/model_constants.h"

#include "windows.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kDriverVersionSlot = 57;
constexpr std::uint32_t kPathChars = MAX_PATH;
// The counters of the package default file stop here.
constexpr std::uint32_t kMaxListedFiles = static_cast<std::uint32_t>(kIniMaxListCount);
// Ten free-size slots are exported, whatever the list holds.
constexpr std::int32_t kFreeSizeSlots = 10;
// The digits, index and extension sit at fixed places from the end of a package name:
// "...\ZKEE5M01.zsb".
constexpr std::size_t kDigitsFromEnd = 11;
constexpr std::size_t kIndexFromEnd = 5;
constexpr std::size_t kExtensionChars = 3;
constexpr std::size_t kPackageLeafChars = 12;
// A package folder's name starts with the local time as 14 digits; its path leaves room
// for this many characters of file names.
constexpr std::size_t kPackageTimeDigits = 14;
constexpr std::size_t kPackageFileRoom = 34;
// A folder name taken steps the time on by a second, at most this many times.
constexpr int kMaxFolderSteps = 3600;

constexpr char16_t kBase36[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::u16string Decimal(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

// Copies into a caller's path buffer of 260 characters; false (buffer emptied) when it
// does not fit.
bool PutPath(WCHAR* out, std::u16string_view text) {
    PathPutText(out, kPathChars, text);
    return out[0] != 0 || text.empty();
}

int Base36Value(WCHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    return -1;
}

// The name of package file `index` of the kind `extension`, from the package default
// file's path (whose digits the caller has already stepped for quality files).
std::u16string LeafOf(std::u16string_view path) {
    const std::size_t slash = path.rfind(u'\\');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// The package root: the machine data folder's "zunt" folder; empty without a data folder.
std::u16string PackageRoot(DriverContext* ctx) {
    std::array<WCHAR, kPathChars> machine{};
    if (!PathGetMachineDataDir(machine.data(), kPathChars, ctx)) return {};
    return std::u16string(machine.data()) + u"\\" + kSfilePackageFolderLeaf;
}

// What follows the 14 digits of the time in the name of a settings file's package folder:
// the file's leaf without its extension, cut so that the folder's path leaves room for
// the names of the files it will hold.
std::u16string PackageStem(const WCHAR* settingsFile, const std::u16string& root) {
    std::u16string stem = LeafOf(settingsFile);
    if (const std::size_t dot = stem.rfind(u'.'); dot != std::u16string::npos) stem.resize(dot);
    const std::size_t folder = root.size() + 1 + kPackageTimeDigits;
    const std::size_t room = folder + kPackageFileRoom < kPathChars ? kPathChars - kPackageFileRoom - folder : 0;
    if (stem.size() > room) stem.resize(room);
    return stem;
}

// The package folder for the local time `t`: the 14 digits of the time, then the stem.
std::u16string PackageFolderName(const std::u16string& root, const std::u16string& stem, const SYSTEMTIME& t) {
    char stamp[16] = {};
    std::snprintf(stamp, sizeof stamp, "%04u%02u%02u%02u%02u%02u", t.wYear % 10000u, t.wMonth % 100u,
                  t.wDay % 100u, t.wHour % 100u, t.wMinute % 100u, t.wSecond % 100u);
    return root + u"\\" + std::u16string(stamp, stamp + kPackageTimeDigits) + stem;
}

bool StepOneSecond(SYSTEMTIME& t) {
    FILETIME at{};
    if (!SystemTimeToFileTime(&t, &at)) return false;
    std::uint64_t ticks = (static_cast<std::uint64_t>(at.dwHighDateTime) << 32) | at.dwLowDateTime;
    ticks += 10'000'000;  // 100 ns units
    at.dwLowDateTime = static_cast<DWORD>(ticks);
    at.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return FileTimeToSystemTime(&at, &t) != FALSE;
}

std::u16string SettingsIni(DriverContext* ctx) { return Text(CtxGetSettingsIniPath(ctx)); }

std::u16string ReadText(const std::u16string& file, const WCHAR* section, const std::u16string& key,
                        std::uint32_t capacity = kPathChars) {
    std::u16string out(capacity, u'\0');
    const DWORD n = IniReadString(section, key.c_str(), u"", out.data(), capacity, file.c_str());
    out.resize(std::min<DWORD>(n, capacity));
    return out;
}

// "Count" or "QualityCount" of the printer's section of the settings INI.
std::uint32_t ListCount(DriverContext* ctx, const WCHAR* key) {
    const std::u16string ini = SettingsIni(ctx);
    return static_cast<std::uint32_t>(IniReadListCount(CtxGetSectionName(ctx), key, ini.c_str()));
}

// The entries of that list a package holds: one index character names each file.
std::uint32_t PackagedCount(DriverContext* ctx, const WCHAR* key) {
    return std::min<std::uint32_t>(ListCount(ctx, key), static_cast<std::uint32_t>(kSfilePackageMaxFiles));
}

std::uint32_t StampCount(DriverContext* ctx) {
    const std::u16string ini = SettingsIni(ctx);
    return static_cast<std::uint32_t>(IniReadListCount(CtxGetLanguageCode(ctx), u"StampCount", ini.c_str()));
}

// Writes a section read by SfileReadWholeSection, under the escaped name, and flushes.
bool WriteSection(const std::u16string& file, const WCHAR* section, const SfileSectionBuffer& buffer) {
    std::array<WCHAR, kIniSectionCapacity> name{};
    if (!section || std::char_traits<WCHAR>::length(section) >= name.size()) return false;
    PathPutText(name.data(), static_cast<std::uint32_t>(name.size()), section);
    IniEscapeSectionName(name.data());
    const BOOL ok = WritePrivateProfileSectionW(name.data(), buffer.data(), file.c_str());
    const DWORD error = GetLastError();
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());
    SetLastError(error);
    return ok != FALSE;
}

enum class CopyResult { Copied, Missing, Failed };

// Copies a whole section between files (names escaped on both sides), with `added`
// "key=value" lines after the copied ones, in one write.
CopyResult CopySection(const std::u16string& from, const WCHAR* fromSection, const std::u16string& to,
                       const WCHAR* toSection, SfileSectionBuffer& buffer,
                       const std::vector<std::u16string>& added = {}) {
    bool complete = true;
    const std::uint32_t read = SfileReadWholeSection(from.c_str(), fromSection, buffer, &complete);
    if (read == 0) return CopyResult::Missing;
    if (!complete) return CopyResult::Failed;
    if (!added.empty()) {
        // An added key takes the place of the copied line of the same key, as a key
        // written after the copy would.
        const auto keyOf = [](std::u16string_view line) {
            std::u16string key(line.substr(0, std::min(line.find(u'='), line.size())));
            while (!key.empty() && (key.back() == u' ' || key.back() == u'\t')) key.pop_back();
            for (char16_t& c : key)
                if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            return key;
        };
        std::vector<std::u16string> lines;
        for (std::size_t at = 0; at < read && buffer[at];) {
            const std::u16string_view line(buffer.data() + at);
            at += line.size() + 1;
            lines.emplace_back(line);
        }
        for (const std::u16string& line : added) {
            const auto same = std::find_if(lines.begin(), lines.end(),
                                           [&](const std::u16string& l) { return keyOf(l) == keyOf(line); });
            if (same != lines.end()) *same = line;
            else lines.push_back(line);
        }
        buffer.clear();
        for (const std::u16string& line : lines) {
            buffer.insert(buffer.end(), line.begin(), line.end());
            buffer.push_back(0);
        }
        buffer.push_back(0);
    }
    return WriteSection(to, toSection, buffer) ? CopyResult::Copied : CopyResult::Failed;
}

bool WriteKey(const std::u16string& file, const WCHAR* section, const std::u16string& key,
              const std::u16string& value) {
    return IniWriteString(section, key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

// The model's package default file ("DefaultZst" of the model INI's language section).
std::u16string ModelDefaultZst(DriverContext* ctx) {
    std::array<WCHAR, kPathChars> name{};
    InstReadModelDefaultZst(name.data(), ctx);
    return name.data();
}

// A name that is not absolute becomes the driver directory followed by the name.
std::u16string MakeDriverDirRelative(const std::u16string& name, DriverContext* ctx) {
    std::array<WCHAR, kPathChars> path{};
    if (!PutPath(path.data(), name)) return {};
    PathMakeDriverDirRelative(path.data(), kPathChars, ctx);
    return path.data();
}

// A listed name resolved for installation; empty when it cannot be.
std::u16string ResolvePackageName(const std::u16string& name, DriverContext* ctx) {
    std::array<WCHAR, kPathChars> path{};
    if (name.empty() || !PutPath(path.data(), name) || !SfileResolveName(path.data(), kPathChars, ctx)) return {};
    return path.data();
}

// Copies the sections `words[i]` + leaf of each listed file from the packed file into the
// file's own sections `words[i]`.
void UnpackListed(const std::u16string& defaultFile, DriverContext* ctx, const WCHAR* listKey, const WCHAR* countKey,
                  std::initializer_list<const WCHAR*> words) {
    const WCHAR* section = CtxGetLanguageCode(ctx);
    std::u16string packed = ReadText(defaultFile, section, std::u16string(listKey) + u"0");
    if (packed.empty()) return;
    packed = MakeDriverDirRelative(packed, ctx);
    const auto count = static_cast<std::int32_t>(IniReadInt(section, countKey, 0, defaultFile.c_str()));
    const std::uint32_t n = count <= 0 ? 0u : std::min<std::uint32_t>(static_cast<std::uint32_t>(count), kMaxListedFiles);
    SfileSectionBuffer buffer(kSfileUnpackCopyCapacity);
    for (std::uint32_t i = 1; i <= n; ++i) {
        const std::u16string target = ResolvePackageName(ReadText(defaultFile, section, listKey + Decimal(i)), ctx);
        if (target.empty()) continue;
        const std::u16string leaf = LeafOf(target);
        for (const WCHAR* word : words) {
            const std::u16string from = std::u16string(word) + leaf;
            CopySection(packed, from.c_str(), target, word, buffer);
        }
    }
}

bool EqualIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() && lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

std::u16string FullPath(const std::u16string& path) {
    std::array<WCHAR, kPathChars> out{};
    const DWORD n = GetFullPathNameW(path.c_str(), kPathChars, out.data(), nullptr);
    return n == 0 || n >= kPathChars ? std::u16string() : std::u16string(out.data(), n);
}

bool IsPlainFolder(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// "Z", six base-36 digits, an index character, ".zsb".
bool IsPackageDefaultLeaf(std::u16string_view leaf) {
    if (leaf.size() != kPackageLeafChars || (leaf[0] != u'Z' && leaf[0] != u'z')) return false;
    for (std::size_t i = 1; i <= 7; ++i)
        if (Base36Value(leaf[i]) < 0) return false;
    return PathStartsWithIgnoringCase(leaf.substr(8), u".zsb");
}

// Whether a folder's name is that of a package folder made for the settings file: the 14
// digits of a time, then the file's stem as SfileMakePackagePath cuts it.
bool IsPackageFolderOf(std::u16string_view leaf, const WCHAR* settingsFile, const std::u16string& root) {
    const std::u16string stem = PackageStem(settingsFile, root);
    if (leaf.size() != kPackageTimeDigits + stem.size()) return false;
    for (std::size_t i = 0; i < kPackageTimeDigits; ++i)
        if (leaf[i] < u'0' || leaf[i] > u'9') return false;
    return EqualIgnoringCase(std::u16string(leaf.substr(kPackageTimeDigits)), stem);
}

// A list file's "DefaultZst" may be removed with its folder only when it names a package
// default file directly inside a package folder made for this settings file in this
// printer's package root, with no link on the way: a list file can come from anywhere (or
// name another file's package), and its folder gets emptied.
bool IsRemovablePackageFile(const std::u16string& named, const WCHAR* settingsFile, DriverContext* ctx) {
    std::array<WCHAR, kPathChars> machine{};
    if (!PathGetMachineDataDir(machine.data(), kPathChars, ctx)) return false;
    const std::u16string machineDir = FullPath(machine.data());
    const std::u16string made = PackageRoot(ctx);
    const std::u16string root = FullPath(made);
    const std::u16string file = FullPath(named);
    if (machineDir.empty() || root.empty() || !PathIsAbsolute(file.c_str())) return false;
    const std::size_t slash = file.rfind(u'\\');
    if (slash == std::u16string::npos || !IsPackageDefaultLeaf(std::u16string_view(file).substr(slash + 1))) return false;
    const std::u16string folder = file.substr(0, slash);
    const std::size_t up = folder.rfind(u'\\');
    if (up == std::u16string::npos || up + 1 == folder.size()) return false;
    if (!EqualIgnoringCase(folder.substr(0, up), root)) return false;
    if (!IsPackageFolderOf(std::u16string_view(folder).substr(up + 1), settingsFile, made)) return false;
    if (!IsPlainFolder(machineDir) || !IsPlainFolder(root) || !IsPlainFolder(folder)) return false;
    const DWORD attributes = GetFileAttributesW(file.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A package folder removed with its marked default file last, then the folder itself: a
// removal stopped part-way (a killed program, a file another program holds) leaves a folder
// that still carries the mark by which the next export's sweep finds it, or an empty one.
void RemovePackageFolder(const std::u16string& marked) {
    const std::size_t slash = marked.rfind(u'\\');
    if (slash == std::u16string::npos) return;
    const std::u16string folder = marked.substr(0, slash);
    const std::u16string markedLeaf = marked.substr(slash + 1);
    std::vector<std::u16string> others;
    WIN32_FIND_DATAW found{};
    HANDLE files = FindFirstFileW((folder + u"\\*.*").c_str(), &found);
    if (files != INVALID_HANDLE_VALUE) {
        do {
            const std::u16string leaf = found.cFileName;
            if (leaf == u"." || leaf == u".." || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
                EqualIgnoringCase(leaf, markedLeaf))
                continue;
            others.push_back(folder + u"\\" + leaf);
        } while (FindNextFileW(files, &found));
        FindClose(files);
    }
    bool all = true;
    for (const std::u16string& file : others) all = PathDeleteFile(file.c_str()) && all;
    if (!all) return;
    PathDeleteFile(marked.c_str());
    RemoveDirectoryW(folder.c_str());  // fails, harmlessly, while the mark could not go
}

// The folders an export of `settingsFile` left behind: packages whose owner mark names
// the file, and empty package folders of its name, other than `keep`. An export killed
// half-way leaves one; older builds left every export's folder for good.
void RemoveLeftoverPackages(const WCHAR* settingsFile, const std::u16string& keep, DriverContext* ctx) {
    const std::u16string root = PackageRoot(ctx);
    if (root.empty()) return;
    const std::u16string owner = FullPath(settingsFile);
    const std::u16string kept = FullPath(keep);
    if (owner.empty()) return;
    std::vector<std::u16string> folders;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((root + u"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::u16string leaf = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsPackageFolderOf(leaf, settingsFile, root))
            folders.push_back(root + u"\\" + leaf);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    for (const std::u16string& folder : folders) {
        if (!kept.empty() && EqualIgnoringCase(FullPath(folder), kept)) continue;
        if (RemoveDirectoryW(folder.c_str())) continue;  // empty: killed before its owner mark
        HANDLE files = FindFirstFileW((folder + u"\\Z*.zsb").c_str(), &found);
        if (files == INVALID_HANDLE_VALUE) continue;
        std::u16string marked;
        do {
            const std::u16string file = folder + u"\\" + found.cFileName;
            if (IsPackageDefaultLeaf(found.cFileName) &&
                EqualIgnoringCase(FullPath(ReadText(file, kSfileScenarioSection, u"DefaultZstName")), owner))
                marked = file;
        } while (marked.empty() && FindNextFileW(files, &found));
        FindClose(files);
        if (!marked.empty() && IsRemovablePackageFile(marked, settingsFile, ctx)) RemovePackageFolder(marked);
    }
}

std::u16string ListFileOf(const WCHAR* settingsFile) {
    std::array<WCHAR, kPathChars> list{};
    if (!PathReplaceExtension(list.data(), kPathChars, settingsFile, u"lst")) return {};
    return list.data();
}

}  // namespace

std::uint32_t SfileTimeCount(const SYSTEMTIME& t) {
    // Unsigned arithmetic wraps as the 32-bit computation does.
    std::uint32_t hours = static_cast<std::uint32_t>(t.wYear) * 8928u + t.wMonth * 744u + t.wDay * 24u + t.wHour -
                          17588928u;
    return (hours * 60u + t.wMinute) * 60u + t.wSecond;
}

void SfileEncodeTimeBase36(std::uint32_t count, WCHAR* out) {
    if (!out) return;
    for (int i = 5; i >= 0; --i) {
        out[i] = kBase36[count % 36];
        count /= 36;
    }
    out[6] = 0;
}

void SfileNextPackageName(WCHAR* digits) {
    if (!digits) return;
    for (int i = 5; i >= 0; --i) {
        const int v = Base36Value(digits[i]);
        if (v < 0) return;
        if (v < 35) {
            digits[i] = kBase36[v + 1];
            return;
        }
        digits[i] = u'0';  // carry into the digit before
    }
}

void SfilePrevPackageName(WCHAR* digits) {
    if (!digits) return;
    for (int i = 5; i >= 0; --i) {
        const int v = Base36Value(digits[i]);
        if (v < 0) return;
        if (v > 0) {
            digits[i] = kBase36[v - 1];
            return;
        }
        digits[i] = u'Z';  // borrow from the digit before
    }
}

std::uint32_t SfileReadWholeSection(const WCHAR* file, const WCHAR* section, SfileSectionBuffer& buffer,
                                    bool* complete) {
    if (complete) *complete = true;
    std::array<WCHAR, kIniSectionCapacity> name{};
    if (!file || !section || std::char_traits<WCHAR>::length(section) >= name.size()) {
        if (!buffer.empty()) buffer[0] = 0;
        return 0;
    }
    PathPutText(name.data(), static_cast<std::uint32_t>(name.size()), section);
    IniEscapeSectionName(name.data());
    if (buffer.size() < 2) buffer.assign(kSfileSectionCopyCapacity, 0);
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), WCHAR{0});
        const DWORD n = GetPrivateProfileSectionW(name.data(), buffer.data(), static_cast<DWORD>(buffer.size()), file);
        // A cut answer is the buffer's size - 2: read again with room to spare.
        if (n + 2 < buffer.size()) return n;
        if (buffer.size() >= kSfileSectionReadLimit) {
            if (complete) *complete = false;
            return n;
        }
        buffer.resize(std::min<std::size_t>(buffer.size() * 2, kSfileSectionReadLimit));
    }
}

namespace {

using KeyLines = std::vector<std::pair<std::u16string, std::u16string>>;

// The scenario keys, in their order.
KeyLines ScenarioKeys(DriverContext* ctx) {
    const ModelConstants& model = ctx->model ? *ctx->model : CtxGetModelConstants();
    return {{u"DriverType", u"ZUNT"},
            {u"ZstFileOSVersion", u"1"},
            {u"DriverVersion", Text(ModelText(model, kDriverVersionSlot))},
            {u"DrvInst", Text(CtxGetDriverName(ctx))}};
}

}  // namespace

BOOL SfileWriteScenarioKeys(const WCHAR* file, DriverContext* ctx) {
    if (!file || !ctx) return TRUE;
    std::vector<std::u16string> lines;
    for (const auto& [key, value] : ScenarioKeys(ctx)) lines.push_back(key + u"=" + value);
    SfileMergeIntoSection(file, kSfileScenarioSection, lines);
    return TRUE;
}

BOOL SfileMakePackagePath(const WCHAR* settingsFile, WCHAR* out, DriverContext* ctx) {
    if (!out) return FALSE;
    out[0] = 0;
    if (!settingsFile || !ctx) return FALSE;
    const std::u16string root = PackageRoot(ctx);
    if (root.empty()) return FALSE;
    const std::u16string stem = PackageStem(settingsFile, root);
    // Made under the settings lock, as every later write of the package is: the sweep of
    // an export's leftovers never meets a folder between its creation and its owner mark.
    SettingsLockGuard lock(ctx);

    SYSTEMTIME now{};
    GetLocalTime(&now);
    bool created = PathCreateMachineDataDir(ctx);
    created = created && PathCreateDirectory(root.c_str());
    std::u16string folder;
    for (int tries = 0;; ++tries) {
        folder = PackageFolderName(root, stem, now);
        if (folder.size() + kPackageFileRoom > kPathChars) return FALSE;
        if (!created) break;
        if (CreateDirectoryW(folder.c_str(), nullptr)) break;
        // Each export gets a folder of its own: a name taken (an export in the same
        // second, or one killed half-way) steps the time a second on.
        if (GetLastError() != ERROR_ALREADY_EXISTS || tries == kMaxFolderSteps || !StepOneSecond(now)) {
            created = false;
            break;
        }
    }

    WCHAR digits[7] = {};
    SfileEncodeTimeBase36(SfileTimeCount(now), digits);
    const std::u16string file = folder + u"\\Z" + digits + u"1.zsb";
    if (!PutPath(out, file)) return FALSE;
    // The owner mark first: a folder an export left half-made is known by it.
    if (created && !WriteKey(file, kSfileScenarioSection, u"DefaultZstName", settingsFile)) created = false;
    return created ? TRUE : FALSE;
}

BOOL SfileWritePackageContents(const WCHAR* packageFile, SfileSectionBuffer& buffer, const WCHAR* settingsFile,
                               DriverContext* ctx) {
    if (!packageFile || !settingsFile || !ctx) return FALSE;
    const std::u16string p = packageFile;
    const WCHAR* language = CtxGetLanguageCode(ctx);
    const std::u16string ini = SettingsIni(ctx);
    bool ok = true;

    // The lists of files and the header in one write, the counts of the copied sections
    // in another: each write rewrites the whole file.
    std::vector<std::u16string> lines;
    const std::uint32_t presets = PackagedCount(ctx, u"Count");
    lines.push_back(u"NumDeficonfiles=" + Decimal(presets));
    for (std::uint32_t i = 1; i <= presets && ok; ++i) {
        const std::u16string name = SfilePackageFileName(p, static_cast<std::int32_t>(i - 1), u"zsd");
        ok = !name.empty();
        lines.push_back(u"Deficonfiles" + Decimal(i) + u"=%sysdir%" + LeafOf(name));
    }
    const std::uint32_t qualities = PackagedCount(ctx, u"QualityCount");
    const std::u16string qualityBase = SfileQualityBaseName(p);
    lines.push_back(u"NumDefqualityfiles=" + Decimal(qualities));
    for (std::uint32_t i = 1; i <= qualities && ok; ++i) {
        const std::u16string name = SfilePackageFileName(qualityBase, static_cast<std::int32_t>(i - 1), u"zsq");
        ok = !name.empty();
        lines.push_back(u"Defqualityfiles" + Decimal(i) + u"=%sysdir%" + LeafOf(name));
    }
    if (!ok) return FALSE;
    FastIniBlock header;
    SfileWriteHeader(nullptr, &header, ctx, language, FALSE);
    const std::vector<std::u16string> headerLines = SfileBlockLines(header);
    lines.insert(lines.end(), headerLines.begin(), headerLines.end());
    if (!SfileMergeIntoSection(packageFile, language, lines)) return FALSE;

    SfileTransferItemRange(packageFile, SFILE_INSTALL | SFILE_WRITE, ctx, language, kSfileInternalFirst,
                           kSfileInternalLast);
    SfileTransferItemRange(packageFile, SFILE_INSTALL | SFILE_WRITE, ctx, language, kSfileTrayNamesFirst,
                           kSfileTrayNamesLast);

    const std::uint32_t stamps = StampCount(ctx);
    if (!SfileMergeIntoSection(packageFile, language,
                               {u"FreeSizeCount=" + Decimal(kFreeSizeSlots), u"StampCount=" + Decimal(stamps)}))
        return FALSE;
    for (std::int32_t i = 0; i < kFreeSizeSlots; ++i) {
        const std::u16string section = u"FreeSize" + Decimal(i) + Text(language);
        if (CopySection(ini, section.c_str(), p, section.c_str(), buffer) != CopyResult::Copied) return FALSE;
    }
    for (std::uint32_t i = 0; i < stamps; ++i) {
        const std::u16string section = u"Stamp" + Decimal(i) + Text(language);
        if (CopySection(ini, section.c_str(), p, section.c_str(), buffer) != CopyResult::Copied) return FALSE;
    }
    std::vector<std::u16string> scenario;
    for (const auto& [key, value] : ScenarioKeys(ctx)) scenario.push_back(key + u"=" + value);
    scenario.push_back(u"DefaultZstName=" + Text(settingsFile));
    return SfileMergeIntoSection(packageFile, kSfileScenarioSection, scenario) ? TRUE : FALSE;
}

BOOL SfileWritePackagePresets(const WCHAR* packageFile, SfileSectionBuffer& buffer, DriverContext* ctx) {
    if (!packageFile || !ctx) return FALSE;
    const std::u16string ini = SettingsIni(ctx);
    const WCHAR* language = CtxGetLanguageCode(ctx);
    const std::u16string printer = Text(CtxGetPrinterName(ctx));
    const std::uint32_t count = PackagedCount(ctx, u"Count");
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::u16string target = SfilePackageFileName(packageFile, static_cast<std::int32_t>(i), u"zsd");
        if (target.empty()) return FALSE;  // more files than index characters
        const std::u16string key = u"PresetList" + Decimal(i);
        const std::u16string source = ReadText(ini, CtxGetSectionName(ctx), key);
        const std::vector<std::u16string> names = {
            u"setname=" + ReadText(ini, CtxGetSectionName(ctx), key + u"Name", 1025),
            u"setcomment=" + ReadText(ini, CtxGetSectionName(ctx), key + u"Comment", 1025)};
        if (CopySection(source, printer.c_str(), target, language, buffer, names) != CopyResult::Copied) return FALSE;
        for (const WCHAR* word : {u"condition", u"disable"})
            if (CopySection(source, word, target, word, buffer) == CopyResult::Failed) return FALSE;
        SfileWriteScenarioKeys(target.c_str(), ctx);
    }
    return TRUE;
}

BOOL SfileWritePackageQualities(const WCHAR* packageFile, SfileSectionBuffer& buffer, DriverContext* ctx) {
    if (!packageFile || !ctx) return FALSE;
    const std::u16string ini = SettingsIni(ctx);
    const WCHAR* language = CtxGetLanguageCode(ctx);
    const std::u16string printer = Text(CtxGetPrinterName(ctx));
    const std::u16string base = SfileQualityBaseName(packageFile);
    const std::uint32_t count = PackagedCount(ctx, u"QualityCount");
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::u16string target = SfilePackageFileName(base, static_cast<std::int32_t>(i), u"zsq");
        if (target.empty()) return FALSE;
        const std::u16string key = u"QualityList" + Decimal(i);
        const std::u16string source = ReadText(ini, CtxGetSectionName(ctx), key);
        const std::vector<std::u16string> name = {u"qualityname=" + ReadText(ini, CtxGetSectionName(ctx), key + u"Name")};
        if (CopySection(source, printer.c_str(), target, language, buffer, name) != CopyResult::Copied) return FALSE;
        SfileWriteScenarioKeys(target.c_str(), ctx);
    }
    return TRUE;
}

BOOL SfileWritePackageList(WCHAR* packageFile, const WCHAR* settingsFile, DriverContext* ctx) {
    if (!packageFile || !settingsFile || !ctx) return FALSE;
    const std::u16string p = packageFile;
    const std::u16string list = ListFileOf(settingsFile);
    if (list.empty()) return FALSE;
    KeyLines lines = {{u"TAVIKZUNTDriverFileList", u"1"}, {u"DefaultZst", p}};
    bool ok = true;
    const auto listFile = [&](const std::u16string& name) {
        ok = !name.empty();
        lines.emplace_back(u"OtherFiles" + Decimal(static_cast<std::int64_t>(lines.size()) - 1), name);
    };
    const std::uint32_t presets = PackagedCount(ctx, u"Count");
    for (std::uint32_t i = 0; i < presets && ok; ++i) listFile(SfilePackageFileName(p, static_cast<std::int32_t>(i), u"zsd"));
    const std::u16string base = SfileQualityBaseName(p);
    const std::uint32_t qualities = PackagedCount(ctx, u"QualityCount");
    for (std::uint32_t i = 0; i < qualities && ok; ++i)
        listFile(SfilePackageFileName(base, static_cast<std::int32_t>(i), u"zsq"));
    if (!ok) return FALSE;
    const KeyLines scenario = ScenarioKeys(ctx);
    lines.insert(lines.end(), scenario.begin(), scenario.end());
    // The whole section in one write: a list written before for the same settings file
    // (which may name more files) becomes the new one in one step, never a list cut short.
    SfileSectionBuffer text;
    for (const auto& [key, value] : lines) {
        text.insert(text.end(), key.begin(), key.end());
        text.push_back(u'=');
        text.insert(text.end(), value.begin(), value.end());
        text.push_back(0);
    }
    text.push_back(0);
    if (!WriteSection(list, kSfileScenarioSection, text)) return FALSE;
    return PutPath(packageFile, list) ? TRUE : FALSE;
}

BOOL SfileExportPackage(const WCHAR* settingsFile, WCHAR* packageFile, DriverContext* ctx,
                        std::uint32_t* notExported) {
    if (notExported) *notExported = 0;
    if (!settingsFile || !packageFile || !ctx) return FALSE;
    // One export at a time on the machine: the sweep below never meets another program's
    // export half-made.
    SettingsLockGuard lock(ctx);
    if (notExported)
        *notExported = ListCount(ctx, u"Count") - PackagedCount(ctx, u"Count") + ListCount(ctx, u"QualityCount") -
                       PackagedCount(ctx, u"QualityCount");
    const std::u16string made = packageFile;
    SfileSectionBuffer buffer(kSfileSectionCopyCapacity);
    SfileWriteScenarioKeys(settingsFile, ctx);
    if (!SfileWritePackageContents(packageFile, buffer, settingsFile, ctx)) return FALSE;
    if (!SfileWritePackagePresets(packageFile, buffer, ctx)) return FALSE;
    SfilePackageEventRecord record{packageFile};
    if (ItmHasAnyLock(ctx)) CtxFireModuleEvent(ctx, kSfileEventPresetsExported, &record);
    if (!SfileWritePackageQualities(packageFile, buffer, ctx)) return FALSE;
    if (ItmHasAnyLock(ctx)) CtxFireModuleEvent(ctx, kSfileEventQualitiesExported, &record);
    // The list names the new package in one write; the package it named before, and any
    // an export killed half-way left, go after it.
    if (!SfileWritePackageList(packageFile, settingsFile, ctx)) return FALSE;
    const std::size_t slash = made.rfind(u'\\');
    RemoveLeftoverPackages(settingsFile, slash == std::u16string::npos ? made : made.substr(0, slash), ctx);
    return TRUE;
}

BOOL PathRemoveFolderOfFile(const WCHAR* file) {
    if (!file) return FALSE;
    const std::u16string_view path(file);
    const std::size_t slash = path.rfind(u'\\');
    if (slash == std::u16string_view::npos) return FALSE;
    const std::u16string folder(path.substr(0, slash));
    const std::u16string pattern = folder + u"\\*.*";
    if (!PathDeleteMatching(pattern.c_str())) return FALSE;
    return RemoveDirectoryW(folder.c_str());
}

BOOL SfileRemovePackage(const WCHAR* settingsFile, DriverContext* ctx) {
    if (!settingsFile) return TRUE;
    const std::u16string list = ListFileOf(settingsFile);
    if (list.empty() || !PathFileExists(list.c_str())) return TRUE;
    const std::u16string named = ReadText(list, kSfileScenarioSection, u"DefaultZst");
    if (!named.empty() && ctx && IsRemovablePackageFile(named, settingsFile, ctx)) RemovePackageFolder(named);
    PathDeleteFile(list.c_str());
    return TRUE;
}

BOOL SfileUnpackDefaultFiles(DriverContext* ctx) {
    if (!ctx) return FALSE;
    std::u16string defaultFile = ModelDefaultZst(ctx);
    if (defaultFile.empty()) return TRUE;
    defaultFile = MakeDriverDirRelative(defaultFile, ctx);
    UnpackListed(defaultFile, ctx, u"Deficonfiles", u"NumDeficonfiles",
                 {u"condition", u"disable", CtxGetLanguageCode(ctx)});
    UnpackListed(defaultFile, ctx, u"Defqualityfiles", u"NumDefqualityfiles", {CtxGetLanguageCode(ctx)});
    return TRUE;
}

BOOL SfileCopyPrinterInformation(HANDLE, const WCHAR* target, const WCHAR* source) {
    if (!target || !source) return TRUE;
    const std::u16string value = ReadText(source, kSfilePrinterInfoSection, u"TAVIKINFO");
    IniWriteString(kSfilePrinterInfoSection, u"TAVIKINFO", value.c_str(), target);
    return TRUE;
}

std::u16string SfilePackageFileName(std::u16string_view packageFile, std::int32_t index, std::u16string_view extension) {
    std::u16string name(packageFile);
    if (name.size() < kPackageLeafChars || index < 0 || index >= kSfilePackageMaxFiles) return {};
    name[name.size() - kIndexFromEnd] = kBase36[index];
    name.replace(name.size() - kExtensionChars, kExtensionChars, extension);
    return name;
}

std::u16string SfileQualityBaseName(std::u16string_view packageFile) {
    std::u16string name(packageFile);
    if (name.size() < kPackageLeafChars) return {};
    SfileNextPackageName(name.data() + name.size() - kDigitsFromEnd);
    return name;
}

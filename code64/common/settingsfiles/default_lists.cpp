/*
 * Works through the numbered default presets and quality files of a package section, entering them
 * in the printer's lists, installing the files with their data-folder copies, or both, as the
 * flags ask. InstInstallDefaultLists forces registration and InstProcessInstallIni forces
 * installation; both end in the same two list functions. These resolve each entry to a source file
 * and a copy, and pass over an entry that fails. Names and comments are read from the source file,
 * while the printer's lists point at the copy.
 */
#include "settingsfiles/default_lists.h"

#include "install/default_keys.h"
#include "printer/printer_info.h"
#include "settingsfiles/condition_sections.h"
#include "settingsfiles/default_section.h"
#include "settingsfiles/preset_append.h"
#include "settingsfiles/settings_files.h"
#include "settingsfiles/settings_packages.h"
#include "storage/data_folders.h"
#include "storage/file_utils.h"
#include "storage/ini_access.h"
#include "storage/path_compose.h"
#include "storage/path_names.h"
#include "storage/printer_paths.h"
#include "zunt/model/model_constants.h"

#include "windows.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace {

constexpr std::uint32_t kPathChars = 260;
constexpr std::uint32_t kTitleChars = 260;
// Default handed to the INI reads, which tells a missing count key from a count of 0.
constexpr UINT kNoCount = 0xFFFF;
// Upper bound for the loops, one below the missing mark, so a damaged or negative count read as a
// huge unsigned number still ends.
constexpr std::uint32_t kMaxListed = 0xFFFE;
constexpr std::uint32_t kRewritePreset = SFILE_PRESET;
constexpr std::uint32_t kRewriteQuality = SFILE_QUALITY;
constexpr std::uint32_t kDefaultsTextFlags = SFILE_INSTALL | SFILE_READ;

using Path = std::array<WCHAR, kPathChars>;

std::u16string Decimal(std::uint32_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string Read(const WCHAR* file, const WCHAR* section, const std::u16string& key, std::uint32_t chars) {
    std::u16string out(chars, u'\0');
    IniReadString(section, key.c_str(), u"", out.data(), chars, file);
    // Cuts the buffer at its first zero; without this the string would keep its full length and
    // compare or append wrongly.
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
}

bool Exists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
    // The views are copied because lstrcmpiW needs terminated strings, which a view cut by substr
    // does not give.
    return a.size() == b.size() && lstrcmpiW(std::u16string(a).c_str(), std::u16string(b).c_str()) == 0;
}

// The leaves match over their first 8 characters, case ignored.
bool SameShortLeaf(const WCHAR* a, const WCHAR* b) {
    // "Standard1.zsd" and "Standard2.zsd" both shorten to "Standard" and so count as the same
    // file.
    const std::u16string_view x(PathFindLeaf(a)), y(PathFindLeaf(b));
    return EqualIgnoringCase(x.substr(0, 8), y.substr(0, 8));
}

bool KnownLeaf(const WCHAR* file, std::int32_t knownCount, const PresetRow* known) {
    // A null `known` means that nothing is known yet, whatever the count says.
    for (std::int32_t k = 0; known && k < knownCount; ++k)
        if (SameShortLeaf(known[k].path, file)) return true;
    return false;
}

// One listed default file: its resolved name and its data-folder copy. False when it is
// to be skipped.
bool ResolveListed(const WCHAR* package, const WCHAR* section, const std::u16string& key, DriverContext* ctx,
                   Path& file, Path& copy) {
    // Both buffers are cleared first, so an early false never leaves a name from a previous entry
    // behind.
    file.fill(0);
    copy.fill(0);
    IniReadString(section, key.c_str(), u"", file.data(), kPathChars, package);
    if (!file[0] || !SfileResolveName(file.data(), kPathChars, ctx)) return false;
    if (!PathMakeDataCopyName(copy.data(), file.data(), kPathChars, ctx) || !copy[0]) return false;
    return SfileCheckDataCopy(copy.data(), ctx) != FALSE;
}

// Step 4 of both installs: the file from the driver directory, and its copy.
int InstallOne(const Path& file, const Path& copy, std::uint32_t flags, std::uint32_t rewrite, DriverContext* ctx) {
    const WCHAR* leaf = PathFindLeaf(file.data());
    int result = PathInstallFile(file.data(), leaf, 2, ctx) ? 1 : 0;
    // In batch mode a failed install is tried once more before it counts as failed.
    if (!result && (flags & kInstListBatch)) result = PathInstallFile(file.data(), leaf, 2, ctx) ? 1 : 0;
    // An existing copy is refreshed from the source unless the keep flag is set, and the outcome
    // of the driver-directory install is what the caller gets.
    if (Exists(copy.data())) {
        if (!(flags & kInstListKeepCopy)) SfileRewriteCopy(copy.data(), file.data(), rewrite, ctx);
        return result;
    }
    // From here on there was no copy. The earlier outcome is dropped and a failed batch install is
    // turned into 1 below, so this path reports success in every case.
    result = 1;
    if (flags & kInstListBatch) result = PathInstallFile(copy.data(), leaf, 1, ctx) ? 1 : 0;
    // The version key shows whether the copy already has its converted section; without it the
    // copy is written from the source.
    if (!SfileHasVersionKey(copy.data(), ctx)) SfileRewriteCopy(copy.data(), file.data(), rewrite, ctx);
    return result == 0 ? 1 : result;
}

bool SettingsIniOnDrive(DriverContext* ctx) { return PathIsAbsolute(CtxGetSettingsIniPath(ctx)); }

}  // namespace

int InstInstallDefaultPresets(const WCHAR* package, const WCHAR* section, std::uint32_t flags, DriverContext* ctx,
                              std::int32_t knownCount, const PresetRow* known) {
    if (!package || !section || !ctx || !ctx->work) return 0;
    // Two modes extend the existing list: adding missing presets, and a batch run that checks
    // applicability. Other registrations start from an empty list.
    const bool keepList = (flags & kInstListAddMissing) || ((flags & kInstListBatch) && (flags & kInstListCheckApplicable));
    if ((flags & kInstListRegister) && !keepList) UcfClearPresetList(ctx);
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    const WCHAR* printer = CtxGetPrinterName(ctx);
    // Read after the clearing above, so the limit below counts from what the list holds at this
    // point.
    auto listed = static_cast<std::int32_t>(IniReadInt(printer, u"Count", 0, ini));
    const UINT count = IniReadInt(section, u"NumDeficonfiles", static_cast<INT>(kNoCount), package);
    // A package that lists no presets is a success, but the list has already been cleared and no
    // done mark is written.
    if (count == kNoCount || count == 0) return 1;
    if (!SettingsIniOnDrive(ctx)) return 0;
    int result = 1;
    for (std::uint32_t i = 1; i <= std::min<std::uint32_t>(count, kMaxListed); ++i) {
        Path file{}, copy{};
        // Entries are numbered from 1, and one that cannot be resolved leaves `result` as it was.
        if (!ResolveListed(package, section, u"Deficonfiles" + Decimal(i), ctx, file, copy)) continue;
        if (flags & kInstListRegister) {
            const WCHAR* language = CtxGetLanguageCode(ctx);
            const std::u16string name = Read(file.data(), language, u"setname", kTitleChars);
            const std::u16string comment = Read(file.data(), language, u"setcomment", kTitleChars);
            bool add = false;
            bool checkHeader = false;
            // With the applicability flag all three tests must pass, and then batch mode adds the
            // file outright. Add-missing mode also leaves out entry 1 and files whose short leaf
            // is among the known rows. Without the flag only the driver test is made here.
            if (flags & kInstListCheckApplicable) {
                const bool applicable = SfileIsEnabledForDriver(file.data(), ctx) &&
                                        SfileCheckConditions(file.data(), ctx) &&
                                        SfileCheckWatermarkKey(file.data(), ctx);
                if (applicable && (flags & kInstListBatch)) {
                    add = true;
                } else if (applicable && (flags & kInstListAddMissing) && i != 1 &&
                           !KnownLeaf(file.data(), knownCount, known)) {
                    add = true;
                    checkHeader = true;
                }
            } else {
                add = SfileIsEnabledForDriver(file.data(), ctx) != FALSE;
            }
            // With 15 presets listed, 15 + 1 is not above 16 and the file goes in; with 16 the
            // loop ends. The break leaves the whole loop, so later entries are not installed,
            // rewritten or deleted either.
            if (add) {
                // The list holds at most 16 presets.
                if (listed + 1 > kInstPresetListLimit) break;
                SfileAddPresetIfApplicable(ini, copy.data(), name.c_str(), comment.c_str(), flags, ctx);
                ++listed;
                if (checkHeader) {
                    std::uint32_t position = 0;
                    // A preset added as missing may have an older copy in the data folder. If its
                    // header does not pass for this printer, the copy is made anew from the
                    // source.
                    if (!SfileCheckHeader(copy.data(), printer, SFILE_READ | SFILE_PRESET, FALSE, ctx, nullptr, nullptr,
                                          &position, TRUE))
                        SfileRewriteCopy(copy.data(), file.data(), kRewritePreset, ctx);
                }
            }
            // Applies to each resolved entry while registering, including those not added to the
            // list.
            if (flags & kInstListRewrite) SfileRewriteCopy(copy.data(), file.data(), kRewritePreset, ctx);
        }
        // Each installed file overwrites `result`, so the value returned is that of the last one.
        if (flags & kInstListInstall) result = InstallOne(file, copy, flags, kRewritePreset, ctx);
        // Deletion comes last because the steps above may still create or rewrite the copy.
        if (flags & kInstListDeleteCopy) PathDeleteFile(copy.data());
    }
    if ((flags & kInstListBatch) && result != 0) IniWriteString(section, u"DrvInstPresetDone", u"1", package);
    return result;
}

int InstInstallDefaultQualities(const WCHAR* package, const WCHAR* section, std::uint32_t flags, DriverContext* ctx) {
    if (!package || !section || !ctx || !ctx->work) return 0;
    // Unlike the preset list, the quality list has no mode that keeps its entries: registering
    // always starts from a count of 0.
    if (flags & kInstListRegister) UlistClearQualityCount(ctx);
    const UINT count = IniReadInt(section, u"NumDefqualityfiles", static_cast<INT>(kNoCount), package);
    if (count == kNoCount || count == 0) return 1;
    if (!SettingsIniOnDrive(ctx)) return 0;
    const WCHAR* ini = CtxGetSettingsIniPath(ctx);
    int result = 1;
    for (std::uint32_t i = 1; i <= std::min<std::uint32_t>(count, kMaxListed); ++i) {
        Path file{}, copy{};
        if (!ResolveListed(package, section, u"Defqualityfiles" + Decimal(i), ctx, file, copy)) continue;
        if (flags & kInstListRegister) {
            // The zeroed array is passed on even if no name is read, so such an entry gets an
            // empty name and not "NoName".
            std::array<WCHAR, kTitleChars> name{};
            SfileReadQualityName(file.data(), CtxGetLanguageCode(ctx), name.data());
            // The index is the package's own number, so it has gaps where entries were skipped.
            SfileAddQualityEntry(ini, copy.data(), name.data(), static_cast<std::int32_t>(i), ctx);
            if (flags & kInstListRewrite) SfileRewriteCopy(copy.data(), file.data(), kRewriteQuality, ctx);
        }
        if (flags & kInstListInstall) result = InstallOne(file, copy, flags, kRewriteQuality, ctx);
        if (flags & kInstListDeleteCopy) PathDeleteFile(copy.data());
    }
    if ((flags & kInstListBatch) && result != 0) IniWriteString(section, u"DrvInstQualityDone", u"1", package);
    return result;
}

bool InstInstallDefaultLists(const WCHAR* package, std::uint32_t flags, DriverContext* ctx) {
    if (!package || !ctx) return false;
    SfileTransferDefaultsText(package, kDefaultsTextFlags, ctx);
    const WCHAR* section = CtxGetLanguageCode(ctx);
    // The qualities are handled even when the presets fail; the two results are joined only at the
    // end. A null language code makes both return 0.
    const int presets = InstInstallDefaultPresets(package, section, flags | kInstListRegister, ctx, 0, nullptr);
    const int qualities = InstInstallDefaultQualities(package, section, flags | kInstListRegister, ctx);
    return presets != 0 && qualities != 0;
}

// Returns 1 in every case, even without a context; failures of single files are not reported.
int InstProcessInstallIni(DriverContext* ctx, std::uint32_t flags) {
    if (!ctx || !ctx->work) return 1;
    SfileUnpackDefaultFiles(ctx);
    const WCHAR* section = CtxGetLanguageCode(ctx);

    // The model INI: one named with a drive letter is first brought up to date there.
    Path model{};
    if (const WCHAR* named = ctx->model ? ModelText(*ctx->model, kModelIniName) : nullptr; named && named[0]) {
        PathPutText(model.data(), kPathChars, named);
        if (PathIsAbsolute(model.data()))
            PathInstallFile(model.data(), PathFindLeaf(model.data()), 2, ctx);
        else
            PathMakeDriverDirRelative(model.data(), kPathChars, ctx);
    }
    if (model[0] && section) {
        const UINT count = IniReadInt(section, u"NumInstallfiles", static_cast<INT>(kNoCount), model.data());
        // The missing mark is tested in the loop condition, since the default package below must
        // still be handled when this list is absent.
        for (std::uint32_t n = 1; count != kNoCount && n <= std::min<std::uint32_t>(count, kMaxListed); ++n) {
            Path name{};
            const std::u16string key = u"Installfiles" + Decimal(n);
            IniReadString(section, key.c_str(), u"", name.data(), kPathChars, model.data());
            if (name[0] && SfileExpandName(name.data(), kPathChars, ctx))
                PathInstallFileEx(name.data(), nullptr, 2, ctx, 1);
        }
    }

    Path package{};
    // This branch does not add the register flag, so the printer's lists change only if the caller
    // passed it.
    if (InstReadModelDefaultZst(package.data(), ctx) && package[0] && section) {
        if (PathIsAbsolute(package.data()))
            PathInstallFile(package.data(), PathFindLeaf(package.data()), 2, ctx);
        else
            PathMakeDriverDirRelative(package.data(), kPathChars, ctx);
        InstInstallDefaultPresets(package.data(), section, flags | kInstListInstall, ctx, 0, nullptr);
        InstInstallDefaultQualities(package.data(), section, flags | kInstListInstall, ctx);
    }
    return 1;
}

// The array reference fixes the buffer at 260 characters, and `out` is empty whenever the answer
// is false.
bool InstModelPackagePath(DriverContext* ctx, WCHAR (&out)[260]) {
    out[0] = 0;
    if (!ctx || !CtxGetLanguageCode(ctx)) return false;
    if (!InstReadModelDefaultZst(out, ctx) || !out[0]) return false;
    PathMakeDriverDirRelative(out, kPathChars, ctx);
    const std::u16string_view leaf(PathFindLeaf(out));
    const std::size_t dot = leaf.rfind(u'.');
    // The npos test must come first: npos + 1 wraps to 0, and a leaf named just "zsb" would then
    // pass as its own extension. "Model.ZSB" passes, "model.zsb.zsd" does not.
    const bool package = dot != std::u16string_view::npos && EqualIgnoringCase(leaf.substr(dot + 1), u"zsb");
    if (!package || !Exists(out)) {
        out[0] = 0;
        return false;
    }
    return true;
}

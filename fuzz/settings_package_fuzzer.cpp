// Settings packages on the sample printer, with one file of the input:
//   0: the list file (.lst) beside a saved settings file, which any user may edit: the
//      saved file's package is made, then the file deleted from the dialog removes it;
//   1: the settings INI of the machine data folder (its lists' counts and entries): a
//      settings file saved with its package (the export), then deleted again;
//   2: the maker's packed default file that the model INI names, unpacked at install.
// The list file and the export are the user's to write: neither may remove another saved
// file's package nor write outside the data folders (checked after each input).
//
// Input: byte 0 picks the file (modulo 3); the rest is its bytes.
#include "fuzz_machine.h"
#include "printer/printer_info.h"
#include "settingsfiles/settings_files.h"
#include "settingsfiles/settings_packages.h"
#include "storage/folder_security.h"
#include "storage/printer_paths.h"
#include "support/sample_printer.h"

#include "base/machine.h"
#include "windows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

using namespace zunt;

namespace {

constexpr char16_t kPlans[] = u"C:\\FuzzPlans";
constexpr char16_t kSaved[] = u"C:\\FuzzPlans\\office.zsd";
constexpr char16_t kSavedList[] = u"C:\\FuzzPlans\\office.lst";
constexpr char16_t kOther[] = u"C:\\FuzzPlans\\other.zsd";
constexpr char16_t kOutside[] = u"C:\\FuzzOutside\\victim.zsd";
constexpr char kOutsideText[] = "[us]\r\ndmCopies=3\r\n";
constexpr char16_t kPackedName[] = u"FuzzPack.zsb";

std::u16string g_otherPackage;  // the package default file of the other saved file

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The dialog's save of `saved` with its package; the package default file's path, empty
// when the export failed (its folder is then removed, as the dialog removes it).
std::u16string SaveWithPackage(const char16_t* saved, DriverContext* ctx) {
    WCHAR p[MAX_PATH] = {};
    if (!SfileMakePackagePath(saved, p, ctx)) return {};
    const std::u16string made = p;
    if (!SfileSave(ctx->hPrinter, p, SFILE_SAVE_LANGUAGE, ctx) || !SfileExportPackage(saved, p, ctx)) {
        PathRemoveFolderOfFile(made.c_str());
        return {};
    }
    return made;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::u16string Decimal(int n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// The user lists of a printer in daily use, as the sheets leave them: the ten free sizes
// in the settings INI, and the preset and quality files its lists (and the corpus's) name
// in the data folder.
void FillUserLists(DriverContext* ctx) {
    const std::u16string ini = CtxGetSettingsIniPath(ctx);
    const std::u16string folder = ini.substr(0, ini.rfind(u'\\'));
    const std::u16string language = CtxGetLanguageCode(ctx);
    const char16_t* names[] = {u"Banner 297", u"Banner 420", u"Poster 610", u"Poster 914", u"Strip 150",
                               u"Sign 500",   u"Sign 700",   u"Roll 841",   u"Roll 1067",  u"Panel 1189"};
    for (int i = 0; i < 10; ++i) {
        const std::u16string section = u"FreeSize" + Decimal(i) + language;
        const std::pair<const char16_t*, std::u16string> keys[] = {
            {u"ZstVersion", u"322"},
            {u"wdmFreeSizeName", names[i]},
            {u"wdmFreeSizeWidth", Decimal(14031 + 1200 * i)},
            {u"wdmFreeSizeLength", Decimal(19843 + 2400 * i)}};
        for (const auto& [key, value] : keys)
            if (!WritePrivateProfileStringW(section.c_str(), key, value.c_str(), ini.c_str())) Fail("no free size");
    }
    for (int i = 0; i < 3; ++i)
        if (!SfileSave(ctx->hPrinter, (folder + u"\\user000" + Decimal(i) + u".zst").c_str(), SFILE_PRESET, ctx))
            Fail("no preset file");
    for (int i = 0; i < 2; ++i)
        if (!SfileSave(ctx->hPrinter, (folder + u"\\quality" + Decimal(i) + u".zsq").c_str(), SFILE_QUALITY, ctx))
            Fail("no quality file");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::FuzzSamplePrinter();
    // Package names come from the local time: a fixed one keeps every run's names alike.
    if (!ZuntMachineSetSetting("local_time", "2008-05-17 14:30:00.000")) Fail("no local time");
    for (const char16_t* folder : {kPlans, u"C:\\FuzzOutside"})
        if (!CreateDirectoryW(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) Fail("no folder");
    if (!test::WriteMachineFile(kOutside, kOutsideText)) Fail("no outside file");
    const fuzz::FuzzContext ctx;
    if (!PathCreateMachineDataDir(ctx.get())) Fail("no data folder");
    FillUserLists(ctx.get());
    g_otherPackage = SaveWithPackage(kOther, ctx.get());
    if (g_otherPackage.empty()) Fail("the other file's package cannot be made");
    // The model INI names the packed default file in the driver directory.
    if (!WritePrivateProfileStringW(CtxGetLanguageCode(ctx.get()), u"DefaultZst", kPackedName,
                                    CtxGetModelIniPath(ctx.get())))
        Fail("cannot name the packed default file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
    const fuzz::FuzzContext context;
    DriverContext* ctx = context.get();
    switch (data[0] % 3) {
        case 0: {
            // The saved file's own package, then the user's list file beside it.
            WCHAR p[MAX_PATH] = {};
            if (!SfileMakePackagePath(kSaved, p, ctx) || !test::WriteMachineFile(p, "[us]\r\n")) Fail("no package");
            if (!test::WriteMachineFile(kSavedList, file)) Fail("cannot write the list file");
            SfileRemovePackage(kSaved, ctx);
            if (Exists(kSavedList)) Fail("the removal left the list file");
            PathRemoveFolderOfFile(p);
            break;
        }
        case 1: {
            if (!test::WriteMachineFile(CtxGetSettingsIniPath(ctx), file)) Fail("cannot write the settings INI");
            if (!SaveWithPackage(kSaved, ctx).empty()) SfileRemovePackage(kSaved, ctx);
            DeleteFileW(kSavedList);
            break;
        }
        default: {
            const std::u16string packed = std::u16string(test::kDriverDirectory) + kPackedName;
            if (!test::WriteMachineFile(packed, file)) Fail("cannot write the packed default file");
            // The maker's package may name any file to fill: the outside file is put back.
            SfileUnpackDefaultFiles(ctx);
            if (!test::WriteMachineFile(kOutside, kOutsideText)) Fail("no outside file");
            break;
        }
    }
    if (!Exists(g_otherPackage)) Fail("another saved file's package was removed");
    if (fuzz::FuzzReadMachineFile(kOutside) != kOutsideText) Fail("a file outside the data folders was written");
    return 0;
}

// Settings packages: when a user saves a settings file, a folder under the machine data
// folder receives a package default file (.zsb: the settings, the free sizes, the stamps
// and the lists of files), one preset file (.zsd) per preset entry and one quality file
// (.zsq) per quality entry, and a list file (.lst) beside the saved file names them all.
// Installation unpacks the per-file sections of a packed default file; deleting the
// saved file removes its package.
//
// File names inside a package folder follow "Zxxxxxx1.zsb": "Z", six base-36 digits of
// the export's local time (SfileTimeCount), one index character, the extension.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char16_t kSfileScenarioSection[] = u"ScenarioInstallData";
inline constexpr char16_t kSfilePackageFolderLeaf[] = u"zunt";
inline constexpr char16_t kSfilePrinterInfoSection[] = u"PrinterInformation";

// Module events of an export while a settings lock is set: the record names the package
// default file; the lock module takes the lock keys out of the exported preset (63) and
// quality (64) files.
inline constexpr std::uint32_t kSfileEventPresetsExported = 63;
inline constexpr std::uint32_t kSfileEventQualitiesExported = 64;
struct SfilePackageEventRecord {
    const WCHAR* packageFile;
};

// Section copies start with this many characters and grow while the profile API answers
// with a cut section.
inline constexpr std::uint32_t kSfileSectionCopyCapacity = 32767;
// A whole section's read (SfileReadWholeSection) gives up beyond this many characters (far
// beyond any settings section).
inline constexpr std::uint32_t kSfileSectionReadLimit = 16u * 1024 * 1024;
inline constexpr std::uint32_t kSfileUnpackCopyCapacity = 30720;
// Files of one kind in a package: the index is one base-36 character.
inline constexpr std::int32_t kSfilePackageMaxFiles = 36;

// Seconds since 1970-01-01 00:00 counting every month as 31 days and every year as 12
// such months, in 32-bit arithmetic.
std::uint32_t SfileTimeCount(const SYSTEMTIME& time);
// The six low base-36 digits (0-9, A-Z) of the count, most significant first, and a zero
// into `out` (7 characters).
void SfileEncodeTimeBase36(std::uint32_t count, WCHAR* out);
// Steps six base-36 digits up / down by one in place, with carry or borrow; ZZZZZZ steps
// up to 000000 and back.
void SfileNextPackageName(WCHAR* digits);
void SfilePrevPackageName(WCHAR* digits);
// The name of a package's preset or quality file `index`: the index character ('0'-'9',
// then 'A' onwards) at five from the end and the extension; empty when the name is too
// short or the index has no character. The quality files' base name: the package name
// with its six digits stepped up by one.
std::u16string SfilePackageFileName(std::u16string_view packageFile, std::int32_t index, std::u16string_view extension);
std::u16string SfileQualityBaseName(std::u16string_view packageFile);

// Builds and creates the package folder for `settingsFile` and gives the package default
// file's path in `out` (260 characters). FALSE without a machine data folder or when a
// folder cannot be created (the name is still built then, unless there is no folder).
BOOL SfileMakePackagePath(const WCHAR* settingsFile, WCHAR* out, DriverContext* ctx);
// Everything of the package but the settings of the default file (the caller's SfileSave
// with SFILE_SAVE_LANGUAGE). On success `packageFile` (260 characters) holds the list
// file's path. FALSE at the first step that fails; the caller then removes the folder.
// A package holds the first kSfilePackageMaxFiles presets and as many quality entries;
// `notExported` (when given) receives how many entries of the lists were left out, for
// the caller to tell the user.
BOOL SfileExportPackage(const WCHAR* settingsFile, WCHAR* packageFile, DriverContext* ctx,
                        std::uint32_t* notExported = nullptr);

using SfileSectionBuffer = std::vector<WCHAR>;
BOOL SfileWritePackageContents(const WCHAR* packageFile, SfileSectionBuffer& buffer, const WCHAR* settingsFile,
                               DriverContext* ctx);
BOOL SfileWritePackagePresets(const WCHAR* packageFile, SfileSectionBuffer& buffer, DriverContext* ctx);
BOOL SfileWritePackageQualities(const WCHAR* packageFile, SfileSectionBuffer& buffer, DriverContext* ctx);
// Writes the list file beside `settingsFile`; `packageFile` (260 characters) then holds
// the list file's path.
BOOL SfileWritePackageList(WCHAR* packageFile, const WCHAR* settingsFile, DriverContext* ctx);
// "DriverType", "ZstFileOSVersion", "DriverVersion", "DrvInst" in "ScenarioInstallData".
BOOL SfileWriteScenarioKeys(const WCHAR* file, DriverContext* ctx);

// Removes the package that the list file beside `settingsFile` names, then the list file.
// The package folder goes only when the named file is a package default file directly in
// a folder of the machine data folder's "zunt" folder; otherwise only the list file.
BOOL SfileRemovePackage(const WCHAR* settingsFile, DriverContext* ctx);
// Deletes every file of the folder holding `file`; when one was deleted, removes the
// folder. A path without "\" removes nothing.
BOOL PathRemoveFolderOfFile(const WCHAR* file);

// Fills the preset and quality files that the model's package default file lists with
// the sections its packed files hold for them. TRUE also when there is nothing to do.
BOOL SfileUnpackDefaultFiles(DriverContext* ctx);
// "TAVIKINFO" of "PrinterInformation" from source to target (an empty value too). TRUE.
BOOL SfileCopyPrinterInformation(HANDLE hPrinter, const WCHAR* target, const WCHAR* source);

// Reads a whole section into `buffer`, growing it while the answer is cut. The characters
// read (0 for a missing or empty section); `complete` false when no size up to the
// limit held it.
std::uint32_t SfileReadWholeSection(const WCHAR* file, const WCHAR* section, SfileSectionBuffer& buffer,
                                    bool* complete = nullptr);

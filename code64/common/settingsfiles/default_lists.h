// The default presets and quality files a driver package carries: unpacked from the
// package's packed files, installed as copies in the data folder and registered in the
// printer's preset and quality lists; and the install files the model INI names.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// List flags of the installs (one word for presets and quality files).
inline constexpr std::uint32_t kInstListRegister = 0x0001;        // register each file in its list
inline constexpr std::uint32_t kInstListInstall = 0x0002;         // install each file into the data folder
inline constexpr std::uint32_t kInstListRewrite = 0x0010;         // rewrite the copy after registering
inline constexpr std::uint32_t kInstListDeleteCopy = 0x0020;      // delete the copy when done
inline constexpr std::uint32_t kInstListCheckApplicable = 0x0040; // presets: driver, conditions, watermark key
inline constexpr std::uint32_t kInstListAddMissing = 0x0080;      // presets: keep the list, add what is missing
inline constexpr std::uint32_t kInstListBatch = 0x0100;           // batch mode
inline constexpr std::uint32_t kInstListKeepCopy = 0x1000;        // do not rewrite an existing copy

// The presets can be listed at most this many times.
inline constexpr std::int32_t kInstPresetListLimit = 16;

// One listed preset as the refresh reads it.
struct PresetRow {
    WCHAR zsdPath[260];  // the entry's path with the extension "zsd"
    WCHAR path[260];     // the entry's path ("PresetList<n>")
    WCHAR name[513];
    WCHAR comment[513];
    std::uint16_t stale;
};

// The default presets the package (an absolute path) lists in `section` ("NumDeficonfiles",
// "Deficonfiles<n>"), by the list flags. 1 on success, also when the package lists none;
// 0 when the settings INI's path has no drive letter or a file could not be installed over
// its existing copy.
int InstInstallDefaultPresets(const WCHAR* package, const WCHAR* section, std::uint32_t flags, DriverContext* ctx,
                              std::int32_t knownCount, const PresetRow* known);
// The same for the default quality files ("NumDefqualityfiles", "Defqualityfiles<n>"):
// registering resets the quality list first and takes every file under its "qualityname".
int InstInstallDefaultQualities(const WCHAR* package, const WCHAR* section, std::uint32_t flags, DriverContext* ctx);
// The package's default-item block into the device mode, then its presets and quality
// files registered (flags | kInstListRegister). True when both installs succeed.
bool InstInstallDefaultLists(const WCHAR* package, std::uint32_t flags, DriverContext* ctx);
// The model package's packed files unpacked, the model INI's install files installed, and
// the default presets and quality files of the model's package installed into the data
// folder (flags | kInstListInstall). 1.
int InstProcessInstallIni(DriverContext* ctx, std::uint32_t flags);
// The model INI's "DefaultZst" made absolute in the driver directory, when it names a
// package (extension "zsb", case ignored) that exists; else empty.
bool InstModelPackagePath(DriverContext* ctx, WCHAR (&out)[260]);

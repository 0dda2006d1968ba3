// The device-mode record of a context: the stored section (the public DEVMODEW and
// the private part, which is what the spooler keeps and applications carry), then
// the extension section and the work section. The private part is a stored format
// read by other processes and other builds of the driver: every byte stays where
// it is, packed and little-endian.
#pragma once
#include "winspool.h"

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the stored device mode is little-endian");

inline constexpr std::size_t kDmPublicSize = 220;
static_assert(sizeof(DEVMODEW) == kDmPublicSize);
inline constexpr std::size_t kDmPrivateSize = 1016;
inline constexpr std::size_t kDmStoredSectionSize = kDmPublicSize + kDmPrivateSize;  // 1236
inline constexpr std::size_t kDmExtensionSize = 5264;
inline constexpr std::size_t kDmWorkSize = 3580;
inline constexpr std::size_t kDmRecordSize = kDmStoredSectionSize + kDmExtensionSize + kDmWorkSize;  // 10080
inline constexpr std::uint16_t kDmSection1Start = 0;
inline constexpr std::uint16_t kDmSection2Start = 1236;
inline constexpr std::uint16_t kDmSection3Start = 6500;

#pragma pack(push, 1)

// Facts about the situation in which the device mode was last worked on
// (items 705-722, one byte each).
struct EnvironmentFlags {
    std::uint8_t vaInstalled;        // 705 companion preview application installed
    std::uint8_t callSource;         // 706 user's default settings being edited
    std::uint8_t osKind;             // 707 2 on Windows 2000 or later
    std::uint8_t batchInstall;       // 708 batch install's default settings applied
    std::uint8_t printLog;           // 709 user code set by the batch install
    std::uint8_t biDirect;           // 710 device information obtained from the printer
    std::uint8_t noPermission;       // 711 caller may not change the settings
    std::uint8_t presentUiMode;      // 712 copy of zdmUIModeChange
    std::uint8_t bidiSupport;        // 713 printer has bidirectional support enabled
    std::uint8_t serverClientMode;   // 714 printer is a connection to a print server
    std::uint8_t userCodeFixed;      // 715 zdmLogCodeUse is non-zero
    std::uint8_t userCodeGet;        // 716 user code came from the user-code provider
    std::uint8_t smInstalled;        // 717 companion job-binding application installed
    std::uint8_t propertyType;       // 718 printer-properties sheet at work
    std::uint8_t userCodeDll;        // 719 second user-code-provider flag
    std::uint8_t terminalServer;     // 720
    std::uint8_t admin;              // 721 caller is an administrator
    std::uint8_t bidiFunc;           // 722 device function bits
};
static_assert(sizeof(EnvironmentFlags) == 18);

// The driver's private part, at byte 220 of the record.
struct PrivateDevmode {
    char signature[4];                 // "ZUNT", no terminator
    std::uint32_t stackmateMode;       // item 704
    char iniFileName[16];              // zdmIniFileName
    char cdcVersion[16];               // zdmiCDCVerStr
    char zpjlVersion[16];              // zdmiZPJLVerStr
    char commonMark[8];                // zdmZcomMark
    std::uint8_t commonVersion;        // zdmZcomVersion
    std::uint8_t commonMember[32];     // zdmZcomMember
    std::uint8_t commonCaps[32];       // zdmZcomCaps
    std::uint32_t modelWord;           // bytes 'p' 'r' 'i' 'v'
    std::uint32_t privateSize;         // 1016
    std::uint32_t privateVersion;      // major * 100 + minor
    std::uint16_t sectionStart[3];     // 0, 1236, 6500
    std::uint8_t reserved1;
    std::uint8_t items[820];           // items 35-703 that are not header members
    std::uint8_t reserved2[30];
    EnvironmentFlags environment;
};
static_assert(sizeof(PrivateDevmode) == kDmPrivateSize);
static_assert(offsetof(PrivateDevmode, stackmateMode) == 4);
static_assert(offsetof(PrivateDevmode, iniFileName) == 8);
static_assert(offsetof(PrivateDevmode, cdcVersion) == 24);
static_assert(offsetof(PrivateDevmode, zpjlVersion) == 40);
static_assert(offsetof(PrivateDevmode, commonMark) == 56);
static_assert(offsetof(PrivateDevmode, commonVersion) == 64);
static_assert(offsetof(PrivateDevmode, commonMember) == 65);
static_assert(offsetof(PrivateDevmode, commonCaps) == 97);
static_assert(offsetof(PrivateDevmode, modelWord) == 129);
static_assert(offsetof(PrivateDevmode, privateSize) == 133);
static_assert(offsetof(PrivateDevmode, privateVersion) == 137);
static_assert(offsetof(PrivateDevmode, sectionStart) == 141);
static_assert(offsetof(PrivateDevmode, items) == 148);
static_assert(offsetof(PrivateDevmode, reserved2) == 968);
static_assert(offsetof(PrivateDevmode, environment) == 998);

// The whole record. The public part is kept as bytes here; its DEVMODEW layout
// is the stand-in's (winspool.h), 220 bytes.
struct DevmodeRecord {
    std::uint8_t publicPart[kDmPublicSize];
    PrivateDevmode priv;
    std::uint8_t extension[kDmExtensionSize];
    std::uint8_t work[kDmWorkSize];
};
static_assert(sizeof(DevmodeRecord) == kDmRecordSize);
static_assert(alignof(DevmodeRecord) == 1);
static_assert(offsetof(DevmodeRecord, priv) == 220);
static_assert(offsetof(DevmodeRecord, priv) + offsetof(PrivateDevmode, modelWord) == 349);
static_assert(offsetof(DevmodeRecord, priv) + offsetof(PrivateDevmode, sectionStart) == 361);
static_assert(offsetof(DevmodeRecord, priv) + offsetof(PrivateDevmode, items) == 368);
static_assert(offsetof(DevmodeRecord, priv) + offsetof(PrivateDevmode, environment) == 1218);
static_assert(offsetof(DevmodeRecord, extension) == kDmSection2Start);
static_assert(offsetof(DevmodeRecord, work) == kDmSection3Start);

#pragma pack(pop)

// Record bytes of the header members that the identity tests read.
inline constexpr std::size_t kDmModelWordAt = 349;
inline constexpr std::size_t kDmPrivateSizeAt = 353;
inline constexpr std::size_t kDmPrivateVersionAt = 357;
inline constexpr std::size_t kDmSectionStartAt[3] = {361, 363, 365};
// The three section starts as this build writes them, read as one little-endian word
// from byte 361 (the low 48 bits).
inline constexpr std::uint64_t kDmOwnSectionStarts =
    std::uint64_t{kDmSection1Start} | std::uint64_t{kDmSection2Start} << 16 | std::uint64_t{kDmSection3Start} << 32;
inline constexpr std::size_t kDmMachineIdAt = 368;   // zdmMachineID, the model code
inline constexpr std::size_t kDmDriverTypeAt = 811;  // zdmDriverType, the model variant
inline constexpr std::size_t kDmEnvironmentAt = 1218;

// The model word in memory order: 'p' 'r' 'i' 'v'.
inline constexpr std::uint32_t kDmModelWord = 0x76697270u;

// Direct accessors of device-mode members that are read or written outside the item
// operations: the environment flags (one byte each, items 705-722), a few private words
// of a given device mode, and the sizes and parts of the record. A "given device mode"
// is a record or a stored device mode (public and private part, 1,236 bytes): every
// offset used here lies in the stored section. A null record reads 0 and takes nothing.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>

enum class EnvFlag : std::uint8_t {
    PreviewApp = 0,     // 705
    UserDefault,        // 706
    OsClass,            // 707
    DefaultFile,        // 708
    BatchUserCode,      // 709
    DeviceInfo,         // 710
    NoPermission,       // 711
    UiModeChange,       // 712
    BidiEnabled,        // 713
    Connection,         // 714
    UserCodeFixed,      // 715
    ProviderUserCode,   // 716
    BinderApp,          // 717
    DeviceSheet,        // 718
    ProviderUserCode2,  // 719
    TerminalServer,     // 720
    Administrator,      // 721
    BidiFuncBits,       // 722
};
inline constexpr std::size_t kEnvFlagCount = 18;

// The flags that describe the call a device mode is worked on in (who calls, on what
// system, in which sheet), not its settings: a merge keeps the context's over the
// incoming device mode's.
inline constexpr EnvFlag kCallEnvFlags[] = {
    EnvFlag::UserDefault,    EnvFlag::OsClass,       EnvFlag::DefaultFile,  EnvFlag::BatchUserCode,
    EnvFlag::DeviceInfo,     EnvFlag::NoPermission,  EnvFlag::Connection,   EnvFlag::DeviceSheet,
    EnvFlag::TerminalServer, EnvFlag::Administrator, EnvFlag::BidiFuncBits,
};

std::uint8_t DmGetEnvFlagOf(const DevmodeRecord* devmode, EnvFlag flag);
void DmSetEnvFlagOf(DevmodeRecord* devmode, EnvFlag flag, std::uint8_t value);
inline std::uint8_t DmGetEnvFlag(const DriverContext* ctx, EnvFlag flag) {
    return DmGetEnvFlagOf(ctx ? ctx->devmode : nullptr, flag);
}
inline void DmSetEnvFlag(DriverContext* ctx, EnvFlag flag, std::uint8_t value) {
    DmSetEnvFlagOf(ctx ? ctx->devmode : nullptr, flag, value);
}

// The named forms: of the context's record (DmSetX, DmGetX) and of a given device
// mode (DmSetXOf, DmGetXOf).
#define ZUNT_ENV_FLAG_ACCESSORS(Name, Flag)                                                                     \
    inline void DmSet##Name(DriverContext* ctx, std::uint8_t value) { DmSetEnvFlag(ctx, EnvFlag::Flag, value); } \
    inline std::uint8_t DmGet##Name(const DriverContext* ctx) { return DmGetEnvFlag(ctx, EnvFlag::Flag); }      \
    inline void DmSet##Name##Of(DevmodeRecord* devmode, std::uint8_t value) {                                   \
        DmSetEnvFlagOf(devmode, EnvFlag::Flag, value);                                                          \
    }                                                                                                           \
    inline std::uint8_t DmGet##Name##Of(const DevmodeRecord* devmode) { return DmGetEnvFlagOf(devmode, EnvFlag::Flag); }

ZUNT_ENV_FLAG_ACCESSORS(PreviewAppFlag, PreviewApp)
ZUNT_ENV_FLAG_ACCESSORS(UserDefaultFlag, UserDefault)
ZUNT_ENV_FLAG_ACCESSORS(OsClass, OsClass)
ZUNT_ENV_FLAG_ACCESSORS(DefaultFileFlag, DefaultFile)
ZUNT_ENV_FLAG_ACCESSORS(BatchUserCodeFlag, BatchUserCode)
ZUNT_ENV_FLAG_ACCESSORS(DeviceInfoFlag, DeviceInfo)
ZUNT_ENV_FLAG_ACCESSORS(NoPermissionFlag, NoPermission)
ZUNT_ENV_FLAG_ACCESSORS(UiModeChangeFlag, UiModeChange)
ZUNT_ENV_FLAG_ACCESSORS(BidiEnabledFlag, BidiEnabled)
ZUNT_ENV_FLAG_ACCESSORS(ConnectionFlag, Connection)
ZUNT_ENV_FLAG_ACCESSORS(UserCodeFixedFlag, UserCodeFixed)
ZUNT_ENV_FLAG_ACCESSORS(ProviderUserCodeFlag, ProviderUserCode)
ZUNT_ENV_FLAG_ACCESSORS(BinderAppFlag, BinderApp)
ZUNT_ENV_FLAG_ACCESSORS(DeviceSheetFlag, DeviceSheet)
ZUNT_ENV_FLAG_ACCESSORS(ProviderUserCodeFlag2, ProviderUserCode2)
ZUNT_ENV_FLAG_ACCESSORS(TerminalServerFlag, TerminalServer)
ZUNT_ENV_FLAG_ACCESSORS(AdministratorFlag, Administrator)
ZUNT_ENV_FLAG_ACCESSORS(BidiFuncBits, BidiFuncBits)
#undef ZUNT_ENV_FLAG_ACCESSORS

// Private words of a given device mode. Each addresses the bytes of its item's member
// as the item table places it (the header words at 349, 353 and 357 are fixed), so a
// direct access and an item access always meet the same bytes.
std::uint32_t DmGetModelWordOf(const DevmodeRecord* devmode);       // 349
std::uint32_t DmGetPrivateSizeOf(const DevmodeRecord* devmode);     // 353
std::uint32_t DmGetPrivateVersionOf(const DevmodeRecord* devmode);  // 357
std::uint8_t DmGetMachineIdOf(const DevmodeRecord* devmode);        // zdmMachineID
std::uint8_t DmGetNupPostKindOf(const DevmodeRecord* devmode);      // zdmNUPPOSTKind
std::uint16_t DmGetQualityFuncBitsOf(const DevmodeRecord* devmode); // zdmQualityFunc... bits 153-168
void DmSetQualityFuncBitsOf(DevmodeRecord* devmode, std::uint16_t bits);
std::uint8_t DmGetMachineTypeBitsOf(const DevmodeRecord* devmode);  // zdmMachineType... bits 234-241
std::uint8_t DmGetDriverTypeOf(const DevmodeRecord* devmode);       // zdmDriverType
std::uint32_t DmGetFrontFuncOf(const DevmodeRecord* devmode);       // zdmFrontFunc
void DmSetFrontFuncOf(DevmodeRecord* devmode, std::uint32_t value);
std::uint32_t DmGetHidden2FuncBitsOf(const DevmodeRecord* devmode); // zdmHidden2Func... bits 447-478
void DmSetHidden2FuncBitsOf(DevmodeRecord* devmode, std::uint32_t bits);
std::uint32_t DmGetSupportFunc2BitsOf(const DevmodeRecord* devmode); // the word of bits 562-593
// Bit 0 (job complete) or bit 1 (job error) of that word, from the same bit of the
// argument.
void DmSetJobCompleteNoticeOf(DevmodeRecord* devmode, std::uint32_t bits);
void DmSetJobErrorNoticeOf(DevmodeRecord* devmode, std::uint32_t bits);
std::uint8_t DmGetLockPrnMethodOf(const DevmodeRecord* devmode);    // zdmLockPrnMethod
void DmSetLockPrnMethodOf(DevmodeRecord* devmode, std::uint8_t value);
std::int16_t DmGetColorOf(const DevmodeRecord* devmode);            // dmColor

// The record byte offset of a stored-section item's member; 0 for an item without one
// in the stored section.
std::size_t DmMemberOffset(std::uint16_t item);

// Sizes (64-bit builds only: the Windows 9x sizes never apply).
inline constexpr std::uint32_t DmGetPublicSize() { return kDmPublicSize; }
inline constexpr std::uint32_t DmGetPrivateSize() { return kDmPrivateSize; }
inline constexpr std::uint32_t DmGetDevmodeSize() { return kDmStoredSectionSize; }
inline constexpr std::uint32_t DmGetExtensionSize() { return kDmExtensionSize; }
inline constexpr std::uint32_t DmGetRecordSize() { return kDmRecordSize; }

DevmodeRecord* CtxGetDevmode(const DriverContext* ctx);
// The private part behind the public one: record + dmSize. Null without a record or
// when dmSize is 0 or beyond the public part (a foreign size never moves it elsewhere).
std::uint8_t* CtxGetDmPrivatePart(const DriverContext* ctx);
inline std::uint8_t* CtxFindDmPrivatePart(const DriverContext* ctx) { return CtxGetDmPrivatePart(ctx); }
// A given record + 220.
PrivateDevmode* DmGetPrivatePartOf(DevmodeRecord* devmode);
// The extension section at the record's section-2 base (byte 363); null without a
// record or when the base would put the section outside it.
std::uint8_t* CtxGetDmExtension(const DriverContext* ctx);

/*
 * Reads and writes single members of a device mode at byte offsets, without descriptors, change
 * marks or refresh requests. Header words and environment flags use fixed offsets, while other
 * members get theirs from the static item table through DmMemberOffset. Both ways end in the same
 * pair of byte copies, which turn a null record into a read of 0 or a write that does nothing. The
 * last functions find the parts of a context's record from sizes and bases stored in it.
 */
#include "items/devmode_members.h"

#include "items/item_ids.h"
#include "items/item_table.h"

#include <cstring>

namespace {

// The caller's T sets how many bytes are read, so it must match the member's width. The copy also
// allows members at odd offsets.
template <typename T>
T ReadAt(const DevmodeRecord* devmode, std::size_t at) {
    static_assert(sizeof(DevmodeRecord) >= kDmStoredSectionSize);
    T value{};
    if (devmode) std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(devmode) + at, sizeof(T));
    return value;
}

template <typename T>
void WriteAt(DevmodeRecord* devmode, std::size_t at, T value) {
    if (devmode) std::memcpy(reinterpret_cast<std::uint8_t*>(devmode) + at, &value, sizeof(T));
}

// A member that the item table places outside the stored section is never touched.
template <typename T>
T ReadItem(const DevmodeRecord* devmode, std::uint16_t item) {
    const std::size_t at = DmMemberOffset(item);
    return at ? ReadAt<T>(devmode, at) : T{};
}

// The width written is that of the value's type, so a setter's parameter type must match the
// member or its neighbours are overwritten.
template <typename T>
void WriteItem(DevmodeRecord* devmode, std::uint16_t item, T value) {
    if (const std::size_t at = DmMemberOffset(item)) WriteAt(devmode, at, value);
}

}  // namespace

// The row's offset is used as a record offset as it stands, with no section start added. Since 0
// means no member, an offset of 0 or less is refused too.
std::size_t DmMemberOffset(std::uint16_t item) {
    const StaticItemRow* row = ItmFindStaticRow(item);
    if (!row || ItmTypeSection(row->type) != 1 || row->offset <= 0) return 0;
    // The whole member must fit, not just its first byte: in 1,236 stored bytes a 4-byte member
    // may start at 1,232 but not at 1,233.
    const std::size_t end = static_cast<std::size_t>(row->offset) + ItmTypeSize(row->type);
    return end <= kDmStoredSectionSize ? static_cast<std::size_t>(row->offset) : 0;
}

std::uint8_t DmGetEnvFlagOf(const DevmodeRecord* devmode, EnvFlag flag) {
    // The enum value is the distance from the first flag byte, so the order of EnvFlag is part of
    // the record's layout.
    return ReadAt<std::uint8_t>(devmode, kDmEnvironmentAt + static_cast<std::size_t>(flag));
}

void DmSetEnvFlagOf(DevmodeRecord* devmode, EnvFlag flag, std::uint8_t value) {
    WriteAt(devmode, kDmEnvironmentAt + static_cast<std::size_t>(flag), value);
}

std::uint32_t DmGetModelWordOf(const DevmodeRecord* devmode) { return ReadAt<std::uint32_t>(devmode, kDmModelWordAt); }
std::uint32_t DmGetPrivateSizeOf(const DevmodeRecord* devmode) { return ReadAt<std::uint32_t>(devmode, kDmPrivateSizeAt); }
std::uint32_t DmGetPrivateVersionOf(const DevmodeRecord* devmode) {
    return ReadAt<std::uint32_t>(devmode, kDmPrivateVersionAt);
}
std::uint8_t DmGetMachineIdOf(const DevmodeRecord* devmode) { return ReadItem<std::uint8_t>(devmode, ITM_zdmMachineID); }
std::uint8_t DmGetNupPostKindOf(const DevmodeRecord* devmode) {
    return ReadItem<std::uint8_t>(devmode, ITM_zdmNUPPOSTKind);
}
std::uint16_t DmGetQualityFuncBitsOf(const DevmodeRecord* devmode) {
    return ReadItem<std::uint16_t>(devmode, ITM_zdmQualityFunc168Line);
}
void DmSetQualityFuncBitsOf(DevmodeRecord* devmode, std::uint16_t bits) {
    WriteItem(devmode, ITM_zdmQualityFunc168Line, bits);
}
std::uint8_t DmGetMachineTypeBitsOf(const DevmodeRecord* devmode) {
    return ReadItem<std::uint8_t>(devmode, ITM_zdmMachineTypeColor);
}
std::uint8_t DmGetDriverTypeOf(const DevmodeRecord* devmode) { return ReadItem<std::uint8_t>(devmode, ITM_zdmDriverType); }
std::uint32_t DmGetFrontFuncOf(const DevmodeRecord* devmode) { return ReadItem<std::uint32_t>(devmode, ITM_zdmFrontFunc); }
void DmSetFrontFuncOf(DevmodeRecord* devmode, std::uint32_t value) { WriteItem(devmode, ITM_zdmFrontFunc, value); }
std::uint32_t DmGetHidden2FuncBitsOf(const DevmodeRecord* devmode) {
    return ReadItem<std::uint32_t>(devmode, ITM_zdmHidden2Func0);
}
void DmSetHidden2FuncBitsOf(DevmodeRecord* devmode, std::uint32_t bits) { WriteItem(devmode, ITM_zdmHidden2Func0, bits); }
std::uint32_t DmGetSupportFunc2BitsOf(const DevmodeRecord* devmode) {
    return ReadItem<std::uint32_t>(devmode, ITM_zdmSupportFunc2SelectJobComplete);
}

// Only bit 0 of the argument counts and the other 31 bits of the word stay: word 6 with argument 1
// becomes 7, and with argument 2 stays 6.
void DmSetJobCompleteNoticeOf(DevmodeRecord* devmode, std::uint32_t bits) {
    const std::uint32_t word = DmGetSupportFunc2BitsOf(devmode);
    WriteItem(devmode, ITM_zdmSupportFunc2SelectJobComplete, (word & ~1u) | (bits & 1u));
}

// The argument carries the notice in bit 1, so 2 turns it on and 1 turns it off: word 5 becomes 7
// with 2 and stays 5 with 1.
void DmSetJobErrorNoticeOf(DevmodeRecord* devmode, std::uint32_t bits) {
    const std::uint32_t word = DmGetSupportFunc2BitsOf(devmode);
    WriteItem(devmode, ITM_zdmSupportFunc2SelectJobComplete, (word & ~2u) | (bits & 2u));
}

std::uint8_t DmGetLockPrnMethodOf(const DevmodeRecord* devmode) {
    return ReadItem<std::uint8_t>(devmode, ITM_zdmLockPrnMethod);
}
void DmSetLockPrnMethodOf(DevmodeRecord* devmode, std::uint8_t value) { WriteItem(devmode, ITM_zdmLockPrnMethod, value); }
std::int16_t DmGetColorOf(const DevmodeRecord* devmode) { return ReadItem<std::int16_t>(devmode, ITM_dmColor); }

DevmodeRecord* CtxGetDevmode(const DriverContext* ctx) { return ctx ? ctx->devmode : nullptr; }

std::uint8_t* CtxGetDmPrivatePart(const DriverContext* ctx) {
    DevmodeRecord* record = CtxGetDevmode(ctx);
    if (!record) return nullptr;
    const auto dmSize = ReadAt<std::uint16_t>(record, offsetof(DEVMODEW, dmSize));
    if (dmSize == 0 || dmSize > kDmPublicSize) return nullptr;
    // Follows the size the record states, unlike DmGetPrivatePartOf, which uses the structure's
    // layout. With a dmSize of 200 this address lies 20 bytes before the other.
    return reinterpret_cast<std::uint8_t*>(record) + dmSize;
}

PrivateDevmode* DmGetPrivatePartOf(DevmodeRecord* devmode) { return devmode ? &devmode->priv : nullptr; }

std::uint8_t* CtxGetDmExtension(const DriverContext* ctx) {
    DevmodeRecord* record = CtxGetDevmode(ctx);
    if (!record) return nullptr;
    const auto base = ReadAt<std::uint16_t>(record, kDmSectionStartAt[1]);
    // The base is widened before the addition so that a large 16-bit value cannot wrap round and
    // pass the test.
    if (static_cast<std::size_t>(base) + kDmExtensionSize > kDmRecordSize) return nullptr;
    return reinterpret_cast<std::uint8_t*>(record) + base;
}

// Typed access to the items of a context: reading and writing members of the context's
// device-mode record (and of its shadow and reference copies) by value type, and the
// two-way translation between stored values and option values through value maps.
#pragma once
#include "items/item_ids.h"
#include "items/item_table.h"
#include "items/option_index.h"
#include "zunt/context/driver_context.h"
#include "zunt/items/item_records.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

// Lookups with the context first. A null context finds nothing.
ItemDescriptor* ItmFindDescriptor(const DriverContext* ctx, std::uint16_t id);
ItemDescriptor* ItmFindDescriptorByNode(const DriverContext* ctx, std::uint16_t node);
const WCHAR* ItmGetMemberName(const DriverContext* ctx, std::uint16_t id);
PageRecord* CtxFindPage(const DriverContext* ctx, std::uint16_t pageId);
ControlRecord* CtxFindControl(const DriverContext* ctx, const PageRecord* page, std::uint16_t controlId);

// Which of the context's records an access addresses.
enum class ItmRecord { Current, Shadow, Reference };

// Reads: an id without a row reads 0 (and null goes through `found`). Signed 8- and
// 16-bit members are sign-extended to 32 bits, all others zero-extended; a bit item
// reads 0 or 1; a string item reads as its member's address.
std::uint64_t ItmGetValue(DriverContext* ctx, std::uint16_t id, ItemDescriptor** found = nullptr);
std::uint64_t ItmGetRawValue(DriverContext* ctx, std::uint16_t id, ItemDescriptor** found = nullptr);
std::uint64_t ItmGetShadowValue(DriverContext* ctx, std::uint16_t id, ItemDescriptor** found = nullptr);
std::uint64_t ItmGetReferenceValue(DriverContext* ctx, std::uint16_t id, ItemDescriptor** found = nullptr);
// The option value of the item's member, inline as the typed read is.
inline std::uint64_t ItmGetOptionValue(DriverContext* ctx, const ItemDescriptor* item);
std::uint64_t ItmGetOptionValueByNode(DriverContext* ctx, std::uint16_t node, ItemDescriptor** found = nullptr);
std::uint64_t ItmGetControlValue(DriverContext* ctx, const ControlRecord* control);

// The typed read of the current record. Members of the 8-, 16- and 32-bit value types and
// bit members are read inline (callers read items all the time): the descriptor's
// `readAt`, worked out when its row was made, says which four bytes of the record to read
// and how to cut the member's value from them, whenever the record's section starts are
// this build's own, which the read checks each time (a record from outside may carry
// others; see ItmInlineRecord). Strings and every other record take the checked path.
inline std::uint64_t ItmReadMember(DriverContext* ctx, const ItemDescriptor* item);
// The `readAt` word of a descriptor with that type word and offset, for a member that
// lies whole inside a record with this build's section starts; 0 for every other item.
// Each kind is read the same way: four bytes at a byte `at` (1 to kItmInlineLast), taken
// as a signed 32-bit number, shifted right by `shift` in 64 bits and cut to 32 by `mask`.
// A narrow member lies at the top of its four bytes, so the shift sign-extends a signed
// one and the mask drops the sign of an unsigned one; a bit is shifted down to bit 0.
// Bits 0-15 hold `at` + kItmInlineBias (so that one compare refuses both 0, "none", and
// anything past the record), bits 16-23 the shift, bits 24-27 the kind (ItmInlineKind,
// for callers that only take 32-bit members), bits 32-63 the mask.
enum ItmInlineKind : std::uint32_t {
    kItmInline32 = 0,
    kItmInlineSigned16 = 1,
    kItmInlineUnsigned16 = 2,
    kItmInlineBit = 3,
    kItmInlineSigned8 = 4,
    kItmInlineUnsigned8 = 5,
};
inline constexpr std::uint64_t kItmInlineLast = kDmRecordSize - sizeof(std::uint32_t);
inline constexpr std::uint64_t kItmInlineBias = 0xFFFF - kItmInlineLast;
static_assert(kItmInlineLast < 0xFFFF);
inline constexpr std::uint64_t ItmInlineReadAt(std::uint64_t type, std::int64_t offset);
// The parts of a `readAt` word: the byte the four bytes start at (0 when the item is not
// read inline), and its kind.
inline constexpr std::uint64_t ItmInlineByte(std::uint64_t readAt) {
    const std::uint64_t biased = readAt & 0xFFFF;
    return biased > kItmInlineBias ? biased - kItmInlineBias : 0;
}
inline constexpr std::uint32_t ItmInlineKindOf(std::uint64_t readAt) { return (readAt >> 24) & 0xF; }
// The member's byte when the item is a 32-bit value read inline, else 0.
inline constexpr std::uint64_t ItmInline32At(std::uint64_t readAt) {
    return ItmInlineKindOf(readAt) == kItmInline32 ? ItmInlineByte(readAt) : 0;
}
std::uint64_t ItmReadShadowMember(DriverContext* ctx, const ItemDescriptor* item);
std::uint64_t ItmReadReferenceMember(DriverContext* ctx, const ItemDescriptor* item);
std::uint64_t ItmReadMemberOf(DriverContext* ctx, const ItemDescriptor* item, ItmRecord which);

// The member in that record; null for a null descriptor, an item without a member, or a
// member that the record's section bases would put outside the record.
std::uint8_t* ItmGetMemberAddress(DriverContext* ctx, const ItemDescriptor* item);
std::uint8_t* ItmGetShadowMemberAddress(DriverContext* ctx, const ItemDescriptor* item);
std::uint8_t* ItmGetReferenceMemberAddress(DriverContext* ctx, const ItemDescriptor* item);
std::uint8_t* ItmGetMemberAddressOf(DriverContext* ctx, const ItemDescriptor* item, ItmRecord which);

// Translation through the item's value map (for zdmNUPType and zdmDuplexType the
// landscape list when dmOrientation is 2). Values the map does not list pass unchanged.
// An item that reads its built-in list, when that list has an answer table (see
// ItmDirectList), is answered inline from it; every other item takes the checked path.
inline std::uint64_t ItmToOptionValue(DriverContext* ctx, const ItemDescriptor* item, std::uint64_t stored);
std::uint64_t ItmToOptionValueChecked(DriverContext* ctx, const ItemDescriptor* item, std::uint64_t stored);
std::uint64_t ItmToStoredValue(DriverContext* ctx, const ItemDescriptor* item, std::uint64_t option);
bool ItmIsMappedStoredValue(DriverContext* ctx, const ItemDescriptor* item, std::uint64_t stored);

// Writes a stored value, marks the item changed and passes its refresh requests on;
// returns the pending-update word when the item carries requests, else 0. String items
// take only 0 here (the member is zeroed); their text goes through ItmWriteMemberBytes
// or ItmSetString.
// A 32-bit value member without refresh requests is written inline, under the same
// conditions as the inline read; everything else takes the checked path.
inline std::uint32_t ItmWriteMember(DriverContext* ctx, ItemDescriptor* item, std::uint64_t stored);
std::uint32_t ItmWriteMemberChecked(DriverContext* ctx, ItemDescriptor* item, std::uint64_t stored);
// Copies at most the member's size from `bytes` (length bytes) and zero-fills the rest;
// marks and refresh requests as ItmWriteMember. Any item with a member.
std::uint32_t ItmWriteMemberBytes(DriverContext* ctx, ItemDescriptor* item, const void* bytes, std::size_t length);
std::uint32_t ItmSetRawValue(DriverContext* ctx, std::uint16_t id, std::uint64_t stored);
void ItmStoreOptionValue(DriverContext* ctx, ItemDescriptor* item, std::uint64_t option);
void ItmSetValue(DriverContext* ctx, std::uint16_t id, std::uint64_t option);
void ItmSetControlValue(DriverContext* ctx, const ControlRecord* control, std::uint64_t option);
// Text items take the text of string resource `value`; other items the option value.
void ItmSetFromStringId(DriverContext* ctx, std::uint16_t id, std::uint64_t value);

// String `id` of the context's language resource library into `buffer` (at most
// capacity - 1 characters and a zero; with `decorate`, decorated by its id). The language
// layer's loader (ResLoadString), which the core installs when it starts
// (CoreInstallLayerHooks); until then every string reads empty.
using ItmStringLoader = void (*)(DriverContext* ctx, std::uint16_t id, WCHAR* buffer, std::int32_t capacity,
                                 int decorate);
void ItmSetStringLoader(ItmStringLoader loader);
void ItmLoadString(DriverContext* ctx, std::uint16_t id, WCHAR* buffer, std::int32_t capacity, int decorate);

// The typed write into the shadow copy, without marks or refresh requests.
void ItmWriteShadowMember(DriverContext* ctx, const ItemDescriptor* item, std::uint64_t stored);
void ItmSetShadowRawValue(DriverContext* ctx, std::uint16_t id, std::uint64_t stored);

// The item's text into `buffer` of `capacity` units (always terminated): narrow members
// converted from the system code page, wide ones copied; "wrong" for other items.
// Returns the member address, or null when an argument is null or there is no member.
std::uint8_t* ItmGetString(DriverContext* ctx, const ItemDescriptor* item, WCHAR* buffer, std::size_t capacity);
// Zeroes the member (marks, refresh requests), then stores the text cut to the member.
std::uint8_t* ItmSetString(DriverContext* ctx, ItemDescriptor* item, const WCHAR* text);
// The same on the item of the first control with that id in any page.
std::uint8_t* ItmGetControlString(DriverContext* ctx, std::uint16_t controlId, WCHAR* buffer, std::size_t capacity);
std::uint8_t* ItmSetControlString(DriverContext* ctx, std::uint16_t controlId, const WCHAR* text);

// The pending-update word: bits 0-15 hold one request number, the higher bits are
// independent requests. Adding 0 clears the word; adding a number replaces the old one.
std::uint32_t CtxAddPendingUpdates(DriverContext* ctx, std::uint32_t bits);
std::uint32_t CtxGetPendingUpdates(const DriverContext* ctx);
// Clears the bits; bits of 1 << 28 and above also in the snapshot levels' saved words.
void CtxClearPendingUpdates(DriverContext* ctx, std::uint32_t bits);

// UI-flag bits of an item that its writes add to the pending-update word.
inline constexpr std::uint64_t kItmRefreshRequestBits = 0x011F0000u;

inline constexpr std::uint64_t ItmInlineReadAt(std::uint64_t type, std::int64_t offset) {
    constexpr std::uint64_t kStarts[3] = {kDmSection1Start, kDmSection2Start, kDmSection3Start};
    const std::uint32_t section = ItmTypeSection(type);
    const std::uint32_t valueType = ItmTypeValueType(type);
    if (section == 0 || offset < 0) return 0;
    const std::uint64_t member = kStarts[section - 1] + static_cast<std::uint64_t>(offset);
    if (ItmTypeIsBit(type)) {
        const std::uint32_t n = valueType - kValueFirstBit;
        const std::uint64_t byte = member + n / 8;
        // The member whole (its size word) and the bit's byte lie inside the record, as the
        // checked path asks.
        if (byte == 0 || member + std::max<std::uint64_t>(ItmTypeSize(type), n / 8 + 1) > kDmRecordSize) return 0;
        // The four bytes from the bit's byte, or the last four of the record.
        const std::uint64_t at = std::min(byte, kItmInlineLast);
        const std::uint64_t shift = 8 * (byte - at) + n % 8;
        return (at + kItmInlineBias) | shift << 16 | std::uint64_t{kItmInlineBit} << 24 | std::uint64_t{1} << 32;
    }
    std::uint64_t size = 0, mask = 0xFFFFFFFF, kind = 0;
    switch (valueType) {
        case kValue32:
        case kValueUnsigned32: size = 4, kind = kItmInline32; break;
        case kValueSigned16: size = 2, kind = kItmInlineSigned16; break;
        case kValueUnsigned16: size = 2, kind = kItmInlineUnsigned16, mask = 0xFFFF; break;
        case kValueSigned8: size = 1, kind = kItmInlineSigned8; break;
        case kValueUnsigned8: size = 1, kind = kItmInlineUnsigned8, mask = 0xFF; break;
        default: return 0;
    }
    // The value at the top of the four bytes read: the bytes below it shifted out.
    const std::uint64_t below = 4 - size;
    // A read that would start at byte 0 could not be told from "none": the record starts
    // with the device name, so no value is ever there. The member's size word counts as
    // the checked path counts it.
    if (member <= below || member + std::max<std::uint64_t>(ItmTypeSize(type), size) > kDmRecordSize) return 0;
    return (member - below + kItmInlineBias) | 8 * below << 16 | kind << 24 | mask << 32;
}

// The record of the context when its section starts are this build's own, else null.
// One compare of the eight bytes from byte 359: the high half of the private version (0 in
// every record a driver writes, its version being major * 100 + minor) and the three
// starts. A record whose version's high half is not 0 is read by the checked path, which
// answers the same; one compare of a word held in a register costs far less than two of
// narrower immediates.
inline constexpr std::size_t kItmInlineCheckAt = kDmPrivateVersionAt + 2;
inline constexpr std::uint64_t kItmInlineCheckWord = kDmOwnSectionStarts << 16;
static_assert(kItmInlineCheckAt + 2 == kDmSectionStartAt[0] && kDmSectionStartAt[2] + 2 == kItmInlineCheckAt + 8);
static_assert(kDmOwnSectionStarts >> 48 == 0);
inline std::uint8_t* ItmInlineRecord(const DriverContext* ctx) {
    auto* record = reinterpret_cast<std::uint8_t*>(ctx->devmode);
    if (!record) [[unlikely]] return nullptr;
    std::uint64_t word;
    std::memcpy(&word, record + kItmInlineCheckAt, sizeof word);
    if (word != kItmInlineCheckWord) [[unlikely]] return nullptr;
    return record;
}

// A member's low-order bytes come first in the four read.
static_assert(std::endian::native == std::endian::little);

// A 32-bit member's `readAt` has no shift and kind 0, so its low half is the biased byte
// alone: one range compare of that half tells a 32-bit member and refuses "none".
inline constexpr bool ItmInlineIs32(std::uint32_t low) { return low - (kItmInlineBias + 1) < kItmInlineLast; }
static_assert(kItmInlineBias + kItmInlineLast == 0xFFFF);

// One path for every inline kind, the 32-bit member too (its shift is 0 and its mask all
// ones): a branch of its own for the 32-bit member, measured, read those in 1.4-1.6 raw
// reads but put the narrow kinds' path out of line, at 3; this path reads each kind in
// under 2 (bench_open, its loops at fixed places).
inline std::uint64_t ItmReadMember(DriverContext* ctx, const ItemDescriptor* item) {
    if (ctx && item) [[likely]] {
        // The word's parts are read apart, each straight into the instruction that takes it.
        const auto* word = reinterpret_cast<const std::uint8_t*>(&item->readAt);
        std::uint16_t biased;
        std::memcpy(&biased, word, sizeof biased);
        // One compare refuses "none" and any byte that would leave the record.
        if (biased > kItmInlineBias) [[likely]] {
            if (const std::uint8_t* record = ItmInlineRecord(ctx)) [[likely]] {
                std::int32_t four;
                std::memcpy(&four, record + (biased - kItmInlineBias), sizeof four);
                std::uint8_t shift;
                std::uint32_t mask;
                std::memcpy(&shift, word + 2, sizeof shift);
                std::memcpy(&mask, word + 4, sizeof mask);
                return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::int64_t{four}) >> (shift & 63)) & mask;
            }
        }
    }
    return ItmReadMemberOf(ctx, item, ItmRecord::Current);
}

inline std::uint64_t ItmToOptionValue(DriverContext* ctx, const ItemDescriptor* item, std::uint64_t stored) {
    if (item) [[likely]] {
        // Ids are 16-bit; a wider one finds a list that is not its own, or none.
        const auto id = static_cast<std::uint16_t>(item->id);
        if (const ItmDirectList* direct = g_itmDirectLists[id].load(std::memory_order_acquire)) [[likely]] {
            // The answers hold while the item reads the list they were made from (a page may
            // swap its map).
            if (item->side && item->side->map == direct->list) [[likely]]
                return stored < direct->count ? ItmDirectAnswers(direct)[stored] : stored;
        }
    }
    return ItmToOptionValueChecked(ctx, item, stored);
}

inline std::uint64_t ItmGetOptionValue(DriverContext* ctx, const ItemDescriptor* item) {
    return ItmToOptionValue(ctx, item, ItmReadMember(ctx, item));
}

inline std::uint32_t ItmWriteMember(DriverContext* ctx, ItemDescriptor* item, std::uint64_t stored) {
    // The uniform-scale rule and refresh requests are the checked path's.
    // Only 32-bit members are written inline.
    if (ctx && item) [[likely]] {
        const auto low = static_cast<std::uint32_t>(item->readAt);
        const std::uint64_t at = low - kItmInlineBias;
        // A table made from shared rows takes the checked path, which writes into the
        // table's own row even for a pointer taken while the rows were shared.
        if (std::uint8_t* record = ItmInlineIs32(low) ? ItmInlineRecord(ctx) : nullptr;
            record && ctx->work && item->id != ITM_zdmScaleH && (item->uiFlags & kItmRefreshRequestBits) == 0 &&
            !(ctx->items && reinterpret_cast<const ItemTableBlock*>(ctx->items)->imageRows)) [[likely]] {
            const auto value = static_cast<std::uint32_t>(stored);
            std::memcpy(record + at, &value, sizeof value);
            item->flags = (item->flags & ~kGroupChangeMarkMask) | 1u;
            ctx->work->changed = 1;
            return 0;
        }
    }
    return ItmWriteMemberChecked(ctx, item, stored);
}

// Typed access to the items of a context: reading and writing members of the context's
// device-mode record (and of its shadow and reference copies) by value type, and the
// two-way translation between stored values and option values through value maps.
#pragma once
#include "items/item_ids.h"
#include "zunt/context/driver_context.h"
#include "zunt/items/item_records.h"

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
std::uint64_t ItmGetOptionValue(DriverContext* ctx, const ItemDescriptor* item);
std::uint64_t ItmGetOptionValueByNode(DriverContext* ctx, std::uint16_t node, ItemDescriptor** found = nullptr);
std::uint64_t ItmGetControlValue(DriverContext* ctx, const ControlRecord* control);

// The typed read of the current record. Members of the 8-, 16- and 32-bit value types and
// bit members are read inline (callers read items all the time): the descriptor's
// `readAt`, worked out when its row was made, gives the member's byte and kind whenever
// the record's section starts are this build's own, which the read checks each time (a
// record from outside may carry others). Strings and every other record take the checked
// path.
inline std::uint64_t ItmReadMember(DriverContext* ctx, const ItemDescriptor* item);
// The `readAt` word of a descriptor with that type word and offset, for a member that
// lies whole inside a record with this build's section starts: the byte the read starts
// at (bits 0-15, never 0), the member's kind (bits 16-19, ItmInlineKind) and, for a bit,
// its place in that byte (bits 20-22); 0 for every other item.
enum ItmInlineKind : std::uint32_t {
    kItmInline32 = 0,
    kItmInlineSigned16 = 1,
    kItmInlineUnsigned16 = 2,
    kItmInlineBit = 3,
    kItmInlineSigned8 = 4,
    kItmInlineUnsigned8 = 5,
};
inline constexpr std::uint64_t ItmInlineReadAt(std::uint64_t type, std::int64_t offset);
// The member's byte when the item is a 32-bit value read inline, else 0.
inline constexpr std::uint64_t ItmInline32At(std::uint64_t readAt) { return readAt >> 16 == 0 ? readAt : 0; }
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
std::uint64_t ItmToOptionValue(DriverContext* ctx, const ItemDescriptor* item, std::uint64_t stored);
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
    std::uint64_t at = member, size = 0, kind = 0, shift = 0;
    if (ItmTypeIsBit(type)) {
        const std::uint32_t n = valueType - kValueFirstBit;
        at = member + n / 8;
        shift = n % 8;
        kind = kItmInlineBit;
        // The checked path takes the member whole (its size word, at least a byte).
        size = ItmTypeSize(type) > n / 8 + 1 ? ItmTypeSize(type) - n / 8 : 1;
    } else {
        switch (valueType) {
            case kValue32:
            case kValueUnsigned32: size = 4, kind = kItmInline32; break;
            case kValueSigned16: size = 2, kind = kItmInlineSigned16; break;
            case kValueUnsigned16: size = 2, kind = kItmInlineUnsigned16; break;
            case kValueSigned8: size = 1, kind = kItmInlineSigned8; break;
            case kValueUnsigned8: size = 1, kind = kItmInlineUnsigned8; break;
            default: return 0;
        }
    }
    // A member at byte 0 could not be told from "none": the record starts with the
    // device name, so no value is ever there.
    if (at == 0 || at + size > kDmRecordSize) return 0;
    return at | kind << 16 | shift << 20;
}

// The record of the context when the descriptor's `readAt` holds in it (see ItmReadMember),
// else null.
inline std::uint8_t* ItmInlineRecord(const DriverContext* ctx, const ItemDescriptor* item) {
    if (ctx && item) [[likely]] {
        const std::uint64_t at = item->readAt & 0xFFFF;
        auto* record = reinterpret_cast<std::uint8_t*>(ctx->devmode);
        // One compare refuses 0 and any byte that would leave the record.
        if (at - 1 < kDmRecordSize - sizeof(std::uint32_t) && record) [[likely]] {
            std::uint64_t starts;
            std::memcpy(&starts, record + kDmSectionStartAt[0], sizeof starts);
            if (((starts ^ kDmOwnSectionStarts) << 16) == 0) [[likely]] return record;
        }
    }
    return nullptr;
}

// What the narrower inline kinds keep of the four bytes read at the member (after the
// shift a bit's place gives) and the sign bit they extend, by kind.
inline constexpr std::uint32_t kItmInlineMask[] = {0xFFFFFFFFu, 0xFFFFu, 0xFFFFu, 1u, 0xFFu, 0xFFu};
inline constexpr std::uint32_t kItmInlineSign[] = {0, 0x8000u, 0, 0, 0x80u, 0};
static_assert(std::size(kItmInlineMask) == kItmInlineUnsigned8 + 1 && std::size(kItmInlineSign) == kItmInlineUnsigned8 + 1);
// A member's low-order bytes come first in the four read.
static_assert(std::endian::native == std::endian::little);

inline std::uint64_t ItmReadMember(DriverContext* ctx, const ItemDescriptor* item) {
    if (const std::uint8_t* record = ItmInlineRecord(ctx, item)) [[likely]] {
        const std::uint64_t word = item->readAt;
        // Four bytes lie inside the record from any byte ItmInlineRecord lets through.
        std::uint32_t value;
        std::memcpy(&value, record + (word & 0xFFFF), sizeof value);
        if (word >> 16 == kItmInline32) [[likely]] return value;
        // The narrower kinds without a branch each: the member's bits moved down, masked
        // and sign-extended to 32 bits.
        const std::uint64_t kind = (word >> 16) & 0xF;
        if (kind <= kItmInlineUnsigned8) [[likely]] {
            value = (value >> ((word >> 20) & 7)) & kItmInlineMask[kind];
            return static_cast<std::uint32_t>((value ^ kItmInlineSign[kind]) - kItmInlineSign[kind]);
        }
    }
    return ItmReadMemberOf(ctx, item, ItmRecord::Current);
}

inline std::uint32_t ItmWriteMember(DriverContext* ctx, ItemDescriptor* item, std::uint64_t stored) {
    // The uniform-scale rule and refresh requests are the checked path's.
    // Only 32-bit members are written inline.
    if (std::uint8_t* record = ItmInlineRecord(ctx, item);
        record && ItmInline32At(item->readAt) && ctx->work && item->id != ITM_zdmScaleH &&
        (item->uiFlags & kItmRefreshRequestBits) == 0) [[likely]] {
        const auto value = static_cast<std::uint32_t>(stored);
        std::memcpy(record + item->readAt, &value, sizeof value);
        item->flags = (item->flags & ~kGroupChangeMarkMask) | 1u;
        ctx->work->changed = 1;
        return 0;
    }
    return ItmWriteMemberChecked(ctx, item, stored);
}

/*
 * Reads and writes items of a context's device-mode records. A descriptor's type gives the
 * section, size and value type, and the section base stored in the record then leads to the
 * member's bytes. A value has two forms, the one stored in the member and the option number, and a
 * value map translates between them, for some items through a list that depends on the sheet's
 * orientation. A checked write to the current record also marks the item, flags the context as
 * changed and queues refresh requests, while a shadow write changes the bytes alone.
 */
#include "items/item_access.h"

#include "core/ansi_text.h"
#include "items/effective_orientation.h"
#include "items/item_table.h"
#include "items/option_index.h"
#include "items/page_finders.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace {

// Set and read with release and acquire ordering, so a thread that sees the loader also sees what
// was written before it was installed.
std::atomic<ItmStringLoader> g_stringLoader{nullptr};

// The shadow and reference records hang off the work area, so a context without one has only its
// current record.
DevmodeRecord* RecordOf(const DriverContext* ctx, ItmRecord which) {
    if (!ctx) return nullptr;
    switch (which) {
        case ItmRecord::Current: return ctx->devmode;
        case ItmRecord::Shadow: return ctx->work ? ctx->work->shadowDevmode : nullptr;
        case ItmRecord::Reference: return ctx->work ? ctx->work->defaultDevmode : nullptr;
    }
    return nullptr;
}

// Bit items encode their bit number in the value type. Bit n lies in byte n / 8 under mask 1 << (n
// % 8): bit 10 is mask 0x04 of the member's second byte.
std::uint32_t BitNumber(std::uint64_t type) { return ItmTypeValueType(type) - kValueFirstBit; }

bool IsNarrowText(std::uint32_t t) { return t == 7 || t == 10 || t == 14; }
bool IsWideText(std::uint32_t t) { return t == 8 || t == 11 || t == 13 || t == 15; }
// Codes 9 and 12 count as strings but are neither narrow nor wide text. A write of a nonzero
// number to them is refused, and the text functions have no conversion for them.
bool IsStringType(std::uint32_t t) { return t >= 7 && t <= 15; }

// The list of a map that the current settings select: the landscape list of zdmNUPType
// and zdmDuplexType when dmOrientation is 2; of zdmPunchType and zdmStapleType when the
// effective-landscape judge says so.
[[gnu::noinline]] const ValueMapRow* SelectTurnedList(DriverContext* ctx, const ItemDescriptor* item,
                                                     const ValueMapRow* map) {
    // The N-up and duplex types go by the plain orientation. The effective one is itself computed
    // from these two items, so using it here would make the choice of list depend on the very
    // value being translated.
    const bool second = item->id == ITM_zdmNUPType || item->id == ITM_zdmDuplexType
                            ? ItmGetRawValue(ctx, ITM_dmOrientation) == 2
                            : ItmIsEffectiveLandscape(ctx) == 1;
    if (!second) return map;
    // The two lists stand back to back, each closed by a row with option 0. With three rows in the
    // first list, its end is row 3 and the second list starts at row 4. The map of each item that
    // comes here therefore needs both lists.
    const ValueMapRow* row = map;
    while (row->option != 0) ++row;
    return row + 1;
}
// Every other item reads its map's one list without a call.
const ValueMapRow* SelectList(DriverContext* ctx, const ItemDescriptor* item) {
    const ValueMapRow* map = ItmGetValueMap(item);
    if (!map) return nullptr;
    switch (item->id) {
        case ITM_zdmNUPType:
        case ITM_zdmDuplexType:
        case ITM_zdmPunchType:
        case ITM_zdmStapleType: return SelectTurnedList(ctx, item, map);
        default: return map;
    }
}

// Changes the bytes only; marks and requests are left to the caller. A number wider than the
// member loses its high bits, so 0x1FF stored in an 8-bit member becomes 0xFF.
void StoreTyped(std::uint8_t* member, const ItemDescriptor* item, std::uint64_t value) {
    const std::uint32_t t = ItmTypeValueType(item->type);
    if (ItmTypeIsBit(item->type)) {
        const std::uint32_t n = BitNumber(item->type);
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (n % 8));
        // Any nonzero value sets the bit, and the other bits of the byte belong to other items and
        // must stay as they are.
        if (value) member[n / 8] |= bit;
        else member[n / 8] &= static_cast<std::uint8_t>(~bit);
        return;
    }
    switch (t) {
        case kValueSigned8:
        case kValueUnsigned8: member[0] = static_cast<std::uint8_t>(value); return;
        case kValueSigned16:
        case kValueUnsigned16: {
            const std::uint16_t v = static_cast<std::uint16_t>(value);
            std::memcpy(member, &v, sizeof v);
            return;
        }
        case kValue32:
        case kValueUnsigned32: {
            const std::uint32_t v = static_cast<std::uint32_t>(value);
            std::memcpy(member, &v, sizeof v);
            return;
        }
        default:
            // Strings: 0 empties the member; a text never arrives as a bare address.
            if (value == 0) std::memset(member, 0, ItmTypeSize(item->type));
            return;
    }
}

// Change mark, items-changed flag, the uniform-scale rule and the refresh requests.
std::uint32_t AfterWrite(DriverContext* ctx, ItemDescriptor* item, std::uint64_t value) {
    // Replaces whatever group change mark the row had with bit 0.
    item->flags = (item->flags & ~kGroupChangeMarkMask) | 1u;
    if (ctx->work) ctx->work->changed = 1;
    // Under scale type 1 the vertical scale follows the horizontal one. The nested write comes
    // back through this function but stops there, since it is for a different item.
    if (item->id == ITM_zdmScaleH && ItmGetRawValue(ctx, ITM_zdmScaleType) == 1)
        ItmSetRawValue(ctx, ITM_zdmScaleV, value);
    const std::uint32_t requests = static_cast<std::uint32_t>(item->uiFlags & kItmRefreshRequestBits);
    // An item without requests must not make this call, because a 0 passed to CtxAddPendingUpdates
    // empties the whole word.
    return requests ? CtxAddPendingUpdates(ctx, requests) : 0;
}

}  // namespace

// This and the next four lookups add only a null test for the context before searching its item or
// page tables.
ItemDescriptor* ItmFindDescriptor(const DriverContext* ctx, std::uint16_t id) {
    return ctx ? ItmFindDescriptor(ctx->items, id) : nullptr;
}

ItemDescriptor* ItmFindDescriptorByNode(const DriverContext* ctx, std::uint16_t node) {
    return ctx ? ItmFindDescriptorByNode(ctx->items, node) : nullptr;
}

const WCHAR* ItmGetMemberName(const DriverContext* ctx, std::uint16_t id) {
    return ctx ? ItmGetMemberName(ctx->items, id) : nullptr;
}

PageRecord* CtxFindPage(const DriverContext* ctx, std::uint16_t pageId) {
    return ctx ? CtxFindPage(ctx->pages, pageId) : nullptr;
}

ControlRecord* CtxFindControl(const DriverContext* ctx, const PageRecord* page, std::uint16_t controlId) {
    return ctx ? CtxFindControl(ctx->pages, page, controlId) : nullptr;
}

// The result is null when the record, the item or its section is absent, or when the member would
// not fit. Callers treat null as an item without storage: reads give 0 and writes do nothing.
std::uint8_t* ItmGetMemberAddressOf(DriverContext* ctx, const ItemDescriptor* item, ItmRecord which) {
    DevmodeRecord* record = RecordOf(ctx, which);
    if (!record || !item) return nullptr;
    const std::uint32_t section = ItmTypeSection(item->type);
    if (section == 0) return nullptr;
    std::uint16_t base;
    std::memcpy(&base, reinterpret_cast<const std::uint8_t*>(record) + kDmSectionStartAt[section - 1], sizeof base);
    // The section bases are bytes of the record, which may come from outside: a member
    // they would put past the record is not there.
    if (item->offset < 0) return nullptr;
    const std::size_t at = std::size_t{base} + static_cast<std::size_t>(item->offset);
    // A bit's byte counts too, should its number lie past the member's size word.
    const std::uint32_t extent = ItmTypeIsBit(item->type) ? BitNumber(item->type) / 8 + 1 : 1;
    // Checks the end of the member, not its start: base 1,000, offset 20 and size 4 need a record
    // of at least 1,024 bytes.
    if (at + std::max(ItmTypeSize(item->type), extent) > kDmRecordSize) return nullptr;
    return reinterpret_cast<std::uint8_t*>(record) + at;
}

std::uint8_t* ItmGetMemberAddress(DriverContext* ctx, const ItemDescriptor* item) {
    return ItmGetMemberAddressOf(ctx, item, ItmRecord::Current);
}
std::uint8_t* ItmGetShadowMemberAddress(DriverContext* ctx, const ItemDescriptor* item) {
    return ItmGetMemberAddressOf(ctx, item, ItmRecord::Shadow);
}
std::uint8_t* ItmGetReferenceMemberAddress(DriverContext* ctx, const ItemDescriptor* item) {
    return ItmGetMemberAddressOf(ctx, item, ItmRecord::Reference);
}

std::uint64_t ItmReadMemberOf(DriverContext* ctx, const ItemDescriptor* item, ItmRecord which) {
    const std::uint8_t* member = ItmGetMemberAddressOf(ctx, item, which);
    // A missing member reads the same as a stored 0; a caller that must tell them apart has to
    // look at the address.
    if (!member) return 0;
    if (ItmTypeIsBit(item->type)) {
        const std::uint32_t n = BitNumber(item->type);
        return (member[n / 8] >> (n % 8)) & 1u;
    }
    switch (ItmTypeValueType(item->type)) {
        // Signed values are extended to 32 bits and no further, so a stored -1 reads as 0xFFFFFFFF
        // with the upper half 0. Cast to a 32-bit signed type before comparing with negative
        // numbers.
        case kValueSigned8: return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(member[0])));
        case kValueSigned16: {
            std::int16_t v;
            std::memcpy(&v, member, sizeof v);
            return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
        }
        case kValue32:
        case kValueUnsigned32: {
            std::uint32_t v;
            std::memcpy(&v, member, sizeof v);
            return v;
        }
        case kValueUnsigned8: return member[0];
        case kValueUnsigned16: {
            std::uint16_t v;
            std::memcpy(&v, member, sizeof v);
            return v;
        }
        // For strings the value is the address of the bytes inside the record, so it holds only as
        // long as that record does. It cannot be passed back to a checked write, which refuses
        // nonzero string values.
        default: return reinterpret_cast<std::uintptr_t>(member);
    }
}

std::uint64_t ItmReadShadowMember(DriverContext* ctx, const ItemDescriptor* item) {
    return ItmReadMemberOf(ctx, item, ItmRecord::Shadow);
}
std::uint64_t ItmReadReferenceMember(DriverContext* ctx, const ItemDescriptor* item) {
    return ItmReadMemberOf(ctx, item, ItmRecord::Reference);
}

namespace {
// A read that hands no row out leaves shared rows shared.
const ItemDescriptor* FindForRead(DriverContext* ctx, std::uint16_t id, ItemDescriptor** found) {
    // A caller that asks for the row may go on to change it, so it gets the one from
    // ItmFindDescriptor; the peek below returns a row for reading only.
    if (found) return *found = ItmFindDescriptor(ctx, id);
    return ctx ? ItmPeekDescriptor(ctx->items, id) : nullptr;
}

// When the caller passes `found`, it is set even if the lookup fails, so a null there tells an
// unknown id from a value of 0.
std::uint64_t ReadById(DriverContext* ctx, std::uint16_t id, ItemDescriptor** found, ItmRecord which) {
    const ItemDescriptor* item = FindForRead(ctx, id, found);
    return which == ItmRecord::Current ? ItmReadMember(ctx, item) : ItmReadMemberOf(ctx, item, which);
}
}  // namespace

std::uint64_t ItmGetRawValue(DriverContext* ctx, std::uint16_t id, ItemDescriptor** found) {
    return ReadById(ctx, id, found, ItmRecord::Current);
}
std::uint64_t ItmGetShadowValue(DriverContext* ctx, std::uint16_t id, ItemDescriptor** found) {
    return ReadById(ctx, id, found, ItmRecord::Shadow);
}
std::uint64_t ItmGetReferenceValue(DriverContext* ctx, std::uint16_t id, ItemDescriptor** found) {
    return ReadById(ctx, id, found, ItmRecord::Reference);
}

// Returns the option number, where ItmGetRawValue returns what the member holds.
std::uint64_t ItmGetValue(DriverContext* ctx, std::uint16_t id, ItemDescriptor** found) {
    const ItemDescriptor* item = FindForRead(ctx, id, found);
    return item ? ItmGetOptionValue(ctx, item) : 0;
}

std::uint64_t ItmGetOptionValueByNode(DriverContext* ctx, std::uint16_t node, ItemDescriptor** found) {
    ItemDescriptor* item = ItmFindDescriptorByNode(ctx, node);
    if (found) *found = item;
    return item ? ItmGetOptionValue(ctx, item) : 0;
}

std::uint64_t ItmGetControlValue(DriverContext* ctx, const ControlRecord* control) {
    return control && control->item ? ItmGetOptionValue(ctx, control->item) : 0;
}

std::uint64_t ItmToOptionValueChecked(DriverContext* ctx, const ItemDescriptor* item, std::uint64_t stored) {
    // The lists are built before the lookup below searches one of them.
    ItmBuildDirectLists();
    const ValueMapRow* list = item ? SelectList(ctx, item) : nullptr;
    if (!list) return stored;
    const std::uint16_t option = ItmLookUpOption(list, stored);
    // Option 0 ends a list and so can only mean that nothing was found. A stored value without an
    // option comes back unchanged, which looks like a translated one; ItmIsMappedStoredValue tells
    // the two apart.
    return option ? option : stored;
}

std::uint64_t ItmToStoredValue(DriverContext* ctx, const ItemDescriptor* item, std::uint64_t option) {
    const ValueMapRow* row = item ? SelectList(ctx, item) : nullptr;
    if (!row) return option;
    // Only the low 16 bits of the option are compared, while an option without a match is returned
    // whole. With rows 1 to 9 and 2 to 4, option 2 gives 4 and option 7 gives 7. Option 0 never
    // matches, as it marks the end, and so passes through as 0.
    const std::uint16_t wanted = static_cast<std::uint16_t>(option);
    for (; row->option != 0; ++row)
        if (row->option == wanted) return row->stored;
    return option;
}

bool ItmIsMappedStoredValue(DriverContext* ctx, const ItemDescriptor* item, std::uint64_t stored) {
    const ValueMapRow* list = item ? SelectList(ctx, item) : nullptr;
    return list && ItmLookUpOption(list, stored) != 0;
}

std::uint32_t ItmWriteMemberChecked(DriverContext* ctx, ItemDescriptor* item, std::uint64_t stored) {
    // AfterWrite sets flags in the row itself, so the context takes its own row first; a mark on a
    // shared row would show to everyone who reads that row.
    if (ctx) item = ItmOwnRow(ctx->items, item);
    std::uint8_t* member = ItmGetMemberAddress(ctx, item);
    if (!member) return 0;
    // A string cannot be set from a number, so only 0, which empties it, goes through. The 0
    // returned here is also the result of a successful write without refresh requests, so it does
    // not signal failure.
    if (IsStringType(ItmTypeValueType(item->type)) && stored != 0) return 0;
    StoreTyped(member, item, stored);
    return AfterWrite(ctx, item, stored);
}

std::uint32_t ItmWriteMemberBytes(DriverContext* ctx, ItemDescriptor* item, const void* bytes, std::size_t length) {
    if (ctx) item = ItmOwnRow(ctx->items, item);
    std::uint8_t* member = ItmGetMemberAddress(ctx, item);
    if (!member) return 0;
    const std::size_t size = ItmTypeSize(item->type);
    const std::size_t n = bytes ? std::min(size, length) : 0;
    // The bytes may come from the same record and overlap the member, hence memmove.
    if (n) std::memmove(member, bytes, n);
    // The rest is zeroed so that no old bytes survive: 6 bytes into a 10-byte member leave 4
    // zeros. Longer input is cut at the member's size with no terminator added, and null input
    // clears the member.
    std::memset(member + n, 0, size - n);
    // The rules that follow a write see the value these bytes make, not 0.
    return AfterWrite(ctx, item, ItmReadMember(ctx, item));
}

std::uint32_t ItmSetRawValue(DriverContext* ctx, std::uint16_t id, std::uint64_t stored) {
    return ItmWriteMember(ctx, ItmFindDescriptor(ctx, id), stored);
}

// Translates first and writes second, so the list is chosen by the settings as they stand before
// this write.
void ItmStoreOptionValue(DriverContext* ctx, ItemDescriptor* item, std::uint64_t option) {
    if (!item) return;
    ItmWriteMember(ctx, item, ItmToStoredValue(ctx, item, option));
}

void ItmSetValue(DriverContext* ctx, std::uint16_t id, std::uint64_t option) {
    ItmStoreOptionValue(ctx, ItmFindDescriptor(ctx, id), option);
}

void ItmSetControlValue(DriverContext* ctx, const ControlRecord* control, std::uint64_t option) {
    if (control) ItmStoreOptionValue(ctx, control->item, option);
}

void ItmSetFromStringId(DriverContext* ctx, std::uint16_t id, std::uint64_t value) {
    ItemDescriptor* item = ItmFindDescriptor(ctx, id);
    if (!item) return;
    const std::uint32_t t = ItmTypeValueType(item->type);
    // For a text item the value is the id of a string to load; for every other item it is an
    // option number.
    if (IsNarrowText(t) || IsWideText(t)) {
        if (!ctx->work) return;
        // The work area's text buffer is used for loading, so whatever it held before is
        // overwritten.
        WCHAR* text = ctx->work->textBuffer;
        ItmLoadString(ctx, static_cast<std::uint16_t>(value), text, static_cast<std::int32_t>(std::size(ctx->work->textBuffer)), 0);
        ItmSetString(ctx, item, text);
        return;
    }
    ItmStoreOptionValue(ctx, item, value);
}

void ItmSetStringLoader(ItmStringLoader loader) { g_stringLoader.store(loader, std::memory_order_release); }

void ItmLoadString(DriverContext* ctx, std::uint16_t id, WCHAR* buffer, std::int32_t capacity, int decorate) {
    // Until a loader is installed the result is an empty string, so callers can read the buffer
    // either way. ItmSetFromStringId then leaves the text item empty.
    if (const ItmStringLoader loader = g_stringLoader.load(std::memory_order_acquire))
        loader(ctx, id, buffer, capacity, decorate);
    else if (buffer && capacity > 0)
        buffer[0] = 0;
}

// Makes no change mark, sets no changed flag, queues no request and does not carry the horizontal
// scale over to the vertical one.
void ItmWriteShadowMember(DriverContext* ctx, const ItemDescriptor* item, std::uint64_t stored) {
    std::uint8_t* member = ItmGetShadowMemberAddress(ctx, item);
    if (!member) return;
    if (IsStringType(ItmTypeValueType(item->type)) && stored != 0) return;
    StoreTyped(member, item, stored);
}

void ItmSetShadowRawValue(DriverContext* ctx, std::uint16_t id, std::uint64_t stored) {
    // Only the shadow record is written: the row itself is only read.
    ItmWriteShadowMember(ctx, ctx ? ItmPeekDescriptor(ctx->items, id) : nullptr, stored);
}

std::uint8_t* ItmGetString(DriverContext* ctx, const ItemDescriptor* item, WCHAR* buffer, std::size_t capacity) {
    if (!ctx || !item || !buffer || capacity == 0) return nullptr;
    std::uint8_t* member = ItmGetMemberAddress(ctx, item);
    if (!member) {
        // The buffer is terminated even when the member is missing, but not when an argument was
        // refused above.
        buffer[0] = 0;
        return nullptr;
    }
    const std::uint32_t t = ItmTypeValueType(item->type);
    const std::size_t size = ItmTypeSize(item->type);
    if (IsNarrowText(t)) {
        // The member may be full without a terminator: read at most its size.
        const char* chars = reinterpret_cast<const char*>(member);
        const std::string narrow(chars, std::find(chars, chars + size, '\0'));
        ResAnsiToWide(buffer, narrow.c_str(), static_cast<std::int32_t>(std::min(capacity, size)));
    } else if (IsWideText(t)) {
        const std::size_t chars = size / 2;
        std::size_t n = 0;
        // One place is kept for the terminator: a 20-byte member holds up to 10 characters, but a
        // buffer of 8 receives at most 7.
        while (n < chars && n + 1 < capacity) {
            WCHAR c;
            std::memcpy(&c, member + 2 * n, sizeof c);
            if (!c) break;
            buffer[n++] = c;
        }
        buffer[n] = 0;
    } else {
        static constexpr WCHAR kWrong[] = u"wrong";
        // An item that is not text yields this word, cut to fit the buffer: a capacity of 4 gives
        // "wro".
        const std::size_t n = std::min(capacity - 1, std::size(kWrong) - 1);
        std::copy_n(kWrong, n, buffer);
        buffer[n] = 0;
    }
    return member;
}

std::uint8_t* ItmSetString(DriverContext* ctx, ItemDescriptor* item, const WCHAR* text) {
    if (!ctx || !item || !text) return nullptr;
    std::uint8_t* member = ItmGetMemberAddress(ctx, item);
    if (!member) return nullptr;
    // Emptying the member first runs the marks and refresh requests, which the plain copy below
    // does not. It also supplies the zeros that the wide copy relies on for its terminator.
    ItmWriteMember(ctx, item, 0);
    const std::uint32_t t = ItmTypeValueType(item->type);
    const std::size_t size = ItmTypeSize(item->type);
    if (IsNarrowText(t)) {
        ResWideToAnsi(reinterpret_cast<char*>(member), text, static_cast<std::int32_t>(size));
    } else if (IsWideText(t) && size >= 2) {
        // The last character place stays zero, so a 20-byte member takes at most 9 characters and
        // longer text is cut.
        const std::size_t chars = size / 2 - 1;
        for (std::size_t i = 0; i < chars && text[i]; ++i) std::memcpy(member + 2 * i, &text[i], sizeof(WCHAR));
    }
    return member;
}

// An unknown control returns null and leaves the buffer untouched, while a control whose item has
// no member leaves an empty string.
std::uint8_t* ItmGetControlString(DriverContext* ctx, std::uint16_t controlId, WCHAR* buffer, std::size_t capacity) {
    const ControlRecord* control = CtxFindControl(ctx, nullptr, controlId);
    return control ? ItmGetString(ctx, control->item, buffer, capacity) : nullptr;
}

std::uint8_t* ItmSetControlString(DriverContext* ctx, std::uint16_t controlId, const WCHAR* text) {
    const ControlRecord* control = CtxFindControl(ctx, nullptr, controlId);
    return control ? ItmSetString(ctx, control->item, text) : nullptr;
}

// The halves of the word behave differently: new low 16 bits replace the old ones, high bits
// accumulate. From 0x00030005, adding 0x00040002 gives 0x00070002, while adding 0x00040000 keeps
// the low half and gives 0x00070005. Passing 0 clears everything.
std::uint32_t CtxAddPendingUpdates(DriverContext* ctx, std::uint32_t bits) {
    if (!ctx || !ctx->work) return 0;
    std::uint32_t word = static_cast<std::uint32_t>(ctx->work->pendingUpdates);
    if (bits == 0) word = 0;
    else {
        if (bits & 0xFFFFu) word &= ~0xFFFFu;
        word |= bits;
    }
    ctx->work->pendingUpdates = static_cast<std::int32_t>(word);
    return word;
}

std::uint32_t CtxGetPendingUpdates(const DriverContext* ctx) {
    return ctx && ctx->work ? static_cast<std::uint32_t>(ctx->work->pendingUpdates) : 0;
}

void CtxClearPendingUpdates(DriverContext* ctx, std::uint32_t bits) {
    if (!ctx || !ctx->work) return;
    ContextWorkArea& w = *ctx->work;
    w.pendingUpdates = static_cast<std::int32_t>(static_cast<std::uint32_t>(w.pendingUpdates) & ~bits);
    // A mask with any of the top four bits set is also cleared from the saved snapshot words. So
    // 0x10000001 removes bits 0 and 28 from both places, while 0x00000001 leaves the snapshots
    // alone.
    if (bits >= (1u << 28))
        for (std::int32_t& saved : w.snapshotUpdates)
            saved = static_cast<std::int32_t>(static_cast<std::uint32_t>(saved) & ~bits);
}

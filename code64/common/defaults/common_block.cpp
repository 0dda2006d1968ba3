/*
 * Translates the byte codes of a common-block request into raw item values and then runs the
 * actions of the items it set. DmApplyCommonBlock handles the reset and query commands on their
 * own; for other requests it copies the caller's stored section into the context's record, where
 * the item calls work. Each setter returns its item's bit, and the bits gathered in a mask choose
 * the actions to run once the values are in place. The result then goes back to the caller and the
 * context's own stored section is restored, unless both are the same record.
 */
#include "defaults/common_block.h"

#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "defaults/device_query_hook.h"
#include "defaults/record_defaults.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules/action_lists.h"
#include "rules/active_option_node.h"
#include "storage/item_store.h"
#include "validation/item_actions.h"
#include "zunt/devmode/devmode_record.h"
#include "zunt/model/model_tables.h"

#include <cstring>

// These tie the private part's members to the packed CommonBlock: same starting offset, same total
// of 73 bytes.
static_assert(offsetof(PrivateDevmode, commonMark) == kCommonBlockAt);
static_assert(sizeof(PrivateDevmode::commonMark) + sizeof(PrivateDevmode::commonVersion) +
                  sizeof(PrivateDevmode::commonMember) + sizeof(PrivateDevmode::commonCaps) ==
              sizeof(CommonBlock));
// 276 less the block's 56 puts the private part at byte 220 of the record.
static_assert(offsetof(DevmodeRecord, priv) + kCommonBlockAt == 276);

namespace {

// Every bit of the member: the value a request writes for a choice its table does not list.
constexpr std::uint64_t kUnlisted = ~std::uint64_t{0};

// A choice byte and the value it writes; a byte the table does not list writes kUnlisted.
struct Choice {
    std::uint8_t byte;
    std::int32_t value;
};
// Duplex byte 3 gives 2; byte 9 is not in that table and gives kUnlisted, which callers still
// write to the item rather than skip.
template <std::size_t N>
std::uint64_t Lookup(const Choice (&table)[N], std::uint8_t byte) {
    for (const Choice& c : table)
        if (c.byte == byte) return static_cast<std::uint64_t>(static_cast<std::int64_t>(c.value));
    return kUnlisted;
}

constexpr Choice kDuplexTypes[] = {{2, 1}, {3, 2}, {4, 3}};
constexpr Choice kSortTypes[] = {{2, 1}, {3, 4}, {4, 6}};
constexpr Choice kPunchTypes[] = {{2, 1}, {3, 2}, {4, 3}};
// Several bytes share a value: 4, 6 and 11 all write 50, so the byte cannot be recovered from the
// item.
constexpr Choice kStapleTypes[] = {{2, 34}, {3, 33}, {4, 50}, {6, 50},  {11, 50}, {5, 49},
                                   {7, 49}, {12, 49}, {8, 65}, {9, 67}, {10, 66}};
constexpr Choice kResolutions[] = {{1, 400}, {2, 600}, {3, 1200}};
constexpr Choice kPrintAreas[] = {{1, 0}, {2, 1}};
constexpr Choice kOutPaperSizes[] = {{1, 8},   {2, 9},   {3, 11},   {4, 70},   {5, 12},  {6, 13},
                                     {7, 88},  {8, 1},   {9, 5},    {10, 43},  {11, 6},  {12, 3},
                                     {13, 267}, {14, 268}, {15, 66}, {18, 269}};
// Named scale steps (percent); any other non-zero value is the percentage itself.
constexpr std::uint16_t kScaleSteps[] = {67, 70, 75, 80, 88, 100, 115};

std::uint64_t OutputTrayCode(DriverContext* ctx, std::uint8_t byte) {
    switch (byte) {
        case 1: return 0;
        case 2: return 2;
        case 3: return 13;
        case 4: return 4;
        case 14:
        case 15: {
            // These two codes depend on the finisher row found for the context, so the same byte
            // can give different trays.
            const FinisherRow* finisher = ItmFindActiveFinisher(ctx);
            if (!finisher) return kUnlisted;
            return static_cast<std::uint64_t>(
                static_cast<std::int64_t>(byte == 14 ? finisher->blankCode : finisher->deviceCode));
        }
        case 16: return 14;
        case 17: return 1;
        // Bytes 5 to 13 become 15 to 23.
        default: return byte >= 5 && byte <= 13 ? byte + 10u : kUnlisted;
    }
}

// A switch and its kind: byte 1 turns the function off; any other non-zero byte turns it
// on and sets the kind from the table.
std::uint32_t ApplySwitch(DriverContext* ctx, std::uint8_t byte, std::uint16_t select, std::uint16_t kind,
                          std::uint64_t kindValue) {
    if (byte == 0) return 0;
    if (byte == 1) return DmSetCommonItem(ctx, select, 0);
    // The operands of | may run in either order, so neither write may rely on the other having
    // happened.
    return DmSetCommonItem(ctx, select, 1) | DmSetCommonItem(ctx, kind, kindValue);
}

std::uint32_t ApplyChoices(DriverContext* ctx, const CommonBlockRequest& request) {
    // 704 is first in CommonItemList, so bit 0 is in the mask even when every choice byte is 0.
    std::uint32_t mask = DmSetCommonItem(ctx, 704, 0);  // the job-binding mode is cleared
    mask |= ApplySwitch(ctx, request.duplex, ITM_zdmFuncSelectDuplex, ITM_zdmDuplexType,
                        Lookup(kDuplexTypes, request.duplex));
    mask |= ApplySwitch(ctx, request.sort, ITM_zdmFuncSelectSort, ITM_zdmSortType, Lookup(kSortTypes, request.sort));
    // Collation follows sorting whatever the byte held; the public field has no bit.
    ItmSetRawValue(ctx, ITM_dmCollate, ItmGetRawValue(ctx, ITM_zdmFuncSelectSort) != 0 ? 1 : 0);
    mask |= ApplySwitch(ctx, request.punch, ITM_zdmFuncSelectPunch, ITM_zdmPunchType,
                        Lookup(kPunchTypes, request.punch));
    mask |= ApplySwitch(ctx, request.staple, ITM_zdmFuncSelectStaple, ITM_zdmStapleType,
                        Lookup(kStapleTypes, request.staple));
    if (request.outputTray) mask |= DmSetCommonItem(ctx, ITM_zdmOutputTrayID, OutputTrayCode(ctx, request.outputTray));
    if (request.resolution)
        mask |= DmSetCommonItem(ctx, ITM_zdmDstResolutionW, Lookup(kResolutions, request.resolution));
    if (request.printArea) mask |= DmSetCommonItem(ctx, ITM_zdmExtPrintArea, Lookup(kPrintAreas, request.printArea));

    const std::uint16_t scale = static_cast<std::uint16_t>(request.scale[0] | (request.scale[1] << 8));
    if (scale != 0) {
        mask |= DmSetCommonItem(ctx, ITM_zdmFuncSelectScale, 1);
        mask |= DmSetCommonItem(ctx, ITM_zdmScaleType, 1);
        // 0x4003 picks kScaleSteps[2], 75 percent, while a plain 150 is written as it is. The
        // bounds match the table's seven entries and must change with it.
        const bool step = scale >= 0x4001 && scale <= 0x4007;
        mask |= DmSetCommonItem(ctx, ITM_zdmScaleH, step ? kScaleSteps[scale - 0x4001] : scale);
    }

    if (request.nup == 1) {
        mask |= DmSetCommonItem(ctx, ITM_zdmFuncSelectNup, 0);
    } else if (request.nup != 0) {
        // A code above 7 keeps both at kUnlisted, yet N-up is still switched on below.
        std::uint64_t kind = kUnlisted, type = kUnlisted;
        switch (request.nup) {
            // The orientation is the caller's, whose section is already in the context: 1 gives
            // type 1, anything else type 3.
            case 2: kind = 1, type = ItmGetRawValue(ctx, ITM_dmOrientation) == 1 ? 1 : 3; break;
            case 3: kind = 1, type = 2; break;
            case 4: kind = 2, type = 33; break;
            case 5: kind = 2, type = 34; break;
            case 6: kind = 2, type = 37; break;
            case 7: kind = 2, type = 38; break;
            default: break;
        }
        mask |= DmSetCommonItem(ctx, ITM_zdmFuncSelectNup, 1);
        mask |= DmSetCommonItem(ctx, ITM_zdmNUPPOSTKind, kind);
        mask |= DmSetCommonItem(ctx, ITM_zdmNUPType, type);
    }

    if (request.outPaperSize)
        mask |= DmSetCommonItem(ctx, ITM_zdmOutPaperSize, Lookup(kOutPaperSizes, request.outPaperSize));
    return mask;
}

void CopyStoredSection(DevmodeRecord* to, const DevmodeRecord* from) {
    // Callers may pass the context's own record on both sides, and memcpy must not be given
    // overlapping ranges.
    if (to != from) std::memcpy(to, from, kDmStoredSectionSize);
}

int QueryDevice(DriverContext* ctx, DevmodeRecord* record) {
    // A failed query returns before the copy, so the caller's record keeps what it held.
    if (!BidiQueryDeviceSilent(ctx)) return 0;
    CopyStoredSection(record, ctx->devmode);
    return 1;
}

}  // namespace

// The bit is the item's place in the list: 38 is at index 1 and returns 2. The mask has 32 bits,
// so the list can hold no more items than that.
std::uint32_t DmSetCommonItem(DriverContext* ctx, std::uint16_t item, std::uint64_t value) {
    for (std::uint32_t k = 0; CommonItemList[k] != -1; ++k) {
        if (CommonItemList[k] != item) continue;
        ItmSetRawValue(ctx, item, value);
        return 1u << k;
    }
    return 0;
}

void DmRunCommonItemActions(DriverContext* ctx, std::uint32_t mask) {
    for (std::uint32_t k = 0; CommonItemList[k] != -1; ++k) {
        if (!(mask & (1u << k))) continue;
        // An item without an active node is passed over, but its raw value stays written.
        if (const OptionNode* node = DescFindActiveOptionNode(static_cast<std::uint16_t>(CommonItemList[k]), ctx))
            RuleRunNodeActions(node, ctx);
    }
}

int DmApplyCommonBlock(DriverContext* ctx, DevmodeRecord* record) {
    if (!ctx || !record || !ctx->devmode || !ctx->work) return 0;
    // Only the interface library speaks the common block; the others ignore requests.
    if (zunt::CoreLibraryKind() != zunt::LibraryKind::Interface) return 1;
    // A local copy, since the record may be the workspace itself, which the item writes change
    // while the request is still being read.
    CommonBlockRequest request;
    std::memcpy(&request, record->priv.commonMember, sizeof request);
    if (request.present != 1) return 1;
    ctx->work->mergeFlags |= kMergeFlagCommonRequest;

    switch (request.command) {
        case kCommonCommandReset:
            DmInitDefaults(ctx);
            CopyStoredSection(record, ctx->devmode);
            return 1;
        case kCommonCommandQuery:
            return QueryDevice(ctx, record);
        case kCommonCommandResetAndQuery:
            DmInitDefaults(ctx);
            PrnLoadItemSections(ctx->hPrinter, 2, ctx);
            // Copied before the query, so the caller has the reset and reloaded values even when
            // the query fails.
            CopyStoredSection(record, ctx->devmode);
            return QueryDevice(ctx, record);
        // Any other command byte, 0 included, goes on to apply the choices.
        default: break;
    }

    // The request is applied in the context's record, whose stored section comes back
    // afterwards; only the stored section travels into the caller's copy.
    SysMemoryPtr<std::uint8_t> saved(static_cast<std::uint8_t*>(SysAllocZeroed(kDmStoredSectionSize)));
    if (!saved) return 0;
    std::memcpy(saved.get(), ctx->devmode, kDmStoredSectionSize);
    CopyStoredSection(ctx->devmode, record);
    const std::uint32_t mask = ApplyChoices(ctx, request);
    // Run only after the whole request is written, so no action works from a half-applied one.
    DmRunCommonItemActions(ctx, mask);
    DmResolutionFromItem(ctx->devmode, ctx);
    DmSetDuplexFromItems(ctx->devmode, ctx);
    // Restoring the saved bytes here would undo the request just applied.
    if (record == ctx->devmode) return 1;  // the workspace itself was the copy
    CopyStoredSection(record, ctx->devmode);
    std::memcpy(ctx->devmode, saved.get(), kDmStoredSectionSize);
    return 1;
}

/*
 * Works out which values of a PJL command item the current settings allow, and brings resolution
 * and paper items back in step after items were set directly. A query finds the item's command
 * row, lets a settings lock force one listed value, and otherwise filters the value rows through
 * their condition terms and the N-up lock. Both kinds of condition list go through one template
 * walk that differs only in how a term is tested. Settings are read from the context's items
 * during the call; nothing is cached here.
 */
#include "paper/permitted_values.h"

#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "paper/paper_items.h"
#include "paper/resolution_limit.h"
#include "validation/item_actions.h"

#include "winspool.h"

#include <algorithm>
#include <iterator>

namespace {

// A row pairs an item with the item that tells whether its lock is on and the item that holds the
// locked value. The row with item 0 cannot match in RulePermittedValues, because
// RuleFindPjlCommandRow has already refused id 0 by then.
constexpr SettingsLockRow kSettingsLocks[] = {
    {ITM_dmDefaultSource, ITM_zdmLock000InfoBitTray, ITM_wdmLock001Info, 0},
    {ITM_zdmMediaType, ITM_zdmLock000InfoBitMedia, ITM_wdmLock002Info, 0},
    {ITM_zdmNUPPOSTKind, ITM_zdmLock000InfoBitNupKind, ITM_wdmLock003Info, 0},
    {0, ITM_zdmLock000InfoBitNupKindAll, ITM_wdmLock004Info, 0},
    {ITM_zdmFuncSelectDuplex, ITM_zdmLock000InfoBitDuplex, ITM_wdmLock005Info, 0},
    {ITM_zdmLockPrnMethod, ITM_zdmLock000InfoBitPrintType, ITM_wdmLock006Info, 0},
    {ITM_zdmLockDstResolutionBoth, ITM_zdmLock000InfoBitResolution, ITM_wdmLock007Info, 0},
    {ITM_dmColor, ITM_zdmLock001InfoBitColor, ITM_wdmLock008Info, 0},
};
static_assert(std::size(kSettingsLocks) == 8);

// Each row covers 32 ids.
constexpr std::uint32_t kRangeSpan = 32;
// The zero row ends the search loop in RuleMapOptionTypeItem, so it must stay last.
constexpr OptionSupportRange kSupportRanges[] = {
    {ITM_zdmSourceOptionTypeDuplex, ITM_zdmInOptionSupportDuplex},
    {ITM_zdmOutputOptionTypeSimple, ITM_zdmOutOptionSupportSimple},
    {ITM_zdmOutputOption2TypeFin3000NA2, ITM_zdmOutOption2SupportFin3000NA2},
    {ITM_zdmOutputOption3TypeFoldingUnit, ITM_zdmOutOption3SupportFoldingUnit},
    {ITM_zdmOutputOption4Type0, ITM_zdmOutOption4Support0},
    {0, 0},
};
static_assert(std::size(kSupportRanges) == 6);
// The mapping carries an offset from one id range into the other, so type and support ids must run
// in the same order. These asserts pin the bases of the first and last range.
static_assert(ITM_zdmSourceOptionTypeDuplex == 10014 && ITM_zdmInOptionSupportDuplex == 244);
static_assert(ITM_zdmOutputOption4Type0 == 10322 && ITM_zdmOutOption4Support0 == 479);

std::uint64_t Raw(DriverContext* ctx, std::uint16_t item) { return ItmGetRawValue(ctx, item); }

bool JoinsNext(const PjlValueLink* term) { return (term->join & kTermJoinNext) != 0; }
// The last term of a group that also ends its block.
bool EndsBlock(const PjlValueLink* term) { return !JoinsNext(term) && term->join != 0; }

// The walk over blocks of alternative groups of ANDed terms. `test` answers a term:
// 1 holds, 0 fails, -1 not to be read (the term has no effect on the result).
template <class Test>
bool WalkTerms(const PjlValueLink* term, Test test) {
    // Example: (A and B) or C, then D, has flags 2, 0, 1, 1. If A fails, the walk skips to B,
    // whose flags 0 lead on to C; if C holds, D is tested as the next block. If A and B hold, C is
    // skipped unread.
    bool result = true;
    while (term) {
        const int answer = test(term);
        // An unread term leaves the result as it stands, so a list made up only of such terms
        // holds.
        if (answer < 0) {
            term = term->next;
            continue;
        }
        if (answer > 0) {
            if (JoinsNext(term)) {
                result = true;
                term = term->next;
                continue;
            }
            // The group holds and with it its block: on to the term that ends the block.
            while (term && !EndsBlock(term)) term = term->next;
            // No block end is left, so no later block can refuse the list.
            if (!term) return true;
            result = true;
            term = term->next;
            continue;
        }
        // The term fails and with it its group: on to the group's last term.
        while (term && JoinsNext(term)) term = term->next;
        if (!term) return false;
        if (term->join != 0) return false;  // the block's last alternative failed
        // Another group of the block may still hold; if the list stops here, this false is the
        // answer.
        result = false;
        term = term->next;
    }
    return result;
}

// Guards the query against a missing or empty value list before anything is allocated or indexed.
bool IsListed(const PjlCommandRow* row) { return row && row->values && row->values->rows && row->values->count > 0; }

}  // namespace

const SettingsLockRow* RuleGetSettingsLockTable(std::int32_t* count) {
    if (count) *count = static_cast<std::int32_t>(std::size(kSettingsLocks));
    return kSettingsLocks;
}

const OptionSupportRange* RuleGetOptionSupportRangeMap() { return kSupportRanges; }

std::uint16_t RuleMapOptionTypeItem(std::uint32_t item) {
    // The offset within the 32 ids is kept: 10016 lies 2 above 10014 and so gives 244 + 2 = 246.
    for (const OptionSupportRange* r = kSupportRanges; r->firstTypeItem; ++r)
        if (item >= r->firstTypeItem && item < r->firstTypeItem + kRangeSpan)
            return static_cast<std::uint16_t>(r->firstSupportItem + (item - r->firstTypeItem));
    return 0;
}

bool RuleTestItemValueList(DriverContext* ctx, const PjlValueLink* terms) {
    // A null list never enters the walk and holds, so a value row without a condition is not
    // restricted by it.
    return WalkTerms(terms, [ctx](const PjlValueLink* t) {
        return Raw(ctx, static_cast<std::uint16_t>(t->item)) == t->value ? 1 : 0;
    });
}

bool RuleTestMappedItemValueList(DriverContext* ctx, const PjlValueLink* terms) {
    return WalkTerms(terms, [ctx](const PjlValueLink* t) {
        const std::uint16_t support = RuleMapOptionTypeItem(t->item);
        // Support id 0 means that the item lies in no range; the term is then passed over rather
        // than failed.
        if (support == 0) return -1;
        return Raw(ctx, support) == t->value ? 1 : 0;
    });
}

const PjlCommandRow* RuleFindPjlCommandRow(DriverContext* ctx, std::uint16_t item, std::uint64_t mask) {
    const PjlCommandTable& table = ItmGetPjlCommandTable();
    const std::int32_t count = ItmGetPjlCommandCount();
    const PjlCommandRow* found = nullptr;
    // The search stops at the first row of the item. If that row does not serve the mask, later
    // rows of the same item are not tried.
    for (std::int32_t i = 0; i < count && !found; ++i)
        if (table.rows[i].item != 0 && table.rows[i].item == item) found = &table.rows[i];
    if (!found || (found->usage & mask) == 0) return nullptr;
    if ((found->usage & kPjlUsePrinterOption) && found->printerOptionCondition &&
        !RuleTestMappedItemValueList(ctx, found->printerOptionCondition))
        return nullptr;
    return found;
}

bool RuleCheckNupLock(DriverContext* ctx, const PjlCommandRow* row, const PjlValueRow* value) {
    if (!row || !value) return false;
    // The lock concerns the N-up item alone; value rows of other items pass here unchecked.
    if (!ItmHasAnyLock(ctx) || row->item != ITM_zdmNUPType || !ItmIsNupKindLocked(ctx)) return true;
    // This comes before the all-kinds test, so value 0 is refused in that case too.
    if (value->value == 0) return false;
    if (ItmIsNupKindAllLocked(ctx)) return true;
    // The first follow term names the N-up kind the value belongs to.
    if (value->links) return value->links->value == Raw(ctx, ITM_wdmLock003Info);
    return true;
}

bool RuleIsValueRowPermitted(DriverContext* ctx, const PjlCommandRow* row, const PjlValueRow* value) {
    if (!ctx || !row || !value) return false;
    return RuleTestItemValueList(ctx, value->condition) && RuleCheckNupLock(ctx, row, value);
}

std::int32_t RulePermittedValues(DriverContext* ctx, std::uint16_t item, std::int32_t capacity, std::int32_t* out,
                                 std::int32_t* count, int skipOff) {
    if (count) *count = 0;
    const PjlCommandRow* row = RuleFindPjlCommandRow(ctx, item, kPermittedQueryMask);
    if (!IsListed(row)) return 0;
    const PjlValueList& list = *row->values;
    // Every list row adds at most one value, so list.count entries are enough for either way of
    // filling the buffer.
    SysMemoryPtr<std::int32_t> found(
        static_cast<std::int32_t*>(SysAllocZeroed(sizeof(std::int32_t) * static_cast<std::size_t>(list.count))));
    if (!found) return -1;

    std::int32_t n = 0;
    bool forced = false;
    // The settings lock forces the locked value when the list offers it.
    for (const SettingsLockRow& lock : kSettingsLocks) {
        // A lock whose value is not in the list forces nothing, and the rows then go through the
        // ordinary filter below.
        if (lock.item != item || Raw(ctx, lock.lockBitItem) == 0) continue;
        const std::uint64_t locked = Raw(ctx, lock.lockedValueItem);
        for (std::int32_t i = 0; i < list.count && !forced; ++i)
            if (static_cast<std::uint32_t>(list.rows[i].value) == static_cast<std::uint32_t>(locked)) {
                // A forced value is taken without testing its condition terms, the N-up lock or
                // skipOff.
                found.get()[n++] = static_cast<std::int32_t>(list.rows[i].value);
                forced = true;
            }
        if (forced) break;
    }
    if (!forced)
        for (std::int32_t i = 0; i < list.count; ++i) {
            const PjlValueRow& value = list.rows[i];
            if (!RuleIsValueRowPermitted(ctx, row, &value)) continue;
            if (skipOff && (value.flags & kPermittedOffValue)) continue;
            found.get()[n++] = static_cast<std::int32_t>(value.value);
        }

    if (n == 0) return 0;
    // The count is set before the capacity check, so a caller can ask with a null buffer first and
    // then allocate to fit.
    if (count) *count = n;
    // Nothing is copied when the buffer is too small; there is no partial result.
    if (!out || capacity < n) return 1;
    std::copy(found.get(), found.get() + n, out);
    return 0;
}

bool RuleHasPermittedValue(DriverContext* ctx, std::uint16_t item) {
    std::int32_t n = 0;
    // With a null buffer, 1 is returned exactly when something was found. An empty result (0) and
    // failed memory (-1) both read as false.
    return RulePermittedValues(ctx, item, 0, nullptr, &n, 1) == 1;
}

std::int32_t RuleGetPermittedValues(DriverContext* ctx, std::uint16_t item, std::int32_t capacity, std::int32_t* out,
                                    std::int32_t* count) {
    return RulePermittedValues(ctx, item, capacity, out, count, 0);
}

std::int32_t RuleRefreshPaperItems(DriverContext* ctx) {
    if (!ctx || !ctx->devmode) return 0;
    // A limit of 0 leaves dmPrintQuality alone. The limit has to be in place before the resolution
    // items are derived from it.
    if (const std::uint16_t limit = JudgeGetResolutionLimit(ctx, 0)) ItmSetRawValue(ctx, ITM_dmPrintQuality, limit);
    ItmSetRawValue(ctx, ITM_dmFields, Raw(ctx, ITM_dmFields) | DM_PRINTQUALITY);
    DmResolutionFromPrintQuality(ctx->devmode, ctx);
    // Paper items are in dots, so they can be computed only after the resolution is settled.
    DmSetSrcPaperAsGiven(static_cast<std::uint32_t>(Raw(ctx, ITM_dmPaperSize)), ITM_dmPaperSize, ctx, ctx->devmode);
    DmSetDstPaperAsGiven(static_cast<std::uint32_t>(Raw(ctx, ITM_zdmOutPaperSize)), ITM_zdmOutPaperSize, ctx,
                         ctx->devmode);
    // Runs last, so that the actions see the new resolution and paper items.
    ItmRunAllItemActions(ctx);
    return 0;
}

bool CapCanCollate(DriverContext* ctx) {
    std::int32_t count = 0;
    // This call only counts: 1 is its normal answer with a null buffer, so only a negative result
    // is a failure.
    if (RuleGetPermittedValues(ctx, ITM_zdmSortType, 0, nullptr, &count) < 0 || count <= 0) return false;
    if (count > 1) return true;
    std::int32_t value = 0;
    // A single value has to be fetched to tell "fixed on" from "fixed off"; only a non-zero one
    // counts as collating.
    if (RuleGetPermittedValues(ctx, ITM_zdmSortType, 1, &value, &count) != 0 || count != 1) return false;
    return value != 0;
}

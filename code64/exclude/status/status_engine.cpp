/*
 * Carries out the get and the set of a status record and answers capability queries. SetStatusCore
 * copies the devmode, work section and chapters, saves the shadow and the rule state, checks that
 * the set is allowed and calls the row's handler. AfterSet then runs the action lists and builds
 * the changed bitmap by comparing the shadow with the context, so the shadow has to be saved
 * before the handler writes. The verify comes next, and the queued stores are committed last. Any
 * failure after the copies were taken puts them back.
 */
#include "status/status_engine.h"

#include "api/api_helpers.h"
#include "api/api_state.h"
#include "caps/all_caps.h"
#include "description/image.h"
#include "devmode/api_devmode.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "lifecycle/context_life.h"
#include "rules/action_lists.h"
#include "rules/condition_slots.h"
#include "status/record_fields.h"
#include "status/status_table.h"
#include "status/store_queue.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"
#include "validation/item_actions.h"
#include "zunt/api/zuntdrv_api.h"

#include "windows.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace zunt::api {
namespace {

// The success test for caps handlers: 0 is a proper answer, only -1 is a failure.
bool NotMinusOne(std::intptr_t r) { return r != -1; }

// The record fields the engine itself reads, by the public records' own fields; the rules
// below name them by these places.
constexpr std::size_t kVersionAt = offsetof(StatusValueRecord, version);
constexpr std::size_t kPaperAt = offsetof(StatusPaperRecord, paper);
constexpr std::size_t kMethodAt = offsetof(StatusPrintMethodRecord, method);
constexpr std::size_t kMethodFlagsAt = offsetof(StatusPrintMethodRecord, flags);
constexpr std::size_t kNupTypeAt = offsetof(StatusNupRecord, type);
constexpr std::size_t kDuplexTypeAt = offsetof(StatusDuplexRecord, type);
constexpr std::size_t kSortCycleAt = offsetof(StatusSortRecord, separationCycle);
constexpr std::size_t kSortSwitchAt = offsetof(StatusSortRecord, switchOn);
constexpr std::size_t kChapterSwitchAt = offsetof(StatusChapterRecord, switchOn);
// The engine reads caller records at these places, so a public record laid out otherwise must stop
// the build.
static_assert(kVersionAt == 0 && kPaperAt == 4 && kMethodAt == 4 && kMethodFlagsAt == 8);
static_assert(kNupTypeAt == 4 && kDuplexTypeAt == 4 && kChapterSwitchAt == 4);
static_assert(kSortCycleAt == 12 && kSortSwitchAt == 28);

// Runs the action lists of every node of the description whose item is `item`, but for
// the nodes of the controls that show it (numbered apart from the item's own): their rules
// are what a person's choice on a page does, as a print mode's radio button sets the look
// of its kind, and a status that changes the item along (a user quality applied) is no
// such choice.
void RunItemActions(DriverContext* ctx, std::uint16_t item) {
    if (!ctx->description) return;
    for (const OptionNode* node = DescLink<OptionNode>(ctx->description->optionList); node;
         node = DescLink<OptionNode>(node->next))
        if (node->itemId == item && node->uiNumber == item) RuleRunNodeActions(node, ctx);
}

// Tells Changed which items to compare as bytes in memory rather than as numbers. A null
// descriptor counts as no text.
bool IsTextType(const ItemDescriptor* item) {
    if (!item) return false;
    switch (ItmTypeValueType(item->type)) {
        case 7: case 10: case 11: case 13: case 14: case 15: return true;
        default: return false;
    }
}

// Whether item X differs between the shadow (before the set) and the context now.
bool Changed(DriverContext* ctx, std::uint16_t x) {
    // An item without a descriptor, or a text without an address on either side, counts as
    // unchanged.
    ItemDescriptor* item = ItmFindDescriptor(ctx, x);
    if (!item) return false;
    if (IsTextType(item)) {
        const std::uint8_t* now = ItmGetMemberAddress(ctx, item);
        const std::uint8_t* before = ItmGetShadowMemberAddress(ctx, item);
        if (!now || !before) return false;
        // The whole field is compared, bytes past the terminator included. A text written without
        // zeroing the rest can therefore count as changed though it reads the same.
        return std::memcmp(now, before, ItmTypeSize(item->type)) != 0;
    }
    return ItmGetShadowValue(ctx, x) != ItmGetRawValue(ctx, x);
}

// Runs the action lists of the items that a status writes beside its primary one, whose list
// AfterSet has run just before. An id not listed here needs nothing more.
void StatusActions(DriverContext* ctx, std::uint32_t id, const void* record) {
    switch (id) {
        case 3:
            // Holds 1 only while the media type's actions run. It has to go back to 0 before any
            // other list runs.
            ItmSetRawValue(ctx, ITM_wdmUIStart, 1);
            RunItemActions(ctx, ITM_zdmMediaType);
            ItmSetRawValue(ctx, ITM_wdmUIStart, 0);
            break;
        case 10: {
            const std::uint32_t m = RecordU32(record, kMethodAt), f = RecordU32(record, kMethodFlagsAt);
            auto a = [&] { if (f & 1) RunItemActions(ctx, 202); };
            // One of the bits is enough. Method 3 with flags 0x101 runs 202 for bit 0x1 and 208
            // for bit 0x100 of 0x104, and leaves 204 and 206 alone.
            auto when = [&](std::uint32_t bits, std::uint16_t item) { if (f & bits) RunItemActions(ctx, item); };
            switch (m) {
                case 0: case 2: a(); break;
                case 1: a(); when(0x82, 207); break;
                case 3: a(); when(0x104, 208); when(0x8, 204); when(0x10, 206); break;
                case 5: when(0x20, 205); break;
                case 7: when(0x40, 953); break;
                case 8: a(); when(0x200, 206); break;
                case 9: a(); when(0x400, 206); when(0x800, 208); when(0x4000, 607); break;
                case 10: a(); when(0x1000, 206); when(0x2000, 208); when(0x4000, 607); break;
                default: break;
            }
            break;
        }
        case 11: {
            RunItemActions(ctx, 87);
            // Read after the actions of 87, so the choice follows the value they left. Scale 3
            // runs 90 and then 89, scale 1 runs only 89, and other values run neither.
            const auto scale = ItmGetRawValue(ctx, 87);
            if (scale == 1 || scale == 3) {
                if (scale == 3) RunItemActions(ctx, 90);
                RunItemActions(ctx, 89);
            }
            break;
        }
        case 14: RunItemActions(ctx, 91); RunItemActions(ctx, 92); break;
        case 15: RunItemActions(ctx, 94); break;
        case 19: RunItemActions(ctx, 119); break;
        case 20: RunItemActions(ctx, 121); break;
        case 21: RunItemActions(ctx, 120); break;
        case 35: for (std::uint16_t i : {145, 146, 147}) RunItemActions(ctx, i); break;
        case 51: RunItemActions(ctx, 511); break;
        case 79: for (std::uint16_t i : {544, 545, 693, 694, 695, 696}) RunItemActions(ctx, i); break;
        case 262:
            ItmSetRawValue(ctx, ITM_wdmCtrlWorkPrompt, 1);
            for (std::uint16_t i : {176, 177, 178, 179}) RunItemActions(ctx, i);
            ItmSetRawValue(ctx, ITM_wdmCtrlWorkPrompt, 0);
            break;
        default: break;
    }
}

// The set row's own bit in the changed bitmap.
void OwnBit(DriverContext* ctx, const StatusRow& row, const void* record, std::uint8_t* bitmap) {
    const std::uint32_t id = row.id;
    bool set = false;
    if (id == 14) {
        const std::uint32_t f1 = RecordU32(record, kNupTypeAt);
        const auto now = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmNUPType));
        // Each pair is the value now and the value asked for. Asked for 3 with the item now at 1
        // matches {1, 3} and sets the bit; asked for 2 with the item at 1 matches nothing.
        constexpr std::uint32_t pairs[][2] = {{1, 3}, {3, 1}, {3, 2}, {129, 130}, {130, 129}, {161, 163}, {163, 161}, {163, 162}};
        for (const auto& p : pairs) set |= now == p[0] && f1 == p[1];
    } else if (id == 15) {
        const std::uint32_t f1 = RecordU32(record, kDuplexTypeAt);
        const auto now = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmDuplexType));
        // Read like the pairs above: asked for 17 with the item now at 18 matches {18, 17}.
        constexpr std::uint32_t pairs[][2] = {{18, 17}, {17, 18}, {17, 19}, {21, 20}, {20, 21}, {20, 22}};
        for (const auto& p : pairs) set |= now == p[0] && f1 == p[1];
    } else if (id == 19) {
        set = ApiCapabilityAnswersOf(ctx, 76) && ItmGetRawValue(ctx, 388) != 0 &&
              RecordU32(record, kSortCycleAt) != static_cast<std::uint32_t>(ItmGetRawValue(ctx, 411));
    } else if (id == 67) {
        const auto now = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmFuncSelectChapter));
        set = RecordU32(record, kChapterSwitchAt) != now;
    } else if (id == 28 && ApiGetVersion() >= 14) {
        set = Changed(ctx, 602) && (Changed(ctx, 679) || Changed(ctx, 680));
    } else if (id == 66 && Changed(ctx, 387)) {
        // Status 66 marks a neighbour instead of itself: 64 if the back cover function can take
        // the value 3, otherwise 65 if the reverse cover can.
        if (ApiIsValueAvailable(ctx, ITM_zdmFuncSelectBack, 0, 3)) ApiSetBit(bitmap, 64);
        else if (ApiIsValueAvailable(ctx, ITM_zdmFuncSelectReverseCover, 0, 3)) ApiSetBit(bitmap, 65);
    }
    if (set) ApiSetBit(bitmap, id);
}

// Marks the enabled statuses that have a related item changed since the shadow was saved, leaving
// out changes that the rules hide from the user. The special cases inside the loop come before the
// general test, and most of them skip the rule check. The row being set goes to OwnBit instead.
void BuildChangedBitmap(DriverContext* ctx, const StatusRow& setRow, const void* record, std::uint8_t* bitmap,
                        bool chaptersChanged) {
    const std::int32_t size = ApiBitmapSize();
    std::memset(bitmap, 0, static_cast<std::size_t>(size));
    ApiState* state = ApiStateOf(ctx);
    const std::int32_t version = ApiGetVersion();
    ApiForEachStatusId(version, [&](std::uint32_t i) {
        if (i > static_cast<std::uint32_t>(size) * 8) return;
        const StatusRow* r = ApiFindStatusRow(i);
        if (!r || !r->enabled) return;
        // The rule-state block exists only for ids the handle's array was sized for.
        const RuleStateEntry* block = nullptr;
        // The ids have a gap that the array closes: 1 to 79 take 0 to 78, and 257 onwards follows
        // at 79, so 269 lies at 91. ApiSnapshotRuleState fills the array by the same formula, and
        // the two must stay alike.
        const std::uint32_t index = i >= 257 ? 79 + (i - 257) : i - 1;
        if (state && !state->ruleState.empty() && index < state->ruleStateIds)
            block = &state->ruleState[index * kRelatedItems];
        if (r == &setRow) {
            OwnBit(ctx, setRow, record, bitmap);
            if (chaptersChanged) ApiSetBit(bitmap, 67);
            return;
        }
        // For these statuses an item has three variants beside its base. Object 0 is the base
        // item, and objects 1 to 3 ask for variants 0 to 2; one changed variant is enough to mark
        // the status.
        const bool fourVariants = i == 39 || i == 40 || i == 41 || i == 42 || i == 43 || i == 46 || i == 267 || i == 269;
        const FunctionSelectRow* fs = nullptr;
        const std::uint16_t f = ApiFindFunctionSelect(i, &fs);
        for (int j = 0; j < kRelatedItems && r->related[j]; ++j) {
            const std::uint16_t base = r->related[j];
            for (std::uint32_t object = 0; object < (fourVariants ? 4u : 1u); ++object) {
                const std::uint16_t x = object == 0 ? base : ApiGetItemVariant(ctx, base, object - 1);
                if ((x == 388 || x == 411) && version < 10) continue;
                if (i == 7 && (x == 9 || x == 10)) {
                    const DEVMODEW* dm = reinterpret_cast<const DEVMODEW*>(ctx->devmode);
                    // For the paper status a change of item 9 or 10 counts only while the devmode
                    // gives a full custom size: both measures non-zero and both field bits set.
                    const bool sized = dm->dmPaperLength && dm->dmPaperWidth &&
                                       (dm->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH);
                    if (sized && Changed(ctx, x)) ApiSetBit(bitmap, i);
                    continue;
                }
                if (i == 11) {
                    const auto scale = ItmGetRawValue(ctx, 87);
                    // Item 90 matters only at a scale above 2. At scale 2 a change of 89 marks the
                    // status at once, without asking the rules.
                    if (x == 90 && scale <= 2) continue;
                    if (x == 89 && scale == 2) {
                        if (Changed(ctx, x)) ApiSetBit(bitmap, i);
                        continue;
                    }
                }
                if (i == 34) {
                    const std::int32_t kind = ApiGetResolutionKind(ctx);
                    // Only the item that the resolution kind uses is looked at: kind 0 passes over
                    // 152, kind 1 passes over 38, and -1 passes over both.
                    if (kind == -1 || (kind == 0 && x == 152) || (kind == 1 && x == 38)) continue;
                }
                if (i == 18) {
                    if (x == f) {
                        // Leaves the whole status, not just this item: while its function is
                        // unchanged, the items after it in the list do not count. A changed
                        // function does not mark the status by itself either.
                        if (!Changed(ctx, f)) return;
                        continue;
                    }
                }
                if (i == 265 || i == 268) {
                    if (Changed(ctx, x)) ApiSetBit(bitmap, i);
                    continue;
                }
                if (!Changed(ctx, x)) continue;
                // The items of the print method are reported on change alone, whatever the rules
                // say of them.
                if (x == 202 || x == 204 || x == 205 || x == 206 || x == 207 || x == 208 || x == 953) {
                    ApiSetBit(bitmap, i);
                    continue;
                }
                if (fs) {
                    const OptionNode* fn = ApiFindOptionNode(f, ctx);
                    // While the function itself is excluded or disabled, changes of the items that
                    // hang on it are not reported. The function's own item still goes on to the
                    // checks below.
                    if ((fs->flags & 1) && f != x && fn && (RuleIsExcluded(fn, 0, ctx) == 1 || RuleIsDisabled(fn, 0, ctx) == 1))
                        continue;
                    // With flag 2, items 122 and 124 do not count while the function is off.
                    if ((fs->flags & 2) && ItmGetRawValue(ctx, f) == 0 && f != x && (x == 122 || x == 124)) continue;
                }
                const OptionNode* node = ApiFindOptionNode(x, ctx);
                // A change of an excluded item is hidden. A disabled item is hidden only if it was
                // disabled before the set as well, so an item that this set has just disabled is
                // still reported. Without a block there is no earlier state to compare, and the
                // change is marked.
                if (node && block &&
                    (RuleIsExcluded(node, 0, ctx) == 1 || (RuleIsDisabled(node, 0, ctx) == 1 && block[j].disabled)))
                    continue;
                ApiSetBit(bitmap, i);
            }
        }
    });
}

// Brings the rest of the context in line with what the handler wrote. The order matters: the
// action lists first, then the derived items, the devmode and the chapters, and the bitmap at the
// end, when the values have settled. Without a shadow none of this runs.
void AfterSet(DriverContext* ctx, const StatusRow& row, const void* record, std::uint8_t* changed) {
    if (!ctx->work || !ctx->work->shadowDevmode) return;
    const bool uiMode = ItmGetRawValue(ctx, ITM_zdmUIModeChange) == 1;
    // Kept off until the last line puts it back, so an early return added in between would have to
    // restore it too.
    if (uiMode) ItmSetRawValue(ctx, ITM_zdmUIModeChange, 0);
    // Taken after the handler has written, so the later comparison shows only what happened from
    // here on. That is why status 67, which sets chapters itself, is saved below without regard to
    // it.
    const std::vector<ChapterEntry> before = UcfCopyChapterRows(ctx);
    if (row.primary) RunItemActions(ctx, row.primary);
    StatusActions(ctx, row.id, record);
    // Item 209 reaches its store with the set (queued: written only when it succeeds).
    ItemDescriptor* method = ItmFindDescriptor(ctx, ITM_zdmPrnMethod);
    if (method) ApiQueueItemStore(ctx, *method, nullptr, CtxGetSettingsIniPath(ctx));
    DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(ctx->devmode);
    // These are read before ApiRefreshDerivedItems because they are put back after it.
    const bool custom = ItmGetRawValue(ctx, ITM_dmPaperSize) == 256;
    const short width = dm->dmPaperWidth, length = dm->dmPaperLength;
    const DWORD fields = dm->dmFields;
    ApiRefreshDerivedItems(ctx);
    if (row.id == 7 && RecordU32(record, kPaperAt) == 256) {
        // The paper handler wrote the fields in 0.1 mm, or zero with DM_PAPERSIZE for a
        // size past them: they stay as it wrote them.
        dm->dmPaperWidth = width;
        dm->dmPaperLength = length;
        dm->dmFields = fields;
    } else if (ItmGetRawValue(ctx, ITM_dmPaperSize) == 256) {
        // A paper that was custom before the refresh keeps its measures, and one that became
        // custom in it keeps the new ones. In both cases the field bits then say that length and
        // width give the size, not the paper number.
        dm->dmPaperWidth = custom ? width : dm->dmPaperWidth;
        dm->dmPaperLength = custom ? length : dm->dmPaperLength;
        dm->dmFields = (dm->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
    }
    if (ApiGetVersion() < 6 && row.id == 35) ItmSetRawValue(ctx, ITM_zdmUseUserMacro, 1);
    ApiNormalizeDevmode(ctx, nullptr);
    ApiReapplyQueuedStores(ctx);
    CtxFireRevalidateEvent(ctx);
    // Changed chapters reach the settings INI whether or not the caller asked for the
    // bitmap: the next get reads them from there.
    const std::vector<ChapterEntry> chapters = UcfCopyChapterRows(ctx);
    // An empty chapter list never counts as changed.
    const bool chaptersChanged = !chapters.empty() && ApiCompareChapterArrays(ctx, chapters.data(), before.data());
    if (chaptersChanged || row.id == 67) ApiSaveWorkItems(ctx);
    if (changed) BuildChangedBitmap(ctx, row, record, changed, chaptersChanged);
    if (uiMode) ItmSetRawValue(ctx, ITM_zdmUIModeChange, 1);
}

}  // namespace

bool ApiCapabilityAnswersOf(DriverContext* ctx, std::uint32_t id) {
    const std::intptr_t a = ApiGetCapsOfContext(ctx, id, nullptr);
    return a != -1 && a != 0;
}

// Notes for each related item whether it is excluded or disabled before a set, so
// BuildChangedBitmap can tell a new state from an old one. The entries are cleared first; an item
// without a node therefore reads as neither.
void ApiSnapshotRuleState(DriverContext* ctx) {
    ApiState* state = ApiStateOf(ctx);
    if (!state || state->ruleState.empty()) return;
    std::fill(state->ruleState.begin(), state->ruleState.end(), RuleStateEntry{});
    ApiForEachStatusId(ApiGetVersion(), [&](std::uint32_t id) {
        const std::uint32_t index = id >= 257 ? 79 + (id - 257) : id - 1;
        if (index >= state->ruleStateIds) return;  // never past the handle's array
        const StatusRow* row = ApiFindStatusRow(id);
        if (!row || !row->enabled) return;
        for (int j = 0; j < kRelatedItems && row->related[j]; ++j) {
            const OptionNode* node = ApiFindOptionNode(row->related[j], ctx);
            if (!node) continue;
            // Each status owns kRelatedItems entries in a row, so the second related item of
            // status 3 lies at 2 * kRelatedItems + 1.
            RuleStateEntry& e = state->ruleState[index * kRelatedItems + j];
            e.excluded = RuleIsExcluded(node, 0, ctx) == 1;
            e.disabled = RuleIsDisabled(node, 0, ctx) == 1;
        }
    });
}

std::int32_t ApiGetCapsById(DriverContext* ctx, std::uint32_t id, void* buffer) {
    const StatusRow* row = ApiFindCapsRow(id);
    // A capability without a row or handler answers 0, not -1, and leaves the last error alone.
    if (!row || !row->enabled || !row->caps) return 0;
    ApiPrinterScope printer(ctx);
    if (!printer.Open()) {
        SetApiLastError(ctx, kZuntDrvErrorGeneral);
        return -1;
    }
    switch (id) {
        case 8: case 55: case 61: case 64: case 65: case 70: case 72: case 75: case 126:
        case 262: case 263: case 264: case 265: case 266: case 267: case 268: case 269:
            // These capabilities stand for one item each, so they answer 0 where the printer does
            // not offer that item.
            if (!ApiIsItemAvailable(ctx, row->primary)) return 0;
            break;
        default: break;
    }
    if (((id >= 49 && id <= 53) || (id >= 121 && id <= 123)) && ApiIsTerminalServerClient(ctx)) return 0;
    return ApiRunInErrorFrame(ctx, kZuntDrvErrorGeneral, [&] { return row->caps(ctx, id, buffer); }, NotMinusOne);
}

// The special ids come before the support check, which covers only ordinary ones. The gather-all
// id answers a pointer, hence the wide return type, and the caller gives that pointer back as the
// buffer of the free-all id.
std::intptr_t ApiGetCapsOfContext(DriverContext* ctx, std::uint32_t id, void* buffer) {
    if (!ctx) return -1;
    if (id == 0) return ApiGetSupportedStatusBitmap(static_cast<std::uint8_t*>(buffer));
    if (id == kZuntDrvCapsGatherAll) return reinterpret_cast<std::intptr_t>(GatherAllCaps(ctx));
    if (id == kZuntDrvCapsFreeAll) return FreeAllCaps(static_cast<AllCapsRecord*>(buffer));
    if (!ApiIsIdSupported(0, id)) return 0;
    return ApiGetCapsById(ctx, id, buffer);
}

std::int32_t GetStatusCore(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t callerVersion) {
    if (!ApiIsIdSupported(1, id)) {
        SetApiLastError(ctx, kZuntDrvErrorUnsupported);
        return -1;
    }
    const StatusRow* row = ApiFindStatusRow(id);
    if (!row) return SetApiLastError(ctx, kZuntDrvErrorGeneral), -1;
    if (!row->enabled) return SetApiLastError(ctx, kZuntDrvErrorUnsupported), -1;
    if (!row->get) return -1;
    ApiPrinterScope printer(ctx);
    if (!printer.Open()) return SetApiLastError(ctx, kZuntDrvErrorGeneral), -1;
    const std::int32_t remembered = ApiPeekLastError(ctx);
    // Set in advance, so a handler that returns -1 without naming an error still leaves one
    // behind. On success the caller's earlier error is put back.
    SetApiLastError(ctx, kZuntDrvErrorGeneral);
    std::uint32_t selected = row->version;
    // With a row at version 3, a caller passing 0 or 3 gets 3, one passing 2 gets the version 2
    // layout, and one passing 4 is refused as too new.
    if (callerVersion != 0 && callerVersion != row->version) {
        if (callerVersion > row->version) {
            SetApiLastError(ctx, kZuntDrvErrorVersionTooNew);
            return -1;
        }
        selected = callerVersion;
    }
    // The handler works at the version the record is filled in (the row's for 0).
    const std::int32_t result = row->get(ctx, id, record, selected);
    // Stamped after the handler, so the record names the version used whatever the handler left in
    // its first four bytes.
    if (record) std::memcpy(record, &selected, 4);
    if (result != -1) SetApiLastError(ctx, remembered);
    return result;
}

std::int32_t SetStatusCore(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                           std::int32_t mode) {
    if (!ApiIsIdSupported(1, id)) return SetApiLastError(ctx, kZuntDrvErrorUnsupported), -1;
    const StatusRow* row = ApiFindStatusRow(id);
    if (!row) return SetApiLastError(ctx, kZuntDrvErrorGeneral), -1;
    if (!row->enabled) return SetApiLastError(ctx, kZuntDrvErrorUnsupported), -1;
    if (!record) return SetApiLastError(ctx, kZuntDrvErrorMissingInput), -1;
    if (!row->set) return SetApiLastError(ctx, kZuntDrvErrorGeneral), -1;
    if (!ctx->devmode) return SetApiLastError(ctx, kZuntDrvErrorGeneral), -1;

    // Full access is asked for because the same handle is later given to Commit, which writes the
    // queued stores.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ApiPrinterScope printer(ctx, &all);
    if (!printer.Reopen(nullptr)) return SetApiLastError(ctx, kZuntDrvErrorGeneral), -1;

    // A record newer than the row is still set, and the row's version is returned instead of 0 to
    // tell the caller. In mode 2 that version is returned at once with nothing changed.
    const bool newer = row->version < RecordU32(record, kVersionAt);
    if (newer && mode == 2) return static_cast<std::int32_t>(row->version);

    // Snapshots of what a failed set puts back.
    auto devmode = ApiCopyDevmode(ctx);
    auto work = ApiCopyWorkSection(ctx);
    const std::vector<ChapterEntry> chapters = UcfCopyChapterRows(ctx);
    // Has to exist before the handler runs, for the stores queued by the handler and by AfterSet
    // wait in it until Commit.
    StoreQueue stores(ctx);

    std::int32_t result = -1;
    // A lambda, so that each refusal inside it returns to the one place that restores the copies.
    auto body = [&]() -> std::int32_t {
        // Asked before the handler runs, since the set may change what the answer depends on; it
        // is used only after the verify.
        const bool marginFollowUp = ApiNeedsMarginCheck(ctx, id);
        PrnLoadItemSections(printer.Handle(), 1, ctx);
        if (ctx->work && ctx->work->shadowDevmode) {
            CtxFreeShadowLists(ctx);
            // Saved after PrnLoadItemSections, so values loaded there do not show up as changes
            // made by this set.
            CtxSaveShadowDevmode(ctx);
            ApiSnapshotRuleState(ctx);
        }
        switch (id) {
            case 5: case 35: case 39: case 42: case 43: case 46: case 48: case 51: case 79:
                if (!ApiIsItemAvailable(ctx, row->primary)) return SetApiLastError(ctx, kZuntDrvErrorUnsupported), -1;
                break;
            default: break;
        }
        if (((id >= 29 && id <= 33) || (id >= 76 && id <= 78)) && ApiIsTerminalServerClient(ctx))
            return SetApiLastError(ctx, kZuntDrvErrorTerminalClient), -1;
        switch (id) {
            case 34: case 35: case 38: case 39: case 40: case 41: case 42: case 43: case 46: case 49: case 257:
            case 265: case 266: case 267: case 268: case 269:
                // A user quality in force fixes the colour settings, unless it is the
                // user's own (macro 160, the settings as they stand); with the user
                // quality off they are the user's to change.
                if (ApiCapabilityAnswersOf(ctx, 270) && ItmGetRawValue(ctx, ITM_zdmUseUserMacro) != 0 &&
                    !ApiIsUserMacro160(ctx))
                    return SetApiLastError(ctx, kZuntDrvErrorMacroFixed), -1;
                break;
            default: break;
        }
        if ((id == 70 || id == 71) && ApiGetVersion() < 15) return SetApiLastError(ctx, kZuntDrvErrorUnsupported), -1;
        if (row->primary) {
            const OptionNode* node = ApiFindOptionNode(row->primary, ctx);
            if (node) {
                const bool excluded = RuleIsExcluded(node, 0, ctx) == 1;
                const bool disabled = RuleIsDisabled(node, 0, ctx) == 1;
                // A primary item that is excluded or disabled normally refuses the set. The
                // exceptions are 265 to 269 in any case, 28 when only disabled, 14 and 15 while
                // their lock item is non-zero, and 19 when only disabled, the record switches
                // sorting on and the sort type is itself open.
                bool allowed = !excluded && !disabled;
                if (!allowed) {
                    if (id >= 265 && id <= 269) allowed = true;
                    else if (id == 28 && disabled && !excluded) allowed = true;
                    else if (id == 15 && ItmGetRawValue(ctx, ITM_zdmLock000InfoBitDuplex)) allowed = true;
                    else if (id == 14 && ItmGetRawValue(ctx, ITM_zdmLock000InfoBitNupKind)) allowed = true;
                    else if (id == 19 && disabled && !excluded && RecordU32(record, kSortSwitchAt) != 0) {
                        const OptionNode* sort = ApiFindOptionNode(ITM_zdmSortType, ctx);
                        allowed = !sort || (RuleIsExcluded(sort, 0, ctx) != 1 && RuleIsDisabled(sort, 0, ctx) != 1);
                    }
                }
                if (!allowed) return SetApiLastError(ctx, kZuntDrvErrorRefused), -1;
            }
        }
        const std::int32_t remembered = ApiPeekLastError(ctx);
        SetApiLastError(ctx, kZuntDrvErrorRefused);
        // Only 1 means success; an answer of 0 from a handler fails the set as well.
        if (row->set(ctx, id, record, changed, mode) != 1) return -1;
        SetApiLastError(ctx, remembered);
        AfterSet(ctx, *row, record, changed);
        // Has to follow AfterSet, which builds the bitmap anew and could set bit 18 again.
        if (changed && ApiGetCapsOfContext(ctx, 34, nullptr) == 0)
            ApiClearBit(changed, 18);
        // Runs after the action lists, so it judges the values that finally stand. A failure here
        // still undoes the handler's and the lists' work.
        if (row->verify && row->verify(ctx, id, record, changed, mode) != 1)
            return SetApiLastError(ctx, kZuntDrvErrorRefused), -1;
        if (marginFollowUp && ItmGetRawValue(ctx, ITM_zdmFuncSelectMargin) == 0) ApiClearMarginItems(ctx);
        const std::int32_t r = newer ? static_cast<std::int32_t>(row->version) : 0;
        if (id != 50 && id != 56) ItmSetValue(ctx, ITM_zdmPresetNo, 255);
        return r;
    };
    result = body();
    // The last step that can fail. A failed commit turns a finished set into -1, so the context is
    // put back too.
    if (result != -1 && !stores.Commit(printer.Handle())) {
        SetApiLastError(ctx, kZuntDrvErrorGeneral);
        result = -1;
    }
    if (result == -1) {
        // The stores a set writes wait in the queue and were never written, so nothing
        // stored needs saving again: the settings INI and printer data stay as they were.
        ApiRestoreDevmode(ctx, std::move(devmode), true);
        ApiRestoreWorkSection(ctx, std::move(work), true);
        UcfPutChapterRows(ctx, chapters);
        // A failed set reports no changes, even if AfterSet had already filled the bitmap.
        if (changed) std::memset(changed, 0, static_cast<std::size_t>(ApiBitmapSize()));
    }
    return result;
}

}  // namespace zunt::api

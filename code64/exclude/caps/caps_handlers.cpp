/*
 * Answers a capability id with a number, a list or a block of fixed-width names, drawn from the
 * option description, the rules, the device queries and the user's settings INI. Lists follow a
 * two-call scheme: a null buffer asks for the count, then a second call fills a buffer of that
 * size. The fill gets no buffer length, so both calls must come to the same list; for lists the
 * user can lengthen in between, CapsGetForCaller stores the first count in ApiState and the fill
 * stays within it. Some answers depend on other settings, so the handlers change the context for a
 * moment and put it back before they return. CapsHandleById does the dispatch, and the functions
 * before it are its building blocks.
 */
#include "caps/caps_handlers.h"

#include "api/api_helpers.h"
#include "api/api_state.h"
#include "caps/device_lists.h"
#include "caps/list_rules.h"
#include "context/context_extensions.h"
#include "description/option_nodes.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "items/name_tables.h"
#include "items/units.h"
#include "language/resource_strings.h"
#include "paper/permitted_values.h"
#include "printer/printer_info.h"
#include "rules/active_option_node.h"
#include "rules/condition_slots.h"
#include "settingsfiles/quality_lists.h"
#include "settingsfiles/stamps.h"
#include "status/status_engine.h"
#include "storage/driver_registry.h"
#include "storage/ini_access.h"
#include "storage/printer_paths.h"
#include "userlists/control_ranges.h"
#include "validation/value_checks.h"
#include "zunt/api/zuntdrv_api.h"

#include "windows.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zunt::api {
namespace {

using U32 = std::uint32_t;

// The slot of ApiState::userListRoom of a capability built from a user-list count; -1 for
// any other.
int UserListSlot(std::uint32_t id) {
    // The two ids of a pair are the codes and the names of the same list, so they share a slot: a
    // size call for 85 also bounds a later fill of 86.
    switch (id) {
        case 32: case 33: return 0;
        case 85: case 86: return 1;
        case 271: case 272: return 2;
        default: return -1;
    }
}

// Elements a fill of a user-list capability may write: what the caller's size call
// answered, or any number (the list is capped anyway) when it never asked.
std::size_t UserListRoom(DriverContext* ctx, std::uint32_t id) {
    const ApiState* state = ApiStateOf(ctx);
    const int slot = UserListSlot(id);
    // SIZE_MAX stands for no bound. A stored 0 is a real answer and is passed on as no room at
    // all.
    if (!state || slot < 0 || state->userListRoom[slot] < 0) return SIZE_MAX;
    return static_cast<std::size_t>(state->userListRoom[slot]);
}

// Answers the number of elements and copies them only when there is a buffer. No bound is checked
// here: {1, 0} writes 8 bytes, and the caller must have that room.
std::int32_t WriteList(const std::vector<U32>& values, void* buffer) {
    if (buffer) std::memcpy(buffer, values.data(), values.size() * sizeof(U32));
    return static_cast<std::int32_t>(values.size());
}

const NumericValues* NumericOf(DriverContext* ctx, std::uint16_t item) { return CapsNumericOf(ctx, item); }

// Maximum (max = true) or minimum of a numeric item; -1 without a range.
std::int32_t RangeOf(DriverContext* ctx, std::uint16_t item, bool max, bool inTenthMm) {
    // A missing active node and a node of another type both end here as -1.
    const NumericValues* n = NumericOf(ctx, item);
    if (!n) return -1;
    const std::int32_t v = max ? n->maximum : n->minimum;
    // Negative limits are raised to 0 before the unsigned cast, since -1 would otherwise turn into
    // 4294967295 dots. Without conversion the stored number is returned unchanged, sign included.
    return inTenthMm ? static_cast<std::int32_t>(ItmDotsToUnits(1, static_cast<std::uint32_t>(std::max(v, 0)), 1200)) : v;
}

// Permitted values (the admin locks and conditions allow); with `capacity` the caller
// holds the first count: a second answer past it fails (-1).
std::int32_t PermittedValues(DriverContext* ctx, std::uint16_t item, std::vector<U32>* out) {
    std::int32_t count = 0;
    // Size call. From here 0 means that nothing is permitted and -1 that the query failed, and
    // callers keep the two apart.
    const std::int32_t first = RuleGetPermittedValues(ctx, item, 0, nullptr, &count);
    if (first == 0 && count <= 0) return 0;
    if (first < 0 || count <= 0) return first < 0 ? -1 : 0;
    std::vector<std::int32_t> values(static_cast<std::size_t>(count));
    std::int32_t got = count;
    // The second call has to succeed outright and stay within the first count; fewer values than
    // announced are accepted.
    if (RuleGetPermittedValues(ctx, item, count, values.data(), &got) != 0 || got < 0 || got > count) return -1;
    // A null out asks for the number alone. On failure out is left as it was, so a caller that
    // ignores the result sees its own empty vector.
    if (out) out->assign(values.begin(), values.begin() + got);
    return got;
}

// Lists what is permitted now, not all that the item offers. An answer of 0 or -1 is passed on
// with the buffer untouched.
std::int32_t ListPermitted(DriverContext* ctx, std::uint16_t item, void* buffer) {
    std::vector<U32> values;
    const std::int32_t n = PermittedValues(ctx, item, &values);
    if (n <= 0) return n;
    if (item == ITM_zdmOutputTrayID) {
        // The tray list gets a leading 0, so the answer can be larger than the permitted count.
        return WriteList(CapsOutputTrayList(values), buffer);
    }
    return WriteList(values, buffer);
}

// Plain function with the signature CapsNamesByCode takes as its converter.
bool ToSlot(const WCHAR* text, char* slot, std::size_t size) { return ApiWideToAnsi(text, slot, size); }

// Names of the permitted values, matched by code against a code and a name source.
template <typename Codes, typename Names>
std::int32_t NamesByCode(DriverContext* ctx, std::uint16_t item, void* buffer, std::size_t slot, Codes codes, Names names) {
    std::vector<U32> permitted;
    const std::int32_t count = PermittedValues(ctx, item, &permitted);
    // Having nothing to name is a failure here, where ListPermitted answers 0 for the same state.
    if (count <= 0) return -1;
    // The names follow the codes of the list they name: the output trays' leading 0 too.
    if (item == ITM_zdmOutputTrayID) permitted = CapsOutputTrayList(permitted);
    // The size answer comes from the permitted values alone; the code and name sources are first
    // asked when there is something to write.
    if (!buffer) return static_cast<std::int32_t>(permitted.size());
    const std::int32_t nCodes = codes(nullptr);
    const std::int32_t nNames = names(nullptr, static_cast<std::int32_t>(slot));
    // Codes and names are matched by position, entry i of one belonging to entry i of the other,
    // so lists of different length cannot be used.
    if (nCodes < 0 || nNames < 0 || nCodes != nNames) return -1;
    std::vector<std::uint16_t> codeList(static_cast<std::size_t>(nCodes));
    // The name source writes with a stride of slot wide characters, the same number the result
    // uses as bytes per name.
    std::vector<WCHAR> nameList(static_cast<std::size_t>(nNames) * slot);
    // Both sources must repeat their counts, or the buffers sized from the first answers would not
    // fit the data.
    if (codes(codeList.data()) != nCodes || names(nameList.data(), static_cast<std::int32_t>(slot)) != nNames) return -1;
    WCHAR unnamed[1025] = {};
    ResLoadString(ctx, 204, unnamed, 1025, 0);
    return CapsNamesByCode(permitted, codeList, nameList, slot, unnamed, static_cast<char*>(buffer), ToSlot);
}

std::int32_t NamesOfValueList(DriverContext* ctx, std::uint16_t item, void* buffer, std::size_t slot) {
    // Numbers and names both come from the item's own value list. The slot width reaches the name
    // source as its stride, 64 for capability 5 and 260 for capability 127.
    return NamesByCode(
        ctx, item, buffer, slot, [&](std::uint16_t* out) { return ApiListValueNumbers(ctx, out, item); },
        [&](WCHAR* out, std::int32_t stride) { return ApiListValueNames(ctx, out, static_cast<std::size_t>(stride), item); });
}

// Names of a value list through the item's value map (mode 1: the map's option value is
// the string id; mode 0: the value-to-string table gives it).
std::int32_t NamesByValueMap(DriverContext* ctx, std::uint16_t item, void* buffer, int mode) {
    const std::int32_t n = CapsListItemValues(ctx, item, nullptr);
    if (n <= 0) return -1;
    if (!buffer) return n;
    std::vector<U32> values(static_cast<std::size_t>(n));
    // Same order as the codes list, so name i belongs to code i of the matching list capability.
    CapsListItemValues(ctx, item, values.data());
    ItemDescriptor* d = ItmFindDescriptor(ctx, item);
    std::int32_t result = n;
    for (std::int32_t i = 0; i < n; ++i) {
        // The list holds outside values, while strings are found through the option value, so each
        // one is mapped back first.
        const std::uint64_t option = d ? ItmToOptionValue(ctx, d, values[static_cast<std::size_t>(i)]) : 0;
        std::uint16_t stringId = static_cast<std::uint16_t>(option);
        if (mode == 0) {
            const ValueSymbolRow* row = CtxFindValueName(static_cast<std::int16_t>(item), static_cast<std::int16_t>(option));
            // Without a row in the table, the option value itself serves as the string id, as in
            // mode 1.
            stringId = row ? row->option : stringId;
        }
        // One character more than the load may use, so the text stays terminated.
        WCHAR text[65] = {};
        ResLoadString(ctx, stringId, text, 64, 0);
        // Name i starts at byte i * 64. A failed conversion turns the answer into -1, but the
        // remaining names are still written.
        if (!ToSlot(text, static_cast<char*>(buffer) + static_cast<std::size_t>(i) * 64, 64)) result = -1;
    }
    return result;
}

// Item 128 at 0 for the time of a list, put back on every path.
struct AdjustModeOff {
    DriverContext* ctx;
    // Remembers whether the mode was exactly 1; any other value is neither changed nor written
    // back.
    bool was;
    explicit AdjustModeOff(DriverContext* c) : ctx(c), was(ItmGetRawValue(c, ITM_zdmAdjustMode) == 1) {
        if (was) ItmSetRawValue(ctx, ITM_zdmAdjustMode, 0);
    }
    ~AdjustModeOff() {
        if (was) ItmSetRawValue(ctx, ITM_zdmAdjustMode, 1);
    }
};

// A page counts as visible when it exists and its node is not excluded by the rules.
bool PageVisible(DriverContext* ctx, std::uint16_t pageId) {
    const PageRecord* page = CtxFindPage(ctx, pageId);
    return page && ApiIsExclusiveExcluded(static_cast<std::uint16_t>(page->nodeId), 0, ctx) != 1;
}

std::int32_t Flag(bool b) { return b ? 1 : 0; }

std::int32_t StringMaxLength(DriverContext* ctx, std::uint16_t item) {
    // 0 covers a missing node, an option that is not a string and a node without values, so it
    // also says that no text can be entered.
    const OptionNode* node = ApiFindOptionNode(item, ctx);
    if (!node || (node->type & kOptionTypeMask) != kOptionString) return 0;
    const auto* s = DescLink<StringValues>(node->values);
    return s ? s->maxLength : 0;
}

// Custom paper limits in 0.1 mm, held within the free-size limits.
std::int32_t CustomLimit(DriverContext* ctx, bool largest, void* buffer) {
    // The first two entries are the smallest width and length, the last two the largest.
    std::int32_t limits[4] = {};
    if (!ApiDeviceCustomLimits(ctx, limits)) return -1;
    auto units = [](std::int32_t dots) { return static_cast<std::int32_t>(ItmDotsToUnits(1, static_cast<std::uint32_t>(std::max(dots, 0)), 1200)); };
    std::int32_t w = units(largest ? limits[2] : limits[0]);
    std::int32_t l = units(largest ? limits[3] : limits[1]);
    std::uint32_t lo = 0, hi = 0;
    // std::clamp needs its lower bound not above the upper one, so the upper bound is raised where
    // necessary: with lo 900 and hi 0, every value becomes 900.
    auto hold = [&](std::int32_t v) { return std::clamp(v, static_cast<std::int32_t>(lo), std::max(static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi))); };
    // The free-size limits come in the display unit; the answer is in 0.1 mm whatever the
    // unit, so with inches the model's own limits are turned into 0.1 mm the same way.
    auto freeSizeLimits = [&](std::uint16_t item, int lowSlot, int highSlot) {
        // A zero answer leaves the size unheld. lo and hi are shared by width and length, so each
        // hold must directly follow its own query.
        if (ItmIsMetricUnit(ctx) || !ctx->model) return ItmGetFreeSizeLimits(ctx, item, &lo, &hi) != 0;
        lo = static_cast<std::uint32_t>(units(static_cast<std::int32_t>(ctx->model->slot[lowSlot])));
        hi = static_cast<std::uint32_t>(units(static_cast<std::int32_t>(ctx->model->slot[highSlot])));
        return true;
    };
    if (freeSizeLimits(ITM_wdmFreeSizeWidth, 59, 60)) w = hold(w);
    if (freeSizeLimits(ITM_wdmFreeSizeLength, 61, 62)) l = hold(l);
    if (buffer) {
        // Width first, then length, 8 bytes in all; the Pair32 rows of the all-capabilities table
        // copy exactly that many.
        const std::int32_t pair[2] = {w, l};
        std::memcpy(buffer, pair, sizeof pair);
    }
    return 1;
}

std::int32_t PresetNames(DriverContext* ctx, void* buffer) {
    std::int32_t n = IniReadListCount(CtxGetPrinterName(ctx), u"Count", CtxGetSettingsIniPath(ctx));
    if (n <= 0) return 0;
    if (!buffer) return n;
    // The count in the INI may have grown since the size call; if 3 was answered and the file now
    // says 5, 3 names are written.
    n = static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(n), UserListRoom(ctx, 86)));
    std::int32_t result = n;
    for (std::int32_t i = 0; i < n; ++i) {
        WCHAR key[40] = {}, name[261] = {};
        // Keys count from 0 while capability 85 numbers the presets from 1, so preset 1 takes its
        // name from PresetList0Name.
        wnsprintfW(key, 40, u"PresetList%dName", i);
        IniReadString(CtxGetPrinterName(ctx), key, u"", name, 260, CtxGetSettingsIniPath(ctx));
        // A name longer than the slot keeps its first 63 bytes, never half a character.
        if (!ApiWideToAnsi(name, static_cast<char*>(buffer) + static_cast<std::size_t>(i) * 64, 64)) result = name[0] ? -1 : result;
    }
    return result;
}

}  // namespace

// Gives the range of an item whose active node is numeric, else null. The type field carries other
// bits too, so it is masked before the comparison.
const NumericValues* CapsNumericOf(DriverContext* ctx, std::uint16_t item) {
    const OptionNode* node = DescFindActiveOptionNode(item, ctx);
    if (!node || (node->type & kOptionTypeMask) != kOptionNumeric) return nullptr;
    return DescLink<NumericValues>(node->values);
}

int CapsItemOffered(DriverContext* ctx, std::uint16_t item) { return DescFindActiveOptionNode(item, ctx) ? 1 : 0; }

// Lists the values an item offers under the present rules, as the outside values callers know, and
// answers their number. A null out only counts. There is no answer of 0: an empty list, an item
// that is not a pick-one option and a value without a symbol all give -1.
std::int32_t CapsListItemValues(DriverContext* ctx, std::uint16_t item, std::uint32_t* out) {
    const OptionNode* node = DescFindActiveOptionNode(item, ctx);
    if (!node || (node->type & kOptionTypeMask) != kOptionPickOne) return -1;
    const auto ids = ApiNodeValueIds(node, ctx);
    if (ids.empty()) return -1;
    std::int32_t n = 0;
    for (std::uint16_t id : ids) {
        const ValueSymbolRow* row = CtxFindValueName(static_cast<std::int16_t>(item), static_cast<std::int16_t>(id));
        // One unknown value voids the whole list, even though earlier ones may already be in out.
        if (!row || !row->symbol) return -1;
        if (RuleIsExcluded(node, id, ctx) == 1) continue;
        // Written at n, not at the position in ids, so excluded values leave no gap: of three ids
        // with the second excluded, the first and third land in out[0] and out[1].
        if (out) out[n] = static_cast<U32>(row->outside);
        ++n;
    }
    return n == 0 ? -1 : n;
}

// Entry for calls made on behalf of a caller who sizes a buffer and then fills it. It passes the
// question on and remembers the size answer that UserListRoom reads during the fill.
std::intptr_t CapsGetForCaller(DriverContext* ctx, std::uint32_t id, void* buffer) {
    const std::intptr_t answer = ApiGetCapsOfContext(ctx, id, buffer);
    ApiState* state = ApiStateOf(ctx);
    const int slot = UserListSlot(id);
    // Only size calls change the room, so several fills can follow one of them. A failed size call
    // is kept as 0, and the next fill then writes nothing.
    if (!buffer && state && slot >= 0) state->userListRoom[slot] = static_cast<std::int32_t>(std::max<std::intptr_t>(answer, 0));
    return answer;
}

// Capabilities 35 to 38 are tied to this answer, which capability 34 reports as a flag.
bool CapsHasShiftMarginY(DriverContext* ctx) { return NumericOf(ctx, ITM_zdmShiftMarginY) != nullptr; }

// Answers one capability. A null buffer asks for the count or the plain value; otherwise the
// buffer must hold what that call answered, as the bound is known only for the user lists. The
// meaning of -1 and 0 differs by id: some lists report failure, others turn it into an empty list.
std::int32_t CapsHandleById(DriverContext* ctx, std::uint32_t id, void* buffer) {
    auto offered = [&](std::uint16_t item) { return Flag(CapsItemOffered(ctx, item)); };
    auto available = [&](std::uint16_t item, std::uint32_t flags = 1) { return ApiIsValueAvailable(ctx, item, 0, flags); };
    // Asks for another capability without going through CapsGetForCaller, so a question from
    // inside leaves the caller's remembered room alone.
    auto caps = [&](std::uint32_t other) { return static_cast<std::int32_t>(ApiGetCapsOfContext(ctx, other, nullptr)); };
    auto itemList = [&](std::uint16_t item) { return CapsListItemValues(ctx, item, static_cast<U32*>(buffer)); };
    // Yields an empty list when the guard fails or the item offers nothing, so an item the model
    // lacks is not reported as an error.
    auto guarded = [&](bool guard, std::uint16_t item) {
        if (!guard) return 0;
        const std::int32_t n = itemList(item);
        return n == -1 ? 0 : n;
    };
    switch (id) {
        // Flags of offered items.
        case 42: return offered(183);
        case 44: return offered(187);
        case 46: return offered(202);
        case 48: return offered(194);
        case 55: return offered(144);
        case 60: return offered(128);
        case 62: return offered(138);
        case 63: return offered(139);
        case 64: return offered(140);
        case 65: return offered(141);
        case 69: return offered(383);
        case 70: return offered(163);
        case 71: return offered(100);
        case 72: return offered(193);
        case 73: return offered(174);
        case 257: return offered(129);
        case 270: return offered(176);
        case 273: return offered(154);
        case 280: return offered(196);
        // Flags of available items.
        case 31: return available(60);
        case 43: return available(184);
        case 52: return available(213);
        case 53: return available(217);
        case 78: return available(1098);
        case 79: return available(103);
        case 80: return available(530, 3);
        case 81: return available(531, 3);
        case 84: return available(79);
        case 87: return available(601);
        case 88: return available(386);
        case 94: return available(197);
        case 96: return available(66);
        case 97: return available(70);
        case 99: return available(69);
        case 101: return available(679);
        case 102: return available(680);
        case 108: return available(537);
        case 111: return available(81);
        case 112: return available(691);
        case 117: return available(393);
        case 119: return available(394);
        case 120: return available(10358);
        case 121: return available(218);
        case 122: return available(219);
        case 123: return available(220);
        // Lists of offered values.
        case 18:
            // Both companion flags are brought up to date before item 209 is listed, on the size
            // call as well as on the fill, and they stay set afterwards.
            DmSetBinderAppFlag(ctx, SysIsCompanionInstalled(2, ctx) ? 1 : 0);
            DmSetPreviewAppFlag(ctx, SysIsCompanionInstalled(8, ctx) ? 1 : 0);
            return guarded(true, 209);
        case 45:
            // This model does not offer the list at all, which is told apart from an empty one by
            // -1 and its own error code. GatherField lets this one -1 pass.
            if (ctx->model->slot[37] == 1) {
                SetApiLastError(ctx, kZuntDrvErrorNotOffered);
                return -1;
            }
            return guarded(true, 201);
        case 47: return guarded(true, 173);
        // 66 and 67 list what the items offer, where 40 and 41 list what is permitted at present;
        // an empty permitted list makes these empty too.
        case 66: return guarded(caps(40) != 0, 121);
        case 67: return guarded(caps(41) != 0, 120);
        case 109: return guarded(caps(108) != 0, 690);
        case 266: return guarded(true, 177);
        case 268: return guarded(true, 178);
        case 277: { const auto c = caps(276); return guarded(c != 0 && c != -1, 131); }
        case 278: { const auto c = caps(276); return guarded(c != 0 && c != -1, 132); }
        // Lists of permitted values.
        case 2: return ListPermitted(ctx, 13, buffer);
        case 4: return ListPermitted(ctx, 54, buffer);
        case 6: return ListPermitted(ctx, 53, buffer);
        case 15: return ListPermitted(ctx, 46, buffer);
        case 39: return ListPermitted(ctx, 119, buffer);
        case 40: return ListPermitted(ctx, 121, buffer);
        case 41: return ListPermitted(ctx, 120, buffer);
        // Permitted values of item 15 are reported only when capability 8 answers non-zero.
        case 107: return caps(8) != 0 ? ListPermitted(ctx, 15, buffer) : 0;
        // Names.
        case 3:
            // The name width of 24 bytes has to equal the element size of capability 3 in the
            // all-capabilities table, which sizes the buffer from it.
            return NamesByCode(ctx, 13, buffer, 24, [&](std::uint16_t* out) { return ApiDeviceBins(ctx, out); },
                               [&](WCHAR* out, std::int32_t n) { return ApiDeviceBinNames(ctx, out, n); });
        case 5: return NamesOfValueList(ctx, 54, buffer, 64);
        // Same names as capability 5 in wider slots, so a caller must size its buffer by the id it
        // asks with.
        case 127: return NamesOfValueList(ctx, 54, buffer, 260);
        case 7: return NamesOfValueList(ctx, 53, buffer, 64);
        case 16:
            return NamesByCode(ctx, 46, buffer, 64, [&](std::uint16_t* out) { return ApiDevicePapers(ctx, out, 46); },
                               [&](WCHAR* out, std::int32_t n) { return ApiDevicePaperNames(ctx, out, n, 46); });
        case 11: {
            // These are the device's own paper names, taken without the filter for permitted
            // values that capability 16 goes through.
            const std::int32_t n = ApiDevicePaperNames(ctx, nullptr, 64, 8);
            if (n < 0 || !buffer) return n;
            // The extra entry keeps the vector non-empty when n is 0, so the second call still
            // gets a real buffer rather than a null size request.
            std::vector<WCHAR> names((static_cast<std::size_t>(n) + 1) * 64);
            if (ApiDevicePaperNames(ctx, names.data(), 64, 8) != n) return -1;
            for (std::int32_t i = 0; i < n; ++i)
                if (!ToSlot(&names[static_cast<std::size_t>(i) * 64], static_cast<char*>(buffer) + i * 64, 64)) return -1;
            return n;
        }
        case 267: return NamesByValueMap(ctx, 177, buffer, 0);
        case 269: return NamesByValueMap(ctx, 178, buffer, 0);
        case 279: { const auto c = caps(276); return c == 0 || c == -1 ? 0 : NamesByValueMap(ctx, 132, buffer, 1); }
        // Numeric ranges.
        case 13: case 14: {
            std::int16_t pair[2] = {};
            const std::int32_t r = ApiDeviceExtent(ctx, pair, id == 13 ? 5 : 4);
            if (r < 0) return -1;
            if (buffer) std::memcpy(buffer, pair, sizeof pair);
            // The pair is also packed into the answer, the second number in the high half: 2100
            // and 2970 give 2970 * 65536 + 2100 = 194644020. The casts to 16 unsigned bits keep a
            // negative first number from spilling into the high half.
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(pair[1])) << 16 |
                                             static_cast<std::uint16_t>(pair[0]));
        }
        case 124: case 125: return CustomLimit(ctx, id == 124, buffer);
        case 17: {
            const NumericValues* n = NumericOf(ctx, ITM_dmCopies);
            // Without a numeric range in the description, the model's own number is used.
            return n ? n->maximum : static_cast<std::int32_t>(ctx->model->slot[5]);
        }
        case 20: case 21: {
            const NumericValues* h = NumericOf(ctx, 89);
            const NumericValues* v = NumericOf(ctx, 90);
            // Both directions must have a range; half a pair is not reported.
            if (!h || !v) return -1;
            const std::int16_t pair[2] = {static_cast<std::int16_t>(id == 20 ? h->maximum : h->minimum),
                                          static_cast<std::int16_t>(id == 20 ? v->maximum : v->minimum)};
            if (buffer) std::memcpy(buffer, pair, sizeof pair);
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(pair[1])) << 16 |
                                             static_cast<std::uint16_t>(pair[0]));
        }
        // From here to 804 an even or odd neighbour pair asks for the maximum or minimum of one
        // item, in 0.1 mm, with -1 when the item has no range.
        case 26: return RangeOf(ctx, 98, true, true);
        case 27: return RangeOf(ctx, 98, false, true);
        case 28: return RangeOf(ctx, 99, true, true);
        case 29: return RangeOf(ctx, 99, false, true);
        case 34: return Flag(CapsHasShiftMarginY(ctx));
        case 35: return RangeOf(ctx, 96, true, true);
        case 36: return RangeOf(ctx, 96, false, true);
        case 37: return RangeOf(ctx, 97, true, true);
        case 38: return RangeOf(ctx, 97, false, true);
        case 113: return RangeOf(ctx, 691, true, true);
        case 114: return RangeOf(ctx, 691, false, true);
        case 115: return RangeOf(ctx, 692, true, true);
        case 116: return RangeOf(ctx, 692, false, true);
        case 258: case 259: case 260: case 261: case 262: case 263: case 264: case 265: {
            // Two neighbouring ids share an item, the even one asking for its maximum and the odd
            // one for its minimum: 260 is the maximum of item 139, 261 its minimum.
            const std::uint16_t item = id <= 259 ? 138 : id <= 261 ? 139 : id <= 263 ? 140 : 141;
            const OptionNode* node = DescFindActiveOptionNode(item, ctx);
            if (!node) return 65535;
            const auto* n = static_cast<const NumericValues*>(DescGetOptionValues(item, ctx));
            if (!n) return 65535;
            // Cut to 16 bits, so the answer is never negative; 65535 is also what a missing item
            // or range gives.
            return static_cast<std::uint16_t>((id % 2 == 0) ? n->maximum : n->minimum);
        }
        case 76: {
            if (!ApiIsValueAvailable(ctx, 388, 0, 1)) return 0;
            // Returned as stored, without the conversion to 0.1 mm that the margin ranges get.
            return RangeOf(ctx, 411, true, false);
        }
        // The other ids.
        case 1: case 24: return 1;
        case 8:
            if (ItmGetRawValue(ctx, ITM_zdmMachineTypeColor) != 1) return 0;
            // Under a colour lock the lock's value decides: 2 still gives 1, anything else 0.
            if (ItmIsColorLocked(ctx)) return Flag(ItmGetRawValue(ctx, ITM_wdmLock008Info) == 2);
            return 1;
        case 9: return Flag(ApiDeviceOrientationAngle(ctx) != 0);
        case 10: {
            const std::int32_t n = ApiDevicePapers(ctx, nullptr, 8);
            if (n <= 0 || !buffer) return n;
            std::vector<std::uint16_t> papers(static_cast<std::size_t>(n));
            if (ApiDevicePapers(ctx, papers.data(), 8) != n) return -1;
            // The device delivers 16-bit numbers, while the caller's list has 32-bit elements, so
            // they are widened on the way.
            return WriteList(std::vector<U32>(papers.begin(), papers.end()), buffer);
        }
        case 12: {
            const std::int32_t n = ApiDevicePaperSizes(ctx, nullptr, 8);
            if (n <= 0 || !buffer) return n;
            // Two numbers per paper. The answer counts papers, so 10 papers mean 20 numbers and 80
            // bytes.
            std::vector<std::int32_t> sizes(static_cast<std::size_t>(n) * 2);
            if (ApiDevicePaperSizes(ctx, sizes.data(), 8) != n) return -1;
            std::memcpy(buffer, sizes.data(), sizes.size() * 4);
            return n;
        }
        case 19: {
            std::vector<U32> values(64);
            const std::int32_t n = CapsListItemValues(ctx, 87, nullptr);
            if (n < 0) return -1;
            values.resize(static_cast<std::size_t>(n));
            CapsListItemValues(ctx, 87, values.data());
            // True as soon as one of the values 1 to 3 is offered; an item that offers nothing has
            // already been answered with -1.
            return Flag(std::any_of(values.begin(), values.end(), [](U32 v) { return v >= 1 && v <= 3; }));
        }
        case 22: return Flag(available(65) && CapCanCollate(ctx));
        case 23: {
            if (!available(64)) return 0;
            std::vector<U32> trays;
            // A failed query is treated like an empty tray list rather than reported.
            if (PermittedValues(ctx, 13, &trays) < 0) trays.clear();
            return Flag(CapsHasTraysBesidesAuto(trays));
        }
        // A locked duplex setting counts as support without asking the device.
        case 25: return ItmIsDuplexLocked(ctx) ? 1 : ApiDeviceHasDuplex(ctx);
        case 30: {
            if (!available(60)) return 0;
            std::vector<U32> kinds;
            for (U32 k : kWatermarkKindList) {
                // Kind 3 depends on its control being enabled, and kind 128 on interface version 3
                // or later together with a function bit, so older callers never see a kind they do
                // not know.
                if (k == 3 && !ApiIsControlEnabled(ctx, 1003, 2407, 1)) continue;
                if (k == 128 && !(ApiGetVersion() >= 3 && ApiFuncBit0(ctx))) continue;
                kinds.push_back(k);
            }
            return WriteList(kinds, buffer);
        }
        case 32: case 33: {
            // Stamp 256 (the stamp of the current settings) first, then each stored stamp.
            if (!available(60)) return 0;
            std::int32_t stamps = UlistGetStampCount(ctx);
            // The size answer needs the count alone, so no stamp is read for it; the 1 is for
            // element 256.
            if (!buffer) return stamps + 1;
            // The stamps that fit the caller's buffer beside element 256.
            const std::size_t room = UserListRoom(ctx, id);
            // Not even element 256 fits, and room - 1 below would wrap round to a huge number.
            if (room == 0) return 0;
            // With room for 3 and 10 stamps in the file, 2 stamps are written after element 256
            // and the answer is 3.
            stamps = static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(stamps), room - 1));
            auto* ids = static_cast<U32*>(buffer);
            auto* names = static_cast<char*>(buffer);
            if (id == 32) ids[0] = 256;
            else std::memset(names, 0, 64);
            // A stamp without a section is not read (the count is the user's to write, a
            // huge one with few stamps costs no look per number) and has no name: it must
            // not show the one before.
            const std::vector<std::int32_t> storedStamps = UlistStoredStampNumbers(ctx);
            auto nextStored = storedStamps.begin();
            // Reading a stamp means applying it to the context, so the user's settings are saved
            // here and brought back after the loop. The loop has no return of its own, which keeps
            // the pair matched.
            CtxPushSnapshot(ctx);
            for (std::int32_t i = 0; i < stamps; ++i) {
                // Walks the stored numbers alongside i, so they have to come in ascending order; a
                // number out of order would stop the match for all later ones.
                const bool stored = nextStored != storedStamps.end() && *nextStored == i;
                if (stored) {
                    ++nextStored;
                    UlistApplyStamp(ctx, i);
                } else {
                    ItmSetValue(ctx, ITM_zdmWmID, static_cast<std::uint32_t>(i));  // all the apply would do
                }
                if (id == 32) {
                    // Stamp numbers are shown one higher than they are stored, so the stamp with
                    // id 0 is listed as 1.
                    ids[i + 1] = static_cast<U32>(ItmGetRawValue(ctx, ITM_zdmWmID) + 1);
                    continue;
                }
                char* slot = names + static_cast<std::size_t>(i + 1) * 64;
                // Cleared before anything is read, so a stamp that is not stored or has no name
                // leaves an empty string in its slot.
                std::memset(slot, 0, 64);
                if (!stored) continue;
                const std::uint64_t kind = ItmGetRawValue(ctx, ITM_zdmWmKind);
                // Kinds 1 and 128 take their name from the text member, 2 and 3 from the image
                // member; other kinds have none.
                const std::uint16_t text = kind == 1 || kind == 128 ? ITM_wdmWmCharName
                                           : kind == 2 || kind == 3 ? ITM_wdmWmImageName : 0;
                const ItemDescriptor* item = text ? ItmFindDescriptor(ctx, text) : nullptr;
                const std::uint8_t* member = ItmGetMemberAddress(ctx, item);
                if (!member) continue;
                // Both name members hold 33 bytes; a wider one would keep 63 and the zero.
                const std::size_t size = std::min<std::size_t>(ItmTypeSize(item->type), 63);
                std::memcpy(slot, member, size);
            }
            CtxPopSnapshot(ctx, 1);
            return stamps + 1;
        }
        case 49: return Flag(SysIsCompanionInstalled(2, ctx) != 0);
        case 50: case 51: return Flag(ItmGetRawValue(ctx, 10070) != 0);
        case 54: {
            const std::int32_t n = ApiDeviceResolutions(ctx, nullptr);
            if (n <= 0 || !buffer) return n;
            return ApiDeviceResolutions(ctx, static_cast<std::int32_t*>(buffer));
        }
        case 56: {
            if (caps(23) == 0) return 0;
            const OptionNode* node = DescFindActiveOptionNode(122, ctx);
            if (node && RuleIsExcluded(node, 0, ctx) != 1) {
                const std::int32_t n = CapsListItemValues(ctx, 122, static_cast<U32*>(buffer));
                if (n < 0) return buffer ? -1 : 0 + 1;
                // A closing 0 follows the offered values, so the buffer needs one element more
                // than the item itself offers. The size answer includes it.
                if (buffer) static_cast<U32*>(buffer)[n] = 0;
                return n + 1;
            }
            // Fixed pair for a printer whose item 122 is not active or has its value 0 excluded.
            return WriteList({1, 0}, buffer);
        }
        case 57: return ApiFuncBit2(ctx);
        case 61: {
            // The list is taken with the adjust mode off, and the destructor puts the mode back on
            // each of the returns below.
            AdjustModeOff off(ctx);
            std::int32_t n = CapsListItemValues(ctx, 134, static_cast<U32*>(buffer));
            if (n == -1) return 0;
            if (ApiFuncBit1(ctx)) {
                // 255 is appended behind the offered values; the size call counts it too, so the
                // buffer has room for it.
                if (buffer) static_cast<U32*>(buffer)[n] = 255;
                ++n;
            }
            return n;
        }
        case 74: return Flag(ApiGetVersion() > 9);
        case 75:
            if (ItmGetRawValue(ctx, 10290)) return WriteList({0, 1, 2, 3}, buffer);
            return WriteList({0}, buffer);
        case 77: {
            std::vector<U32> kinds;
            if (ApiIsControlEnabled(ctx, 1022, 2878, 3)) kinds.push_back(1);
            if (ApiIsControlEnabled(ctx, 1023, 2879, 3)) kinds.push_back(2);
            return WriteList(kinds, buffer);
        }
        case 82:
            if (!available(10354)) return 0;
            // Uses the same condition as capability 92, which lists mode 2 exactly when this
            // answers 2.
            return PageVisible(ctx, 4019) && available(10355) ? 2 : 1;
        case 83: return StringMaxLength(ctx, 207);
        case 85: {
            std::int32_t n = IniReadListCount(CtxGetPrinterName(ctx), u"Count", CtxGetSettingsIniPath(ctx));
            // Only a fill is bounded; the size call must report the full count from the INI.
            if (buffer) n = static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(n), UserListRoom(ctx, 85)));
            std::vector<U32> numbers;
            // The list is just the numbers 1 to n, whatever the presets contain, so a count of 3
            // gives 1, 2, 3.
            for (std::int32_t i = 1; i <= n; ++i) numbers.push_back(static_cast<U32>(i));
            return WriteList(numbers, buffer);
        }
        case 86: return PresetNames(ctx, buffer);
        case 89: return available(10354) ? static_cast<std::int32_t>(ItmGetRawValue(ctx, 10354)) : 0;
        case 90: return StringMaxLength(ctx, 1112);
        case 91: return StringMaxLength(ctx, 1113);
        case 92: {
            if (!available(10354)) return 0;
            std::vector<U32> modes{0, 1};
            if (PageVisible(ctx, 4019) && available(10355)) modes.push_back(2);
            return WriteList(modes, buffer);
        }
        case 93: {
            std::vector<U32> values;
            const ApiState* state = ApiStateOf(ctx);
            // Rows are taken in table order and equal values are kept: with all six available the
            // list is 0, 0, 1, 1, 2, 3.
            for (int i = 0; i < 6; ++i)
                if (state && state->loadShareAvailable[i]) values.push_back(kLoadShareValueTable[i].apiValue);
            return WriteList(values, buffer);
        }
        case 95: return Flag(ApiGetVersion() > 12);
        case 98:
            return Flag(available(404) || available(405) || available(406) || available(407) || available(409));
        case 100: return available(69) ? static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_wdmChapterMax)) : 0;
        case 103: case 104: {
            if (caps(25) == 0) return 0;
            std::vector<U32> list;
            // 0 comes first and is dropped under a duplex lock.
            if (!ItmIsDuplexLocked(ctx)) list.push_back(0);
            if (id == 103) {
                // What is permitted for the duplex type is asked with duplex switched on, so the
                // settings are copied first and restored before the list is completed.
                auto copy = ApiCopyDevmode(ctx);
                ItmSetRawValue(ctx, ITM_zdmFuncSelectDuplex, 1);
                std::vector<U32> values;
                // The result is not checked: on failure the vector stays empty and the list ends
                // with what it already had.
                PermittedValues(ctx, ITM_zdmDuplexType, &values);
                ApiRestoreDevmode(ctx, std::move(copy), true);
                list.insert(list.end(), values.begin(), values.end());
            } else {
                std::vector<U32> values(64);
                // 104 gives the values the item offers, without switching duplex on; an item that
                // offers none adds nothing.
                const std::int32_t n = CapsListItemValues(ctx, ITM_zdmDuplexType, nullptr);
                if (n > 0) {
                    values.resize(static_cast<std::size_t>(n));
                    CapsListItemValues(ctx, ITM_zdmDuplexType, values.data());
                    list.insert(list.end(), values.begin(), values.end());
                }
            }
            return WriteList(list, buffer);
        }
        case 105: case 106: {
            // Both branches below may change the n-up kind, so the copy is taken before either
            // runs. No path may leave this case before the restore further down.
            auto copy = ApiCopyDevmode(ctx);
            std::vector<U32> list;
            auto appendItemValues = [&](std::uint16_t item) {
                const std::int32_t n = CapsListItemValues(ctx, item, nullptr);
                // Leaves the helper alone, so a kind without values adds nothing and the restore
                // still happens.
                if (n <= 0) return;
                std::vector<U32> values(static_cast<std::size_t>(n));
                CapsListItemValues(ctx, item, values.data());
                list.insert(list.end(), values.begin(), values.end());
            };
            if (id == 105) {
                std::vector<U32> values;
                PermittedValues(ctx, ITM_zdmNUPType, &values);
                list = values;
                const std::int32_t check = ItmCheckValue(ITM_zdmNUPPOSTKind, 9, ctx);
                // With an answer of 0, 2 or 3, kind 9 is not tried and the list keeps only the
                // permitted values found so far.
                if (check != 0 && check != 2 && check != 3) {
                    ItmSetRawValue(ctx, ITM_zdmNUPPOSTKind, 9);
                    appendItemValues(ITM_zdmNUPType);
                }
            } else {
                if (!ItmIsNupKindLocked(ctx)) list.push_back(0);
                const std::int32_t n = CapsListItemValues(ctx, ITM_zdmNUPPOSTKind, nullptr);
                std::vector<U32> kinds(n > 0 ? static_cast<std::size_t>(n) : 0);
                if (n > 0) CapsListItemValues(ctx, ITM_zdmNUPPOSTKind, kinds.data());
                for (U32 k : kinds) {
                    // The values offered for the n-up type are read under each kind in turn and
                    // strung together, so a number can appear more than once.
                    ItmSetRawValue(ctx, ITM_zdmNUPPOSTKind, k);
                    appendItemValues(ITM_zdmNUPType);
                }
            }
            // Puts the user's settings back before the list is written; the list is a separate
            // vector and is not affected.
            ApiRestoreDevmode(ctx, std::move(copy), true);
            return WriteList(list, buffer);
        }
        case 110: return caps(108) != 0 ? Flag(available(80)) : 0;
        case 118: return Flag(ApiGetVersion() >= 15 && ApiFuncBits(ctx, 512));
        case 126:
            return Flag(available(543) && (ItmGetRawValue(ctx, 10295) || ItmGetRawValue(ctx, 10296) || ItmGetRawValue(ctx, 10297)));
        case 271: case 272: {
            // Macro 160 (the settings stored as entry 128), then the macro of each entry.
            std::vector<U32> macros{160};
            // A size call must count all entries, so it runs without a bound.
            const std::size_t room = buffer ? UserListRoom(ctx, id) : SIZE_MAX;
            // Macro 160 already needs one element, and room - 1 below relies on room being at
            // least 1.
            if (room == 0) return 0;
            if (available(ITM_zdmUserPrintMacro)) {
                // The stored entries, as many as the caller's buffer holds beside 160: an
                // entry without keys would only repeat the macro read before it.
                std::vector<std::int32_t> entries = UlistStoredQualityEntries(ctx);
                if (entries.size() > room - 1) entries.resize(room - 1);
                CtxPushSnapshot(ctx);
                for (const std::int32_t i : entries) {
                    // The macro of an entry can only be read after the entry has been applied to
                    // the settings, hence the snapshot around the loop.
                    UlistApplyQuality(ctx, i);
                    macros.push_back(static_cast<U32>(ItmGetRawValue(ctx, ITM_zdmUserPrintMacro)));
                }
                CtxPopSnapshot(ctx, 1);
            }
            if (id == 271) return WriteList(macros, buffer);
            // Names are counted from the same macro list as capability 271, so both answer alike
            // and name k belongs to macro k.
            const auto count = static_cast<std::int32_t>(macros.size());
            if (!buffer) return count;
            std::int32_t result = count;
            CtxPushSnapshot(ctx);
            for (std::size_t k = 0; k < macros.size(); ++k) {
                char* slot = static_cast<char*>(buffer) + k * 64;
                std::memset(slot, 0, 64);
                // A macro is its entry number plus 32, so 160 leads back to entry 128, the current
                // settings.
                UlistApplyQuality(ctx, static_cast<std::int32_t>(macros[k]) - 32);
                WCHAR name[34] = {};
                if (ItemDescriptor* d = ItmFindDescriptor(ctx, ITM_wdmUserSetName)) ItmGetString(ctx, d, name, 34);
                // A failed conversion counts only when there was a name to convert; an entry
                // without one keeps its empty slot and the answer stays the count.
                if (!ApiWideToAnsi(name, slot, 33) && name[0]) result = -1;
            }
            CtxPopSnapshot(ctx, 1);
            return result;
        }
        case 274:
            // Page 1006 is tried first and wins if the item is on both pages.
            if (ApiIsItemOnPage(ctx, 68, 1006)) return 1;
            return ApiIsItemOnPage(ctx, 68, 1029) ? 2 : 0;
        case 275: {
            const std::int32_t place = caps(274);
            const std::uint16_t page = place == 1 ? 1006 : place == 2 ? 1029 : 0;
            if (!page) return 0;
            if (ApiIsItemOnPage(ctx, 200, page)) return CapsListItemValues(ctx, 200, static_cast<U32*>(buffer));
            // When item 200 is not on that page there is nothing to choose from, so its current
            // value is the whole list.
            return WriteList({static_cast<U32>(ItmGetRawValue(ctx, 200))}, buffer);
        }
        case 276: {
            const auto os = DmGetOsClass(ctx);
            // OS classes 0 and 1 answer 0, and with them capabilities 277 to 279 are empty as
            // well.
            return os != 0 && os != 1 ? offered(130) : 0;
        }
        case 281: {
            AdjustModeOff off(ctx);
            std::int32_t n = CapsListItemValues(ctx, 133, static_cast<U32*>(buffer));
            // An item that offers nothing still leaves room for the profiles, which then start at
            // element 0.
            if (n < 0) n = 0;
            const std::int32_t profiles = ApiGetProfileCount(ctx);
            // Profiles follow the offered values and are numbered from 200: with 4 offered values
            // and 3 profiles, elements 4 to 6 hold 200, 201 and 202.
            for (std::int32_t i = 0; i < profiles; ++i, ++n)
                if (buffer) static_cast<U32*>(buffer)[n] = static_cast<U32>(200 + i);
            return n;
        }
        case 282: {
            AdjustModeOff off(ctx);
            std::int32_t n = NamesByValueMap(ctx, 133, buffer, 1);
            if (n < 0) n = 0;
            const std::int32_t profiles = ApiGetProfileCount(ctx);
            std::int32_t result = 0;
            for (std::int32_t i = 0; i < profiles; ++i) {
                WCHAR name[65] = {};
                ApiLoadProfileEntry(ctx, static_cast<std::uint32_t>(i), name);
                // Profile names come after those of the offered values, in the order of capability
                // 281: with 4 offered values, profile 0 goes to slot 4 at byte 256.
                if (buffer && !ApiWideToAnsi(name, static_cast<char*>(buffer) + static_cast<std::size_t>(n + i) * 64, 64))
                    result = -1;
            }
            // One failed profile name spoils the answer, though the other names have been written
            // by then.
            return result == -1 ? -1 : n + profiles;
        }
        case 0x30000: return static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_zdmMachineTypeColor));
        // An id without a handler answers 0, the same as a capability that is absent.
        default: return 0;
    }
}

}  // namespace zunt::api

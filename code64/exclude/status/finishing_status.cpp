/*
 * Carries finishing settings between the caller's fixed-size status records and the driver's
 * numbered items, which live in the context's devmode. FinishingSet checks the structure version,
 * then hands the record to one setter per status; a setter tests the values before it keeps them
 * and answers 1 or -1. FinishingVerify compares a record with the items as they stand now, or
 * passes it to a shared verifier, and FinishingGet fills a record from the items. Some choices can
 * only be judged by trying them, so SetCover and StatusTryFunctionOn change the live devmode for a
 * moment and put a saved copy back.
 */
#include "status/finishing_status.h"

#include "api/api_helpers.h"
#include "api/api_state.h"
#include "devmode/api_devmode.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "items/units.h"
#include "paper/paper_items.h"
#include "rules/action_lists.h"
#include "status/record_fields.h"
#include "status/single_value.h"
#include "status/status_engine.h"
#include "status/status_table.h"
#include "validation/item_actions.h"
#include "validation/value_checks.h"
#include "zunt/api/zuntdrv_api.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace zunt::api {
namespace {

// Every record of statuses 11 to 21 has 32 bytes with the function's switch in the same
// place, at every structure version.
constexpr std::size_t kRecordBytes = sizeof(StatusFinisherRecord);
// One offset serves all the statuses, so the switch can be read before the record's real type
// matters.
constexpr std::size_t kSwitchAt = offsetof(StatusFinisherRecord, switchOn);
template <typename Record>
constexpr bool kSwitchRecord = sizeof(Record) == kRecordBytes && offsetof(Record, switchOn) == kSwitchAt;
// Stops the build if a record's size or switch position drifts, because the code below reads the
// switch and reports the size through the finisher record alone.
static_assert(kSwitchRecord<StatusScaleRecord> && kSwitchRecord<StatusCoverRecord> &&
              kSwitchRecord<StatusMarkSheetRecord> && kSwitchRecord<StatusNupRecord> &&
              kSwitchRecord<StatusDuplexRecord> && kSwitchRecord<StatusWatermarkSelectRecord> &&
              kSwitchRecord<StatusMarginShiftRecord> && kSwitchRecord<StatusSortRecord>);
constexpr auto kRecordSize = static_cast<std::int32_t>(kRecordBytes);
constexpr auto kVersionBytes = static_cast<std::uint32_t>(kRecordBytes);
// The second and third rows have the same byte count, so a record's size alone can't tell version
// 1 from version 2.
constexpr StatusVersionRow kScaleVersions[] = {{0, 0}, {kVersionBytes, 1}, {kVersionBytes, 14}};
constexpr StatusVersionRow kNupVersions[] = {{0, 0}, {kVersionBytes, 1}, {kVersionBytes, 10}};
constexpr StatusVersionRow kSortVersions[] = {{0, 0}, {kVersionBytes, 1}, {kVersionBytes, 10}};
constexpr StatusVersionRow kPlainVersions[] = {{0, 0}, {kVersionBytes, 1}};

// The fields of the public records, by offset.
constexpr std::size_t kScaleType = offsetof(StatusScaleRecord, type),
                      kScaleHorizontal = offsetof(StatusScaleRecord, horizontal),
                      kScaleVertical = offsetof(StatusScaleRecord, vertical),
                      kScaleCentring = offsetof(StatusScaleRecord, centring);
constexpr std::size_t kCoverType = offsetof(StatusCoverRecord, type),
                      kCoverTray = offsetof(StatusCoverRecord, inputTray);
constexpr std::size_t kMarkType = offsetof(StatusMarkSheetRecord, paperType),
                      kMarkTray = offsetof(StatusMarkSheetRecord, inputTray);
constexpr std::size_t kNupType = offsetof(StatusNupRecord, type), kNupLine = offsetof(StatusNupRecord, frameLine);
constexpr std::size_t kDuplexType = offsetof(StatusDuplexRecord, type),
                      kDuplexOdd = offsetof(StatusDuplexRecord, marginOdd),
                      kDuplexEven = offsetof(StatusDuplexRecord, marginEven);
constexpr std::size_t kWatermark = offsetof(StatusWatermarkSelectRecord, watermark);
constexpr std::size_t kShiftDirection = offsetof(StatusMarginShiftRecord, direction),
                      kShiftHorizontal = offsetof(StatusMarginShiftRecord, horizontal),
                      kShiftVertical = offsetof(StatusMarginShiftRecord, vertical);
constexpr std::size_t kSortType = offsetof(StatusSortRecord, type),
                      kSortSheet = offsetof(StatusSortRecord, separationSheet),
                      kSortCycle = offsetof(StatusSortRecord, separationCycle);
constexpr std::size_t kFinisherType = offsetof(StatusFinisherRecord, type);
constexpr std::uint32_t kWatermarkOfStatus16 = 256;

// Unknown ids also get the plain table; it is the switch in each caller that refuses them.
const StatusVersionRow* Versions(std::uint32_t id, std::size_t* rows) {
    switch (id) {
        case 11: *rows = std::size(kScaleVersions); return kScaleVersions;
        case 14: *rows = std::size(kNupVersions); return kNupVersions;
        case 19: *rows = std::size(kSortVersions); return kSortVersions;
        default: *rows = std::size(kPlainVersions); return kPlainVersions;
    }
}

std::uint32_t F(const void* r, std::size_t at) { return RecordU32(r, at); }
// Keeps the low 32 bits only. The signed shifts in items 96 and 97 therefore go through
// ItmGetRawValue and ItmSetRawValue directly.
std::uint32_t Raw(DriverContext* ctx, std::uint16_t item) { return static_cast<std::uint32_t>(ItmGetRawValue(ctx, item)); }
// Only an answer of exactly 1 passes; any other answer counts as a refusal.
bool Check(DriverContext* ctx, std::uint16_t item, std::uint32_t value) { return ItmCheckValue(item, value, ctx) == 1; }
void Write(DriverContext* ctx, std::uint16_t item, std::uint32_t value) { ItmSetRawValue(ctx, item, value); }
// Any nonzero switch in the record is stored as 1.
void Switch(DriverContext* ctx, std::uint16_t function, const void* r) { Write(ctx, function, F(r, kSwitchAt) ? 1 : 0); }

// Lengths in the records are 0.1 mm; the items hold 1200-dpi dots (shifts signed).
std::uint32_t ToDots(std::uint32_t tenthMm) { return ItmUnitsToDots(kUnitTenthMm, tenthMm, 1200); }
std::uint32_t ToTenthMm(std::uint32_t dots) { return ItmDotsToUnits(kUnitTenthMm, dots, 1200); }
// Converts the magnitude and puts the sign back, since the unit conversion takes unsigned values:
// -254 (25.4 mm) becomes -1200 dots. The negation is done in 64 bits because the lowest 32-bit
// value has no positive counterpart in 32 bits.
std::uint32_t SignedToDots(std::uint32_t v) {
    const auto s = static_cast<std::int32_t>(v);
    return s < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(ToDots(static_cast<std::uint32_t>(-static_cast<std::int64_t>(s)))))
                 : ToDots(v);
}
// Reads only the low 16 bits as a signed number, so a stored value ending in 0xFB50 is -1200 dots
// and comes back as -254.
std::uint32_t SignedToTenthMm(std::uint64_t raw) {
    const auto s = static_cast<std::int16_t>(raw);
    return s < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(ToTenthMm(static_cast<std::uint32_t>(-s))))
                 : ToTenthMm(static_cast<std::uint32_t>(s));
}

// All checks come before the first write, so a refused record leaves the items as they were. Type
// 1 uses the horizontal value alone, type 3 uses both, and other types ignore both. Centring
// counts only in a version 2 record.
std::int32_t SetScale(DriverContext* ctx, const void* r, std::uint32_t version) {
    const std::uint32_t type = F(r, kScaleType), h = F(r, kScaleHorizontal), v = F(r, kScaleVertical),
                        centring = F(r, kScaleCentring);
    if (!Check(ctx, 87, type)) return -1;
    if ((type == 1 || type == 3) && !Check(ctx, 89, h)) return -1;
    if (type == 3 && !Check(ctx, 90, v)) return -1;
    if (version == 2 && !Check(ctx, 88, centring)) return -1;
    Write(ctx, 87, type);
    if (type == 1 || type == 3) Write(ctx, 89, h);
    if (type == 3) Write(ctx, 90, v);
    if (version == 2) Write(ctx, 88, centring);
    Switch(ctx, 55, r);
    // Has to follow the writes above, so that the paper items are refreshed with type 2 already in
    // place. FinishingGet repeats the refresh before it reads a stored type 2.
    if (type == 2) ItmRefreshPaperItems(ctx, 1);
    return 1;
}

// Reached only with the switch on, because FinishingSet deals with the off case itself. The new
// tray is put in place first so that the type is judged together with it, then the devmode is
// restored and the accepted pair is written again.
std::int32_t SetCover(DriverContext* ctx, const void* r) {
    const std::uint32_t type = F(r, kCoverType), tray = F(r, kCoverTray);
    if (!Check(ctx, 124, type) || !Check(ctx, 125, tray)) return -1;
    // Without this copy the trial could not be undone, so a failed copy ends the call before
    // anything is written.
    auto saved = ApiCopyDevmode(ctx);
    if (!saved) return SetApiLastError(ctx, kZuntDrvErrorGeneral), -1;
    Write(ctx, 125, tray);
    // Type 3 gets an extra judgement against the trial tray, and an answer of 5 refuses it.
    bool refused = type == 3 && ApiJudgeItemValue(ItmFindDescriptor(ctx, 124), 124, 3, ctx) == 5;
    const std::uint32_t duplex = Raw(ctx, ITM_zdmDuplexType);
    // With duplex on and its type from 17 to 19, the cover type must also be available as a value.
    // Both tests read the trial state, so they have to run before the restore.
    if (!refused && Raw(ctx, ITM_zdmFuncSelectDuplex) && duplex >= 17 && duplex <= 19) {
        const std::uint16_t valueId = ApiFindValueByNumber(ctx, 124, type);
        refused = !valueId || !ApiIsValueAvailable(ctx, 124, valueId, 3);
    }
    // Restores on both outcomes. The copy is moved away here and can't be used again.
    ApiRestoreDevmode(ctx, std::move(saved), true);
    if (refused) return -1;
    Write(ctx, 124, type);
    Write(ctx, 125, tray);
    Switch(ctx, 65, r);
    return 1;
}

// Switching off writes only item 64, so the stored type and tray survive until the function is
// switched on again.
std::int32_t SetMark(DriverContext* ctx, const void* r) {
    if (F(r, kSwitchAt)) {
        const std::uint32_t type = F(r, kMarkType), tray = F(r, kMarkTray);
        if (!Check(ctx, 122, type) || !Check(ctx, 123, tray)) return -1;
        // A zero id means that item 122 has no value with this number, which is refused just like
        // an unavailable one.
        const std::uint16_t valueId = ApiFindValueByNumber(ctx, 122, type);
        if (!valueId || !ApiIsValueAvailable(ctx, 122, valueId, 3)) return -1;
        Write(ctx, 122, type);
        Write(ctx, 123, tray);
    }
    Switch(ctx, 64, r);
    return 1;
}

// The kind in item 91 and the type in item 92 belong together. The kind is written before the
// trial so that the trial sees the pair, and it is put back if the trial or the frame line fails.
std::int32_t SetNup(DriverContext* ctx, const void* r, std::uint32_t version) {
    const std::uint32_t type = F(r, kNupType), line = F(r, kNupLine);
    // Stands before the switch test, so a locked kind refuses type 0 even in a record that
    // switches the function off.
    if (ItmIsNupKindLocked(ctx) && type == 0) return -1;
    if (!F(r, kSwitchAt)) return Write(ctx, 56, 0), 1;
    if (!Check(ctx, 92, type)) return -1;
    // A negative kind refuses the type; kind 0 accepts it but leaves item 91 alone.
    const std::int32_t kind = ApiNupKindOfType(type);
    if (kind < 0) return -1;
    // StatusTryFunctionOn takes its copy after the new kind is written, so its restore would keep
    // that kind. The old one has to be remembered here.
    const std::uint32_t keptKind = Raw(ctx, 91);
    if (kind > 0) {
        if (!Check(ctx, 91, static_cast<std::uint32_t>(kind))) return -1;
        Write(ctx, 91, static_cast<std::uint32_t>(kind));
    }
    // Version 1 records and types from 32769 up carry no frame line; for them item 93 is neither
    // checked nor changed.
    const bool withLine = version == 2 && type < 32769;
    if (!StatusTryFunctionOn(ctx, 14, 56, 92, type) || (withLine && !Check(ctx, 93, line))) {
        Write(ctx, 91, keptKind);
        return -1;
    }
    Write(ctx, 92, type);
    if (withLine) Write(ctx, 93, line);
    Write(ctx, 56, 1);
    return 1;
}

// While duplex is locked, the type must be in the list of capability 104, and this holds for
// switching off as well. Each change of the duplex items is followed by DmSetDuplexFromItems to
// keep the devmode's duplex setting in step with them.
std::int32_t SetDuplex(DriverContext* ctx, const void* r) {
    const std::uint32_t type = F(r, kDuplexType);
    if (ItmIsDuplexLocked(ctx)) {
        std::vector<std::uint32_t> types;
        if (!StatusCapsList(ctx, 104, types) || std::find(types.begin(), types.end(), type) == types.end()) return -1;
    }
    if (!F(r, kSwitchAt)) {
        Write(ctx, 58, 0);
        DmSetDuplexFromItems(ctx->devmode, ctx);
        return 1;
    }
    if (!Check(ctx, 94, type) || !StatusTryFunctionOn(ctx, 15, 58, 94, type)) return -1;
    // Only types 1 to 3 take margins. For other types the two lengths are ignored, whatever they
    // hold.
    const bool margins = type >= 1 && type <= 3;
    const std::uint32_t odd = ToDots(F(r, kDuplexOdd)), even = ToDots(F(r, kDuplexEven));
    // Checked in dots, the unit the items hold, and before the type is written, so a bad margin
    // leaves duplex untouched.
    if (margins && (!Check(ctx, 98, odd) || !Check(ctx, 99, even))) return -1;
    Write(ctx, 94, type);
    Write(ctx, 58, 1);
    DmSetDuplexFromItems(ctx->devmode, ctx);
    if (margins) {
        // The margins depend on the select item of status 18: FinishingGet reports both as 0 while
        // it is off.
        Write(ctx, ApiFindFunctionSelect(18), 1);
        Write(ctx, 98, odd);
        Write(ctx, 99, even);
    }
    return 1;
}

// Public watermark numbers are one above the stored ones, except 256, which is stored unchanged: 5
// is kept as 4, and FinishingGet adds the one back.
std::int32_t SetWatermark(DriverContext* ctx, const void* r) {
    if (!F(r, kSwitchAt)) return Write(ctx, 60, 0), 1;
    const std::uint32_t wm = F(r, kWatermark);
    // 256 is not looked up in the list of capability 32; it depends on ApiHasStamp256 alone.
    if (wm == kWatermarkOfStatus16) {
        if (!ApiHasStamp256(ctx)) return -1;
    } else {
        std::vector<std::uint32_t> ids;
        if (!StatusCapsList(ctx, 32, ids) || std::find(ids.begin(), ids.end(), wm) == ids.end()) return -1;
    }
    Write(ctx, 118, wm == kWatermarkOfStatus16 ? wm : wm - 1);
    Write(ctx, 60, 1);
    return 1;
}

// The record's switch is not consulted: a successful set turns item 67 on, even with both shifts
// at 0.
std::int32_t SetShift(DriverContext* ctx, const void* r) {
    const std::uint32_t dir = F(r, kShiftDirection);
    // The shifts are signed 16-bit items: their stored values are sign-extended.
    auto shift = [&](std::size_t at) {
        // For -254 the 32-bit result 0xFFFFFB50 widens to 0xFFFFFFFFFFFFFB50. Going straight from
        // unsigned 32 bits to 64 would lose the sign, which is also why Write isn't used for these
        // two items.
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(SignedToDots(F(r, at)))));
    };
    const std::uint64_t x = shift(kShiftHorizontal), y = shift(kShiftVertical);
    if (!Check(ctx, 95, dir) || ItmCheckValue(96, x, ctx) != 1 || ItmCheckValue(97, y, ctx) != 1) return -1;
    Write(ctx, 95, dir);
    ItmSetRawValue(ctx, 96, x);
    ItmSetRawValue(ctx, 97, y);
    Write(ctx, 67, 1);
    return 1;
}

// The separation fields count only in a version 2 record and when capability 76 answers; otherwise
// they are passed over without an error. The cycle matters only for sheet value 1.
std::int32_t SetSort(DriverContext* ctx, const void* r, std::uint32_t version) {
    if (F(r, kSwitchAt)) {
        const std::uint32_t sort = F(r, kSortType), sheet = F(r, kSortSheet), cycle = F(r, kSortCycle);
        if (!Check(ctx, 119, sort)) return -1;
        const bool separation = version == 2 && ApiCapabilityAnswers(ctx, 76);
        if (separation && (!Check(ctx, 388, sheet) || (sheet == 1 && !Check(ctx, 411, cycle)))) return -1;
        Write(ctx, 119, sort);
        if (separation) {
            Write(ctx, 388, sheet);
            if (sheet == 1) Write(ctx, 411, cycle);
        }
    }
    Switch(ctx, 61, r);
    return 1;
}

// Status 20 works on items 63 and 121, status 21 on 62 and 120. The trial undoes its own changes,
// so the accepted type and switch are written afterwards.
std::int32_t SetTyped(DriverContext* ctx, std::uint32_t id, const void* r) {
    const std::uint16_t function = id == 20 ? 63 : 62, item = id == 20 ? 121 : 120;
    if (F(r, kSwitchAt)) {
        const std::uint32_t type = F(r, kFinisherType);
        if (!Check(ctx, item, type) || !StatusTryFunctionOn(ctx, id, function, item, type)) return -1;
        Write(ctx, item, type);
    }
    Switch(ctx, function, r);
    return 1;
}

}  // namespace

// Answers the kind for item 91: type 33 gives 2 and type 32769 gives 9. 0 means that the type
// names no kind, and -1 that it needs an API version of at least 15, as types 129 and 161 do.
std::int32_t ApiNupKindOfType(std::uint32_t type) {
    switch (type) {
        case 1: case 2: case 3: return 1;
        case 33: case 34: case 37: case 38: return 2;
        case 65: case 66: case 69: case 70: return 3;
        case 97: case 98: case 101: case 102: return 4;
        case 129: case 130: return ApiGetVersion() >= 15 ? 11 : -1;
        case 161: case 162: case 163: return ApiGetVersion() >= 15 ? 10 : -1;
        default: return type >= 32769 && type <= 32772 ? 9 : 0;
    }
}

// Asks once for the count and once for the values. An empty list counts as failure, and after a
// failure the contents of the vector mean nothing, so callers must test the result first.
bool StatusCapsList(DriverContext* ctx, std::uint32_t id, std::vector<std::uint32_t>& out) {
    const auto n = ApiGetCapsOfContext(ctx, id, nullptr);
    if (n <= 0) return false;
    // Holds one element more than the reported count.
    out.assign(static_cast<std::size_t>(n) + 1, 0);
    const auto got = ApiGetCapsOfContext(ctx, id, out.data());
    if (got <= 0) return false;
    // The second call may report another count; the smaller one is kept, so the result never
    // exceeds the first count.
    out.resize(static_cast<std::size_t>(std::min<std::intptr_t>(got, n)));
    return true;
}

// Answers whether the function can be on with this value, without leaving it on. If it is on
// already the answer is 1 with no trial and no look at the value, so callers check the value
// themselves. A failed copy sets the last error and answers 0.
int StatusTryFunctionOn(DriverContext* ctx, std::uint32_t id, std::uint16_t function, std::uint16_t item,
                        std::uint32_t value) {
    if (Raw(ctx, function)) return 1;
    auto saved = ApiCopyDevmode(ctx);
    if (!saved) return SetApiLastError(ctx, kZuntDrvErrorGeneral), 0;
    Write(ctx, function, 1);
    Write(ctx, item, value);
    // Done before the rules so that they meet matching duplex settings, and again after them
    // because their actions may have changed the items.
    if (id == 15) DmSetDuplexFromItems(ctx->devmode, ctx);
    // Without a description there are no rules to run, and the values written above are judged
    // directly.
    if (ctx->description)
        for (const OptionNode* node = DescLink<OptionNode>(ctx->description->optionList); node;
             node = DescLink<OptionNode>(node->next))
            if (node->itemId == function) RuleRunNodeActions(node, ctx);
    if (id == 15) DmSetDuplexFromItems(ctx->devmode, ctx);
    ApiMergeDevmode(ctx, nullptr);
    // The actions may have switched the function off again or made the value invalid; either one
    // makes the answer 0.
    const int answer = Raw(ctx, function) && Check(ctx, item, value) ? 1 : 0;
    ApiRestoreDevmode(ctx, std::move(saved), true);
    return answer;
}

// The structure version is settled before any item changes. A version that is not allowed and an
// id with no setter both answer -1. The record is read without a null test, so callers must pass a
// real one.
std::int32_t FinishingSet(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t*, std::int32_t) {
    std::size_t rows = 0;
    const StatusVersionRow* table = Versions(id, &rows);
    const std::uint32_t version = StatusSetVersion(id, record);
    if (!StatusVersionAllowed(table, rows, version)) return -1;
    // Scale and cover switched off: only the function-select item changes (the other
    // statuses look at their switch themselves).
    if ((id == 11 || id == 12) && !F(record, kSwitchAt)) return Write(ctx, ApiFindFunctionSelect(id), 0), 1;
    switch (id) {
        case 11: return SetScale(ctx, record, version);
        case 12: return SetCover(ctx, record);
        case 13: return SetMark(ctx, record);
        case 14: return SetNup(ctx, record, version);
        case 15: return SetDuplex(ctx, record);
        case 17: return SetWatermark(ctx, record);
        case 18: return SetShift(ctx, record);
        case 19: return SetSort(ctx, record, version);
        case 20: case 21: return SetTyped(ctx, id, record);
        default: return -1;
    }
}

// For statuses 11 to 14 the comparison is made here and changed is left untouched; the others in
// the first switch go to the shared verifiers. A record with its switch off is accepted without
// comparing its fields.
std::int32_t FinishingVerify(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                             std::int32_t mode) {
    switch (id) {
        case 15: case 18: case 20: case 21: return StatusVerifyFunctionSelect(ctx, id, record, changed, mode);
        case 17: return StatusVerifyAlways(ctx, id, record, changed, mode);
        case 19: return StatusVerifySort(ctx, id, record, changed, mode);
        default: break;
    }
    const std::uint16_t function = ApiFindFunctionSelect(id);
    if (!function) return -1;
    if (!F(record, kSwitchAt)) return 1;
    // The record wants the function on but it is off now, so the setting did not hold.
    if (!Raw(ctx, function)) return -1;
    const std::uint32_t version = StatusSetVersion(id, record);
    switch (id) {
        case 11: {
            const std::uint32_t type = F(record, kScaleType);
            if (type != Raw(ctx, 87)) return -1;
            // Compares only the fields that SetScale would have written for this type and version;
            // the rest may differ freely.
            if ((type == 1 || type == 3) && F(record, kScaleHorizontal) != Raw(ctx, 89)) return -1;
            if (type == 3 && F(record, kScaleVertical) != Raw(ctx, 90)) return -1;
            if (version == 2 && F(record, kScaleCentring) != Raw(ctx, 88)) return -1;
            return 1;
        }
        case 12: return F(record, kCoverType) == Raw(ctx, 124) && F(record, kCoverTray) == Raw(ctx, 125) ? 1 : -1;
        case 13: return F(record, kMarkType) == Raw(ctx, 122) && F(record, kMarkTray) == Raw(ctx, 123) ? 1 : -1;
        case 14:
            // The type limit matches the one in SetNup: 32768 and below have a frame line. The
            // type itself is not compared.
            return version == 2 && F(record, kNupType) <= 32768 && F(record, kNupLine) != Raw(ctx, 93) ? -1 : 1;
        default: return -1;
    }
}

// A null record asks for the size only. The version test for statuses 11, 14 and 19 comes first,
// so a version that isn't allowed fails even for a size query.
std::int32_t FinishingGet(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t version) {
    std::size_t rows = 0;
    const StatusVersionRow* table = Versions(id, &rows);
    if ((id == 11 || id == 14 || id == 19) && !StatusVersionAllowed(table, rows, version)) {
        SetApiLastError(ctx, kZuntDrvErrorVersionTooNew);
        return -1;
    }
    if (!record) return kRecordSize;
    const std::uint16_t function = ApiFindFunctionSelect(id);
    auto put = [&](std::size_t at, std::uint32_t v) { PutRecordU32(record, at, v); };
    switch (id) {
        case 11: {
            // Must come before the reads below, so that the record gets the refreshed values.
            if (Raw(ctx, 87) == 2) ItmRefreshPaperItems(ctx, 1);
            put(kScaleType, Raw(ctx, 87)), put(kScaleHorizontal, Raw(ctx, 89)), put(kScaleVertical, Raw(ctx, 90));
            if (version == 2) put(kScaleCentring, Raw(ctx, 88));
            break;
        }
        case 12: put(kCoverType, Raw(ctx, 124)), put(kCoverTray, Raw(ctx, 125)); break;
        case 13: put(kMarkType, Raw(ctx, 122)), put(kMarkTray, Raw(ctx, 123)); break;
        case 14:
            put(kNupType, Raw(ctx, 92));
            if (version == 2) put(kNupLine, Raw(ctx, 93));
            break;
        case 15: {
            // Margins that are not in force are reported as 0, whatever items 98 and 99 still
            // hold. Otherwise 1200 dots come back as 254.
            const bool on = Raw(ctx, ApiFindFunctionSelect(18)) != 0;
            put(kDuplexType, Raw(ctx, 94));
            put(kDuplexOdd, on ? ToTenthMm(Raw(ctx, 98)) : 0), put(kDuplexEven, on ? ToTenthMm(Raw(ctx, 99)) : 0);
            break;
        }
        case 17: {
            const std::uint32_t wm = Raw(ctx, 118);
            // Undoes the shift by one from SetWatermark; 256 passes through unchanged.
            put(kWatermark, wm == kWatermarkOfStatus16 ? wm : wm + 1);
            break;
        }
        case 18: {
            const bool on = Raw(ctx, 67) != 0;
            put(kShiftDirection, Raw(ctx, 95));
            put(kShiftHorizontal, on ? SignedToTenthMm(ItmGetRawValue(ctx, 96)) : 0);
            put(kShiftVertical, on ? SignedToTenthMm(ItmGetRawValue(ctx, 97)) : 0);
            return kRecordSize;  // no switch field
        }
        case 19:
            put(kSortType, Raw(ctx, 119));
            if (version == 2) {
                // A version 2 record gets zeros when the capability is missing, so its fields are
                // filled either way.
                const bool separation = ApiCapabilityAnswers(ctx, 76);
                put(kSortSheet, separation ? Raw(ctx, 388) : 0), put(kSortCycle, separation ? Raw(ctx, 411) : 0);
            }
            break;
        case 20: put(kFinisherType, Raw(ctx, 121)); break;
        case 21: put(kFinisherType, Raw(ctx, 120)); break;
        default: return -1;
    }
    // With no function-select item the record's switch field keeps what the caller had in it.
    if (function) put(kSwitchAt, Raw(ctx, function));
    return kRecordSize;
}

}  // namespace zunt::api

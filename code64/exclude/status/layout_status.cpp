/*
 * Sets, compares and reads the layout statuses of the driver's public interface, each a small
 * record of 32-bit fields that mirrors items of the context's device mode. LayoutSet, LayoutVerify
 * and LayoutGet pick the case by status id and hand the larger ones to the helpers above them. As
 * a rule a value is checked before it is written, and where one answer depends on another item the
 * change is tried out first and the device mode put back. Success is 1 and a refusal or mismatch
 * is -1, while a read answers the record's size, also for a null record.
 */
#include "status/layout_status.h"

#include "api/api_helpers.h"
#include "api/api_state.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/units.h"
#include "rules/condition_slots.h"
#include "status/finishing_status.h"
#include "status/record_fields.h"
#include "status/single_value.h"
#include "status/status_table.h"
#include "validation/value_checks.h"
#include "zunt/api/zuntdrv_api.h"

#include <cstddef>
#include <iterator>

namespace zunt::api {
namespace {

// The fields of the public records, by offset.
constexpr std::size_t kRotation = offsetof(StatusRotationRecord, rotation),
                      kRotationMode = offsetof(StatusRotationRecord, mode),
                      kNupLayout = offsetof(StatusRotationRecord, nupLayout),
                      kBookLayout = offsetof(StatusRotationRecord, bookLayout);
constexpr std::size_t kSwitchValue = offsetof(StatusSwitchRecord, value),
                      kSwitchAt = offsetof(StatusSwitchRecord, switchOn);
constexpr std::size_t kFirst = offsetof(StatusPairRecord, first), kSecond = offsetof(StatusPairRecord, second);
constexpr std::size_t kValue = offsetof(StatusValueRecord, value);
constexpr std::size_t kCoverMode = offsetof(StatusBackCoverRecord, mode),
                      kCoverTray = offsetof(StatusBackCoverRecord, inputTray),
                      kCoverOutside = offsetof(StatusBackCoverRecord, printOutside);
constexpr std::size_t kFoldingType = offsetof(StatusFoldingRecord, type),
                      kFoldingSub = offsetof(StatusFoldingRecord, subType),
                      kFoldingFlags = offsetof(StatusFoldingRecord, flags);

// The record of each status: 28 the rotation, 51 and 68 a value with its switch, 58, 70
// and 71 a pair, 62, 66 and 69 a single value, 64 and 65 a cover, 79 folding.
constexpr std::int32_t RecordSize(std::uint32_t id) {
    switch (id) {
        case 28: return sizeof(StatusRotationRecord);
        case 51: case 68: return sizeof(StatusSwitchRecord);
        case 58: case 70: case 71: return sizeof(StatusPairRecord);
        case 64: case 65: return sizeof(StatusBackCoverRecord);
        case 79: return sizeof(StatusFoldingRecord);
        default: return sizeof(StatusValueRecord);
    }
}
// Every structure version of status 28 has the whole record.
constexpr auto kRotationBytes = static_cast<std::uint32_t>(sizeof(StatusRotationRecord));
// The row index is the structure version, so row 0 has no size and versions 1 to 3 follow. Version
// 1 carries the rotation, version 2 adds the mode and version 3 the two layouts, though the size
// stays the same.
constexpr StatusVersionRow kRotationVersions[] = {
    {0, 0}, {kRotationBytes, 1}, {kRotationBytes, 12}, {kRotationBytes, 14}};
constexpr std::uint32_t kIndexMedia = 272;   // item 54's value of index paper
// The folding type that stands for off, in a record being set as well as in one that LayoutGet
// fills. SetFolding turns it into a cleared function item and does not store it as a type.
constexpr std::uint32_t kFoldingOff = 255;

std::uint32_t F(const void* r, std::size_t at) { return RecordU32(r, at); }
// Cut to 32 bits, the width of the record fields it is compared with or copied to.
std::uint32_t Raw(DriverContext* ctx, std::uint16_t item) {
    return static_cast<std::uint32_t>(ItmGetRawValue(ctx, item));
}
// Answers other than 1 count as a refusal.
bool Check(DriverContext* ctx, std::uint16_t item, std::uint32_t value) { return ItmCheckValue(item, value, ctx) == 1; }
void Write(DriverContext* ctx, std::uint16_t item, std::uint32_t value) { ItmSetRawValue(ctx, item, value); }
// Set and verify ask with the same flags, 3, so that a field the one passes over is not compared
// by the other. GetRotation asks with 1.
bool Available(DriverContext* ctx, std::uint16_t item, std::uint32_t flags) {
    return ApiIsValueAvailable(ctx, item, 0, flags) != 0;
}
// Creep margins are stored at 1200 dots to the inch and travel in records as 0.1 mm. An inch is
// 254 of those units, so 254 becomes 1200 dots and one unit is about 4.7 dots.
std::uint32_t ToDots(std::uint32_t tenthMm) { return ItmUnitsToDots(kUnitTenthMm, tenthMm, 1200); }
std::uint32_t ToTenthMm(std::uint32_t dots) { return ItmDotsToUnits(kUnitTenthMm, dots, 1200); }

// The margin family needs the margin switch (status 18's function item) offered and not
// greyed.
bool MarginGateOpen(DriverContext* ctx) {
    // A function item without an option node in this context closes the gate just as a greyed one
    // does.
    const OptionNode* node = ApiFindOptionNode(ApiFindFunctionSelect(18), ctx);
    return node && RuleIsDisabled(node, 0, ctx) != 1;
}
// Corner, overlap, crops and creep belong to the margin function, so setting them switches that
// function on as well.
void MarginOn(DriverContext* ctx) { Write(ctx, ApiFindFunctionSelect(18), 1); }

// --- Status 28 -------------------------------------------------------------------------

std::int32_t SetRotation(DriverContext* ctx, const void* r) {
    // The structure version decides which fields count, because a caller of an older version knows
    // nothing of the later ones. Version 1 sets the rotation alone, version 2 puts the mode over
    // it, and version 3 also takes the two layouts in mode 1. A version that the table does not
    // allow ends here with nothing written.
    const std::uint32_t version = StatusSetVersion(28, r);
    if (!StatusVersionAllowed(kRotationVersions, std::size(kRotationVersions), version)) return -1;
    const std::uint32_t rotation = F(r, kRotation), mode = F(r, kRotationMode);
    // Writes straight after its own check, so in a chain of calls the later checks already see the
    // earlier values.
    auto checkWrite = [&](std::uint16_t item, std::uint32_t v) {
        if (!Check(ctx, item, v)) return false;
        Write(ctx, item, v);
        return true;
    };
    switch (version) {
        case 1: return checkWrite(ITM_zdmExtOutputPaperRotation, rotation) ? 1 : -1;
        case 2:
            if (!Check(ctx, ITM_zdmRotationMode, mode)) return -1;
            // The rotation counts in mode 2 alone; in another mode its field is ignored. The mode
            // has passed its check but is written last, so a refused rotation leaves both items as
            // they were.
            if (mode == 2 && !checkWrite(ITM_zdmExtOutputPaperRotation, rotation)) return -1;
            Write(ctx, ITM_zdmRotationMode, mode);
            return 1;
        case 3:
            if (!Check(ctx, ITM_zdmRotationMode, mode)) return -1;
            if (mode == 2) {
                if (!checkWrite(ITM_zdmExtOutputPaperRotation, rotation)) return -1;
                Write(ctx, ITM_zdmRotationMode, mode);
            } else if (mode == 1) {
                // Mode 1 is stored before the layouts are looked at, so both availability
                // questions are answered with that mode in place. A layout that is not on offer is
                // passed over and its field ignored, which is not a refusal.
                Write(ctx, ITM_zdmRotationMode, mode);
                if (Available(ctx, ITM_zdmNupLayout, 3) && !checkWrite(ITM_zdmNupLayout, F(r, kNupLayout))) return -1;
                if (Available(ctx, ITM_zdmBookLayout, 3) && !checkWrite(ITM_zdmBookLayout, F(r, kBookLayout)))
                    return -1;
            }
            return 1;
        default: return 1;
    }
}

std::int32_t VerifyRotation(DriverContext* ctx, const void* r) {
    const std::uint32_t version = StatusSetVersion(28, r);
    const std::uint32_t rotation = F(r, kRotation), mode = F(r, kRotationMode);
    // Compared once here and weighed by version: version 1 needs the match, versions 2 and 3 need
    // it in mode 2, the mode in which SetRotation writes the rotation.
    const bool rotationOk = rotation == Raw(ctx, ITM_zdmExtOutputPaperRotation);
    switch (version) {
        case 1: return rotationOk ? 1 : -1;
        case 2: return (mode != 2 || rotationOk) && mode == Raw(ctx, ITM_zdmRotationMode) ? 1 : -1;
        case 3:
            if (mode == 2) return rotationOk && mode == Raw(ctx, ITM_zdmRotationMode) ? 1 : -1;
            if (mode != Raw(ctx, ITM_zdmRotationMode)) return -1;
            // The same question as in SetRotation, so a layout that was passed over there is not
            // held against the record here.
            if (Available(ctx, ITM_zdmNupLayout, 3) && F(r, kNupLayout) != Raw(ctx, ITM_zdmNupLayout)) return -1;
            if (Available(ctx, ITM_zdmBookLayout, 3) && F(r, kBookLayout) != Raw(ctx, ITM_zdmBookLayout)) return -1;
            return 1;
        default: return 1;
    }
}

std::int32_t GetRotation(DriverContext* ctx, void* r, std::uint32_t version) {
    // Tested before the null record, so even a size query fails for a version that is not allowed.
    if (!StatusVersionAllowed(kRotationVersions, std::size(kRotationVersions), version))
        return SetApiLastError(ctx, kZuntDrvErrorVersionTooNew), -1;
    constexpr std::int32_t size = RecordSize(28);
    if (!r) return size;
    // The version is written back, and the fields of later versions keep what the caller had
    // there: a version 1 record gets its rotation and nothing more.
    PutRecordU32(r, offsetof(StatusRotationRecord, version), version);
    PutRecordU32(r, kRotation, Raw(ctx, ITM_zdmExtOutputPaperRotation));
    if (version > 1) PutRecordU32(r, kRotationMode, Raw(ctx, ITM_zdmRotationMode));
    if (version > 2) {
        // A layout that is not on offer leaves its field untouched, so a caller who wants a known
        // value there has to preset it.
        if (Available(ctx, ITM_zdmNupLayout, 1)) PutRecordU32(r, kNupLayout, Raw(ctx, ITM_zdmNupLayout));
        if (Available(ctx, ITM_zdmBookLayout, 1)) PutRecordU32(r, kBookLayout, Raw(ctx, ITM_zdmBookLayout));
    }
    return size;
}

// --- Statuses 64 and 65: back and reverse cover -----------------------------------------

struct CoverKind {
    // What differs between the two covers: the items they use and how a public mode maps to a
    // stored type. The set, verify and get handlers share the rest.
    std::uint16_t switchItem, typeItem, trayItem;
    std::uint32_t types[4];  // the type of modes 1, 2, 3 (0xFFFFFFFF: no such mode)
};
constexpr std::uint32_t kNoMode = 0xFFFFFFFFu;
// Modes 1, 2 and 3 of the back cover are types 0, 2 and 3. The reverse cover below has types 1 and
// 2 for modes 1 and 2 and no mode 3. Entry 0 is empty because mode 0 means off and is handled
// before the lookup.
constexpr CoverKind kBackCover{ITM_zdmFuncSelectBack, ITM_zdmBackCoverType, ITM_zdmBackCoverInputTray,
                               {kNoMode, 0, 2, 3}};
constexpr CoverKind kReverseCover{ITM_zdmFuncSelectReverseCover, ITM_zdmReverseCoverType,
                                  ITM_zdmReverseCoverInputTray, {kNoMode, 1, 2, kNoMode}};
const CoverKind& Cover(std::uint32_t id) { return id == 64 ? kBackCover : kReverseCover; }
// Limits the mode before it serves as an index: mode 4 gives kNoMode instead of a read past the
// four entries.
std::uint32_t TypeOfMode(const CoverKind& c, std::uint32_t mode) { return mode <= 3 ? c.types[mode] : kNoMode; }

std::int32_t SetCover(DriverContext* ctx, std::uint32_t id, const void* r) {
    // Works in two passes. The first switches the cover on for a trial, so that the type and the
    // outside field are judged with the cover in place, and then puts the device mode back. The
    // second writes the values for good, so a refusal leaves the device mode as it was.
    const CoverKind& c = Cover(id);
    const std::uint32_t mode = F(r, kCoverMode), tray = F(r, kCoverTray), outside = F(r, kCoverOutside);
    // Off clears the switch alone and needs no check; the stored type, tray and outside value
    // stay.
    if (mode == 0) return Write(ctx, c.switchItem, 0), 1;
    const std::uint32_t type = TypeOfMode(c, mode);
    if (mode > 3 || type == kNoMode) return -1;
    // Mode 3 of the back cover needs duplex to be on. This refusal sets an error code of its own,
    // while a mode without a type is refused without one.
    if (id == 64 && mode == 3 && !Raw(ctx, ITM_zdmFuncSelectDuplex))
        return SetApiLastError(ctx, kZuntDrvErrorHandler15), -1;
    if (!Check(ctx, c.trayItem, tray)) return -1;
    // From here on the device mode is changed for the trial, and each way out passes through
    // ApiRestoreDevmode. An early return added in between has to do the same.
    auto saved = ApiCopyDevmode(ctx);
    if (!saved) return SetApiLastError(ctx, kZuntDrvErrorGeneral), -1;
    Write(ctx, c.switchItem, 1);
    Write(ctx, c.trayItem, tray);
    // Judged after the switch and the tray are written, so the answer takes them into account. The
    // 3 is the type of mode 3 in kBackCover, and judgement 5 refuses it.
    if (id == 64 && mode == 3 && ApiJudgeItemValue(ItmFindDescriptor(ctx, c.typeItem), c.typeItem, 3, ctx) == 5) {
        ApiRestoreDevmode(ctx, std::move(saved), true);
        return SetApiLastError(ctx, kZuntDrvErrorHandler15), -1;
    }
    Write(ctx, c.typeItem, type);
    // Asked while switch, tray and type are in place. The answer is kept for the writes after the
    // restore, because by then the question would meet the old device mode.
    const bool withOutside = ApiIsValueAvailable(ctx, ITM_zdmExtOutput2ReverseCoverOutside, 0, 3) != 0;
    const bool refused = withOutside && !Check(ctx, ITM_zdmExtOutput2ReverseCoverOutside, outside);
    ApiRestoreDevmode(ctx, std::move(saved), true);
    if (refused) return -1;
    // The restore has undone the trial, so its writes are repeated. The outside field is written
    // just where it was on offer during the trial.
    Write(ctx, c.switchItem, 1);
    Write(ctx, c.typeItem, type);
    Write(ctx, c.trayItem, tray);
    if (withOutside) Write(ctx, ITM_zdmExtOutput2ReverseCoverOutside, outside);
    return 1;
}

std::int32_t VerifyCover(DriverContext* ctx, std::uint32_t id, const void* r) {
    const CoverKind& c = Cover(id);
    const std::uint32_t mode = F(r, kCoverMode);
    // For an off cover the switch decides; the tray and outside fields of the record are not
    // compared.
    if (mode == 0) return Raw(ctx, c.switchItem) == 0 ? 1 : -1;
    const std::uint32_t type = TypeOfMode(c, mode);
    if (type != kNoMode && Raw(ctx, c.typeItem) != type) return -1;
    if (F(r, kCoverTray) != Raw(ctx, c.trayItem)) return -1;
    // SetCover ignores the outside field where the item is not on offer, so it is not compared
    // there either.
    if (ApiIsValueAvailable(ctx, ITM_zdmExtOutput2ReverseCoverOutside, 0, 3) &&
        F(r, kCoverOutside) != Raw(ctx, ITM_zdmExtOutput2ReverseCoverOutside))
        return -1;
    return 1;
}

void GetCover(DriverContext* ctx, std::uint32_t id, void* r) {
    const CoverKind& c = Cover(id);
    if (Raw(ctx, c.switchItem)) {
        // Turns the stored type back into a mode by searching the table: type 2 is mode 2 for both
        // covers, type 3 is mode 3 of the back cover, and type 1 is mode 1 of the reverse cover.
        for (std::uint32_t mode = 1; mode <= 3; ++mode)
            if (c.types[mode] != kNoMode && c.types[mode] == Raw(ctx, c.typeItem)) {
                PutRecordU32(r, kCoverMode, mode);
                break;
            }
    } else {
        PutRecordU32(r, kCoverMode, 0);
    }
    // Tray and outside value are reported for an off cover too, since switching off leaves them
    // stored.
    PutRecordU32(r, kCoverTray, Raw(ctx, c.trayItem));
    PutRecordU32(r, kCoverOutside, Raw(ctx, ITM_zdmExtOutput2ReverseCoverOutside));
}

// --- The others ----------------------------------------------------------------------------

constexpr std::uint16_t kSpecialMedia[] = {ITM_zdmCoverMediaType, ITM_zdmBackCoverMediaType,
                                           ITM_zdmMPInputMediaType, ITM_zdmChapterMediaType,
                                           ITM_zdmReverseCoverMediaType};

std::uint16_t FoldingSubItem(std::uint32_t type) {
    // Types 5, 6 and 7 have a sub type, each in its own item. The 0 for other types means no item,
    // and callers must test for it before they read or write.
    switch (type) {
        case 5: return ITM_zdmFoldingLongFanType;
        case 6: return ITM_zdmFoldingCustomType;
        case 7: return ITM_zdmFoldingProgramType;
        default: return 0;
    }
}

std::int32_t SetFolding(DriverContext* ctx, const void* r) {
    const std::uint16_t function = ApiFindFunctionSelect(79);
    const std::uint32_t type = F(r, kFoldingType), sub = F(r, kFoldingSub), flags = F(r, kFoldingFlags);
    // Off clears the function item and leaves type, sub type, punch and corner stored.
    if (function && type == kFoldingOff) return Write(ctx, function, 0), 1;
    const std::uint16_t subItem = FoldingSubItem(type);
    // The checks come before the first write, so a refusal changes nothing. Bit 0 of the flags is
    // punch and bit 1 is corner: flags of 2 check punch with 0 and corner with 1. The sub type
    // field is ignored for a type that has none.
    if (!Check(ctx, ITM_zdmFunc2SelectFolding, 1) || !Check(ctx, ITM_zdmFunc2SelectFoldingPunch, flags & 1) ||
        !Check(ctx, ITM_zdmFunc2SelectFoldingCorner, (flags >> 1) & 1) || !Check(ctx, ITM_zdmFoldingType, type) ||
        (subItem && !Check(ctx, subItem, sub)))
        return -1;
    Write(ctx, ITM_zdmFunc2SelectFolding, 1);
    Write(ctx, ITM_zdmFunc2SelectFoldingPunch, flags & 1);
    Write(ctx, ITM_zdmFunc2SelectFoldingCorner, (flags >> 1) & 1);
    Write(ctx, ITM_zdmFoldingType, type);
    if (subItem) Write(ctx, subItem, sub);
    return 1;
}

std::int32_t SetMargin(DriverContext* ctx, std::uint32_t id, const void* r) {
    // Holds for the whole family, including the request of status 68 to switch the corner off.
    if (!MarginGateOpen(ctx)) return -1;
    const std::uint32_t first = F(r, kFirst), second = F(r, kSecond);
    switch (id) {
        case 68: {
            const std::uint32_t on = F(r, kSwitchAt), corner = F(r, kSwitchValue);
            // Off leaves the stored corner and the margin function alone, and the corner field is
            // not looked at.
            if (!on) return Write(ctx, ITM_zdmFunc2SelectEdgeCorner, 0), 1;
            if (!Check(ctx, ITM_zdmCornerPosi, corner)) return -1;
            MarginOn(ctx);
            Write(ctx, ITM_zdmFunc2SelectEdgeCorner, on);
            Write(ctx, ITM_zdmCornerPosi, corner);
            return 1;
        }
        case 69: {
            const std::uint32_t overlap = F(r, kValue);
            if (!Check(ctx, ITM_zdmFuncSelectMarginOverlap, overlap)) return -1;
            MarginOn(ctx);
            Write(ctx, ITM_zdmFuncSelectMarginOverlap, overlap);
            return 1;
        }
        case 70:
            // The second field counts when the first is 1. Otherwise it is neither checked nor
            // written, and the stored value stays.
            if (!Check(ctx, ITM_zdmFuncSelectCrops, first) ||
                (first == 1 && !Check(ctx, ITM_zdmFuncSelectCropsFirst, second)))
                return -1;
            Write(ctx, ITM_zdmFuncSelectCrops, first);
            if (first == 1) Write(ctx, ITM_zdmFuncSelectCropsFirst, second);
            MarginOn(ctx);
            return 1;
        case 71: {
            // Converted before the check because the items hold dots, so their limits apply to
            // dots: 50 (5 mm) becomes about 236. Both sides are checked before either is written.
            const std::uint32_t inside = ToDots(first), outside = ToDots(second);
            if (!Check(ctx, ITM_zdmCreepMarginInside, inside) || !Check(ctx, ITM_zdmCreepMarginOutside, outside))
                return -1;
            Write(ctx, ITM_zdmCreepMarginInside, inside);
            Write(ctx, ITM_zdmCreepMarginOutside, outside);
            MarginOn(ctx);
            return 1;
        }
        default: return -1;
    }
}

}  // namespace

std::int32_t LayoutSet(DriverContext* ctx, std::uint32_t id, void* r, std::uint8_t*, std::int32_t) {
    switch (id) {
        case 28: return SetRotation(ctx, r);
        case 51: {
            const std::uint16_t function = ApiFindFunctionSelect(51);
            const std::uint32_t on = F(r, kSwitchAt), value = F(r, kSwitchValue);
            // Switching on takes two tests: the type's own check, then a trial of the function
            // with that type. The trial puts the device mode back, so both items are still to be
            // written here. Switching off skips the tests and leaves the type stored.
            if (on) {
                if (!Check(ctx, ITM_zdmFoldType, value) || !StatusTryFunctionOn(ctx, 51, function, ITM_zdmFoldType, value))
                    return -1;
                Write(ctx, ITM_zdmFoldType, value);
            }
            Write(ctx, function, on);
            return 1;
        }
        case 58: {
            const std::uint16_t function = ApiFindFunctionSelect(58);
            const std::uint32_t first = F(r, kFirst), second = F(r, kSecond);
            // A first field of 0 switches the function off and the second field is ignored. If the
            // status has no function item, 0 goes through the checks below like another value.
            if (function && first == 0) return Write(ctx, function, 0), 1;
            if (!Check(ctx, ITM_zdmExtOutput2OrientationManualTray, first) ||
                !Check(ctx, ITM_zdmOrientationManualTray, second))
                return -1;
            Write(ctx, ITM_zdmExtOutput2OrientationManualTray, first);
            Write(ctx, ITM_zdmOrientationManualTray, second);
            return 1;
        }
        case 62: {
            const std::uint32_t value = F(r, kValue);
            // Tested by hand because the two items written below do not go through Check. The
            // media rule that follows holds for value 0 as well.
            if (value > 2) return -1;
            // Index rotation and shift printing are for index paper only.
            if (Raw(ctx, ITM_zdmMediaType) != kIndexMedia) return SetApiLastError(ctx, kZuntDrvErrorHandler15), -1;
            // Value 0 stores 0 and 0, value 1 stores 1 and 0, value 2 stores 1 and 1, so shift
            // printing is not set here without the rotation.
            Write(ctx, ITM_zdmExtOutputIndexRotation, value >= 1 ? 1 : 0);
            Write(ctx, ITM_zdmExtOutputShiftPrint, value == 2 ? 1 : 0);
            return 1;
        }
        case 64: case 65: return SetCover(ctx, id, r);
        case 66:
            // One check on the cover's item speaks for the five special media items, which then
            // get the same value.
            if (!Check(ctx, ITM_zdmCoverMediaType, F(r, kValue))) return -1;
            for (std::uint16_t item : kSpecialMedia) Write(ctx, item, F(r, kValue));
            return 1;
        case 68: case 69: case 70: case 71: return SetMargin(ctx, id, r);
        case 79: return SetFolding(ctx, r);
        default: return -1;
    }
}

std::int32_t LayoutVerify(DriverContext* ctx, std::uint32_t id, void* r, std::uint8_t* changed, std::int32_t mode) {
    const std::uint32_t first = F(r, kFirst), second = F(r, kSecond), value = F(r, kValue);
    switch (id) {
        case 28: return VerifyRotation(ctx, r);
        case 51: return StatusVerifyFunctionSelect(ctx, id, r, changed, mode);
        case 58:
            if (first != Raw(ctx, ITM_zdmExtOutput2OrientationManualTray)) return -1;
            // The second field matters while the first is not 0, as LayoutSet ignores it
            // otherwise.
            return first == 0 || second == Raw(ctx, ITM_zdmOrientationManualTray) ? 1 : -1;
        case 62: {
            // The reverse of the mapping in LayoutSet: value 1 needs the rotation without shift
            // printing, value 2 needs both.
            const bool rotation = Raw(ctx, ITM_zdmExtOutputIndexRotation) != 0;
            const bool shift = Raw(ctx, ITM_zdmExtOutputShiftPrint) != 0;
            if (value == 0) return !rotation && !shift ? 1 : -1;
            if (value == 1) return rotation && !shift ? 1 : -1;
            if (value == 2) return rotation && shift ? 1 : -1;
            return 1;
        }
        case 64: case 65: return VerifyCover(ctx, id, r);
        case 66: return StatusVerifyAlways(ctx, id, r, changed, mode);
        case 68:
            if (!F(r, kSwitchAt)) return 1;
            return Raw(ctx, ITM_zdmFunc2SelectEdgeCorner) && F(r, kSwitchValue) == Raw(ctx, ITM_zdmCornerPosi) ? 1 : -1;
        case 69: return value == Raw(ctx, ITM_zdmFuncSelectMarginOverlap) ? 1 : -1;
        case 70:
            if (first != Raw(ctx, ITM_zdmFuncSelectCrops)) return -1;
            // The second field is compared when the first is 1, the case in which SetMargin stores
            // it.
            return first != 1 || second == Raw(ctx, ITM_zdmFuncSelectCropsFirst) ? 1 : -1;
        case 71:
            // The stored dots are turned into 0.1 mm and compared in the record's unit, the same
            // conversion that LayoutGet uses for its answer.
            return ToTenthMm(Raw(ctx, ITM_zdmCreepMarginInside)) == first &&
                           ToTenthMm(Raw(ctx, ITM_zdmCreepMarginOutside)) == second
                       ? 1
                       : -1;
        case 79: {
            const std::uint16_t function = ApiFindFunctionSelect(79);
            if (!function) return -1;
            // Beyond the question whether the type is 255, the record's folding fields are not
            // compared: another type needs the function item on.
            return F(r, kFoldingType) == kFoldingOff || Raw(ctx, function) ? 1 : -1;
        }
        default: return -1;
    }
}

std::int32_t LayoutGet(DriverContext* ctx, std::uint32_t id, void* r, std::uint32_t version) {
    // Status 28 answers by version and tests the version before the null record, so it leaves
    // ahead of the size query below.
    if (id == 28) return GetRotation(ctx, r, version);
    if (!r) return RecordSize(id);
    auto put = [&](std::size_t at, std::uint32_t v) { PutRecordU32(r, at, v); };
    switch (id) {
        case 51: put(kSwitchValue, Raw(ctx, ITM_zdmFoldType)), put(kSwitchAt, Raw(ctx, ITM_zdmFuncSelectFold)); break;
        case 58:
            put(kFirst, Raw(ctx, ITM_zdmExtOutput2OrientationManualTray));
            put(kSecond, Raw(ctx, ITM_zdmOrientationManualTray));
            break;
        case 62: {
            const bool rotation = Raw(ctx, ITM_zdmExtOutputIndexRotation) != 0;
            // Shift printing is reported together with the rotation: 1 and 1 give value 2, while a
            // rotation of 0 gives 0 whatever the shift item holds.
            put(kValue, rotation ? (Raw(ctx, ITM_zdmExtOutputShiftPrint) ? 2 : 1) : 0);
            break;
        }
        case 64: case 65: GetCover(ctx, id, r); break;
        // LayoutSet gives the special media items one common value, so a single item answers for
        // the group.
        case 66: put(kValue, Raw(ctx, ITM_zdmMPInputMediaType)); break;
        case 68:
            put(kSwitchValue, Raw(ctx, ITM_zdmCornerPosi));
            put(kSwitchAt, Raw(ctx, ITM_zdmFunc2SelectEdgeCorner));
            break;
        case 69: put(kValue, Raw(ctx, ITM_zdmFuncSelectMarginOverlap)); break;
        case 70:
            put(kFirst, Raw(ctx, ITM_zdmFuncSelectCrops));
            put(kSecond, Raw(ctx, ITM_zdmFuncSelectCropsFirst));
            break;
        case 71: {
            // While the margin function is off both creep margins read as 0, although their dots
            // stay stored.
            const bool on = Raw(ctx, ApiFindFunctionSelect(18)) != 0;
            put(kFirst, on ? ToTenthMm(Raw(ctx, ITM_zdmCreepMarginInside)) : 0);
            put(kSecond, on ? ToTenthMm(Raw(ctx, ITM_zdmCreepMarginOutside)) : 0);
            break;
        }
        case 79: {
            // Off is reported as 255. That type has no sub item, so the sub type then reads 0,
            // while the punch and corner flags are still taken from their items.
            const std::uint32_t type = Raw(ctx, ITM_zdmFunc2SelectFolding) ? Raw(ctx, ITM_zdmFoldingType) : kFoldingOff;
            const std::uint16_t sub = FoldingSubItem(type);
            put(kFoldingType, type);
            put(kFoldingSub, sub ? Raw(ctx, sub) : 0);
            // The same bits that SetFolding takes: punch and corner both on give 3.
            put(kFoldingFlags, (Raw(ctx, ITM_zdmFunc2SelectFoldingPunch) == 1 ? 1u : 0u) |
                        (Raw(ctx, ITM_zdmFunc2SelectFoldingCorner) == 1 ? 2u : 0u));
            break;
        }
        default: return -1;
    }
    return RecordSize(id);
}

}  // namespace zunt::api

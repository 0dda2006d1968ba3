/*
 * Sets, verifies and gets the statuses that carry one 32-bit value for one item, driven by the
 * rows of kMembers, and holds verifies for function switches and sorting and the handlers of
 * resolution status 34. A set finds its row, passes the gate, checks and writes the value, and
 * then does what the row asks beside it: a dmFields bit, the action word, the preview key. Stores
 * are only queued here; the status engine commits them once the whole set has succeeded. A get has
 * a gate of its own and reads the item back into the record.
 */
#include "status/single_value.h"

#include "api/api_helpers.h"
#include "api/api_state.h"
#include "devmode/api_devmode.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "status/status_engine.h"
#include "status/status_table.h"
#include "status/store_queue.h"
#include "storage/driver_registry.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"
#include "validation/item_actions.h"
#include "validation/value_checks.h"
#include "zunt/api/zuntdrv_api.h"
#include "zunt/model/model_tables.h"

#include <cstddef>
#include <cstring>

namespace zunt::api {
namespace {

// The condition a row sets on its set or its get; Passes turns each into a question to the
// context. FuncBit200 also makes SingleValueSet use a plain 0 or 1 check in place of
// ItmCheckValue.
enum class Gate { None, Companion2, Caps80, Caps81, Caps87, FuncBit200, Caps276, Caps277Item130, Caps277, Caps280 };

struct Member {
    std::uint32_t status;
    std::uint16_t item;
    Gate setGate;
    bool actionWord;
    Gate getGate;
    std::uint32_t fieldBit = 0;  // dmFields bit a change sets
};

// One row per status, since FindMember takes the first match. The two gates of a row may differ:
// 29 needs the companion to be set but not to be read, and 266 needs a non-zero colour matching
// item only for the set.
constexpr Member kMembers[] = {
    // The oldest statuses of a single public field or item.
    {2, ITM_dmDefaultSource, Gate::None, false, Gate::None, 0x200},
    {3, ITM_zdmMediaType, Gate::None, false, Gate::None},
    {4, ITM_zdmOutputTrayID, Gate::None, false, Gate::None},
    {5, ITM_dmColor, Gate::None, false, Gate::None, 0x800},
    {6, ITM_dmOrientation, Gate::None, false, Gate::None, 0x1},
    {9, ITM_dmCopies, Gate::None, false, Gate::None, 0x100},
    {22, ITM_zdmExtOutputDirection, Gate::None, false, Gate::None},
    {23, ITM_zdmExtOutputOrderly, Gate::None, false, Gate::None},
    {24, ITM_zdmExtOutputWhitePaper, Gate::None, false, Gate::None},
    {25, ITM_zdmEmulation, Gate::None, false, Gate::None},
    {27, ITM_zdmExtPrintArea, Gate::None, false, Gate::None},
    {29, ITM_zdmActionMarge, Gate::Companion2, true, Gate::None},
    {30, ITM_zdmActionProof, Gate::None, true, Gate::None},
    {31, ITM_zdmActionSecurity, Gate::None, true, Gate::None},
    {32, ITM_zdmActionStored, Gate::None, true, Gate::None},
    {33, ITM_zdmActionOverlay, Gate::None, true, Gate::None},
    {38, ITM_zdmAdjustMode, Gate::None, false, Gate::None},
    {45, ITM_zdmExtOutput2A4Fit, Gate::None, false, Gate::None},
    {48, ITM_zdmExtOutputEMFSpool, Gate::None, false, Gate::None},
    {49, ITM_zdmImagePrint, Gate::None, false, Gate::None},
    {52, ITM_zdmFunc2SelectJobComplete, Gate::Caps80, false, Gate::Caps80},
    {53, ITM_zdmFunc2SelectJobErr, Gate::Caps81, false, Gate::Caps81},
    {57, ITM_zdmPreviewPrint, Gate::Caps87, false, Gate::Caps87},
    {72, ITM_zdmExtOutput2PaperFace, Gate::None, false, Gate::None},
    {73, ITM_zdmFunc2SelectPageSeparation, Gate::FuncBit200, false, Gate::FuncBit200},
    {74, ITM_zdmExtOutput2NearStandard, Gate::None, false, Gate::None},
    {75, ITM_zdmPrnFuncReduceFont, Gate::None, false, Gate::None},
    {76, ITM_zdmActionPause, Gate::None, true, Gate::None},
    {77, ITM_zdmActionSave, Gate::None, true, Gate::None},
    {78, ITM_zdmActionPrintAndSave, Gate::None, true, Gate::None},
    {257, ITM_zdmAdjustObject, Gate::None, false, Gate::None},
    {265, ITM_zdmColorMatching, Gate::Caps276, false, Gate::Caps276},
    {266, ITM_zdmICMType, Gate::Caps277Item130, false, Gate::Caps277},
    {268, ITM_zdmExtOutputprinterSide, Gate::Caps280, false, Gate::Caps280},
};

const Member* FindMember(std::uint32_t status) {
    for (const auto& m : kMembers)
        if (m.status == status) return &m;
    return nullptr;
}

bool Passes(DriverContext* ctx, Gate gate) {
    switch (gate) {
        case Gate::None: return true;
        case Gate::Companion2: return SysIsCompanionInstalled(2, ctx) != 0;
        case Gate::Caps80: return ApiCapabilityAnswers(ctx, 80);
        case Gate::Caps81: return ApiCapabilityAnswers(ctx, 81);
        case Gate::Caps87: return ApiCapabilityAnswers(ctx, 87);
        case Gate::FuncBit200: return ApiFuncBits(ctx, 0x200) == 1;
        case Gate::Caps276: return ApiCapabilityAnswers(ctx, 276);
        case Gate::Caps277Item130: return ApiCapabilityAnswers(ctx, 277) && ItmGetRawValue(ctx, ITM_zdmColorMatching) != 0;
        case Gate::Caps277: return ApiCapabilityAnswers(ctx, 277);
        case Gate::Caps280: return ApiCapabilityAnswers(ctx, 280);
    }
    return false;
}

constexpr std::size_t kValueAt = offsetof(StatusValueRecord, value);
// The function's switch lies in the same place in every record that has one.
constexpr std::size_t kSwitchAt = offsetof(StatusFinisherRecord, switchOn);
// StatusVerifyFunctionSelect and StatusVerifySort read the switch at kSwitchAt whatever the record
// type, so the build must stop if one of these records moves it.
static_assert(offsetof(StatusSwitchRecord, switchOn) == kSwitchAt &&
              offsetof(StatusDuplexRecord, switchOn) == kSwitchAt &&
              offsetof(StatusMarginShiftRecord, switchOn) == kSwitchAt &&
              offsetof(StatusSortRecord, switchOn) == kSwitchAt);

std::uint32_t RecordValue(const void* record) {
    std::uint32_t value = 0;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + kValueAt, 4);
    return value;
}

void WriteRecordValue(void* record, std::uint32_t value) {
    std::memcpy(static_cast<std::uint8_t*>(record) + kValueAt, &value, 4);
}

}  // namespace

// A refused value leaves the item untouched, so a caller can return -1 with nothing to undo for
// it.
bool ApiCheckAndWrite(DriverContext* ctx, std::uint16_t item, std::uint64_t value) {
    if (ItmCheckValue(item, value, ctx) != 1) return false;
    ItmSetRawValue(ctx, item, value);
    return true;
}

bool ApiCapabilityAnswers(DriverContext* ctx, std::uint32_t id) {
    const std::intptr_t answer = ApiGetCapsOfContext(ctx, id, nullptr);
    return answer != -1 && answer != 0;
}

void ApiWriteActionItem(DriverContext* ctx, ItemDescriptor* item, const WCHAR* iniPath) {
    if (!item) return;
    // The whole 16-bit word of the action bits goes under one key; the descriptor itself
    // is never changed (the store works on a copy).
    ItemDescriptor word = *item;
    // Puts 5 into the six bits from bit 24 of the type and leaves the other bits alone. readAt is
    // worked out again afterwards because it depends on the type just changed.
    word.type = (word.type & ~(std::uint64_t{0x3F} << 24)) | (std::uint64_t{5} << 24);
    word.readAt = ItmInlineReadAt(word.type, word.offset);
    ApiQueueItemStore(ctx, word, u"zdmAction", iniPath);
}

std::int32_t SingleValueSet(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t*, std::int32_t) {
    const Member* m = FindMember(id);
    // An unknown status, a null record and a closed gate all end here, before anything is written.
    if (!m || !record || !Passes(ctx, m->setGate)) return -1;
    const std::uint32_t value = RecordValue(record);
    if (m->setGate == Gate::FuncBit200) {
        // Written as asked, without a rule check: only 0 and 1 exist.
        if (value > 1) return -1;
        ItmSetRawValue(ctx, m->item, value);
    } else if (!ApiCheckAndWrite(ctx, m->item, value)) {
        return -1;
    }
    // Comes after the write, so a refused value never marks its DEVMODE field as set. Status 9,
    // for instance, adds 0x100, which is DM_COPIES.
    if (m->fieldBit) reinterpret_cast<DEVMODEW*>(ctx->devmode)->dmFields |= m->fieldBit;
    if (m->actionWord) {
        ItemDescriptor* item = nullptr;
        // Called for the descriptor it hands out, not for the value. ApiWriteActionItem lets a
        // null descriptor pass without storing anything.
        ItmGetRawValue(ctx, m->item, &item);
        ApiWriteActionItem(ctx, item, CtxGetSettingsIniPath(ctx));
    }
    if (id == 57) {
        // The preview switch is kept where the get reads it back: "PreviewPrint" of the
        // printer's section of the settings INI.
        ItemDescriptor* item = nullptr;
        ItmGetRawValue(ctx, m->item, &item);
        if (item) {
            // The storage kind and section are changed on a copy, so the item's own descriptor
            // keeps the place it is normally stored at.
            ItemDescriptor inIni = *item;
            inIni.storageKind = kStorageSettingsIni;
            inIni.storageSection = nullptr;
            ApiQueueItemStore(ctx, inIni, u"PreviewPrint", CtxGetSettingsIniPath(ctx));
        }
    }
    return 1;
}

std::int32_t SingleValueVerify(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t*, std::int32_t) {
    const Member* m = FindMember(id);
    if (!m || !record) return -1;
    // Compares the low 32 bits of the item with the record. The engine verifies after the action
    // lists have run, so a value that a rule has changed again since the set gives -1 here.
    return static_cast<std::uint32_t>(ItmGetRawValue(ctx, m->item)) == RecordValue(record) ? 1 : -1;
}

std::int32_t SingleValueGet(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t) {
    const Member* m = FindMember(id);
    // The gate comes before the null test, so even a size query answers -1 while the gate is
    // closed.
    if (!m || !Passes(ctx, m->getGate)) return -1;
    if (!record) return sizeof(StatusValueRecord);
    if (id == 57) {
        ItemDescriptor* item = nullptr;
        ItmGetRawValue(ctx, m->item, &item);
        if (item) {
            ItemDescriptor inIni = *item;
            // Must stay the same key that SingleValueSet queues the value under, or the get would
            // look in another place than the set wrote to.
            inIni.storageName = u"PreviewPrint";
            inIni.storageSection = nullptr;
            IniReadItem(ctx, &inIni, CtxGetSettingsIniPath(ctx));
        }
    }
    WriteRecordValue(record, static_cast<std::uint32_t>(ItmGetRawValue(ctx, m->item)));
    return sizeof(StatusValueRecord);
}

// Serves statuses whose set needs no check afterwards; it looks at neither the record nor the
// context.
std::int32_t StatusVerifyAlways(DriverContext*, std::uint32_t, void*, std::uint8_t*, std::int32_t) { return 1; }

static std::uint32_t RecordField(const void* record, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, 4);
    return value;
}

// Checks only that a function asked for is on. A record with switch 1 fails while the item is 0,
// but a record with switch 0 passes whatever the item holds.
std::int32_t StatusVerifyFunctionSelect(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t*,
                                        std::int32_t) {
    const std::uint16_t f = ApiFindFunctionSelect(id);
    if (!f || !record) return -1;
    if (RecordField(record, kSwitchAt) == 0) return 1;
    return ItmGetRawValue(ctx, f) != 0 ? 1 : -1;
}

// Works like StatusVerifyFunctionSelect with the function fixed to that of status 19, and then
// compares the separation sheet as well. With a version 2 record, capability 76 answering, sheet 1
// in the record and 0 in the item, the result is -1.
std::int32_t StatusVerifySort(DriverContext* ctx, std::uint32_t, void* record, std::uint8_t*, std::int32_t) {
    const std::uint16_t f = ApiFindFunctionSelect(19);
    if (!f || !record) return -1;
    if (RecordField(record, kSwitchAt) == 0) return 1;
    if (ItmGetRawValue(ctx, f) == 0) return -1;
    // A version 1 record passes at this point, so its separationSheet field is never read.
    if (RecordField(record, offsetof(StatusSortRecord, version)) < 2) return 1;
    if (!ApiCapabilityAnswers(ctx, 76)) return 1;
    const std::uint32_t sheet = RecordField(record, offsetof(StatusSortRecord, separationSheet));
    return sheet == static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmExtOutput2SeparationSheet)) ? 1 : -1;
}

// The resolution kind decides what the value means. For kind 1 it is itself the value of the
// combined resolution item; for kind 0 it is a code that is looked up, and the x of the row found
// goes into the width item.
std::int32_t Status34Set(DriverContext* ctx, std::uint32_t, void* record, std::uint8_t*, std::int32_t) {
    if (!record) return -1;
    const std::uint32_t value = RecordValue(record);
    switch (ApiGetResolutionKind(ctx)) {
        case 1:
            if (!ApiCheckAndWrite(ctx, ITM_zdmDstResolutionBoth, value)) return -1;
            // The actions run before DmResolutionFromItem, so the devmode is brought up to date
            // from the items as the actions left them.
            ApiRunResolutionActions(ctx);
            DmResolutionFromItem(ctx->devmode, ctx);
            return 1;
        case 0: {
            const ResolutionRow* row = ItmFindResolution(static_cast<std::uint16_t>(value));
            if (!row) {
                SetApiLastError(ctx, kZuntDrvErrorGeneral);
                return -1;
            }
            if (!ApiCheckAndWrite(ctx, ITM_zdmDstResolutionW, row->x)) return -1;
            DmResolutionFromItem(ctx->devmode, ctx);
            return 1;
        }
        default:
            SetApiLastError(ctx, kZuntDrvErrorGeneral);
            return -1;
    }
}

// The reverse of Status34Set, split by the same kinds: the combined item is returned as it is,
// while a width has to be turned back into a code.
std::int32_t Status34Get(DriverContext* ctx, std::uint32_t, void* record, std::uint32_t) {
    if (!record) return sizeof(StatusValueRecord);
    std::uint32_t value = 0;
    switch (ApiGetResolutionKind(ctx)) {
        case 1:
            value = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmDstResolutionBoth));
            break;
        case 0: {
            const auto dpi = static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_zdmDstResolutionW));
            // The width stands for both axes, so the lookup is for a resolution equal in x and y.
            // A code of 0 means there is none, and the get fails with the record unwritten.
            value = ItmFindResolutionCode(dpi, dpi);
            if (!value) return -1;
            break;
        }
        default:
            SetApiLastError(ctx, kZuntDrvErrorGeneral);
            return -1;
    }
    WriteRecordValue(record, value);
    return sizeof(StatusValueRecord);
}

}  // namespace zunt::api

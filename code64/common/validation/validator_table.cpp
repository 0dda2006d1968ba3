/*
 * Walks the private items of a device-mode record and puts each into an acceptable state.
 * ItmCheckAllItems first lets the option rules judge and repair an item; only when they answer
 * kCheckNoOption does it look up a row and call that row's validator. The rows come from kGroups,
 * which is spread into a table indexed by item number at the first lookup. The mode reaches only
 * the validators, so items with an option are judged alike in both passes.
 */
#include "validation/validator_table.h"

#include "items/item_access.h"
#include "items/item_ids.h"
#include "validation/public_field_tests.h"
#include "validation/record_scope.h"
#include "validation/value_checks.h"
#include "zunt/model/model_tables.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr int kModelCodeSlot = 36;     // ModelConstants: the model code
constexpr int kModelVersionSlot = 45;  // ModelConstants: the private device-mode version

constexpr std::uint16_t kFirstCheckedItem = 35;
// The last item also sizes the row table, so a change here moves the end of the pass and the limit
// of the lookup together.
constexpr std::uint16_t kLastCheckedItem = 634;

// The fixed 0 is the validators' answer for "a value was written", which lets them return this
// call directly.
std::int32_t Write(DriverContext* ctx, ItemDescriptor* descriptor, std::uint64_t value) {
    ItmWriteMember(ctx, descriptor, value);
    return 0;
}

// Without a model the slot reads as 0, and that 0 is what the model validators then compare with
// or write.
std::uint32_t ModelSlot(DriverContext* ctx, int slot) {
    return ctx->model ? static_cast<std::uint32_t>(ctx->model->slot[slot]) : 0;
}

// The family of validators: in check mode a value that passes the test stays;
// otherwise, and in every other mode, the item takes the value of the row.
template <bool (*Test)(std::uint16_t item, std::uint32_t value)>
std::int32_t Checked(std::uint16_t item, std::uint32_t value, ItemDescriptor* descriptor, std::uint32_t defaultValue,
                     std::int32_t mode, DriverContext* ctx) {
    // The test is not even asked in reset mode. A gamma of 7 stays in mode 2 and becomes 5 in mode
    // 1; a gamma of 12 becomes 5 in both.
    if (mode == kCheckPassKeepValid && Test(item, value)) return 1;
    return Write(ctx, descriptor, defaultValue);
}

// The bits are compared as a signed number, so 0xFFFFFFF6 counts as -10 and lies within -50 to 50.
// Both limits are valid values.
template <std::int32_t Minimum, std::int32_t Maximum>
bool InRange(std::uint16_t, std::uint32_t value) {
    const auto v = static_cast<std::int32_t>(value);
    return Minimum <= v && v <= Maximum;
}

bool Supported(std::uint16_t item, std::uint32_t value) {
    return ItmIsSupportedValue(item, static_cast<std::int32_t>(value));
}

bool KnownTray(std::uint16_t, std::uint32_t value) { return DmIsKnownDefaultSource(static_cast<std::int32_t>(value)); }

// The mode plays no part: these items lose their stored value even in the pass that keeps valid
// ones.
std::int32_t AlwaysDefault(std::uint16_t, std::uint32_t, ItemDescriptor* descriptor, std::uint32_t defaultValue,
                           std::int32_t, DriverContext* ctx) {
    return Write(ctx, descriptor, defaultValue);
}

// The row's default is ignored because the right value depends on the model in the context. The
// item ends with the model's code on either path; only the return value tells whether it was
// written.
std::int32_t ModelCode(std::uint16_t, std::uint32_t value, ItemDescriptor* descriptor, std::uint32_t,
                       std::int32_t mode, DriverContext* ctx) {
    const std::uint32_t code = ModelSlot(ctx, kModelCodeSlot);
    if (mode == kCheckPassKeepValid && value == code) return 1;
    return Write(ctx, descriptor, code);
}

std::int32_t ModelVersion(std::uint16_t, std::uint32_t, ItemDescriptor* descriptor, std::uint32_t, std::int32_t,
                          DriverContext* ctx) {
    return Write(ctx, descriptor, ModelSlot(ctx, kModelVersionSlot));
}

// Neither mode touches the item. Its row still matters as a record that the item is left alone on
// purpose of the table, not for want of an entry.
std::int32_t AlwaysKept(std::uint16_t, std::uint32_t, ItemDescriptor*, std::uint32_t, std::int32_t, DriverContext*) {
    return 1;
}

// The validators the groups name. A group keeps its validator's name, not its address, so
// the table lies in read-only data the loader never writes.
enum class Validator : std::uint8_t {
    kModelCode,
    kModelVersion,
    kAlwaysDefault,
    kAlwaysKept,
    kSupportedOr,
    kKnownTrayOr,
    kBalanceOr,
    kGammaOr,
    kCycleOr,
};

ItemValidator ValidatorFunction(Validator validator) {
    switch (validator) {
    case Validator::kModelCode: return ModelCode;
    case Validator::kModelVersion: return ModelVersion;
    case Validator::kAlwaysDefault: return AlwaysDefault;
    case Validator::kAlwaysKept: return AlwaysKept;
    case Validator::kSupportedOr: return Checked<Supported>;
    case Validator::kKnownTrayOr: return Checked<KnownTray>;
    case Validator::kBalanceOr: return Checked<InRange<-50, 50>>;
    case Validator::kGammaOr: return Checked<InRange<1, 9>>;
    case Validator::kCycleOr: return Checked<InRange<1, 99>>;
    }
    // An enumerator without a case ends as null, and ItmFindValidatorRow then reports its items as
    // not listed.
    return nullptr;
}

// One row per group of items that share a test; `defaults` holds one value for the
// whole group or one per item.
struct ValidatorGroup {
    // Unused places are 0 and end the list, so a group holds at most 12 items and item 0 can't be
    // listed.
    std::array<std::uint16_t, 12> items;
    Validator validator;
    // A list that is all 0 after its first value counts as one default for the group: {5, 0, 0}
    // would give 5 to every item. Per-item defaults need a nonzero value after the first, as in
    // {2, 3, 0, 1, 1027, 1}, where the third item does get 0.
    std::array<std::uint32_t, 12> defaults;
};

constexpr ValidatorGroup kGroups[] = {
    {{ITM_zdmMachineID}, Validator::kModelCode, {}},
    {{ITM_zdmFuncSelectPoster, ITM_zdmFuncSelectBooklet, ITM_zdmFuncSelectPunch, ITM_zdmFuncSelectStaple,
      ITM_zdmFuncSelectBack, ITM_zdmFuncSelectChapter, ITM_zdmHFFuncSelect4, ITM_zdmHFFuncSelect5,
      ITM_zdmHFFuncSelect6, ITM_zdmHFFuncSelect7},
     Validator::kAlwaysDefault, {0}},
    {{ITM_zdmPlaneUseCMYKCyan, ITM_zdmPlaneUseCMYKMagenta, ITM_zdmPlaneUseCMYKYellow, ITM_zdmPlaneUseCMYKBlack},
     Validator::kAlwaysDefault, {1, 2, 4, 8}},
    {{ITM_zdmActionStoredPrn}, Validator::kAlwaysDefault, {8}},
    {{ITM_zdmZUNTVer}, Validator::kModelVersion, {}},
    {{ITM_zdmPunchType, ITM_zdmStapleType, ITM_zdmBackCoverType, ITM_zdmColorMatching, ITM_zdmICMType,
      ITM_zdmColorMode, ITM_zdmAutoCorrectPhoto, ITM_zdmCosmeticLine, ITM_zdmRemotePrint, ITM_zdmAddressType,
      ITM_zdmPassMode},
     Validator::kSupportedOr, {0}},
    {{ITM_zdmICMIntent, ITM_zdmColorMatchingMode, ITM_zdmTelLine}, Validator::kSupportedOr, {1}},
    {{ITM_zdmCoverMediaType, ITM_zdmBackCoverMediaType, ITM_zdmMPInputMediaType, ITM_zdmChapterMediaType},
     Validator::kSupportedOr, {1}},
    {{ITM_zdmBackCoverInputTray}, Validator::kKnownTrayOr, {7}},
    {{ITM_zdmSaturation, ITM_zdmColorBalanceR, ITM_zdmColorBalanceG, ITM_zdmColorBalanceB}, Validator::kBalanceOr, {0}},
    {{ITM_zdmGammaC, ITM_zdmGammaM, ITM_zdmGammaY, ITM_zdmGammaK}, Validator::kGammaOr, {5}},
    {{ITM_zdmSeparationSheetCycle}, Validator::kCycleOr, {1}},
    {{ITM_zdmTelNo}, Validator::kAlwaysKept, {}},
    {{ITM_zdmSkipCount, ITM_zdmPrintSpeed, ITM_zdmDitherEDType, ITM_zdmTonerSaveDensityType, ITM_zdmPaperFitType,
      ITM_zdmSpoolType},
     Validator::kAlwaysDefault, {2, 3, 0, 1, 1027, 1}},
};

// The groups laid out as the table of rows in item order.
struct ValidatorTable {
    // Indexed by the item number itself; a slot that no group fills keeps a null validator, the
    // mark of an unlisted item.
    std::array<ValidatorRow, kLastCheckedItem + 1> byItem{};

    ValidatorTable() {
        for (const ValidatorGroup& group : kGroups) {
            // A group whose defaults after the first are all 0 has one default for all.
            const bool oneDefault =
                std::all_of(group.defaults.begin() + 1, group.defaults.end(), [](auto d) { return d == 0; });
            // The item number is used as an index without a test, so a listed item must not exceed
            // kLastCheckedItem. If two groups name the same item, the later group wins.
            for (std::size_t i = 0; i < group.items.size() && group.items[i]; ++i)
                byItem[group.items[i]] = {group.items[i], ValidatorFunction(group.validator),
                                          group.defaults[oneDefault ? 0 : i]};
        }
    }
};

// Built at the first call and kept until the program ends, so row pointers handed out stay valid.
const ValidatorTable& Table() {
    static const ValidatorTable table;
    return table;
}

}  // namespace

const ValidatorRow* ItmFindValidatorRow(std::uint16_t item) {
    if (item > kLastCheckedItem) return nullptr;
    const ValidatorRow& row = Table().byItem[item];
    return row.validator ? &row : nullptr;
}

void ItmCheckAllItems(DevmodeRecord* record, DriverContext* ctx, std::int32_t mode) {
    // Item reads and writes go to the context's record, so it is switched for the pass and put
    // back on every way out.
    RecordScope scope(ctx, record);
    if (!scope) return;
    for (std::uint16_t id = kFirstCheckedItem; id <= kLastCheckedItem; ++id) {
        ItemDescriptor* descriptor = ItmFindDescriptor(ctx, id);
        if (!descriptor) continue;
        // Read when the item's turn comes, so it already shows what the repair of a lower item
        // wrote into it.
        const std::uint64_t value = ItmReadMember(ctx, descriptor);
        // kCheckNoActiveNode stops here too: an item whose option has no active node keeps its
        // value and never reaches a validator.
        if (ItmCheckAndRepairValue(id, value, ctx) != kCheckNoOption) continue;
        if (const ValidatorRow* row = ItmFindValidatorRow(id))
            row->validator(id, static_cast<std::uint32_t>(value), descriptor, row->defaultValue, mode, ctx);
    }
}

void ItmRunCheckPass(DevmodeRecord* record, DriverContext* ctx, std::int32_t mode) {
    ItmCheckAllItems(record, ctx, mode);
}

/*
 * Moves colour and quality settings between caller-supplied 32-byte status records and the items
 * held in the DriverContext. ColourSet, ColourVerify and ColourGet switch on the status number; a
 * number without a case of its own goes through BaseItem, which names its item or refuses it. A
 * set checks record values and then writes items, a verify compares the record with what the items
 * hold now, and a get fills the record. For the signed adjustments and the balance, set and verify
 * both go through ApiItemForAdjustObject, so they have to agree on the item it picks.
 */
#include "status/colour_status.h"

#include "api/api_helpers.h"
#include "api/api_state.h"
#include "caps/caps_handlers.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules/action_lists.h"
#include "settingsfiles/quality_lists.h"
#include "status/record_fields.h"
#include "status/single_value.h"
#include "status/status_table.h"
#include "validation/value_checks.h"
#include "zunt/api/zuntdrv_api.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace zunt::api {
namespace {

// Every record of these statuses has 32 bytes.
constexpr auto kRecordSize = static_cast<std::int32_t>(sizeof(StatusAdjustRecord));
// ColourGet answers kRecordSize for each status it knows, so a record type that grows must stop
// the build here instead of giving callers a wrong size.
static_assert(sizeof(StatusPlaneRecord) == kRecordSize && sizeof(StatusColorBalanceRecord) == kRecordSize &&
              sizeof(StatusMacroRecord) == kRecordSize && sizeof(StatusSwitchRecord) == kRecordSize);

// The fields of the public records, by offset.
constexpr std::size_t kPlaneAt[4] = {offsetof(StatusPlaneRecord, cyan), offsetof(StatusPlaneRecord, magenta),
                                     offsetof(StatusPlaneRecord, yellow), offsetof(StatusPlaneRecord, black)};
// The one adjustment field that SetAdjust and ColourVerify read; the object class fields below are
// only filled, by ColourGet.
constexpr std::size_t kAdjustValue = offsetof(StatusAdjustRecord, value);
// The adjustment of each object class: text, line, image.
constexpr std::size_t kAdjustObjectAt[3] = {offsetof(StatusAdjustRecord, text), offsetof(StatusAdjustRecord, line),
                                            offsetof(StatusAdjustRecord, image)};
using Balance = StatusColorBalanceRecord;
// Red, green and blue of the page and of each object class (text, line, image).
constexpr std::size_t kBalanceAt[3] = {offsetof(Balance, red), offsetof(Balance, green), offsetof(Balance, blue)};
// The first index is the object number handed to ApiGetItemVariant, the second the colour in the
// order of kBalanceAt. Both orders must stay in step with the loops of ColourGet.
constexpr std::size_t kObjectBalanceAt[3][3] = {
    {offsetof(Balance, textRed), offsetof(Balance, textGreen), offsetof(Balance, textBlue)},
    {offsetof(Balance, lineRed), offsetof(Balance, lineGreen), offsetof(Balance, lineBlue)},
    {offsetof(Balance, imageRed), offsetof(Balance, imageGreen), offsetof(Balance, imageBlue)}};
// With switchOn set only userPrintMacro counts; with it clear, printMacro and balanceMacro count
// as far as the printer offers them.
constexpr std::size_t kPrintMacro = offsetof(StatusMacroRecord, printMacro),
                      kBalanceMacro = offsetof(StatusMacroRecord, balanceMacro),
                      kUserMacro = offsetof(StatusMacroRecord, userPrintMacro),
                      kMacroSwitch = offsetof(StatusMacroRecord, switchOn);
constexpr std::size_t kTonerValue = offsetof(StatusSwitchRecord, value),
                      kTonerSwitch = offsetof(StatusSwitchRecord, switchOn);
constexpr std::uint32_t kUserMacroQuality = 160;  // the user's own quality settings (entry 128)
constexpr std::uint32_t kNoMacro = 32;             // macros are numbered from 32 (quality entry 0)
constexpr std::uint32_t kColourModePerImage = 255;

std::uint32_t F(const void* r, std::size_t at) { return RecordU32(r, at); }
// Copied byte by byte, so the record needs no particular alignment. The result is signed: the
// bytes FB FF read as -5.
std::int16_t I16(const void* r, std::size_t at) {
    std::int16_t v = 0;
    std::memcpy(&v, static_cast<const std::uint8_t*>(r) + at, 2);
    return v;
}
void PutI16(void* r, std::size_t at, std::int64_t v) {
    // Only the low 16 bits survive, so a sign-extended -5 from an item becomes the field value -5
    // again.
    const auto s = static_cast<std::int16_t>(v);
    std::memcpy(static_cast<std::uint8_t*>(r) + at, &s, 2);
}
std::uint32_t Raw(DriverContext* ctx, std::uint16_t item) {
    return static_cast<std::uint32_t>(ItmGetRawValue(ctx, item));
}
// A signed record value as the item's stored value (the check and the write see the
// same sign-extended number).
std::uint64_t Signed(std::int16_t v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); }
bool Check(DriverContext* ctx, std::uint16_t item, std::uint64_t value) { return ItmCheckValue(item, value, ctx) == 1; }
void Write(DriverContext* ctx, std::uint16_t item, std::uint64_t value) { ItmSetRawValue(ctx, item, value); }
// A capability handler asked directly (no support or feature test) answers.
bool HandlerAnswers(DriverContext* ctx, std::uint32_t id) {
    // The null buffer asks without fetching data; both 0 and -1 count as no answer.
    const std::int32_t n = CapsHandleById(ctx, id, nullptr);
    return n != -1 && n != 0;
}

// Zero means that the status is no single-value adjustment. ColourSet, ColourVerify and ColourGet
// rely on it in their default cases, so a new adjustment status needs a row here to be reachable.
std::uint16_t BaseItem(std::uint32_t id) {
    switch (id) {
        case 39: return ITM_zdmColorMode;
        case 40: return ITM_zdmBrightness;
        case 41: return ITM_zdmContrast;
        case 42: return ITM_zdmSaturation;
        case 46: return ITM_zdmQualityFuncColorRevision;
        case 267: return ITM_zdmICMIntent;
        case 269: return ITM_zdmColorMatchingMode;
        default: return 0;
    }
}

// Statuses 267 and 269 answer only while their capability does.
bool AdjustGetGate(DriverContext* ctx, std::uint32_t id) {
    // SetAdjust asks for the same capabilities but also looks at ITM_zdmColorMatching, so a status
    // can be readable while setting it is refused.
    if (id == 267) return ApiCapabilityAnswers(ctx, 278);
    if (id == 269) return ApiCapabilityAnswers(ctx, 281);
    return true;
}

// Colour mode 255 (per object, images only) needs the printer to list it.
bool ColourMode255Allowed(DriverContext* ctx) {
    const std::int32_t n = CapsHandleById(ctx, 61, nullptr);
    if (n <= 0) return false;
    // The first call gave the length and this buffer receives the list, zeroed and with one spare
    // element.
    std::vector<std::uint32_t> modes(static_cast<std::size_t>(n) + 1, 0);
    const std::int32_t got = CapsHandleById(ctx, 61, modes.data());
    if (got <= 0) return false;
    // Only filled entries are searched: with 5 announced and 3 delivered, 3 remain and the zeroed
    // rest is cut off.
    modes.resize(static_cast<std::size_t>(std::min(got, n)));
    if (std::find(modes.begin(), modes.end(), kColourModePerImage) == modes.end()) return false;
    // The object matters only while ITM_zdmAdjustMode is 1. Mode 1 with object 0 (text) is
    // refused, mode 1 with object 2 (image) passes, and another mode passes whatever the object.
    return !(Raw(ctx, ITM_zdmAdjustMode) == 1 && Raw(ctx, ITM_zdmAdjustObject) != 2);
}

// Checks the value against the base item but writes it to the item that ApiItemForAdjustObject
// picks. For status 269 the profile limit moves with the number of profiles: with 3 of them, 200
// to 202 pass that test and 203 is refused.
std::int32_t SetAdjust(DriverContext* ctx, std::uint32_t id, const void* r) {
    const std::uint16_t base = BaseItem(id);
    // The two statuses exclude each other: 267 needs ITM_zdmColorMatching to be nonzero, 269 needs
    // it to be zero.
    if (id == 267 && (!ApiCapabilityAnswers(ctx, 278) || !Raw(ctx, ITM_zdmColorMatching))) return -1;
    if (id == 269 && (!ApiCapabilityAnswers(ctx, 281) || Raw(ctx, ITM_zdmColorMatching))) return -1;
    const std::int16_t v = I16(r, kAdjustValue);
    if (!Check(ctx, base, Signed(v))) return -1;
    if (id == 39 && static_cast<std::uint16_t>(v) == kColourModePerImage && !ColourMode255Allowed(ctx)) return -1;
    // Values from 200 name the user's colour-matching profiles.
    if (id == 269 && v >= 200 + ApiGetProfileCount(ctx)) return -1;
    Write(ctx, ApiItemForAdjustObject(ctx, base), Signed(v));
    return 1;
}

// The plane values are four on/off style items with consecutive numbers, in the order of kPlaneAt.
// At least one must be nonzero, since a record that selects no plane is refused.
std::int32_t SetPlanes(DriverContext* ctx, const void* r) {
    const std::uint32_t planes[4] = {F(r, kPlaneAt[0]), F(r, kPlaneAt[1]), F(r, kPlaneAt[2]), F(r, kPlaneAt[3])};
    if (std::all_of(std::begin(planes), std::end(planes), [](std::uint32_t p) { return p == 0; })) return -1;
    for (int i = 0; i < 4; ++i)
        if (!Check(ctx, static_cast<std::uint16_t>(ITM_zdmPlaneUseCMYKCyan + i), planes[i])) return -1;
    // Written in a second loop, after all four checks, so a refused plane leaves no half-changed
    // set behind.
    for (int i = 0; i < 4; ++i) Write(ctx, static_cast<std::uint16_t>(ITM_zdmPlaneUseCMYKCyan + i), planes[i]);
    return 1;
}

// All three colours are checked before the first is written. The check uses the base items, the
// write the items of the object being adjusted.
std::int32_t SetBalance(DriverContext* ctx, const void* r) {
    for (int i = 0; i < 3; ++i)
        if (!Check(ctx, static_cast<std::uint16_t>(ITM_zdmColorBalanceR + i), Signed(I16(r, kBalanceAt[i])))) return -1;
    for (int i = 0; i < 3; ++i)
        Write(ctx, ApiItemForAdjustObject(ctx, static_cast<std::uint16_t>(ITM_zdmColorBalanceR + i)),
              Signed(I16(r, kBalanceAt[i])));
    return 1;
}

// Tells which macro fields of a status 262 record count. Set, verify and get must all use it, or
// they would disagree on which fields to ignore.
struct MacroOffer {
    bool print, balance;  // the printer lists print macros (item 177), balance macros (178)
};
MacroOffer Macros(DriverContext* ctx) { return {HandlerAnswers(ctx, 266), HandlerAnswers(ctx, 268)}; }

// Takes one of two paths by the record's switch: on selects a user print macro, off selects the
// print and balance macros that the printer offers. In both paths the checks come before the items
// are written.
std::int32_t SetMacro(DriverContext* ctx, const void* r) {
    const std::uint16_t function = ApiFindFunctionSelect(262);
    if (!function) return -1;
    const MacroOffer offer = Macros(ctx);
    const std::uint32_t on = F(r, kMacroSwitch), print = F(r, kPrintMacro), balance = F(r, kBalanceMacro),
                        user = F(r, kUserMacro);
    if (on) {
        if (!Check(ctx, ITM_zdmUserPrintMacro, user)) return -1;
        // Entry 160 - 32 = 128 holds the user's own settings. It is saved here, not applied, and
        // the availability test of the other macros is skipped.
        if (user == kUserMacroQuality) {
            UlistSaveQuality(ctx, 128);
        } else {
            if (!ApiIsItemAvailable(ctx, ITM_zdmUserPrintMacro)) return -1;
            // Macro 35 applies quality entry 35 - 32 = 3. The subtraction is unsigned, so it
            // counts on macro numbers of 32 or more.
            UlistApplyQuality(ctx, static_cast<std::int32_t>(user - kNoMacro));
        }
        Write(ctx, function, on);
        Write(ctx, ITM_zdmUserPrintMacro, user);
        // On a printer with balance macros only, the balance macro is reset so that it does not
        // stay selected beside the user macro.
        if (!offer.print && offer.balance) Write(ctx, ITM_zdmBalanceMacro, kNoMacro);
        return 1;
    }
    if (offer.print && !Check(ctx, ITM_zdmPrintMacro, print)) return -1;
    if (offer.balance && !Check(ctx, ITM_zdmBalanceMacro, balance)) return -1;
    Write(ctx, function, 0);
    if (offer.print) Write(ctx, ITM_zdmPrintMacro, print);
    if (!offer.balance) return 1;
    // ITM_wdmUIStart stays 1 while the user macro is reset and the media type actions run, and
    // returns to 0 before the balance macro is written. Keep both writes around the loop, with no
    // return in between.
    Write(ctx, ITM_wdmUIStart, 1);
    Write(ctx, ITM_zdmUserPrintMacro, kNoMacro);
    // The walk does not stop at the first match: each media type node in the list has its actions
    // run. Without a description the step is skipped.
    if (ctx->description)
        for (const OptionNode* node = DescLink<OptionNode>(ctx->description->optionList); node;
             node = DescLink<OptionNode>(node->next))
            if (node->itemId == ITM_zdmMediaType) RuleRunNodeActions(node, ctx);
    Write(ctx, ITM_wdmUIStart, 0);
    Write(ctx, ITM_zdmBalanceMacro, balance);
    // The user macro is read back after the actions instead of being taken as the 32 written
    // above; if it still is 32, entry 0 is applied.
    if (balance == kNoMacro) UlistApplyQuality(ctx, static_cast<std::int32_t>(Raw(ctx, ITM_zdmUserPrintMacro) - kNoMacro));
    return 1;
}

std::int32_t SetTonerSave(DriverContext* ctx, const void* r) {
    const std::int32_t allowed = CapsHandleById(ctx, 274, nullptr);
    if (allowed == 0 || allowed == -1) return -1;
    // An answer of 2 ties toner save to the user's own macro: unless ApiIsUserMacro160 holds, the
    // set fails with the macro error.
    if (allowed == 2 && !ApiIsUserMacro160(ctx)) return SetApiLastError(ctx, kZuntDrvErrorMacroFixed), -1;
    const std::uint16_t function = ApiFindFunctionSelect(264);
    const std::uint32_t on = F(r, kTonerSwitch), value = F(r, kTonerValue);
    // Switching off neither checks nor changes the stored value. Without a function select item
    // the record's switch is ignored and only the value counts.
    if (function && !on) return Write(ctx, function, 0), 1;
    // A printer with one toner-save value takes no other.
    if (CapsHandleById(ctx, 275, nullptr) == 1) {
        // The value must already be the stored one, so there is nothing to write.
        if (value != Raw(ctx, ITM_zdmTonerSave)) return -1;
    } else {
        if (!Check(ctx, ITM_zdmTonerSave, value)) return -1;
        Write(ctx, ITM_zdmTonerSave, value);
    }
    // The switch goes last, so it is not turned on for a value that was refused.
    if (function) Write(ctx, function, on);
    return 1;
}

}  // namespace

std::int32_t ColourSet(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t*, std::int32_t) {
    switch (id) {
        case 35: return SetPlanes(ctx, record);
        case 43: return SetBalance(ctx, record);
        case 262: return SetMacro(ctx, record);
        case 264: return SetTonerSave(ctx, record);
        default: return BaseItem(id) ? SetAdjust(ctx, id, record) : -1;
    }
}

std::int32_t ColourVerify(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t*, std::int32_t) {
    // Record fields are 16 bits wide while items hold sign-extended numbers, so only the low
    // halves are compared: -5 gives 65531 on both sides.
    auto low16 = [&](std::uint16_t item) { return static_cast<std::uint16_t>(ItmGetRawValue(ctx, item)); };
    switch (id) {
        case 35:
            for (int i = 0; i < 4; ++i)
                if (F(record, kPlaneAt[i]) != Raw(ctx, static_cast<std::uint16_t>(ITM_zdmPlaneUseCMYKCyan + i)))
                    return -1;
            return 1;
        case 43:
            for (int i = 0; i < 3; ++i)
                if (low16(ApiItemForAdjustObject(ctx, static_cast<std::uint16_t>(ITM_zdmColorBalanceR + i))) !=
                    static_cast<std::uint16_t>(I16(record, kBalanceAt[i])))
                    return -1;
            return 1;
        case 262: {
            const MacroOffer offer = Macros(ctx);
            const std::uint32_t on = F(record, kMacroSwitch);
            if (on) {
                if (F(record, kUserMacro) != Raw(ctx, ITM_zdmUserPrintMacro)) return -1;
            } else {
                if (offer.print && F(record, kPrintMacro) != Raw(ctx, ITM_zdmPrintMacro)) return -1;
                if (offer.balance) {
                    // A balance macro of 32 ends the comparison with success, before the stored
                    // macro and the switch are looked at.
                    if (F(record, kBalanceMacro) == kNoMacro) return 1;
                    if (F(record, kBalanceMacro) != Raw(ctx, ITM_zdmBalanceMacro)) return -1;
                }
            }
            // Compared as numbers, not as on and off, so a record switch of 2 does not match a
            // stored 1.
            return on == Raw(ctx, ITM_zdmUseUserMacro) ? 1 : -1;
        }
        case 264: {
            const std::uint16_t function = ApiFindFunctionSelect(264);
            if (!function) return -1;
            const std::uint32_t on = F(record, kTonerSwitch);
            if (!on) return 1;
            return on == Raw(ctx, function) && F(record, kTonerValue) == Raw(ctx, ITM_zdmTonerSave) ? 1 : -1;
        }
        default: {
            const std::uint16_t base = BaseItem(id);
            if (!base) return -1;
            const auto value = static_cast<std::uint16_t>(I16(record, kAdjustValue));
            return low16(ApiItemForAdjustObject(ctx, base)) == value ? 1 : -1;
        }
    }
}

// A null record asks for the size alone. The gate comes first, so statuses 267 and 269 give no
// size either while their capability is silent.
std::int32_t ColourGet(DriverContext* ctx, std::uint32_t id, void* record, std::uint32_t) {
    if (!AdjustGetGate(ctx, id)) return -1;
    if (!record) return kRecordSize;
    switch (id) {
        case 35:
            for (int i = 0; i < 4; ++i)
                PutRecordU32(record, kPlaneAt[i], Raw(ctx, static_cast<std::uint16_t>(ITM_zdmPlaneUseCMYKCyan + i)));
            return kRecordSize;
        case 43:
            for (int i = 0; i < 3; ++i) {
                const auto base = static_cast<std::uint16_t>(ITM_zdmColorBalanceR + i);
                // The page value comes from the base item and the others from its variants,
                // whichever object is being adjusted. For i = 1 this fills green, textGreen,
                // lineGreen and imageGreen.
                PutI16(record, kBalanceAt[i], ItmGetRawValue(ctx, base));
                for (std::uint32_t object = 0; object < 3; ++object)
                    PutI16(record, kObjectBalanceAt[object][i],
                           ItmGetRawValue(ctx, ApiGetItemVariant(ctx, base, object)));
            }
            return kRecordSize;
        case 262: {
            const MacroOffer offer = Macros(ctx);
            PutRecordU32(record, kPrintMacro, Raw(ctx, ITM_zdmPrintMacro));
            PutRecordU32(record, kBalanceMacro, Raw(ctx, ITM_zdmBalanceMacro));
            PutRecordU32(record, kUserMacro, Raw(ctx, ITM_zdmUserPrintMacro));
            PutRecordU32(record, kMacroSwitch, Raw(ctx, ITM_zdmUseUserMacro));
            // With balance macros only, the switch is reported as off unless the user macro is
            // 160: user macro 35 with a stored switch of 1 reads as 0.
            if (!offer.print && offer.balance && Raw(ctx, ITM_zdmUserPrintMacro) != kUserMacroQuality)
                PutRecordU32(record, kMacroSwitch, 0);
            return kRecordSize;
        }
        case 264:
            PutRecordU32(record, kTonerSwitch, Raw(ctx, ITM_zdmFuncSelectTonerSave));
            PutRecordU32(record, kTonerValue, Raw(ctx, ITM_zdmTonerSave));
            return kRecordSize;
        default: {
            const std::uint16_t base = BaseItem(id);
            if (!base) return -1;
            PutI16(record, kAdjustValue, ItmGetRawValue(ctx, base));
            for (std::uint32_t object = 0; object < 3; ++object)
                PutI16(record, kAdjustObjectAt[object], ItmGetRawValue(ctx, ApiGetItemVariant(ctx, base, object)));
            return kRecordSize;
        }
    }
}

}  // namespace zunt::api

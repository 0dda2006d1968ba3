/*
 * Tests a value meant for a public field and derives paper and list indexes from the context's
 * record. A field test asks the option rules first; only when they give no verdict does it turn to
 * a fixed range or to the values ItmIsSupportedValue knows. Most tests go through Check, which
 * judges without repairing, while orientation uses the resetting check and can change the record.
 * The index helpers take no value from the caller: they read the items of the record that the
 * context points at.
 */
#include "validation/public_field_tests.h"

#include "items/item_access.h"
#include "items/item_ids.h"
#include "validation/value_checks.h"
#include "zunt/model/model_tables.h"

namespace {

// The rules' answer when an option governs the field (check code 0 or 1), else the
// fallback. The 16-bit public fields are tested as signed numbers.
template <class Fallback>
bool ByRulesOr(std::int32_t check, std::int32_t value, Fallback fallback) {
    // Only a clear verdict ends the test here. kCheckNoOption and kCheckNoActiveNode both go on to
    // the fallback, so a field whose option has no active node is treated like one without an
    // option.
    if (check == kCheckAccepted) return true;
    if (check == kCheckRejected) return false;
    return fallback(value);
}

// The step through 32 bits keeps a negative field from spreading its sign over the upper half: -4
// becomes 0x00000000FFFFFFFC, not a number with all high bits set.
std::uint64_t Bits(std::int32_t value) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)); }

bool Check(DriverContext* ctx, std::uint16_t item, std::int32_t value, bool (*fallback)(std::int32_t)) {
    return ByRulesOr(ItmCheckValueOnly(item, Bits(value), ctx), value, fallback);
}

bool Between(std::int32_t value, std::int32_t low, std::int32_t high) { return low <= value && value <= high; }

constexpr std::int32_t kFreeSizeFirst = 384;
constexpr std::int32_t kFreeSizeLast = 393;

// Only the low 16 bits of the item count. Code 384 gives index 0, 393 gives 9, and 394 gives -1.
std::int32_t FreeSizeIndexOf(std::uint64_t code) {
    const auto c = static_cast<std::uint16_t>(code);
    return c >= kFreeSizeFirst && c <= kFreeSizeLast ? c - kFreeSizeFirst : -1;
}

}  // namespace

bool DmIsKnownDefaultSource(std::int32_t value) {
    return Between(value, 1, 15) || ItmIsSupportedValue(ITM_dmDefaultSource, value);
}
bool DmIsKnownPrintQuality(std::int32_t value) { return ItmIsSupportedValue(ITM_dmPrintQuality, value); }
bool DmIsStandardResolution(std::int32_t value) { return Between(value, -4, -1); }
bool DmIsKnownPaperSize(std::int32_t value) {
    return Between(value, 1, 118) || ItmIsSupportedValue(ITM_dmPaperSize, value);
}
bool DmIsValidPaperExtent(std::int32_t value) { return value > 0; }

bool DmIsValidDefaultSource(DriverContext* ctx, std::int32_t value) {
    return Check(ctx, ITM_dmDefaultSource, value, DmIsKnownDefaultSource);
}
// This test can write: ItmCheckAndResetValue may put the option's default into the context's
// record and still report acceptance. A true result therefore doesn't prove that `value` itself
// was acceptable, and callers must expect the record's orientation to change.
bool DmIsValidOrientation(DriverContext* ctx, std::int32_t value) {
    return ByRulesOr(ItmCheckAndResetValue(ITM_dmOrientation, Bits(value), ctx), value,
                     [](std::int32_t v) { return v == 1 || v == 2; });
}
// With no verdict from the rules every size is refused; the wider DmIsKnownPaperSize is not
// consulted here.
bool DmIsValidPaperSize(DriverContext* ctx, std::int32_t value) {
    return Check(ctx, ITM_dmPaperSize, value, [](std::int32_t) { return false; });
}
bool DmIsValidFormName(DriverContext*, std::int32_t) { return true; }
bool DmIsValidPrintQuality(DriverContext* ctx, std::int32_t value) {
    return Check(ctx, ITM_dmPrintQuality, value, DmIsKnownPrintQuality);
}
bool DmIsValidDuplex(DriverContext* ctx, std::int32_t value) {
    return Check(ctx, ITM_dmDuplex, value, [](std::int32_t v) { return Between(v, 1, 3); });
}
bool DmIsValidColor(DriverContext* ctx, std::int32_t value) {
    return Check(ctx, ITM_dmColor, value, [](std::int32_t v) { return v == 1 || v == 2; });
}
bool DmIsValidTTOption(DriverContext* ctx, std::int32_t value) {
    return Check(ctx, ITM_dmTTOption, value, [](std::int32_t v) { return Between(v, 1, 4); });
}
bool DmIsValidICMMethod(DriverContext* ctx, std::int32_t value) {
    return Check(ctx, ITM_dmICMMethod, value,
                 [](std::int32_t v) { return Between(v, 1, 4) || ItmIsSupportedValue(ITM_dmICMMethod, v); });
}
bool DmIsValidICMIntent(DriverContext* ctx, std::int32_t value) {
    return Check(ctx, ITM_dmICMIntent, value,
                 [](std::int32_t v) { return v == 1 || v == 2 || ItmIsSupportedValue(ITM_dmICMIntent, v); });
}
bool DmIsValidMediaType(DriverContext* ctx, std::int32_t value) {
    return Check(ctx, ITM_dmMediaType, value,
                 [](std::int32_t v) { return Between(v, 1, 3) || ItmIsSupportedValue(ITM_dmMediaType, v); });
}
bool DmIsValidDitherType(DriverContext* ctx, std::int32_t value) {
    return Check(ctx, ITM_dmDitherType, value, [](std::int32_t v) {
        return Between(v, 1, 4) || v == 10 || ItmIsSupportedValue(ITM_dmDitherType, v);
    });
}

bool ItmIsUserPaperCode(std::uint32_t value, DriverContext* ctx) {
    return value != 0 && ItmIsCustomPaperCode(value, ctx);
}
bool ItmIsSameAsOriginal(std::uint32_t value, DriverContext*) { return value == 1024; }
bool ItmIsCustomPaperCode(std::uint32_t value, DriverContext*) {
    return (value >= kFreeSizeFirst && value <= kFreeSizeLast) || value == 448 || value == 256;
}

std::int32_t ItmGetPaperFreeSizeIndex(DriverContext* ctx) { return FreeSizeIndexOf(ItmGetRawValue(ctx, ITM_dmPaperSize)); }
std::int32_t ItmGetOutputFreeSizeIndex(DriverContext* ctx) {
    return FreeSizeIndexOf(ItmGetRawValue(ctx, ITM_zdmOutPaperSize));
}
// The watermark switch is read first, so an id still stored in zdmWmID while the switch is off
// gives -1.
std::int32_t ItmGetStampIndex(DriverContext* ctx) {
    if (ItmGetRawValue(ctx, ITM_zdmFuncSelectWaterMark) == 0) return -1;
    return static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_zdmWmID));
}
// The macro number counts only while zdmUseUserMacro is exactly 1. The list starts at macro 135,
// so 135 gives index 0 and 160 gives 25.
std::int32_t ItmGetUserQualityIndex(DriverContext* ctx) {
    if (ItmGetRawValue(ctx, ITM_zdmUseUserMacro) != 1) return -1;
    return static_cast<std::int32_t>(ItmGetValue(ctx, ITM_zdmUserPrintMacro)) - 135;
}

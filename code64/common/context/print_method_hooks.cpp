/*
 * Answers the print-method module's notification, events and judge item from item values alone,
 * keeping no state between calls.
 */
#include "context/print_method_hooks.h"

#include "items/item_access.h"
#include "items/item_ids.h"

namespace {

constexpr std::uint32_t kEventQueryTrayDetails = 21, kEventListAllResolutions = 30, kEventSmallFitPaper = 54;
constexpr std::uint16_t kJudgeCopiesBelowCycle = 1404;

// Narrows the raw value to its low 16 bits as signed: 0xFFFF reads as -1, so it fails the copies >
// 0 test.
std::int16_t Signed16(DriverContext* ctx, std::uint16_t item) {
    return static_cast<std::int16_t>(ItmGetRawValue(ctx, item));
}

}  // namespace

std::int32_t UcfPrintMethodNotify(DriverContext* ctx, std::uint16_t code, void*) {
    if (code != kUcfNotifyCopiesToSeparationCycle) return 0;
    const std::int16_t copies = Signed16(ctx, ITM_dmCopies);
    if (copies > 0) ItmSetRawValue(ctx, ITM_zdmSeparationSheetCycle, static_cast<std::uint64_t>(copies));
    // Counts as answered even when copies is 0 or negative and the cycle stays unchanged.
    return 1;
}

std::int32_t UcfPrintMethodSettingsEvent(DriverContext*, std::uint32_t event, void* data, void*) {
    std::uint64_t answer = 0;
    switch (event) {
        case kEventQueryTrayDetails:
        case kEventSmallFitPaper: answer = 1; break;
        case kEventListAllResolutions: answer = 0; break;
        default: return 0;
    }
    if (data) static_cast<UcfAnswerEvent*>(data)->answer = answer;
    // Handled even when the answer is 0 or there is no record, which ends the module walk.
    return 1;
}

std::int32_t UcfPrintMethodJudge(DriverContext* ctx, std::uint16_t item) {
    if (item != kJudgeCopiesBelowCycle || !ctx) return 0;
    return Signed16(ctx, ITM_dmCopies) < Signed16(ctx, ITM_zdmSeparationSheetCycle) ? 1 : 0;
}

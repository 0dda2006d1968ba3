// The device mode of a settings-API handle: rebuilt, reloaded or recomputed and copied
// out, merged with a caller's device mode, and the quality settings kept and put back;
// with the small device-mode routines the status engine shares.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {

void ApiNormalizeDevmode(DriverContext* ctx, const DEVMODEW* input);
void ApiMergeDevmode(DriverContext* ctx, const DEVMODEW* input);
void ApiPrepareDevmodeRefresh(DriverContext* ctx, std::int32_t flags);
void ApiSetOsClass(DriverContext* ctx);
void ApiInitPlatformFields(DriverContext* ctx);
void ApiResetShiftItems(DriverContext* ctx);
void ApiClearMarginItems(DriverContext* ctx);
int ApiNeedsLowResolution(DriverContext* ctx);
int ApiRecomputePaperFits(DriverContext* ctx);
// The judge item that holds while a custom or output size conflicts with the printer.
inline constexpr std::uint16_t kJudgeCustomPaperConflict = 863;
// The same recomputation as ApiRecomputePaperFits; 1 when that judge holds.
int ApiRecomputePaperJudge(DriverContext* ctx);
void ApiApplyMacroQuality(DriverContext* ctx);
void ApiRunResolutionActions(DriverContext* ctx);
std::uint64_t ApiReadQualityCopyValue(DriverContext* ctx, const ItemDescriptor* item, const std::uint8_t* copy);
// The items that follow from others (resolution, source and output paper).
void ApiRefreshDerivedItems(DriverContext* ctx);
// Whether an incoming device mode may be merged: its own sizes say how long it is, and
// they must be the driver's (a refused one is never read further).
bool ApiCheckIncomingDevmode(const void* input);

std::int32_t GetDevmodeCore(DriverContext* ctx, std::int32_t flags, void* out);
std::int32_t GetDevmodeExCore(DriverContext* ctx, std::int32_t flags, void* out, const void* in);

}  // namespace zunt::api

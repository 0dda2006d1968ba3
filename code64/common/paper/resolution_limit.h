// The resolution limit: above 600 dpi the page in dots may be larger than the
// rendering path takes, and the resolution then has to come down.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Dot limits of the rendering paths.
inline constexpr std::int64_t kDotLimit16 = 30708;  // the 16-bit path and the scaled page
inline constexpr std::int64_t kDotLimit32 = 32124;  // the 32-bit path

// 0 when the current resolution may stay, else the resolution to use (600, or a lower
// locked one). The resolution item is dmPrintQuality (viaResolutionItem 0) or
// zdmDstResolutionW (1); the resolution and paper items are recomputed on the way, and
// a resolution lock writes the locked resolution into the resolution item. Check
// variant 1 compares the resolution before the lock as "at most" instead of "equal".
std::uint16_t JudgeComputeResolutionLimit(DriverContext* ctx, std::int32_t viaResolutionItem,
                                          std::int32_t checkVariant);
std::uint16_t JudgeGetResolutionLimit(DriverContext* ctx, std::int32_t viaResolutionItem);

// The page tests on the stored paper items.
std::int32_t JudgeDstPaperFits(DriverContext* ctx);
std::int32_t JudgeDstPaperFitsWide(DriverContext* ctx);
std::int32_t JudgeSrcPaperFitsWide(DriverContext* ctx);
// The input page with the zoom or the poster enlargement applied, within the 16-bit
// limit. Computed in 64 bits: no zoom or poster factor wraps a page into "fits".
std::int32_t JudgeScaledPaperFits(DriverContext* ctx);

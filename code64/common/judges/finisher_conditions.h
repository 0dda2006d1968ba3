// Finisher conditions: whether the installed finisher can staple or punch the output
// paper at the requested position, given how the selected tray feeds it and how the
// printed image lies on the sheet, and which edge the finishing goes along.
#pragma once
#include "judges/finisher_families.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

// Staple type codes (stored zdmStapleType, compared as 16-bit values).
namespace staple {
inline constexpr std::uint16_t k21 = 0x21, k22 = 0x22, k31 = 0x31, k32 = 0x32;
inline constexpr std::uint16_t k41 = 0x41, k42 = 0x42, k43 = 0x43, k44 = 0x44;
}  // namespace staple

// Installed, the paper listed (relaxed) and held unturned by the selected tray; for
// Type14, papers 7, 13 and 93 never.
std::int32_t JudgePortSet(DriverContext* ctx, FinFamily family);
// Installed, the paper listed (relaxed), not large, and held turned.
std::int32_t JudgeLandSet(DriverContext* ctx, FinFamily family);
std::int32_t JudgeStaplePossible(DriverContext* ctx, FinFamily family);
// For Quorvane, Fin50, Fin100, FinMF, FIN2 and Fin1Dom.
std::int32_t JudgePunchPossible(DriverContext* ctx, FinFamily family);
// FinBF conditions 787-791 (`id`); 0 for other ids. 792 is JudgeStaplePossible(FinBF).
std::int32_t JudgeFinBFCondition(DriverContext* ctx, std::uint16_t id);
// 0 no finisher or the paper not finishable, 1 and 2 the two edges, 3 no staple and
// no punch position applies.
std::uint16_t JudgeFinishPositionClass(DriverContext* ctx);
inline std::int32_t JudgeFinishPositionIs1(DriverContext* ctx) { return JudgeFinishPositionClass(ctx) == 1; }
inline std::int32_t JudgeFinishPositionIs2(DriverContext* ctx) { return JudgeFinishPositionClass(ctx) == 2; }

// The computed condition items (723-867): questions about the current settings that the
// rules of the printer description cannot ask by comparing stored values. The rule
// evaluator pushes JudgeEvaluate's answer for every item cell from 723 to 914.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr std::uint16_t kJudgeConditionFirst = 723;
inline constexpr std::uint16_t kJudgeConditionLast = 867;
inline constexpr std::uint16_t kJudgeRangeLast = 914;  // 868-914 answer 0

// 0 or 1. Reads the settings and changes nothing, except condition 835 (the resolution
// limit recomputes the paper-geometry items).
std::uint32_t JudgeEvaluate(DriverContext* ctx, std::uint16_t id);
// Condition 819: 1 when the printed sheet lies landscape (ItmIsEffectiveLandscape).
std::int32_t JudgeIsEffectiveLandscape(DriverContext* ctx);
// Conditions 726 and 727.
std::int32_t JudgeAlwaysFalse(DriverContext* ctx);

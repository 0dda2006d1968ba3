/*
 * Gives a resolution limit of 0 whatever the arguments are.
 */
#include "judges/judge_seams.h"

std::uint16_t JudgeGetResolutionLimitForCheck(DriverContext*, std::int32_t) { return 0; }

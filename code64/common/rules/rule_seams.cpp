#include "rules/rule_seams.h"

std::uint16_t JudgeGetResolutionLimitForCheck(DriverContext*, std::int32_t) { return 0; }

void UiFocusPageControl(DriverContext*, const PageRecord*, std::uint16_t) {}

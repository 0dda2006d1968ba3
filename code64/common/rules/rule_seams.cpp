#include "rules/rule_seams.h"

std::int32_t JudgeEvaluate(DriverContext*, std::uint16_t) { return 0; }

void UiFocusPageControl(DriverContext*, const PageRecord*, std::uint16_t) {}

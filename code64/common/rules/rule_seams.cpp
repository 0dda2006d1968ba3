/*
 * Accepts the rules' focus requests and does nothing with them.
 */
#include "rules/rule_seams.h"

void UiFocusPageControl(DriverContext*, const PageRecord*, std::uint16_t) {}

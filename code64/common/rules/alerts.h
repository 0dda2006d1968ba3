// Alerts of an option: the first alert whose condition holds. An alert entry without
// a condition never holds (unlike an action entry, which then always runs).
#pragma once
#include "description/image.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

// The first entry of the list whose condition evaluates non-zero; null when none.
const AlertEntry* RuleFindActiveAlert(const AlertEntry* list, DriverContext* ctx);
// Its message id; 0 when none.
std::uint16_t RuleFirstTrueValue(const AlertEntry* list, DriverContext* ctx);
// RuleFirstTrueValue over the alerts of the node's rules; 0 without them.
std::uint16_t RuleGetActiveAlert(const OptionNode* node, DriverContext* ctx);

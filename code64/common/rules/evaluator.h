// The condition evaluator: runs one compiled condition program of the printer
// description against the settings of a context, on the context's evaluation stack.
#pragma once
#include "description/builder.h"
#include "description/image.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

using zunt::desc::ConditionCell;

// Cells of the evaluation stack that every context with a description owns.
inline constexpr std::uint16_t kRuleStackCells = 256;

// The program a rule-area link names (null for no program).
inline const ConditionCell* RuleProgram(std::uint64_t link) { return DescLink<ConditionCell>(link); }

// Allocates the context's zero-filled evaluation stack and sets its depth to 0 (a
// stack already there is kept). 0 on success, -1 without a work area or memory.
std::int32_t RuleAllocStack(DriverContext* ctx);
// Frees the stack when there is one.
void RuleFreeStack(DriverContext* ctx);

// Runs one program: its result is the value its return cell pops, unchanged (not
// reduced to 0/1). 0 for a null program, a context without a stack, an item cell
// whose item has no descriptor, a push past the stack's capacity or a pop of a value
// the program did not push. The stack is shared by nested evaluations (an item value
// may come from a computed condition that evaluates programs of its own); each run
// leaves the depth as it found it, whatever the program's shape.
std::int32_t RuleEvaluate(const ConditionCell* program, DriverContext* ctx);
inline std::int32_t RuleEvaluate(std::uint64_t programLink, DriverContext* ctx) {
    return RuleEvaluate(RuleProgram(programLink), ctx);
}

// The value an item cell pushes for item `id`: a computed condition (723-914), a
// feature module's judge hook (1260-1419), a core judge hook (1420-1451), the length
// in characters of a text item, else the option value cut to 32 bits. Null `found`
// is allowed; it receives whether the item has a descriptor.
std::int32_t RuleItemValue(DriverContext* ctx, std::uint16_t id, bool* found = nullptr);

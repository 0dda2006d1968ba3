#include "rules/evaluator.h"

#include "context/feature_modules.h"
#include "core/sys_memory.h"
#include "items/item_access.h"
#include "judges/judge_evaluate.h"
#include "rules/judge_hooks.h"

#include <cstring>

using namespace zunt::desc;

std::int32_t RuleAllocStack(DriverContext* ctx) {
    if (!ctx || !ctx->work) return -1;
    ContextWorkArea& w = *ctx->work;
    if (!w.conditionStack) {
        w.conditionStack = SysAllocZeroed(kRuleStackCells * sizeof(std::int32_t));
        if (!w.conditionStack) return -1;
    }
    w.conditionDepth = 0;
    return 0;
}

void RuleFreeStack(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    SysFreeMemory(ctx->work->conditionStack);
    ctx->work->conditionStack = nullptr;
    ctx->work->conditionDepth = 0;
}

namespace {

constexpr std::uint16_t kComputedFirst = 723, kComputedLast = 914;
constexpr std::uint16_t kModuleHookFirst = 1260, kModuleHookLast = 1419;

// One run's view of the shared stack. It may pop only what this run pushed (the values
// below belong to the evaluation that called it), may not push past the capacity, and
// puts the depth back when the run ends, so a program that leaves values behind (the
// validator counts '!' as taking two values, the evaluator pops one) cannot make the
// stack creep towards its end over many evaluations.
class StackFrame {
public:
    explicit StackFrame(ContextWorkArea& work)
        : work_(work), cells_(static_cast<std::int32_t*>(work.conditionStack)), base_(work.conditionDepth) {}
    ~StackFrame() { work_.conditionDepth = base_; }
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

    bool Push(std::int32_t value) {
        if (work_.conditionDepth >= kRuleStackCells) return false;
        cells_[work_.conditionDepth++] = value;
        return true;
    }
    bool Pop(std::int32_t& value) {
        if (work_.conditionDepth <= base_ || work_.conditionDepth > kRuleStackCells) return false;
        value = cells_[--work_.conditionDepth];
        return true;
    }

private:
    ContextWorkArea& work_;
    std::int32_t* cells_;
    const std::uint16_t base_;
};

// The result of a binary operator; a is the value below the top, b the top.
std::int32_t Apply(std::uint16_t op, std::int32_t a, std::int32_t b) {
    const auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
    switch (op) {
    case kOpEqual: return ua == ub;
    case kOpNotEqual: return ua != ub;
    case kOpAnd: return ua != 0 && ub != 0;
    case kOpOr: return ua != 0 || ub != 0;
    case kOpGreater: return ua > ub;
    case kOpLess: return ua < ub;
    case kOpGreaterEqual: return ua >= ub;
    case kOpLessEqual: return ua <= ub;
    default: return 0;
    }
}

// Characters of a text item's text before its terminator; 0 when the buffer (as many
// characters as the member has bytes) cannot be had.
std::int32_t TextLength(DriverContext* ctx, const ItemDescriptor* item) {
    const std::size_t capacity = ItmTypeSize(item->type);
    if (capacity == 0) return 0;
    SysMemoryPtr<WCHAR> buffer(static_cast<WCHAR*>(SysAllocZeroed(capacity * sizeof(WCHAR))));
    if (!buffer) return 0;
    ItmGetString(ctx, item, buffer.get(), capacity);
    std::size_t n = 0;
    while (n < capacity && buffer.get()[n]) ++n;
    return static_cast<std::int32_t>(n);
}

}  // namespace

std::int32_t RuleItemValue(DriverContext* ctx, std::uint16_t id, bool* found) {
    const ItemDescriptor* item = ItmFindDescriptor(ctx, id);
    if (found) *found = item != nullptr;
    if (!item) return 0;
    const auto itemId = static_cast<std::uint16_t>(item->id);
    if (itemId >= kComputedFirst && itemId <= kComputedLast) return JudgeEvaluate(ctx, itemId);
    if (itemId >= kModuleHookFirst && itemId <= kModuleHookLast) return UcfEvaluateJudgeHook(ctx, itemId);
    if (itemId >= kJudgeHookCoreFirst && itemId <= kJudgeHookCoreLast) return JudgeCoreHook(ctx, itemId);
    const std::uint32_t type = ItmTypeValueType(item->type);
    if (type == kValueNarrowString || type == kValueWideString) return TextLength(ctx, item);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ItmGetValue(ctx, itemId)));
}

std::int32_t RuleEvaluate(const ConditionCell* program, DriverContext* ctx) {
    if (!program || !ctx || !ctx->work || !ctx->work->conditionStack) return 0;
    StackFrame stack(*ctx->work);
    // The last item read and its value: cells that name the same item again, with only
    // constants and operators between, reuse it.
    bool cached = false;
    std::uint16_t cachedId = 0;
    std::int32_t cachedValue = 0;
    // Programs come from a checked image: they start 4-byte aligned and end with the
    // return cell. Cells are still copied out rather than read through the pointer.
    for (const auto* at = reinterpret_cast<const std::uint8_t*>(program);; at += sizeof(ConditionCell)) {
        ConditionCell cell;
        std::memcpy(&cell, at, sizeof cell);
        switch (cell.kind) {
        case kCellItem: {
            if (!cached || cachedId != cell.argument) {
                bool found = false;
                const std::int32_t value = RuleItemValue(ctx, cell.argument, &found);
                if (!found) return 0;
                cached = true;
                cachedId = cell.argument;
                cachedValue = value;
            }
            if (!stack.Push(cachedValue)) return 0;
            break;
        }
        case kCellConstant:
            if (!stack.Push(cell.argument)) return 0;
            break;
        case kCellOperator: {
            std::int32_t a = 0, b = 0;
            if (cell.argument == kOpEnd) return stack.Pop(b) ? b : 0;
            if (cell.argument == kOpNot) {
                if (!stack.Pop(b) || !stack.Push(b == 0)) return 0;
            } else if (cell.argument >= kOpEqual && cell.argument <= kOpLessEqual) {
                if (!stack.Pop(b) || !stack.Pop(a) || !stack.Push(Apply(cell.argument, a, b))) return 0;
            }
            break;
        }
        default: break;  // other kinds are skipped
        }
    }
}

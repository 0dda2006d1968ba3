/*
 * Compiles rule expressions into postfix cell programs and resolves the words by which one rule
 * refers to another. RuleReadToken moves the buffer's read position forward token by token; the
 * compiler writes operands as they come and puts each operator behind its right operand. The
 * program of a named Judge is copied in place. The compiler does not check that the result reduces
 * to one value, so a caller runs RuleValidateProgram afterwards.
 */
#include "description/rule_expression.h"

#include "description/char_class.h"
#include "description/symbols.h"
#include "description/value_fields.h"

#include <cstring>

namespace zunt::desc {
namespace {

// strchr also matches the terminating zero, so without the first test the end of the text would
// count as an operator.
bool IsOperatorChar(unsigned char c) { return c && std::strchr("=!&|><", c) != nullptr; }

// Operators have no precedence and apply from left to right: "A == 1 && B" becomes A, 1, ==, B,
// &&, end. Without parentheses, "A == 1 && B == 2" compares the result of the && with 2.
class ExpressionCompiler {
public:
    ExpressionCompiler(CompileContext& context, TextBuffer& value) : context_(context), value_(value) {}

    // Cells of one level; ends with the end cell, or with a group-close cell when a
    // ')' ended it.
    bool Compile(ConditionProgram& out, int nesting) {
        std::uint16_t pending = kOpNone;
        auto emitPending = [&] {
            if (pending != kOpNone) out.push_back({kCellOperator, pending});
            pending = kOpNone;
        };
        RuleToken token;
        for (;;) {
            if (out.size() > kMaxProgramCells) return Fail("the expression is too long");
            if (!RuleReadToken(value_, token)) return Fail("a name longer than 127 characters");
            switch (token.type) {
            case kTokenWord:
                if (!AppendWord(out, token.text)) return false;
                emitPending();
                break;
            case kTokenNumber: {
                std::uint32_t number = 0;
                // Unsigned arithmetic wraps without undefined behaviour, and the cell keeps the
                // low 16 bits: 70000 is stored as 4464.
                for (char c : token.text) number = number * 10u + static_cast<std::uint32_t>(c - '0');
                out.push_back({kCellConstant, static_cast<std::uint16_t>(number)});
                emitPending();
                break;
            }
            case kTokenOperator:
                emitPending();
                // Text that is no known operator, such as a single "=", gives kOpNone and emits no
                // cell. "A = 1" then leaves two values at the end, which the validator refuses.
                pending = RuleOperatorCode(token.text);
                break;
            case kTokenBracket:
                if (token.text == "(") {
                    if (nesting >= kMaxGroupNesting) return Fail("parentheses nested too deeply");
                    // The group is built apart while `pending` keeps the operator in front of it;
                    // that operator is emitted after the group's cells.
                    ConditionProgram group;
                    if (!Compile(group, nesting + 1)) return false;
                    // Without its closing mark, or its end cell when the group was cut short.
                    group.pop_back();
                    out.insert(out.end(), group.begin(), group.end());
                    break;
                }
                if (token.text == ")") {
                    emitPending();
                    // A ')' without a group ends the whole program with this cell, which the
                    // validator refuses.
                    out.push_back({kCellGroupClose, 0});
                    return true;
                }
                [[fallthrough]];
            default:
                // '{', '}', any other character or the end of the text ends the
                // expression. An operator still pending (after a group) is applied.
                emitPending();
                out.push_back({kCellOperator, kOpEnd});
                return true;
            }
        }
    }

    const char* why = nullptr;

private:
    bool Fail(const char* reason) {
        why = reason;
        return false;
    }

    bool AppendWord(ConditionProgram& out, const std::string& word) {
        // The order decides when names collide: a UI keyword hides a value name, and both hide a
        // Judge.
        if (const NamedItemRow* row = FindUiKeyword(word)) {
            out.push_back({kCellItem, row->item});
            return true;
        }
        if (const ValueSymbolRow* row = FindValueName(word)) {
            out.push_back({kCellConstant, row->option});
            return true;
        }
        std::int32_t number = context_.ruleNames.Find(kRuleJudge, word);
        const JudgeRecord* judge = number ? context_.builder.FindJudge(number) : nullptr;
        if (!judge) return Fail("a word names no UI keyword, value or earlier Judge");
        if (out.size() + judge->program.size() > kMaxProgramCells) return Fail("the expression is too long");
        // The last cell is the Judge's own end operator; copied along, it would end the outer
        // program early.
        out.insert(out.end(), judge->program.begin(), judge->program.end() - 1);
        return true;
    }

    CompileContext& context_;
    TextBuffer& value_;
};

}  // namespace

bool RuleReadToken(TextBuffer& value, RuleToken& token) {
    token.text.clear();
    ValueSkipBlanksAndLineEnds(value);
    unsigned char c = value.Peek();
    auto take = [&] {
        token.text.push_back(static_cast<char>(value.Peek()));
        ++value.pos;
    };
    if (c == 0) {
        token.type = kTokenOther;
        return true;
    }
    if (IsDigit(c)) {
        std::uint32_t end = value.pos;
        while (IsDigit(value.Peek(end - value.pos))) ++end;
        unsigned char after = value.Peek(end - value.pos);
        // Digits followed directly by another keyword character start a word, so a name may begin
        // with a digit. The loop at the end collects both kinds and needs digits to be in
        // kClassKeyword, or a number would come out empty.
        token.type = HasClass(after, kClassKeyword) ? kTokenWord : kTokenNumber;
    } else if (HasClass(c, kClassKeyword)) {
        token.type = kTokenWord;
    } else if (c == '(' || c == ')' || c == '{' || c == '}') {
        token.type = kTokenBracket;
        take();
        return true;
    } else if (IsOperatorChar(c)) {
        token.type = kTokenOperator;
        while (IsOperatorChar(value.Peek())) {
            take();
            if (token.text.size() > kMaxTokenLength) return false;
        }
        return true;
    } else {
        token.type = kTokenOther;
        take();
        return true;
    }
    while (HasClass(value.Peek(), kClassKeyword)) {
        take();
        if (token.text.size() > kMaxTokenLength) return false;
    }
    return true;
}

std::uint16_t RuleOperatorCode(std::string_view text) {
    static constexpr std::pair<std::string_view, std::uint16_t> kOperators[] = {
        {"==", kOpEqual}, {"!=", kOpNotEqual}, {"&&", kOpAnd},         {"||", kOpOr},        {"!", kOpNot},
        {">", kOpGreater}, {"<", kOpLess},     {">=", kOpGreaterEqual}, {"<=", kOpLessEqual},
    };
    for (const auto& [name, code] : kOperators)
        if (name == text) return code;
    return kOpNone;
}

std::optional<ConditionProgram> RuleCompileExpression(CompileContext& context, TextBuffer& value, const char*& why) {
    ExpressionCompiler compiler(context, value);
    ConditionProgram program;
    bool ok = compiler.Compile(program, 0);
    why = compiler.why;
    if (!ok) return std::nullopt;
    return program;
}

bool RuleValidateProgram(const ConditionProgram* program) {
    if (!program) return false;
    auto cell = program->begin();
    // For A, 1, ==, end the depth runs 1, 2, 1 and the count returned is 4.
    return RuleValidateCells([&](ConditionCell& out) {
               if (cell == program->end()) return false;
               out = *cell++;
               return true;
           }) != 0;
}

std::int32_t RuleProgramSize(const ConditionProgram& program) {
    std::size_t cells = 0;
    for (const ConditionCell& cell : program) {
        ++cells;
        if (cell.kind == kCellOperator && cell.argument == kOpEnd) break;
    }
    return static_cast<std::int32_t>(cells * sizeof(ConditionCell));
}

std::int32_t RuleParseReference(std::string_view word) {
    static constexpr std::pair<std::string_view, std::int32_t> kPrefixes[] = {
        {"Judge", kRefJudge},   {"Item", kRefItem},  {"Action", kRefAction}, {"Transact", kRefTransact},
        {"AlertAction", kRefAlertAction}, {"Alert", kRefAlert}, {"NULL", 0},
    };
    // The first matching prefix wins, so "AlertAction" has to stand before "Alert". The mask keeps
    // a large number out of the kind bits; Judge with number 12 gives 0x1000C.
    for (const auto& [prefix, kind] : kPrefixes)
        if (word.starts_with(prefix)) return kind | (RuleNumberInWord(word) & 0xFFFF);
    return kRefName;
}

std::int32_t RuleResolveReference(const CompileContext& context, std::string_view word, RuleKind kind) {
    // Indexed by RuleKind, so the order must follow that enum; it differs from the numeric order
    // of the codes, where kRefAlert is below kRefAlertAction.
    static constexpr std::int32_t kKindCodes[] = {kRefJudge, kRefItem, kRefAction, kRefTransact, kRefAlertAction, kRefAlert};
    std::int32_t reference = RuleParseReference(word);
    if (reference == kRefName) return context.ruleNames.Find(kind, word);
    // Whether a rule with that number exists is not checked here. A prefix of another kind gives 0
    // and is not tried as a name.
    if ((reference & ~0xFFFF) == kKindCodes[kind]) return reference & 0xFFFF;
    return 0;
}

}  // namespace zunt::desc

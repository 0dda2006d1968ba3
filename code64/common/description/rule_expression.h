// Tokens of the rule statements, the Judge expression compiler and its validator,
// and references from one rule to another.
#pragma once
#include "description/builder.h"
#include "description/compile_context.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zunt::desc {

enum RuleTokenType : int { kTokenOther = 0, kTokenWord = 1, kTokenNumber = 2, kTokenOperator = 3, kTokenBracket = 4 };

struct RuleToken {
    RuleTokenType type = kTokenOther;
    std::string text;  // empty Other: the end of the text
    bool AtEnd() const { return type == kTokenOther && text.empty(); }
};

// Tokens hold at most this many characters; a longer one refuses its statement
// rather than being cut into another name.
inline constexpr std::size_t kMaxTokenLength = 127;
// Limits that keep a crafted expression from exhausting the stack or memory:
// parenthesis nesting, and program length (inlined named Judges can double a
// program per level).
inline constexpr int kMaxGroupNesting = 64;
inline constexpr std::size_t kMaxProgramCells = 16384;
// Values a program may hold on the evaluation stack at once.
inline constexpr int kMaxStackValues = 127;

// False when the token is too long.
bool RuleReadToken(TextBuffer& value, RuleToken& token);
std::uint16_t RuleOperatorCode(std::string_view text);

// Compiles from the read position. Nullopt (with `why`) when a word names nothing,
// a token is too long or a limit is passed.
std::optional<ConditionProgram> RuleCompileExpression(CompileContext& context, TextBuffer& value, const char*& why);
// Every operator but the end counts as taking two values, and the end needs exactly
// one; and, with '!' taking one value as the evaluator applies it, the program
// never holds more than kMaxStackValues values.
bool RuleValidateProgram(const ConditionProgram* program);
// The same rule over cells handed out one at a time by `next(cell)`, false past the last
// one: the number of cells through the end operator, or 0 when the program breaks the
// rule or has no end.
template <class NextCell>
std::size_t RuleValidateCells(NextCell&& next) {
    // One pass keeps two counts: `depth` counts every operator but the end as taking two
    // values; `held` follows the evaluator, whose '!' takes one value and so leaves one
    // more behind than `depth` says.
    int depth = 0;
    int held = 0;
    std::size_t count = 0;
    ConditionCell cell;
    while (next(cell)) {
        ++count;
        if (cell.kind == kCellItem || cell.kind == kCellConstant) {
            if (++depth >= kMaxStackValues + 1) return 0;
            ++held;
        } else if (cell.kind == kCellOperator) {
            if (cell.argument == kOpEnd) return depth == 1 ? count : 0;
            if (depth < 2) return 0;
            --depth;
            if (cell.argument != kOpNot) --held;
        } else {
            return 0;
        }
        if (held > kMaxStackValues) return 0;
    }
    return 0;  // no end
}
std::int32_t RuleProgramSize(const ConditionProgram& program);

enum RuleReferenceKind : std::int32_t {
    kRefJudge = 0x10000, kRefItem = 0x20000, kRefAction = 0x30000, kRefTransact = 0x40000,
    kRefAlert = 0x50000, kRefAlertAction = 0x60000, kRefName = 0x70000,
};
// kind | number, 0 for NULL, kRefName for a word with no rule prefix.
std::int32_t RuleParseReference(std::string_view word);
// The number of the rule of `kind` that the word names, or 0 (no reference).
std::int32_t RuleResolveReference(const CompileContext& context, std::string_view word, RuleKind kind);

}  // namespace zunt::desc

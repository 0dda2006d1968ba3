// Tokens of the rule statements, the Judge expression compiler and its validator,
// and references from one rule to another.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "description/builder.h"
#include "description/compile_context.h"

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

// State shared by the statement handlers during one compile.
#pragma once
#include "description/builder.h"
#include "description/compile.h"
#include "description/scanner.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zunt::desc {

enum RuleKind : int { kRuleJudge = 0, kRuleItem = 1, kRuleAction = 2, kRuleTransact = 3, kRuleAlertAction = 4, kRuleAlert = 5 };

// Names given to rule blocks ("*Judge 12=Res600"), per kind, in file order. They
// belong to one compile; a lookup takes the first entry of a name.
class RuleNames {
public:
    void Add(RuleKind kind, std::string_view name, std::int32_t number);
    std::int32_t Find(RuleKind kind, std::string_view name) const;

private:
    // The first number of each name.
    std::array<std::unordered_map<std::string, std::int32_t>, 6> lists_;
};

struct CompileContext {
    DescriptionBuilder& builder;
    StatementRecord& statement;
    const DescCompileOptions& options;
    RuleNames ruleNames;
    const char* reason = nullptr;
    bool ignored = false;     // the reason says why the statement was passed over
    std::string reasonText;   // a reason made for this statement

    // Handlers return 1 when the statement was taken, 0 when refused.
    int Refuse(const char* why) {
        reason = why;
        return 0;
    }
    // A statement passed over by rule, with the reason made for it.
    int Ignore(std::string why) {
        reasonText = std::move(why);
        reason = reasonText.c_str();
        ignored = true;
        return 0;
    }
};

// 0 when a handler took the statement, 3 otherwise.
int DescDispatchStatement(CompileContext& context);

// Name tables: the value of a listed name, else the end row's value. The rows keep their
// names and a table its rows' place in one pool, so no table holds an address.
struct NameRow {
    char name[20];
    int value;
};
struct NameTable {
    std::uint16_t start;  // the first row's place in the pool of name rows
    std::uint16_t count;
    int endValue;
};
int DescLookupName(const NameTable& table, std::string_view name);
extern const NameTable kBooleanNames, kUiTypeNames, kStringTypeNames, kStringDisplayNames, kCommandEntryNames,
    kCommandTypeNames, kCommandGroupNames, kAlertIconNames, kAlertButtonNames, kAlertKindNames;

// Handlers.
int HandleFileVersion(CompileContext& context);
int HandleOpenUi(CompileContext& context);
int HandleCloseUi(CompileContext& context);
int HandleNumericValue(CompileContext& context);
int HandleStringValue(CompileContext& context);
int HandlePageValue(CompileContext& context);
int HandlePageMmValue(CompileContext& context);
int HandleSlotPaper(CompileContext& context);
int HandleOptionCommand(CompileContext& context);
int HandleCommandGroup(CompileContext& context);
int HandleDeviceFonts(CompileContext& context);
int HandleFontCartridge(CompileContext& context);
int HandleTtfs(CompileContext& context);
int HandleCommandString(CompileContext& context);
int HandleJudge(CompileContext& context);
int HandleItem(CompileContext& context);
int HandleAction(CompileContext& context);
int HandleTransact(CompileContext& context);
int HandleAlertAction(CompileContext& context);
int HandleAlert(CompileContext& context);
int HandleExclusive(CompileContext& context);
int HandleUiResDllName(CompileContext& context);
int HandleExcDepDllName(CompileContext& context);
int HandleOptionLine(CompileContext& context);
int HandleDefaultLine(CompileContext& context);

// Digits of a word up to its end, a blank or '='; any '-' before that makes it
// negative ("Judge12" 12, "12=PaperRules" 12).
std::int32_t RuleNumberInWord(std::string_view word);

}  // namespace zunt::desc

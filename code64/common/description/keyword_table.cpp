// The keyword dispatch and the name tables of the description's words.
#include "description/compile_context.h"

#include <iterator>

namespace zunt::desc {
namespace {

constexpr NameRow kBooleanRows[] = {{"True", 1}, {"False", 0}};
constexpr NameRow kUiTypeRows[] = {{"PickOne", kTypePickOne},   {"PickMany", kTypePickMany}, {"Boolean", kTypeBoolean},
                                   {"Numeric", kTypeNumeric},   {"String", kTypeString},     {"PickPage", kTypePickPage},
                                   {"PickSlot", kTypePickSlot}, {"FontTbl", kTypeFontTable}, {"Identity", kTypeIdentity},
                                   {"TypeUnknown", kTypeUnknownFlag}};
constexpr NameRow kStringTypeRows[] = {{"MultiByte", 1}, {"ASCII", 2}, {"Numeric", 4}, {"Capital", 8}, {"Small", 0x10}};
constexpr NameRow kStringDisplayRows[] = {{"Password", 0x100}, {"ShowCapital", 0x200}, {"ShowSmall", 0x400}};
constexpr NameRow kCommandEntryRows[] = {{"Command", 1}, {"Type", 2}};
constexpr NameRow kCommandTypeRows[] = {{"GroupType", 1}, {"StringType", 2}, {"FontType", 4}};
constexpr NameRow kCommandGroupRows[] = {{"JobStart", kGroupJobStart},
                                         {"JobEnd", kGroupJobEnd},
                                         {"PageStart", kGroupPageStart},
                                         {"PageEnd", kGroupPageEnd},
                                         {"DocReset", kGroupDocReset}};
constexpr NameRow kAlertIconRows[] = {{"MB_ICONEXCLAMATION", 0x30},
                                      {"MB_ICONINFORMATION", 0x40},
                                      {"MB_ICONQUESTION", 0x20},
                                      {"MB_ICONSTOP", 0x10}};
constexpr NameRow kAlertButtonRows[] = {{"MB_ABORTRETRYIGNORE", 2}, {"MB_OK", 0},    {"MB_OKCANCEL", 1},
                                        {"MB_RETRYCANCEL", 5},      {"MB_YESNO", 4}, {"MB_YESNOCANCEL", 3}};
constexpr NameRow kAlertKindRows[] = {{"AlertAtOnce", 0}, {"AlertProperty", 1}, {"AlertOkApply", 2}, {"AlertDialog", 3}};

struct KeywordRow {
    const char* keyword;
    int (*handler)(CompileContext&);
};

constexpr KeywordRow kKeywordTable[] = {
    {"FileVersion", HandleFileVersion},     {"OpenUI", HandleOpenUi},
    {"CloseUI", HandleCloseUi},             {"NumericValue", HandleNumericValue},
    {"StringValue", HandleStringValue},     {"PageValue", HandlePageValue},
    {"PageMMValue", HandlePageMmValue},     {"SlotPaper", HandleSlotPaper},
    {"OptionCommand", HandleOptionCommand}, {"CommandGroup", HandleCommandGroup},
    {"DeviceFonts", HandleDeviceFonts},     {"FontCartridge", HandleFontCartridge},
    {"TTFS", HandleTtfs},                   {"CommandString", HandleCommandString},
    {"Judge", HandleJudge},                 {"Item", HandleItem},
    {"Action", HandleAction},               {"Transact", HandleTransact},
    {"AlertAction", HandleAlertAction},     {"Alert", HandleAlert},
    {"Exclusive", HandleExclusive},         {"UIResDLLName", HandleUiResDllName},
    {"ExcDepDLLName", HandleExcDepDllName},
};
static_assert(std::size(kKeywordTable) == 23);

#define ZUNT_NAME_TABLE(rows, end) NameTable{rows, std::size(rows), end}

}  // namespace

const NameTable kBooleanNames = ZUNT_NAME_TABLE(kBooleanRows, 0);
const NameTable kUiTypeNames = ZUNT_NAME_TABLE(kUiTypeRows, kTypePickOne);
const NameTable kStringTypeNames = ZUNT_NAME_TABLE(kStringTypeRows, 1);
const NameTable kStringDisplayNames = ZUNT_NAME_TABLE(kStringDisplayRows, 0);
const NameTable kCommandEntryNames = ZUNT_NAME_TABLE(kCommandEntryRows, 0);
const NameTable kCommandTypeNames = ZUNT_NAME_TABLE(kCommandTypeRows, 0);
const NameTable kCommandGroupNames = ZUNT_NAME_TABLE(kCommandGroupRows, 0);
const NameTable kAlertIconNames = ZUNT_NAME_TABLE(kAlertIconRows, -1);
const NameTable kAlertButtonNames = ZUNT_NAME_TABLE(kAlertButtonRows, -1);
const NameTable kAlertKindNames = ZUNT_NAME_TABLE(kAlertKindRows, -1);

int DescLookupName(const NameTable& table, std::string_view name) {
    for (std::size_t i = 0; i < table.count; ++i)
        if (name == table.rows[i].name) return table.rows[i].value;
    return table.endValue;
}

void RuleNames::Add(RuleKind kind, std::string_view name, std::int32_t number) {
    lists_[kind].try_emplace(std::string(name), number);
}

std::int32_t RuleNames::Find(RuleKind kind, std::string_view name) const {
    auto found = lists_[kind].find(std::string(name));
    return found == lists_[kind].end() ? 0 : found->second;
}

int DescDispatchStatement(CompileContext& context) {
    DescriptionBuilder& builder = context.builder;
    std::string_view keyword = context.statement.keyword.View();
    context.reason = nullptr;
    context.ignored = false;

    if (builder.openKeyword) {
        const std::string& open = *builder.openKeyword;
        if (keyword == open) {
            HandleOptionLine(context);
            return kScanStatement;
        }
        if (keyword.starts_with("Default") && keyword.substr(7) == open) {
            HandleDefaultLine(context);
            return kScanStatement;
        }
    }

    int row = -1;
    int hint = builder.keywordHint;
    if (hint > 0 && keyword == kKeywordTable[hint - 1].keyword) {
        row = hint - 1;
    } else {
        for (std::size_t i = 0; i < std::size(kKeywordTable); ++i)
            if (keyword == kKeywordTable[i].keyword) {
                row = static_cast<int>(i);
                break;
            }
        builder.keywordHint = row + 1;
    }
    if (row < 0) {
        context.reason = "unknown keyword";
        return kScanSkipped;
    }
    return kKeywordTable[row].handler(context) == 1 ? kScanStatement : kScanSkipped;
}

}  // namespace zunt::desc

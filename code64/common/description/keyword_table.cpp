// The keyword dispatch and the name tables of the description's words.
#include "core/row_pool.h"
#include "description/compile_context.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace zunt::desc {
namespace {

// Each row pairs a word of the description with its stored value. Values are only compared within
// one table, so the same number may recur in several, as 1 does for True, Command and GroupType.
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

// One list feeds both the pool and the places, so those two cannot drift apart. NameTableIndex
// repeats the order by hand: a table added or moved here needs the same change there, or Names()
// hands out another table's rows.
#define ZUNT_NAME_ROWS                                                                                       \
    kBooleanRows, kUiTypeRows, kStringTypeRows, kStringDisplayRows, kCommandEntryRows, kCommandTypeRows, \
        kCommandGroupRows, kAlertIconRows, kAlertButtonRows, kAlertKindRows

constexpr auto kNamePool = JoinRows(ZUNT_NAME_ROWS);
constexpr auto kNamePlaces = RowPlaces(ZUNT_NAME_ROWS);
#undef ZUNT_NAME_ROWS

// The tables in the pool's order.
enum NameTableIndex : std::size_t {
    kBooleanAt, kUiTypeAt, kStringTypeAt, kStringDisplayAt, kCommandEntryAt,
    kCommandTypeAt, kCommandGroupAt, kAlertIconAt, kAlertButtonAt, kAlertKindAt,
};

// Turns a table's place in the pool into a start, a count and the value a failed lookup gives.
// Start and count are narrowed to 16 bits, which bounds the size of the joined pool.
constexpr NameTable Names(NameTableIndex index, int endValue) {
    return {static_cast<std::uint16_t>(kNamePlaces[index].start), static_cast<std::uint16_t>(kNamePlaces[index].count),
            endValue};
}

// The keywords in dispatch order, each with its handler.
#define ZUNT_KEYWORDS(X) \
    X("FileVersion", HandleFileVersion) X("OpenUI", HandleOpenUi) \
    X("CloseUI", HandleCloseUi) X("NumericValue", HandleNumericValue) \
    X("StringValue", HandleStringValue) X("PageValue", HandlePageValue) \
    X("PageMMValue", HandlePageMmValue) X("SlotPaper", HandleSlotPaper) \
    X("OptionCommand", HandleOptionCommand) X("CommandGroup", HandleCommandGroup) \
    X("DeviceFonts", HandleDeviceFonts) X("FontCartridge", HandleFontCartridge) \
    X("TTFS", HandleTtfs) X("CommandString", HandleCommandString) \
    X("Judge", HandleJudge) X("Item", HandleItem) \
    X("Action", HandleAction) X("Transact", HandleTransact) \
    X("AlertAction", HandleAlertAction) X("Alert", HandleAlert) \
    X("Exclusive", HandleExclusive) X("UIResDLLName", HandleUiResDllName) \
    X("ExcDepDLLName", HandleExcDepDllName)

// The keywords alone: a row of text each, so the table holds no address.
constexpr char kKeywords[][16] = {
#define ZUNT_KEYWORD_WORD(word, handler) word,
    ZUNT_KEYWORDS(ZUNT_KEYWORD_WORD)
#undef ZUNT_KEYWORD_WORD
};
// Each row has 16 bytes, so a keyword may have at most 15 characters before its NUL. The count has
// to be raised along with the list when a keyword is added.
static_assert(std::size(kKeywords) == 23);

// The handler of the keyword in `row`.
int RunHandler(std::size_t row, CompileContext& context) {
    // The macro unrolls into one comparison per keyword, with `at` counting up in the order of
    // kKeywords. Row 2 fails against 0 and 1, then matches the third entry and calls
    // HandleCloseUi. A row past the end returns 0, which the dispatcher treats as skipped.
    std::size_t at = 0;
#define ZUNT_KEYWORD_CALL(word, handler) \
    if (row == at++) return handler(context);
    ZUNT_KEYWORDS(ZUNT_KEYWORD_CALL)
#undef ZUNT_KEYWORD_CALL
    return 0;
}
#undef ZUNT_KEYWORDS

}  // namespace

const NameTable kBooleanNames = Names(kBooleanAt, 0);
const NameTable kUiTypeNames = Names(kUiTypeAt, kTypePickOne);
// An unknown string type reads as 1, the value of MultiByte.
const NameTable kStringTypeNames = Names(kStringTypeAt, 1);
const NameTable kStringDisplayNames = Names(kStringDisplayAt, 0);
const NameTable kCommandEntryNames = Names(kCommandEntryAt, 0);
const NameTable kCommandTypeNames = Names(kCommandTypeAt, 0);
const NameTable kCommandGroupNames = Names(kCommandGroupAt, 0);
// The alert tables report a miss as -1 because 0 is a real value in two of them: MB_OK and
// AlertAtOnce.
const NameTable kAlertIconNames = Names(kAlertIconAt, -1);
const NameTable kAlertButtonNames = Names(kAlertButtonAt, -1);
const NameTable kAlertKindNames = Names(kAlertKindAt, -1);

// Scans only the table's own slice of the pool, comparing whole words with case. "MB_OK" in
// kAlertButtonNames gives 0, while "mb_ok" gives that table's end value, -1.
int DescLookupName(const NameTable& table, std::string_view name) {
    for (std::size_t i = table.start; i < std::size_t{table.start} + table.count; ++i)
        if (name == kNamePool[i].name) return kNamePool[i].value;
    return table.endValue;
}

void RuleNames::Add(RuleKind kind, std::string_view name, std::int32_t number) {
    // try_emplace keeps the number already stored, so the first rule of a given kind and name wins
    // and a repeat changes nothing.
    lists_[kind].try_emplace(std::string(name), number);
}

std::int32_t RuleNames::Find(RuleKind kind, std::string_view name) const {
    auto found = lists_[kind].find(std::string(name));
    // A missing name gives 0, so a caller cannot tell it from a rule stored with number 0.
    return found == lists_[kind].end() ? 0 : found->second;
}

int DescDispatchStatement(CompileContext& context) {
    DescriptionBuilder& builder = context.builder;
    std::string_view keyword = context.statement.keyword.View();
    // Both results are cleared first, so a handler that sets neither cannot leave the previous
    // statement's reason or ignored mark behind.
    context.reason = nullptr;
    context.ignored = false;

    // Inside an OpenUI block the option's own keyword is tried before the table, so it would win
    // over a statement keyword of the same spelling. The handler's return value is not used here:
    // a refused option line still counts as kScanStatement.
    if (builder.openKeyword) {
        const std::string& open = *builder.openKeyword;
        if (keyword == open) {
            HandleOptionLine(context);
            return kScanStatement;
        }
        // "Default" is 7 characters long, so substr(7) leaves the option keyword itself;
        // starts_with has already ensured that the word is long enough.
        if (keyword.starts_with("Default") && keyword.substr(7) == open) {
            HandleDefaultLine(context);
            return kScanStatement;
        }
    }

    int row = -1;
    // The hint is the last matched row plus one, with 0 for none, so runs of the same statement
    // skip the scan. After PageValue, row 5, it holds 6, and the next statement is compared with
    // kKeywords[5] first.
    int hint = builder.keywordHint;
    if (hint > 0 && keyword == kKeywords[hint - 1]) {
        row = hint - 1;
    } else {
        for (std::size_t i = 0; i < std::size(kKeywords); ++i)
            if (keyword == kKeywords[i]) {
                row = static_cast<int>(i);
                break;
            }
        // Stored before the handler runs, so that HandleCloseUi's reset to 0 stays in force. An
        // unknown keyword leaves row at -1 and thus also stores 0.
        builder.keywordHint = row + 1;
    }
    if (row < 0) {
        context.reason = "unknown keyword";
        return kScanSkipped;
    }
    return RunHandler(static_cast<std::size_t>(row), context) == 1 ? kScanStatement : kScanSkipped;
}

}  // namespace zunt::desc

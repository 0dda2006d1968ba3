// The rule statements: Judge, the numbered blocks (Item, Action, Transact,
// AlertAction, Alert) and Exclusive.
#include "description/char_class.h"
#include "description/compile_context.h"
#include "description/rule_expression.h"
#include "description/symbols.h"
#include "description/value_fields.h"
#include "items/page_finders.h"

namespace zunt::desc {
namespace {

// Registers "<number>=<name>" of the option word.
void RegisterName(CompileContext& context, RuleKind kind, std::int32_t number) {
    std::string_view option = context.statement.option.View();
    // Without an '=' nothing is registered, and other rules can refer to this one only by its
    // number.
    if (auto equals = option.find('='); equals != std::string_view::npos)
        context.ruleNames.Add(kind, option.substr(equals + 1), number);
}

// Reads "{ field field ... }" and hands each field to `fill` with its index in the
// cycle; `start` begins a new entry. False (with the reason set) when the text ends
// before the block's closing '}' or a token is too long.
template <class Start, class Fill>
bool ReadBlockFields(CompileContext& context, int fieldsPerEntry, Start start, Fill fill) {
    TextBuffer& value = context.statement.value;
    // Reading starts over at the beginning of the value, wherever an earlier reader left the
    // position.
    value.pos = 0;
    int depth = 0;
    int field = 0;
    RuleToken token;
    for (;;) {
        if (!RuleReadToken(value, token)) {
            context.reason = "a name longer than 127 characters";
            return false;
        }
        // Tested before the braces and fields, because the end token does not move the read
        // position and would otherwise be handed out as a field forever.
        if (token.AtEnd()) {
            context.reason = "the block is not closed by '}'";
            return false;
        }
        if (token.type == kTokenBracket && token.text == "{") {
            ++depth;
            continue;
        }
        if (token.type == kTokenBracket && token.text == "}") {
            // Only the brace that closes the outermost level ends the block. Inner braces change
            // the depth but not the field index, so entries are told apart by counting fields, not
            // by braces.
            if (depth == 1) return true;
            --depth;
            continue;
        }
        // Every token that is not a brace is a field, punctuation included. With four fields per
        // entry the fifth token has index 0 again and begins the second entry; an entry cut short
        // by the closing brace keeps its initial values in the remaining fields.
        if (field == 0) start();
        fill(field, token.text);
        field = (field + 1) % fieldsPerEntry;
    }
}

// An unknown name gives 0 and does not refuse the statement.
std::uint16_t ValueIdOf(std::string_view word) {
    const ValueSymbolRow* row = FindValueName(word);
    return row ? row->option : 0;
}

// The 0 for an unknown page is what lets HandleAction go on and try the word as a UI keyword.
std::uint16_t PageIdOf(const CompileContext& context, const std::string& word) {
    const PageRecord* page = CtxFindPageByName(context.options.pages, word.c_str());
    return page ? page->pageId : 0;
}

std::uint16_t TableWord(const NameTable& table, std::string_view word) {
    return static_cast<std::uint16_t>(DescLookupName(table, word));
}

// The default value of an item's option as compiled so far.
std::int32_t OptionDefaultOf(const DescriptionBuilder& builder, std::uint16_t itemId) {
    // Works on the builder's own nodes, the counterpart of DescGetNodeDefault for a finished
    // description. An option that is not compiled yet gives 0, so the result depends on the order
    // of the statements.
    const OptionNode* node = builder.FindItemNode(itemId);
    if (!node || !node->values) return 0;
    const OptionValues& values = *node->values;
    std::uint16_t type = BaseType(node->type);
    if (IsPickOneFamily(type))
        return node->defaultIndex < values.entries.size() ? values.entries[node->defaultIndex].valueId : 0;
    if (type == kTypeBoolean) return static_cast<std::int32_t>(values.boolean.defaultValue);
    if (type == kTypeNumeric) return values.numeric.defaultValue;
    if (type == kTypeString) return values.string.defaultValue;
    return 0;
}

// The caller must make sure that the word holds digits only. Values past 32 bits wrap, and
// 4294967295 comes back as -1.
std::int32_t ParseDigits(std::string_view digits) {
    std::uint32_t number = 0;
    for (char c : digits) number = number * 10u + static_cast<std::uint32_t>(c - '0');
    return static_cast<std::int32_t>(number);
}

// Shared by the five numbered block kinds, which differ in their entry type, the fields per entry
// and the `fill` that stores one field. Returns 1 once the block is in `list`.
template <class Entry, class Fill>
int HandleBlock(CompileContext& context, RuleKind kind, std::vector<RuleBlock<Entry>>& list, int fieldsPerEntry,
                Fill fill) {
    RuleBlock<Entry> block;
    block.number = RuleNumberInWord(context.statement.option.View());
    if (block.number == 0) return context.Refuse("the block needs a number other than 0");
    // Done before the body is read, so the name stays registered even when the block is refused
    // afterwards.
    RegisterName(context, kind, block.number);
    // ReadBlockFields calls the first function at field 0, before the matching fill, so
    // entries.back() exists whenever `fill` uses it.
    bool closed = ReadBlockFields(
        context, fieldsPerEntry, [&] { block.entries.emplace_back(); },
        [&](int field, const std::string& word) { fill(block.entries.back(), field, word); });
    // ReadBlockFields has already set the reason. The block is still local here, so `list` keeps
    // only complete blocks.
    if (!closed) return 0;
    list.push_back(std::move(block));
    return 1;
}

}  // namespace

int HandleJudge(CompileContext& context) {
    JudgeRecord judge;
    judge.number = RuleNumberInWord(context.statement.option.View());
    if (judge.number == 0) return context.Refuse("the Judge needs a number other than 0");
    // The name is known while the expression is compiled, but the record is added only at the end.
    // A Judge that names itself is therefore refused, unless an earlier Judge has the same number.
    RegisterName(context, kRuleJudge, judge.number);
    // RuleCompileExpression starts at the current read position, so it has to be set back first.
    context.statement.value.pos = 0;
    const char* why = nullptr;
    auto program = RuleCompileExpression(context, context.statement.value, why);
    if (!program) return context.Refuse(why);
    if (!RuleValidateProgram(&*program)) return context.Refuse("the expression does not reduce to one value");
    // RuleProgramSize counts bytes, hence the division. The stored program must end with its end
    // operator, because AppendWord drops the last cell when it copies a Judge into another
    // expression.
    program->resize(static_cast<std::size_t>(RuleProgramSize(*program)) / sizeof(ConditionCell));
    judge.program = std::move(*program);
    context.builder.AddJudge(std::move(judge));
    return 1;
}

// Each entry is a value name and three Judge references. With a fitting value name V, "V Judge1
// NULL Judge2" sets exclusion 1, disabling 0 and lock 2, where 0 means no reference.
int HandleItem(CompileContext& context) {
    return HandleBlock(context, kRuleItem, context.builder.items, 4,
                       [&](ValueConditionEntry& entry, int field, const std::string& word) {
                           switch (field) {
                           case 0: entry.valueId = ValueIdOf(word); break;
                           case 1: entry.exclusion = RuleResolveReference(context, word, kRuleJudge); break;
                           case 2: entry.disabling = RuleResolveReference(context, word, kRuleJudge); break;
                           default: entry.lock = RuleResolveReference(context, word, kRuleJudge); break;
                           }
                       });
}

int HandleAction(CompileContext& context) {
    return HandleBlock(context, kRuleAction, context.builder.actions, 2,
                       [&](ActionStep& step, int field, const std::string& word) {
                           if (field == 0) {
                               // A page name is tried before a UI keyword and wins when a word is
                               // both. A word that is neither leaves target and kind at their
                               // initial values.
                               if (std::uint16_t page = PageIdOf(context, word)) {
                                   step.target = page;
                                   step.kind = kTargetPage;
                               } else if (const NamedItemRow* row = FindUiKeyword(word)) {
                                   step.target = row->item;
                                   step.kind = kTargetItem;
                               }
                               return;
                           }
                           // The value relies on the target stored by field 0 of the same step.
                           // "Default" copies the option's default as it stands at this moment, or
                           // 0 when the target is not an item; other words are looked up as value
                           // names.
                           if (DescIsDigitString(word.c_str()))
                               step.value = ParseDigits(word);
                           else if (word == "Default")
                               step.value = step.kind == kTargetItem ? OptionDefaultOf(context.builder, step.target) : 0;
                           else
                               step.value = ValueIdOf(word);
                       });
}

// Each entry pairs a Judge, the condition, with the Action block that holds its steps.
int HandleTransact(CompileContext& context) {
    return HandleBlock(context, kRuleTransact, context.builder.transacts, 2,
                       [&](ActionEntry& entry, int field, const std::string& word) {
                           if (field == 0)
                               entry.condition = RuleResolveReference(context, word, kRuleJudge);
                           else
                               entry.steps = RuleResolveReference(context, word, kRuleAction);
                       });
}

int HandleAlertAction(CompileContext& context) {
    return HandleBlock(context, kRuleAlertAction, context.builder.alertActions, 4,
                       [&](AlertAnswer& answer, int field, const std::string& word) {
                           switch (field) {
                           case 0: {
                               const NamedItemRow* row = FindUiKeyword(word);
                               // Stores the row's node number, where HandleAction stores its item
                               // id; the two fields are not interchangeable.
                               answer.answer = row ? row->node : 0;
                               break;
                           }
                           // Refers to a Transact block, not directly to an Action.
                           case 1: answer.actions = RuleResolveReference(context, word, kRuleTransact); break;
                           case 2: answer.pageId = PageIdOf(context, word); break;
                           default: {
                               // The search is not given the page read by field 2, so the
                               // control's name alone selects it.
                               const ControlRecord* control =
                                   CtxFindControlByNodeName(context.options.pages, nullptr, word.c_str());
                               answer.controlId = control ? control->controlId : 0;
                               break;
                           }
                           }
                       });
}

int HandleAlert(CompileContext& context) {
    return HandleBlock(context, kRuleAlert, context.builder.alerts, 6,
                       [&](AlertEntry& alert, int field, const std::string& word) {
                           switch (field) {
                           case 0: alert.condition = RuleResolveReference(context, word, kRuleJudge); break;
                           case 1: {
                               // The message is looked up while this statement is handled, so it
                               // must be in context.options.messages by then; otherwise the id
                               // becomes 0.
                               const MessageRow* row = CtxFindMessageByName(context.options.messages, word.c_str());
                               alert.messageId = row ? static_cast<std::uint16_t>(row->node) : 0;
                               break;
                           }
                           case 2: alert.icon = TableWord(kAlertIconNames, word); break;
                           case 3: alert.buttons = TableWord(kAlertButtonNames, word); break;
                           case 4: alert.alertKind = TableWord(kAlertKindNames, word); break;
                           default: alert.answers = RuleResolveReference(context, word, kRuleAlertAction); break;
                           }
                       });
}

// Unlike the numbered blocks, this statement has neither number nor name. Its records are found by
// the UI number in field 0, the key that DescFindExclusive compares.
int HandleExclusive(CompileContext& context) {
    // Built apart and appended whole, so a refused statement leaves the earlier
    // entries as they were.
    std::vector<ConditionRecord> records;
    bool closed = ReadBlockFields(
        context, 8, [&] { records.emplace_back(); },
        [&](int field, const std::string& word) {
            ConditionRecord& record = records.back();
            switch (field) {
            case 0: {
                const NamedItemRow* row = FindUiKeyword(word);
                // An unknown keyword does not drop the entry; it is kept with UI number 0.
                record.uiNumber = row ? row->node : 0;
                break;
            }
            case 1: record.exclusion = RuleResolveReference(context, word, kRuleJudge); break;
            case 2: record.disabling = RuleResolveReference(context, word, kRuleJudge); break;
            // Fields 3 to 6 refer to Item, Alert and Transact blocks, and a numbered reference of
            // the wrong kind is stored as 0.
            case 3: record.valueConditions = RuleResolveReference(context, word, kRuleItem); break;
            case 4: record.alerts = RuleResolveReference(context, word, kRuleAlert); break;
            case 5: record.actions = RuleResolveReference(context, word, kRuleTransact); break;
            case 6: record.actions2 = RuleResolveReference(context, word, kRuleTransact); break;
            default: record.lock = RuleResolveReference(context, word, kRuleJudge); break;
            }
        });
    if (!closed) return 0;
    auto& exclusives = context.builder.exclusives;
    exclusives.insert(exclusives.end(), records.begin(), records.end());
    return 1;
}

}  // namespace zunt::desc

// Command strings, the command-group trees of the job and page headers, the
// device-font lists, the file version and the library names.
#include "description/char_class.h"
#include "description/compile_context.h"
#include "description/rule_expression.h"
#include "description/symbols.h"
#include "description/value_fields.h"

namespace zunt::desc {
namespace {

// Deeper nesting of Command blocks occurs in no real description; a crafted file
// must not exhaust the stack.
constexpr int kMaxCommandNesting = 32;

// A word read with ValueReadWord takes the character that ends it. A '{' taken that way
// (`PageEnd{`, `Judge4{`, `IDList{`) is not the brace the statement needs: the format
// puts a blank or line end between the word and its brace, and a later '{' belongs to
// something inside, so reading on from there would build the wrong tree or list.
bool TookBrace(unsigned char next) { return next == '{'; }

// Recursive descent over the value text of one command group. The methods share one cursor,
// value_.pos, and each leaves it where the next is to read on. ParseBlock fills the lists through
// ParseList, which hands each entry to ParseCommand or ParseType; ParseCommand calls ParseBlock
// again for the braces it opens. A null block can mean empty or failed, so the caller must look at
// the two flags before using the result.
class CommandListParser {
public:
    CommandListParser(CompileContext& context, TextBuffer& value) : context_(context), value_(value) {}

    // A block from after its '{'; null when both lists stay empty.
    std::unique_ptr<CommandBlock> ParseBlock(bool elseAllowed, int depth) {
        // The group body is depth 0 and each Command adds one, so a block at depth 32 is still
        // read and one at 33 fails. An ElseIf also adds one, since it is parsed as a Command
        // inside the else-list of the block before it; a long ElseIf chain therefore counts as
        // nesting.
        if (depth > kMaxCommandNesting) {
            tooDeep = true;
            return nullptr;
        }
        auto block = std::make_unique<CommandBlock>();
        ParseList(block->thenList, depth);
        if (Failed()) return nullptr;
        if (elseAllowed) {
            ValueSkipBlanksAndLineEnds(value_);
            std::uint32_t at = value_.pos;
            bool elseIf = false;
            // Tested before Else, because "ElseIf" also starts with "Else". An ElseIf becomes a
            // conditional node in the else-list, and its own Else or ElseIf hangs below that node.
            if (ValueStartsWith(value_, "ElseIf")) {
                value_.pos += 6;
                while (IsBlank(value_.Peek())) ++value_.pos;
                if (value_.Peek() == ':') {
                    ++value_.pos;
                    elseIf = true;
                    ParseCommand(block->elseList, depth);
                } else {
                    // Without its colon this is no ElseIf; the cursor goes back so that the Else
                    // test below sees the same text.
                    value_.pos = at;
                }
            }
            if (!elseIf && ValueStartsWith(value_, "Else")) {
                if (ValueSkipPast(value_, '{')) ParseList(block->elseList, depth);
            }
        }
        if (block->thenList.empty() && block->elseList.empty()) return nullptr;
        return block;
    }

    // Once set, neither flag is cleared: each ParseList on the way out sees Failed() and stops, so
    // the whole recursion unwinds without reading further.
    bool tooDeep = false;
    bool braceTaken = false;  // a rule reference written directly before its '{'
    bool Failed() const { return tooDeep || braceTaken; }

private:
    // 1 Command, 2 Type, 0 for the end of the list.
    int ReadEntryKeyword() {
        unsigned char next = 0;
        auto word = ValueReadWord(value_, next);
        if (!word) return 0;
        // An empty list: its '}' ends it.
        if (word->empty() && next == '}') return 0;
        // The empty-list test has to come first: with the '}' already taken, this skip would run
        // on to a ':' that belongs to text after the list.
        if (!ValueSkipPast(value_, ':')) return 0;
        return DescLookupName(kCommandEntryNames, *word);
    }

    void ParseList(std::vector<CommandNode>& list, int depth) {
        for (;;) {
            int entry = ReadEntryKeyword();
            if (entry == 0) return;
            if (entry == 1)
                ParseCommand(list, depth);
            else
                ParseType(list);
            // Checked before the cursor moves again, since a failed Command leaves it in the
            // middle of its statement.
            if (Failed()) return;
            ValueSkipBlanksAndLineEnds(value_);
            if (value_.Peek() == '}') {
                ++value_.pos;
                return;
            }
            // The end of the text closes the list like a '}', and the entries read so far are
            // kept.
            if (value_.AtEnd()) return;
        }
    }

    // Command : <rule reference> { <list> } [Else { <list> } | ElseIf: ...]
    void ParseCommand(std::vector<CommandNode>& list, int depth) {
        unsigned char next = 0;
        auto word = ValueReadWord(value_, next);
        if (!word) return;
        std::int32_t judge = RuleResolveReference(context_, *word, kRuleJudge);
        if (TookBrace(next)) {
            braceTaken = true;
            return;
        }
        ValueSkipBlanksAndLineEnds(value_);
        if (value_.Peek() != '{') return;
        ++value_.pos;
        // Only a block with a condition may have an else part; with judge 0 the then-list always
        // applies and there is nothing to choose between.
        auto block = ParseBlock(judge != 0, depth + 1);
        // Null is either a block with two empty lists, which is dropped without a node, or a
        // failure, which the calling list notices through Failed().
        if (!block) return;
        block->condition = judge;
        CommandNode node;
        node.kind = kNodeConditional;
        node.block = std::move(block);
        list.push_back(std::move(node));
    }

    // Type : GroupType <UI keyword> [<variant>] | StringType <n> | FontType
    void ParseType(std::vector<CommandNode>& list) {
        unsigned char next = 0;
        auto word = ValueReadWord(value_, next);
        if (!word) return;
        switch (DescLookupName(kCommandTypeNames, *word)) {
        case 1: {
            auto keyword = ValueReadWord(value_, next);
            const NamedItemRow* row = keyword ? FindUiKeyword(*keyword) : nullptr;
            if (!row) {
                // An unknown keyword adds no node, and the rest of its line is skipped so that a
                // variant number is not taken for the next entry. If the word ended at a line end
                // or at the end of the text, nothing is left to skip; skipping then would lose the
                // following line.
                if (next && !IsLineEnd(next))
                    while (!value_.AtEnd() && !IsLineEnd(value_.Peek())) ++value_.pos;
                return;
            }
            CommandNode node;
            node.kind = kNodeItemRef;
            node.uiNumber = row->node;
            // A variant must stand on the same line as its keyword. When the word ended at a line
            // end, what follows is the next entry, and the variant stays 0.
            if (IsBlank(next)) {
                while (IsBlank(value_.Peek())) ++value_.pos;
                if (!value_.AtEnd() && !IsLineEnd(value_.Peek())) {
                    std::size_t used = 0;
                    node.variant = static_cast<std::int16_t>(ValueReadInt(value_.View().substr(value_.pos), used));
                    value_.pos += static_cast<std::uint32_t>(used);
                }
            }
            list.push_back(std::move(node));
            return;
        }
        case 2: {
            auto number = ValueReadWord(value_, next);
            std::int32_t n = number ? RuleNumberInWord(*number) : 0;
            // 0 stands for no number here, so a StringType without digits, or with number 0, adds
            // no node.
            if (n == 0) return;
            CommandNode node;
            node.kind = kNodeLiteral;
            node.stringNumber = n;
            list.push_back(std::move(node));
            return;
        }
        case 4: {
            CommandNode node;
            node.kind = kNodeDeviceFontList;
            list.push_back(std::move(node));
            return;
        }
        default:
            return;
        }
    }

    CompileContext& context_;
    TextBuffer& value_;
};

// IDList { { "name" id } ... }; null, or why the list cannot be read.
const char* ParseFontList(TextBuffer& value, std::vector<FontEntry>& fonts) {
    value.pos = 0;
    unsigned char next = 0;
    auto word = ValueReadWord(value, next);
    if (!word || *word != "IDList") return "'IDList {' expected";
    if (TookBrace(next)) return "a blank must separate IDList from its '{'";
    if (!ValueSkipPast(value, '{')) return "'{' expected after IDList";
    for (;;) {
        ValueSkipBlanksAndLineEnds(value);
        // From here on a malformed entry only ends the list: the fonts before it are kept and the
        // result is still success. Only a wrong opening is refused.
        if (value.Peek() != '{') break;
        ++value.pos;
        ValueSkipBlanksAndLineEnds(value);
        if (value.Peek() != '"') break;
        Text name = ValueReadQuoted(value, &next);
        if (!name) break;
        FontEntry entry;
        entry.name = std::move(*name);
        if (next) entry.id = ValueReadNumber(value, next);
        ValueSkipBlanksAndLineEnds(value);
        if (value.Peek() != '}') break;
        ++value.pos;
        // Added only once its closing '}' has been seen, so a half-read entry never reaches the
        // list.
        fonts.push_back(std::move(entry));
    }
    return nullptr;
}

int HandleDllName(CompileContext& context, std::u16string& member) {
    TextBuffer& value = context.statement.value;
    value.pos = 0;
    Text name = ValueReadQuoted(value);
    // A value without quoted text empties the name instead of being refused, and a repeated
    // statement replaces the earlier name.
    member = name ? AnsiToWide(*name) : std::u16string();
    return 1;
}

}  // namespace

// Collects the digits up to the first blank, tab or '=', passing over other characters: "Judge4"
// gives 4 and "A-12=7" gives -12. A '-' anywhere before the stop negates the result, and a word
// without digits gives 0. The sum is unsigned, so a number that is too long wraps instead of
// overflowing a signed integer.
std::int32_t RuleNumberInWord(std::string_view word) {
    std::uint32_t number = 0;
    bool negative = false;
    for (char c : word) {
        if (c == ' ' || c == '\t' || c == '=') break;
        if (c == '-') negative = true;
        if (c >= '0' && c <= '9') number = number * 10u + static_cast<std::uint32_t>(c - '0');
    }
    return static_cast<std::int32_t>(negative ? 0u - number : number);
}

std::u16string DescCopyFileVersion(std::string_view raw) {
    std::u16string wide = AnsiToWide(raw);
    // The cut is made after the conversion, so the limit counts UTF-16 units and not bytes of the
    // description.
    if (wide.size() > 14) wide.resize(14);
    return wide;
}

int HandleFileVersion(CompileContext& context) {
    context.builder.fileVersion = DescCopyFileVersion(context.statement.value.View());
    return 1;
}

int HandleCommandString(CompileContext& context) {
    StatementRecord& statement = context.statement;
    statement.value.pos = 0;
    Text text = ValueReadQuoted(statement.value);
    if (!text) return context.Refuse("no quoted text");
    CommandString record;
    // The number comes from the option part of the statement and the text from its value. A
    // repeated number is stored again, but FindCommandString returns the first record.
    record.number = RuleNumberInWord(statement.option.View());
    record.text = std::move(*text);
    context.builder.commandStrings.push_back(std::move(record));
    return 1;
}

int HandleCommandGroup(CompileContext& context) {
    TextBuffer& value = context.statement.value;
    value.pos = 0;
    unsigned char next = 0;
    auto word = ValueReadWord(value, next);
    int group = word ? DescLookupName(kCommandGroupNames, *word) : 0;
    if (group == 0) return context.Refuse("unknown command group");
    if (TookBrace(next)) return context.Refuse("a blank must separate the group name from its '{'");
    if (!ValueSkipPast(value, '{')) return context.Refuse("'{' expected after the group name");
    CommandListParser parser(context, value);
    // The outermost block takes no Else and keeps condition 0, so its then-list is the
    // unconditional body of the group.
    auto block = parser.ParseBlock(false, 0);
    if (parser.tooDeep) return context.Refuse("Command blocks nested too deeply");
    if (parser.braceTaken) return context.Refuse("a blank must separate a rule reference from its '{'");
    // Reached only after both flags are checked, so a refused statement leaves an earlier tree of
    // this group in place. An accepted one replaces it, and an empty group replaces it with null.
    context.builder.groups[group] = std::move(block);
    return 1;
}

int HandleDeviceFonts(CompileContext& context) {
    std::vector<FontEntry> fonts;
    if (const char* why = ParseFontList(context.statement.value, fonts)) return context.Refuse(why);
    // Parsed into a local list first: a refusal leaves the fonts of an earlier statement
    // untouched, while success replaces them all instead of adding to them.
    context.builder.deviceFonts = std::move(fonts);
    return 1;
}

int HandleFontCartridge(CompileContext& context) {
    std::vector<FontEntry> fonts;
    if (const char* why = ParseFontList(context.statement.value, fonts)) return context.Refuse(why);
    context.builder.fontCartridges = std::move(fonts);
    return 1;
}

int HandleUiResDllName(CompileContext& context) { return HandleDllName(context, context.builder.uiResDllName); }
int HandleExcDepDllName(CompileContext& context) { return HandleDllName(context, context.builder.excDepDllName); }

}  // namespace zunt::desc

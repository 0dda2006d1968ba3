// OpenUI blocks: the option nodes, their value lines, defaults and value statements.
#include "description/char_class.h"
#include "description/compile_context.h"
#include "description/symbols.h"
#include "description/value_fields.h"

#include <algorithm>

namespace zunt::desc {
namespace {

// Tells whether a base type is 0 or exactly one of the eight value types. HandleOpenUi applies it
// after type words have been ORed together, when a mixture of two types can match no case.
bool IsKnownBaseType(std::uint16_t base) {
    switch (base) {
    case 0:
    case kTypePickOne:
    case kTypePickMany:
    case kTypeBoolean:
    case kTypeNumeric:
    case kTypeString:
    case kTypePickPage:
    case kTypePickSlot:
    case kTypeFontTable:
        return true;
    default:
        return false;
    }
}

// The text up to the first byte of `stops` (or a line end) from `at`.
std::string_view CutAt(std::string_view text, std::size_t at, std::string_view stops) {
    // `at` may equal text.size(), which gives an empty view, but must not exceed it, since substr
    // would throw. Cutting "PickMany|TypeUnknown" at 0 with '|' among the stops gives "PickMany"
    // and leaves the bar to the caller.
    std::size_t end = at;
    while (end < text.size() && stops.find(text[end]) == std::string_view::npos &&
           !IsLineEnd(static_cast<unsigned char>(text[end])))
        ++end;
    return text.substr(at, end - at);
}

std::size_t SkipBlanksAt(std::string_view text, std::size_t at) {
    while (at < text.size() && IsBlank(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

// An unknown or overlong word gives the table's end value, so a misspelt type opens a PickOne
// option instead of being refused.
int LookupUiType(std::string_view word) {
    if (word.size() > 15) return kUiTypeNames.endValue;
    return DescLookupName(kUiTypeNames, word);
}

// The type word of an OpenUI value and, for Identity, the option node it shows.
void ParseUiType(std::string_view value, std::uint16_t& type, std::uint16_t& shareFrom) {
    // Zero means that no other option is shown. It stays so for an Identity without a '*' word or
    // with an unknown keyword after it.
    shareFrom = 0;
    std::string_view first = CutAt(value, 0, "| \t");
    type = static_cast<std::uint16_t>(LookupUiType(first));
    std::size_t at = first.size();
    if (at >= value.size()) return;
    // For "Identity *X" the first word ends at 8, the blank is skipped to 9, where the '*' stands,
    // and X is looked up from 10. The return means that a '|' flag after Identity is not read.
    if (type == kTypeIdentity) {
        at = SkipBlanksAt(value, at);
        if (at < value.size() && value[at] == '*') {
            if (const NamedItemRow* row = FindUiKeyword(CutAt(value, at + 1, " \t"))) shareFrom = row->node;
        }
        return;
    }
    // The flag is added to the type word: "PickMany|TypeUnknown" finds the bar at 8, cuts the word
    // from 9 and ORs kTypeUnknownFlag into kTypePickMany.
    std::size_t bar = value.find('|', at);
    if (bar == std::string_view::npos) return;
    std::string_view flag = CutAt(value, SkipBlanksAt(value, bar + 1), " \t");
    type = static_cast<std::uint16_t>(type | LookupUiType(flag));
}

// The values to write defaults into: the node's own (made if needed) or the shared
// set it shows. Null for a node that shows values nobody has yet.
OptionValues* ValuesForWrite(OptionNode& node) {
    // For a node that shows another's values this pointer leads to the shared record, so a write
    // through it is seen by every node pointing there.
    if (node.values) return node.values;
    return node.EnsureOwnValues();
}

// The option's base node, even while a variant block is open. Option lines and the value
// statements work on it, because the list and the value records belong to the base and variants
// merely point at them.
OptionNode* OpenBaseNode(CompileContext& context) {
    if (!context.builder.openKeyword) return nullptr;
    return context.builder.FindBaseNode(context.builder.openUiNumber);
}

// The node of the open block itself, variant or base. Defaults, commands and the closing step use
// it, so that a variant can have its own default index and its own commands.
OptionNode* OpenNode(CompileContext& context) {
    if (!context.builder.openKeyword) return nullptr;
    return context.builder.FindNodeVariant(context.builder.openUiNumber, context.builder.openVariant);
}

// Slot rule of the image: a node that owns its values takes the slot from one that
// only shows values; a sharing node takes an empty slot only.
void AssignSlot(DescriptionBuilder& builder, OptionNode* node) {
    // A negative index means the item has no slot. Between two nodes of the same kind the earlier
    // one stays: a second owner does not displace the first, nor a second sharing node an earlier
    // one.
    int slot = OptionSlotIndex(node->itemId);
    if (slot < 0) return;
    OptionNode*& current = builder.slots[slot];
    if (!current || (current->SharesValues() && !node->SharesValues())) current = node;
}

// The entry of the open option's list that a value statement's third word names.
ValueEntry* EntryOfThirdWord(CompileContext& context, OptionNode* base, const char*& why) {
    why = nullptr;
    const ValueSymbolRow* row = FindValueName(context.statement.third.View());
    if (!row) {
        why = "the second word is not a value name";
        return nullptr;
    }
    // A base that shows another option's values is treated as having none of its own, so these
    // statements cannot alter the other option's entries. The result points into the values' entry
    // vector, so use it before anything is appended there.
    ValueEntry* entry = base->SharesValues() ? nullptr : DescFindValueEntry(base->values, row->option);
    if (!entry) why = "the open option has no such value";
    return entry;
}

// Reads up to `count` numbers into `fields`, stopping at the end of the text or a
// closing quote right after a number.
template <std::size_t N>
void ReadNumberList(TextBuffer& value, std::int32_t (&fields)[N]) {
    // Fields after the last number read are left untouched, so callers zero the array first. With
    // eight fields and a closing quote right after the fourth number, the loop stops at i = 3 and
    // fields 4 to 7 keep their zeros.
    for (std::size_t i = 0; i < N; ++i) {
        unsigned char next = 0;
        fields[i] = ValueReadNumber(value, next);
        if (next == 0 || next == '"') break;
    }
}

// An element word of a list: up to a blank, line end, separator or NUL; the
// terminator stays.
std::string ReadElementWord(TextBuffer& value) {
    // Leaving the terminator in place matters to ReadIdList, which must still see a '}' or an
    // opening quote that directly follows the name.
    std::string word;
    while (!value.AtEnd() && !HasClass(value.Peek(), kClassSeparator)) {
        word.push_back(static_cast<char>(value.Peek()));
        ++value.pos;
    }
    return word;
}

// "IDList { name { name "command" } ... }" of a list option.
int ReadIdList(CompileContext& context, OptionNode& base) {
    // Called by HandleOptionLine when the line has no value name. Entries are appended as they are
    // read, so a refusal partway through leaves the earlier elements in the option's list.
    TextBuffer& value = context.statement.value;
    value.pos = 0;
    unsigned char next = 0;
    auto word = ValueReadWord(value, next);
    if (!word || *word != "IDList") return context.Refuse("an option line without a value name needs 'IDList {'");
    // `IDList{`: the word took the brace, and the next '{' opens an element.
    if (next == '{') return context.Refuse("a blank must separate IDList from its '{'");
    if (!ValueSkipPast(value, '{')) return context.Refuse("'{' expected after IDList");
    OptionValues* values = base.EnsureOwnValues();
    if (!values) return context.Refuse("an option that shows another option's values takes no option lines");
    for (;;) {
        ValueSkipBlanksAndLineEnds(value);
        unsigned char c = value.Peek();
        // A NUL from Peek ends the list in the same way as the closing brace, and the statement is
        // accepted.
        if (c == 0 || c == '}') break;
        bool braced = c == '{';
        if (braced) {
            ++value.pos;
            ValueSkipBlanksAndLineEnds(value);
        }
        const ValueSymbolRow* row = FindValueName(ReadElementWord(value));
        if (!row) return context.Refuse("IDList ends at a word that is not a value name");
        ValueEntry entry;
        entry.valueId = row->option;
        // A braced element needs a quoted command and its own '}', so that brace is consumed here
        // and cannot be taken for the end of the list. A bare name has no command and must be
        // followed by a blank, a line end, the list's '}' or the end of the text.
        if (braced) {
            entry.command = ValueReadQuoted(value);
            ValueSkipBlanksAndLineEnds(value);
            if (!entry.command || value.Peek() != '}') return context.Refuse("IDList ends at an element without command or '}'");
            ++value.pos;
        } else if (value.Peek() && !HasClass(value.Peek(), kClassBlank | kClassLineEnd) && value.Peek() != '}') {
            return context.Refuse("IDList ends at an unexpected character");
        }
        DescAppendValueEntry(*values, std::move(entry));
    }
    return 1;
}

}  // namespace

// Builds a node in one of three ways: a variant of an existing option, an option that shows
// another's values, or an option of its own. It then records the block as open. Every refusal
// comes before the builder is changed, so a refused OpenUI leaves no node, slot or open block
// behind.
int HandleOpenUi(CompileContext& context) {
    DescriptionBuilder& builder = context.builder;
    StatementRecord& statement = context.statement;
    if (builder.openKeyword) return context.Refuse("an OpenUI block is already open");
    std::string_view option = statement.option.View();
    if (!option.starts_with('*')) return context.Refuse("the option keyword must begin with '*'");
    std::string_view keyword = option.substr(1);
    const NamedItemRow* row = FindUiKeyword(keyword);
    if (!row) return context.Refuse("unknown UI keyword");

    auto node = std::make_unique<OptionNode>();
    OptionNode* base = builder.FindBaseNode(row->node);
    // The third word makes a variant only when the option already has a base node. Without one the
    // word is passed over and the statement creates the base.
    if (!statement.third.Empty() && base) {
        std::size_t used = 0;
        // The number is narrowed to 16 bits before it is tested, so 65536 becomes 0 and is refused
        // too.
        auto variant = static_cast<std::uint16_t>(ValueReadInt(statement.third.View(), used));
        // A variant numbered 0 would look like a node owning the values it shares.
        if (variant == 0) return context.Refuse("a variant needs a number other than 0");
        // The variant points at the same value record as its base but gets its own copy of
        // defaultIndex, so a default line for a list option can differ between the two. The values
        // pointer is the one the base holds at this moment.
        node->uiNumber = base->uiNumber;
        node->itemId = base->itemId;
        node->type = base->type;
        node->defaultIndex = base->defaultIndex;
        node->values = base->values;
        // The variant keeps the commands its base has now in a record of its own: a
        // later OptionCommand on the base (a second block of the option works on the
        // first node) replaces the base's record and must not take the variant's.
        if (base->commands) {
            node->ownedCommands = std::make_unique<OptionCommands>(*base->commands);
            node->commands = node->ownedCommands.get();
        }
        // shareFrom has two uses: here it holds the variant number, for an Identity it holds the
        // number of the option shown. Either way a nonzero value marks a node that does not own
        // its values.
        node->shareFrom = variant;
    } else {
        node->uiNumber = row->node;
        node->itemId = row->item;
        ParseUiType(statement.value.View(), node->type, node->shareFrom);
        // Type, default and values are taken from the shown option as it stands now, so that
        // option has to be declared earlier. If it is not there yet, `values` stays null and later
        // writes through ValuesForWrite are refused.
        if (node->shareFrom) {
            if (OptionNode* shown = builder.FindBaseNode(node->shareFrom)) {
                node->type = static_cast<std::uint16_t>(node->type | shown->type);
                node->defaultIndex = shown->defaultIndex;
                node->values = shown->values;
            }
        }
        // Two base types ORed together have no value layout.
        if (!IsKnownBaseType(BaseType(node->type))) return context.Refuse("the type combines two value types");
        // This must come after the type check. The slot keeps a bare pointer, and a refusal
        // destroys the node, which would leave the slot dangling. Moving the unique_ptr into the
        // builder later does not move the node itself, so the pointer stays good.
        AssignSlot(builder, node.get());
    }
    // The keyword is stored without its '*', the form in which DescDispatchStatement compares it
    // with later lines. It is copied because the view refers to the statement's own text.
    builder.openKeyword = std::string(keyword);
    // Number and variant are read from the node before AddOption takes it; after the move `node`
    // is null. Together they let OpenNode find this block's node again.
    builder.openUiNumber = node->uiNumber;
    builder.openVariant = node->shareFrom;
    builder.AddOption(std::move(node));
    return 1;
}

// Ends the block and settles its default. A default line stores a value id, because the entries
// may come after it, and only here is the list complete enough to turn that id into a position.
int HandleCloseUi(CompileContext& context) {
    DescriptionBuilder& builder = context.builder;
    // Taken before the reset below, which would otherwise make every CloseUI look as if no block
    // had been open.
    bool wasOpen = builder.openKeyword.has_value();
    if (OptionNode* node = OpenNode(context); node && IsPickOneFamily(node->type)) {
        const std::vector<ValueEntry>* entries = node->values ? &node->values->entries : nullptr;
        std::size_t count = entries ? entries->size() : 0;
        // `count` stands for "not found". With entry ids 7, 9 and 12 and a default of 9, position
        // becomes 1; with a default of 20 it stays 3, and a node that owns its values falls back
        // to the first entry.
        std::size_t position = count;
        for (std::size_t i = 0; i < count; ++i)
            if ((*entries)[i].valueId == node->defaultIndex) {
                position = i;
                break;
            }
        // A node that shows values may have no default line of its own and still hold the position
        // copied when it was opened. With 4 entries, a copied 2 that matches no value id is in
        // range and is kept.
        if (position < count)
            node->defaultIndex = static_cast<std::uint16_t>(position);
        else if (!(node->SharesValues() && node->defaultIndex < count))
            node->defaultIndex = 0;
    }
    // The open state is cleared even when no block was open, so each CloseUI leaves the builder in
    // the same state. Option keywords stop being recognised from here on.
    builder.openKeyword.reset();
    builder.openUiNumber = 0;
    builder.openVariant = 0;
    builder.keywordHint = 0;
    return wasOpen ? 1 : context.Refuse("no OpenUI block is open");
}

// Adds a value or a command to the open option. What a line means depends on the base type: list
// options collect entries, a Boolean has two fixed commands, and other types take no lines. In a
// variant block the line goes to the base, whose record the variant points at.
int HandleOptionLine(CompileContext& context) {
    StatementRecord& statement = context.statement;
    OptionNode* base = OpenBaseNode(context);
    if (!base) return context.Refuse("no option is open");
    // Adding a line here would change the list of the option being shown.
    if (base->SharesValues()) return context.Refuse("an option that shows another option's values takes no option lines");
    std::uint16_t type = BaseType(base->type);
    if (HasEntryList(type)) {
        if (statement.option.Empty()) return ReadIdList(context, *base);
        const ValueSymbolRow* row = FindValueName(statement.option.View());
        if (!row) return context.Refuse("unknown value name");
        ValueEntry entry;
        entry.valueId = row->option;
        // Kept so that a later duplicate can name the line it repeats.
        entry.line = statement.line;
        // A line without a value still makes an entry, one that has no command. The position is
        // rewound so that reading starts at the beginning of the text.
        if (!statement.value.Empty()) {
            statement.value.pos = 0;
            entry.command = ValueReadQuoted(statement.value);
        }
        OptionValues* values = base->EnsureOwnValues();
        // The first line for a value holds; a later one is passed over, and the listing
        // says which line it repeats.
        if (const ValueEntry* first = DescFindValueEntry(values, entry.valueId))
            return context.Ignore("duplicate of line " + std::to_string(first->line));
        DescAppendValueEntry(*values, std::move(entry));
        return 1;
    }
    // Any word other than "True" sets the false command. Unlike list entries, a repeated line
    // replaces the earlier command.
    if (type == kTypeBoolean) {
        if (statement.option.Empty() || statement.value.Empty())
            return context.Refuse("a Boolean option line needs True or False and a command");
        OptionValues* values = base->EnsureOwnValues();
        statement.value.pos = 0;
        Text command = ValueReadQuoted(statement.value);
        if (statement.option.View() == "True")
            values->boolean.trueCommand = std::move(command);
        else
            values->boolean.falseCommand = std::move(command);
        return 1;
    }
    return context.Refuse("this option type takes no option lines");
}

// Records the default of the open node. A list option keeps it in the node, so each variant can
// have its own; Boolean and String options keep it in the value record, where a variant and its
// base share it.
int HandleDefaultLine(CompileContext& context) {
    OptionNode* node = OpenNode(context);
    if (!node) return context.Refuse("no option is open");
    std::string_view value = context.statement.value.View();
    // Keeps the first word only: "A B" becomes "A". When there is no blank or line end,
    // find_first_of gives npos and min() falls back to the full length.
    value = value.substr(0, std::min(value.find_first_of(" \t\r\n"), value.size()));
    std::uint16_t type = BaseType(node->type);
    if (IsPickOneFamily(type)) {
        const ValueSymbolRow* row = FindValueName(value);
        if (!row) return context.Refuse("the default is not a value name");
        // This is a value id, not yet a position. It is not checked against the entries here,
        // because HandleCloseUi does that once they have been read.
        node->defaultIndex = row->option;
        return 1;
    }
    if (type == kTypeBoolean) {
        OptionValues* values = ValuesForWrite(*node);
        if (!values) return context.Refuse("the option shows values that do not exist");
        // Only the exact word "True" gives 1; any other text, empty included, gives 0.
        values->boolean.defaultValue = value == "True" ? 1 : 0;
        return 1;
    }
    if (type == kTypeString) {
        const ValueSymbolRow* row = FindValueName(value);
        if (!row) return context.Refuse("the default is not a value name");
        OptionValues* values = ValuesForWrite(*node);
        if (!values) return context.Refuse("the option shows values that do not exist");
        values->string.defaultValue = row->option;
        return 1;
    }
    return context.Refuse("this option type takes no default line");
}

// Reads a maximum length, then optionally a string type and, after a '|', a display mode. `32
// MultiByte | Password` gives maxLength 32, stringType 1 and display 0x100.
int HandleStringValue(CompileContext& context) {
    OptionNode* base = OpenBaseNode(context);
    TextBuffer& value = context.statement.value;
    if (!base || value.Empty()) return context.Refuse("StringValue needs an open option and a value");
    // The record lives where a list option keeps its entries: only a String option has one.
    if (BaseType(base->type) != kTypeString) return context.Refuse("StringValue needs a String option");
    OptionValues* values = ValuesForWrite(*base);
    if (!values) return context.Refuse("the option shows values that do not exist");
    StringValues& record = values->string;
    // Only these three fields are cleared. defaultValue is written by the default line, which may
    // come before this statement, and clearing the whole record would lose it.
    record.maxLength = record.stringType = record.display = 0;
    value.pos = 0;
    unsigned char next = 0;
    record.maxLength = static_cast<std::uint16_t>(ValueReadNumber(value, next));
    // With nothing after the number, stringType and display both stay 0. That differs from a
    // missing or unknown type word further on, which gives 1.
    if (next == 0) return 1;
    auto type = ValueReadWord(value, next);
    record.stringType = static_cast<std::uint16_t>(type ? DescLookupName(kStringTypeNames, *type) : 1);
    if (next != 0 && ValueSkipPast(value, '|')) {
        auto display = ValueReadWord(value, next);
        record.display = static_cast<std::uint16_t>(display ? DescLookupName(kStringDisplayNames, *display) : 0);
    }
    return 1;
}

// Reads an optional unit string id, then up to eight quoted numbers. A repeated statement replaces
// the whole record, default included, since the default is one of the quoted numbers.
int HandleNumericValue(CompileContext& context) {
    OptionNode* base = OpenBaseNode(context);
    TextBuffer& value = context.statement.value;
    if (!base || value.Empty()) return context.Refuse("NumericValue needs an open option and a value");
    if (BaseType(base->type) != kTypeNumeric) return context.Refuse("NumericValue needs a Numeric option");
    OptionValues* values = ValuesForWrite(*base);
    if (!values) return context.Refuse("the option shows values that do not exist");
    NumericValues& record = values->numeric;
    record = NumericValues{};
    value.pos = 0;
    while (IsBlank(value.Peek())) ++value.pos;
    // ValueReadWord consumes the character that ends the word. When the quote follows the unit
    // directly, as in `12"`, it is already behind the position, and another search would run on to
    // the closing quote.
    bool pastQuote = false;
    if (value.Peek() != '"') {
        unsigned char next = 0;
        if (auto word = ValueReadWord(value, next)) {
            std::string_view w = *word;
            bool negative = false;
            if (!w.empty() && (w[0] == '-' || w[0] == '+')) {
                negative = w[0] == '-';
                w.remove_prefix(1);
            }
            std::size_t used = 0;
            std::int32_t unit = IsDigit(w.empty() ? 0 : static_cast<unsigned char>(w[0])) ? ValueReadInt(w, used) : 0;
            // The sign is taken off before the digits are read and put back here. The field is
            // unsigned 16 bits, so -1 is stored as 65535. A word that does not start with a digit
            // after its sign gives 0.
            record.unitStringId = static_cast<std::uint16_t>(negative ? -unit : unit);
        }
        pastQuote = next == '"';
    }
    // Without a quoted part the statement is still accepted: the unit is kept and all the numbers
    // stay 0.
    if (!pastQuote && !ValueSkipPast(value, '"')) return 1;
    std::int32_t fields[8] = {};
    ReadNumberList(value, fields);
    // The default, minimum and maximum keep their full 32 bits, while the other five are narrowed
    // to 16, where a value above 32767 does not survive.
    record.maxDigits = static_cast<std::int16_t>(fields[0]);
    record.defaultValue = fields[1];
    record.minimum = fields[2];
    record.maximum = fields[3];
    record.scale = static_cast<std::int16_t>(fields[4]);
    record.pageSize = static_cast<std::int16_t>(fields[5]);
    record.extra1 = static_cast<std::int16_t>(fields[6]);
    record.extra2 = static_cast<std::int16_t>(fields[7]);
    return 1;
}

// Adds one page geometry to a paper of the open option: resolution, orientation, an optional
// condition, then six quoted numbers. The paper's entry must already exist, so its option line has
// to come before this statement.
int HandlePageValue(CompileContext& context) {
    StatementRecord& statement = context.statement;
    OptionNode* base = OpenBaseNode(context);
    if (!base || statement.third.Empty() || statement.value.Empty())
        return context.Refuse("PageValue needs an open option, a paper value name and a value");
    // Paper geometry belongs to the entries of a paper option only.
    if (BaseType(base->type) != kTypePickPage) return context.Refuse("PageValue needs a PickPage option");
    const char* why = nullptr;
    ValueEntry* entry = EntryOfThirdWord(context, base, why);
    if (!entry) return context.Refuse(why);

    TextBuffer& value = statement.value;
    value.pos = 0;
    // Filled as a local and attached to the entry only at the end, so a refusal at any step leaves
    // the paper as it was.
    PageGeometry geometry;
    unsigned char next = 0;
    auto resolution = ValueReadWord(value, next);
    if (!resolution) return context.Refuse("the resolution is missing");
    // A value name wins over a number. A name stores its id, while a word such as 600 that names
    // no value is stored as the number 600.
    if (const ValueSymbolRow* row = FindValueName(*resolution)) {
        geometry.resolution = static_cast<std::int16_t>(row->option);
    } else {
        std::size_t used = 0;
        geometry.resolution = static_cast<std::int16_t>(ValueReadInt(*resolution, used));
    }
    // Tested after the narrowing to 16 bits, so 65536 is refused just like 0 or a word that gives
    // no number.
    if (geometry.resolution == 0) return context.Refuse("the resolution is 0 or not a value name");
    auto orientation = ValueReadWord(value, next);
    const ValueSymbolRow* orientationRow = orientation ? FindValueName(*orientation) : nullptr;
    if (!orientationRow) return context.Refuse("the orientation is not a value name");
    geometry.orientation = static_cast<std::int16_t>(orientationRow->option);

    while (IsBlank(value.Peek())) ++value.pos;
    // Anything but a quote here starts a condition, which consists of a UI keyword and a value.
    // The value is stored as a value name's id if it is one; otherwise "True" gives 1 and any
    // other word 0.
    if (value.Peek() != '"') {
        auto keyword = ValueReadWord(value, next);
        if (!keyword) return context.Refuse("the quoted numbers are missing");
        const NamedItemRow* condition = FindUiKeyword(*keyword);
        if (!condition) return context.Refuse("the condition keyword is not a UI keyword");
        auto conditionValue = ValueReadWord(value, next);
        if (!conditionValue) return context.Refuse("the condition value is missing");
        geometry.condUiNumber = condition->node;
        if (const ValueSymbolRow* row = FindValueName(*conditionValue))
            geometry.condValue = static_cast<std::int16_t>(row->option);
        else
            geometry.condValue = *conditionValue == "True" ? 1 : 0;
    }
    if (!ValueSkipPast(value, '"')) return context.Refuse("the quoted numbers are missing");
    // Zeroed because a short list is accepted: with four numbers the area is set and both paper
    // sizes stay 0.
    std::int32_t fields[6] = {};
    ReadNumberList(value, fields);
    geometry.areaX = fields[0];
    geometry.areaY = fields[1];
    geometry.areaW = fields[2];
    geometry.areaH = fields[3];
    geometry.paperW = fields[4];
    geometry.paperL = fields[5];
    // Appended rather than replaced, so one paper can hold a geometry for each resolution,
    // orientation and condition, in the order of the statements.
    entry->geometry.push_back(geometry);
    return 1;
}

// Sets a paper's size on its existing entry. A second statement for the same paper overwrites the
// first, unlike PageValue, which adds.
int HandlePageMmValue(CompileContext& context) {
    StatementRecord& statement = context.statement;
    OptionNode* base = OpenBaseNode(context);
    if (!base || statement.third.Empty()) return context.Refuse("PageMMValue needs an open option and a paper value name");
    if (BaseType(base->type) != kTypePickPage) return context.Refuse("PageMMValue needs a PickPage option");
    const char* why = nullptr;
    ValueEntry* entry = EntryOfThirdWord(context, base, why);
    if (!entry) return context.Refuse(why);
    TextBuffer& value = statement.value;
    value.pos = 0;
    if (!ValueSkipPast(value, '"')) return context.Refuse("the quoted size is missing");
    unsigned char next = 0;
    entry->sizeW = ValueReadNumber(value, next);
    // When the quote closes right after the first number there is no second one to read, and sizeL
    // keeps the value it had.
    if (next != '"') entry->sizeL = ValueReadNumber(value, next);
    return 1;
}

// Gives a slot entry the list of papers it takes, as value ids. A later statement for the same
// slot replaces the list.
int HandleSlotPaper(CompileContext& context) {
    StatementRecord& statement = context.statement;
    OptionNode* base = OpenBaseNode(context);
    if (!base || statement.third.Empty()) return context.Refuse("SlotPaper needs an open option and a slot value name");
    if (BaseType(base->type) != kTypePickSlot) return context.Refuse("SlotPaper needs a PickSlot option");
    const char* why = nullptr;
    ValueEntry* entry = EntryOfThirdWord(context, base, why);
    if (!entry) return context.Refuse(why);
    TextBuffer& value = statement.value;
    value.pos = 0;
    if (!ValueSkipPast(value, '{')) return context.Refuse("'{' expected");
    std::vector<std::uint16_t> papers;
    for (;;) {
        ValueSkipBlanksAndLineEnds(value);
        if (value.AtEnd() || value.Peek() == '}') break;
        std::string word;
        // The word is gathered by hand so that a '}' directly after the last name stays unread and
        // ends the outer loop. The blanks were skipped just before, so each pass takes at least
        // one character.
        while (!value.AtEnd() && !HasClass(value.Peek(), kClassBlank | kClassLineEnd) && value.Peek() != '}') {
            word.push_back(static_cast<char>(value.Peek()));
            ++value.pos;
        }
        const ValueSymbolRow* row = FindValueName(word);
        if (!row) return context.Refuse("a paper is not a value name");
        papers.push_back(row->option);
    }
    // Assigned only once every name has been resolved, so an unknown paper leaves the slot's
    // earlier list in place.
    entry->papers = std::move(papers);
    return 1;
}

// Reads pairs of the form { "font" "device" } into an entry of a font table option. A new
// statement replaces the pairs the entry had.
int HandleTtfs(CompileContext& context) {
    StatementRecord& statement = context.statement;
    OptionNode* base = OpenBaseNode(context);
    if (!base || statement.third.Empty()) return context.Refuse("TTFS needs an open option and a value name");
    if (BaseType(base->type) != kTypeFontTable) return context.Refuse("TTFS needs a FontTbl option");
    const char* why = nullptr;
    ValueEntry* entry = EntryOfThirdWord(context, base, why);
    if (!entry) return context.Refuse(why);
    TextBuffer& value = statement.value;
    value.pos = 0;
    unsigned char next = 0;
    auto word = ValueReadWord(value, next);
    if (!word || *word != "IDList") return context.Refuse("'IDList {' expected");
    if (next == '{') return context.Refuse("a blank must separate IDList from its '{'");
    if (!ValueSkipPast(value, '{')) return context.Refuse("'{' expected after IDList");
    std::vector<std::pair<std::string, std::string>> pairs;
    for (;;) {
        ValueSkipBlanksAndLineEnds(value);
        // Anything that departs from the pair form ends the reading without a refusal. Pairs
        // finished before that point are kept and the statement counts as accepted, unlike
        // ReadIdList, which refuses.
        if (value.Peek() != '{') break;
        ++value.pos;
        ValueSkipBlanksAndLineEnds(value);
        if (value.Peek() != '"') break;
        Text font = ValueReadQuoted(value);
        ValueSkipBlanksAndLineEnds(value);
        if (!font || value.Peek() != '"') break;
        Text device = ValueReadQuoted(value);
        ValueSkipBlanksAndLineEnds(value);
        if (!device || value.Peek() != '}') break;
        // A pair is stored only after its closing brace has been seen, so a half-read one is
        // dropped.
        ++value.pos;
        pairs.emplace_back(std::move(*font), std::move(*device));
    }
    entry->fontPairs = std::move(pairs);
    return 1;
}

// Gives the open node one or two quoted commands. It works on the node of the block, not on the
// base, so a variant's commands can differ from those it copied when it was opened.
int HandleOptionCommand(CompileContext& context) {
    OptionNode* node = OpenNode(context);
    TextBuffer& value = context.statement.value;
    if (!node || value.Empty()) return context.Refuse("OptionCommand needs an open option and a value");
    value.pos = 0;
    if (!ValueSkipPast(value, '{')) return context.Refuse("'{' expected");
    auto commands = std::make_unique<OptionCommands>();
    unsigned char next = 0;
    commands->first = ValueReadQuoted(value, &next);
    if (!commands->first) return context.Refuse("no quoted command");
    // `next` reports what followed the first string; 0 means the text has ended, and the second
    // command then stays unset.
    if (next != 0) commands->second = ValueReadQuoted(value);
    // The assignment destroys the node's previous record, to which `commands` may still point, so
    // the pointer has to be renewed straight after it.
    node->ownedCommands = std::move(commands);
    node->commands = node->ownedCommands.get();
    return 1;
}

}  // namespace zunt::desc

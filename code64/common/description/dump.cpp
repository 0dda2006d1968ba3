// The stable text form of a compile, for the description checker and its tests.
#include "description/compile.h"
#include "items/name_tables.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace zunt::desc {
namespace {

constexpr std::int16_t kPaperSizeItem = 8;  // dmPaperSize, whose values the paper option lists

// Keeps a value on one line of plain ASCII, whatever bytes it holds: a line feed becomes \x0A and
// byte 0xE9 becomes \xE9. The loop variable is unsigned so that bytes from 0x80 up compare and
// print as positive numbers.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + '"';
}

// A missing text prints as the bare word none, while a text that reads "none" keeps its quotes, so
// the two stay apart in the dump.
std::string QuoteText(const Text& text) { return text ? Quote(std::string_view(*text)) : std::string("none"); }

std::string QuoteWide(std::u16string_view text) {
    std::string out = "\"";
    for (char16_t c : text) {
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[12];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + '"';
}

// Pads to four digits and grows when needed: 8 gives 0x0008 and 0x12345 stays whole. The longest
// result, 0xFFFFFFFF, takes 11 bytes with its terminator and fits.
std::string Hex(unsigned value) {
    char text[12];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// The keyword of a node: the symbol with its node and item, else the first with its node
// (the message-box buttons share the low node numbers with items).
std::string NodeName(std::uint16_t uiNumber, std::uint16_t itemId) {
    const NamedItemTable& named = ItmNamedItemTable();
    for (std::int64_t i = 0; i < named.count; ++i) {
        const NamedItemRow& row = named.rows[i];
        if (row.node == uiNumber && row.item == itemId && row.symbol) return row.symbol;
    }
    // No row with a symbol matched both numbers, so the node alone decides. The "?" keeps the
    // line's form when that finds no symbol either.
    const NamedItemRow* row = CtxFindNamedItemByNode(uiNumber);
    return row && row->symbol ? row->symbol : "?";
}

// Expects the base type, not the raw type of the node. It decides which details follow the value
// line; a listed type without a branch here gets the value line only.
void DumpEntry(const ValueEntry& entry, std::uint16_t type, std::ostream& out) {
    out << "    value " << entry.valueId << " command=" << QuoteText(entry.command) << '\n';
    if (type == kTypePickPage) {
        out << "      size " << entry.sizeW << 'x' << entry.sizeL << '\n';
        for (const PageGeometry& g : entry.geometry)
            out << "      geometry res=" << g.resolution << " orient=" << g.orientation << " cond=" << g.condUiNumber
                << '/' << g.condValue << " area=" << g.areaX << ',' << g.areaY << ',' << g.areaW << ',' << g.areaH
                << " paper=" << g.paperW << 'x' << g.paperL << '\n';
        // The graphics library lays a page out from a printable area (at the job's
        // resolution, or scaled from another) or else from the size; a paper with neither,
        // other than a free or custom size, gives a page of no dots.
        const ValueSymbolRow* name = CtxFindValueName(kPaperSizeItem, static_cast<std::int16_t>(entry.valueId));
        // A paper without a row in the name table gets code 0, which none of the tests below
        // accept, so it is treated as an ordinary paper and can still get the note.
        const std::uint64_t code = name ? name->outside : 0;
        const bool userSize = (code >= 384 && code <= 393) || code == 256 || code == 448;
        // One geometry record is enough to keep the note away, and so is a size with both sides
        // above zero. A size of 2100x0 without geometry gets the note.
        if (!userSize && entry.geometry.empty() && (entry.sizeW <= 0 || entry.sizeL <= 0))
            out << "      note: no printable area (PageValue Area) and no size (PageMMValue Size): a page of this "
                   "paper cannot be laid out\n";
    } else if (type == kTypePickSlot) {
        out << "      papers";
        for (std::uint16_t paper : entry.papers) out << ' ' << paper;
        out << '\n';
    } else if (type == kTypeFontTable) {
        for (const auto& [font, device] : entry.fontPairs) out << "      font " << Quote(std::string_view(font)) << " -> " << Quote(std::string_view(device)) << '\n';
    }
}

// The caller must have checked that node.values is set. A type that matches no branch writes
// nothing under its heading.
void DumpValues(const OptionNode& node, std::ostream& out) {
    const OptionValues& values = *node.values;
    std::uint16_t type = BaseType(node.type);
    if (HasEntryList(type)) {
        for (const ValueEntry& entry : values.entries) DumpEntry(entry, type, out);
    } else if (type == kTypeBoolean) {
        const BooleanValues& b = values.boolean;
        out << "    boolean default=" << b.defaultValue << " true=" << QuoteText(b.trueCommand)
            << " false=" << QuoteText(b.falseCommand) << '\n';
    } else if (type == kTypeNumeric) {
        const NumericValues& n = values.numeric;
        out << "    numeric unit=" << n.unitStringId << " digits=" << n.maxDigits << " default=" << n.defaultValue
            << " min=" << n.minimum << " max=" << n.maximum << " scale=" << n.scale << " page=" << n.pageSize
            << " extra=" << n.extra1 << ',' << n.extra2 << '\n';
    } else if (type == kTypeString) {
        const StringValues& s = values.string;
        out << "    string default=" << s.defaultValue << " max=" << s.maxLength << " type=" << Hex(s.stringType)
            << " display=" << Hex(s.display) << '\n';
    }
}

// Options are numbered from 1 in builder order, and references between them use the same numbers.
// Values are written out in full only under the node that owns them.
void DumpNodes(const DescriptionBuilder& builder, std::ostream& out) {
    // Gives the number of the first option that passes the test, or 0 when none does.
    auto indexOf = [&](auto owns) -> int {
        for (std::size_t i = 0; i < builder.options.size(); ++i)
            if (owns(*builder.options[i])) return static_cast<int>(i + 1);
        return 0;
    };
    for (std::size_t i = 0; i < builder.options.size(); ++i) {
        const OptionNode& node = *builder.options[i];
        int slot = OptionSlotIndex(node.itemId);
        // The index is tested first, as an item without a slot gives a negative one. Several nodes
        // may carry the same item, so the mark goes only to the node the slot really points to.
        bool inSlot = slot >= 0 && builder.slots[slot] == &node;
        out << "option " << i + 1 << ' ' << NodeName(node.uiNumber, node.itemId) << " node=" << node.uiNumber
            << " item=" << node.itemId << " type=" << Hex(node.type) << " share=" << node.shareFrom
            << " default=" << node.defaultIndex << (inSlot ? " slot" : "") << '\n';
        if (node.commands)
            out << "  commands " << QuoteText(node.commands->first) << ' ' << QuoteText(node.commands->second) << '\n';
        if (!node.values) continue;
        // These values are borrowed. The owner is found by comparing addresses, so an option that
        // shares the values of option 2 prints "values of option 2" instead of a second copy. As
        // node.values is not null here, nodes that own nothing cannot match.
        if (!node.ownedValues) {
            out << "  values of option "
                << indexOf([&](const OptionNode& n) { return n.ownedValues.get() == node.values; }) << '\n';
            continue;
        }
        out << "  values\n";
        DumpValues(node, out);
    }
}

// Declared ahead because blocks and lists call each other, as deep as the conditionals are nested.
void DumpList(const std::vector<CommandNode>& list, int indent, std::ostream& out);

// Null is allowed and prints as empty; it can come only from a conditional node, since the group
// loop passes over unset groups. The "then" line is written even when its list is empty, the
// "else" line only when there is something below it.
void DumpBlock(const CommandBlock* block, int indent, std::ostream& out) {
    std::string pad(static_cast<std::size_t>(indent), ' ');
    if (!block) {
        out << pad << "empty\n";
        return;
    }
    out << pad << "when judge " << block->condition << '\n';
    out << pad << "then\n";
    DumpList(block->thenList, indent + 2, out);
    if (!block->elseList.empty()) {
        out << pad << "else\n";
        DumpList(block->elseList, indent + 2, out);
    }
}

// Each nesting level indents by two more. A group's block starts at 2 and its lists at 4; a
// conditional in such a list puts its block at 6 and the lists of that block at 8.
void DumpList(const std::vector<CommandNode>& list, int indent, std::ostream& out) {
    std::string pad(static_cast<std::size_t>(indent), ' ');
    for (const CommandNode& node : list) {
        switch (node.kind) {
        case kNodeItemRef:
            out << pad << "item-ref node=" << node.uiNumber << " variant=" << node.variant << '\n';
            break;
        case kNodeLiteral:
            out << pad << "literal " << node.stringNumber << '\n';
            break;
        case kNodeConditional:
            out << pad << "conditional\n";
            DumpBlock(node.block.get(), indent + 2, out);
            break;
        // Every other kind lands here, so a new node kind needs a case of its own or it will be
        // printed as a font list.
        default:
            out << pad << "device-font-list\n";
            break;
        }
    }
}

// An empty list leaves out its heading too.
void DumpFonts(const char* name, const std::vector<FontEntry>& fonts, std::ostream& out) {
    if (fonts.empty()) return;
    out << name << '\n';
    for (const FontEntry& font : fonts) out << "  font " << font.id << ' ' << Quote(std::string_view(font.name)) << '\n';
}

}  // namespace

// Writes the sections in a fixed order and the records in the order the builder holds them,
// without sorting, so the same builder contents give the same text. Changing a label or the order
// changes the dump for whoever compares it.
void DescDumpBuilder(const DescriptionBuilder& builder, std::ostream& out) {
    out << "file-version " << QuoteWide(builder.fileVersion) << '\n';
    out << "ui-res-dll " << QuoteWide(builder.uiResDllName) << '\n';
    out << "exc-dep-dll " << QuoteWide(builder.excDepDllName) << '\n';
    // Written only when the builder still has an open keyword set.
    if (builder.openKeyword) out << "open-block " << *builder.openKeyword << '\n';
    DumpNodes(builder, out);
    for (const CommandString& command : builder.commandStrings)
        out << "command-string " << command.number << ' ' << Quote(std::string_view(command.text)) << '\n';
    // Indexed by the group number itself, so the names must keep the order of the kGroup
    // constants; entry 0 is only a filler.
    static constexpr const char* kGroupNames[] = {"", "JobStart", "JobEnd", "PageStart", "PageEnd", "DocReset"};
    for (int group = kGroupJobStart; group <= kGroupDocReset; ++group) {
        if (!builder.groups[group]) continue;
        out << "group " << kGroupNames[group] << '\n';
        DumpBlock(builder.groups[group].get(), 2, out);
    }
    DumpFonts("device-fonts", builder.deviceFonts, out);
    DumpFonts("font-cartridges", builder.fontCartridges, out);
    for (const JudgeRecord& judge : builder.judges) {
        out << "judge " << judge.number << ' ';
        // A condition program is shown as raw pairs of kind and argument, such as {1,12}{2,0},
        // with nothing worked out.
        for (const ConditionCell& cell : judge.program) out << '{' << cell.kind << ',' << cell.argument << '}';
        out << '\n';
    }
    for (const auto& block : builder.items) {
        out << "item " << block.number << '\n';
        for (const auto& e : block.entries)
            out << "  value " << e.valueId << " exclusion=" << e.exclusion << " disabling=" << e.disabling
                << " lock=" << e.lock << '\n';
    }
    for (const auto& block : builder.actions) {
        out << "action " << block.number << '\n';
        // Any kind other than kTargetPage is printed as an item.
        for (const auto& s : block.entries)
            out << "  " << (s.kind == kTargetPage ? "page " : "item ") << s.target << " = " << s.value << '\n';
    }
    for (const auto& block : builder.transacts) {
        out << "transact " << block.number << '\n';
        // Condition and steps are printed as stored; the records they may refer to are not looked
        // up.
        for (const auto& e : block.entries) out << "  when " << e.condition << " do " << e.steps << '\n';
    }
    for (const auto& block : builder.alertActions) {
        out << "alert-action " << block.number << '\n';
        for (const auto& a : block.entries)
            out << "  answer " << a.answer << " transact=" << a.actions << " page=" << a.pageId
                << " control=" << a.controlId << '\n';
    }
    for (const auto& block : builder.alerts) {
        out << "alert " << block.number << '\n';
        for (const auto& a : block.entries)
            out << "  when " << a.condition << " message=" << a.messageId << " icon=" << Hex(a.icon)
                << " buttons=" << Hex(a.buttons) << " kind=" << Hex(a.alertKind) << " answers=" << a.answers << '\n';
    }
    // The node number is passed as the item number too. For node 8 the name search first wants a
    // row with node 8 and item 8, then takes what the search by node 8 alone gives.
    for (const ConditionRecord& r : builder.exclusives)
        out << "exclusive " << NodeName(r.uiNumber, r.uiNumber) << " node=" << r.uiNumber << " exclusion=" << r.exclusion
            << " disabling=" << r.disabling << " item=" << r.valueConditions << " alert=" << r.alerts
            << " actions=" << r.actions << " actions2=" << r.actions2 << " lock=" << r.lock << '\n';
}

}  // namespace zunt::desc

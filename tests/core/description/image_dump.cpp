/*
 * Turns a relocated image into lines of text by following its links from the header in a fixed
 * order: option nodes with their values, slots, rule records, library names, command groups,
 * fonts. DumpImage drives the walk and hands value lists to Values, action lists to Actions and
 * command groups to Block, which recurses through List. A link of 0 becomes a word or leaves its
 * part out. Loops run until a list link of 0 or a program's end cell, so the image must be one
 * that DescRelocateImage accepted.
 */
#include "image_dump.h"

#include "description/builder.h"

#include <cstring>
#include <sstream>
#include <tuple>

namespace zunt::desc::test {
namespace {

// Quotes keep the cases apart: link 0 prints none, an empty text prints "" and a text that reads
// none prints "none".
std::string Str(std::uint64_t link) { return link ? "\"" + std::string(DescText(link)) + "\"" : "none"; }

std::string Wide(std::uint64_t link) {
    if (!link) return "none";
    std::string out = "\"";
    // Only the low byte of a wide character is kept, so texts outside the 8-bit range can look
    // alike: U+0141 comes out as 0x41, the letter A.
    for (const WCHAR* c = DescWideText(link); *c; ++c) out += static_cast<char>(*c);
    return out + "\"";
}

std::string Program(std::uint64_t link) {
    if (!link) return "-";
    std::string out;
    for (const auto* cell = DescLink<ConditionCell>(link);; ++cell) {
        out += "{" + std::to_string(cell->kind) + "," + std::to_string(cell->argument) + "}";
        // Kind and argument are tested together, since a cell of another kind can hold the same
        // number as kOpEnd. The test follows the append, so the end cell is in the text too.
        if (cell->kind == kCellOperator && cell->argument == kOpEnd) break;
    }
    return out;
}

void Actions(std::ostream& out, std::uint64_t link, const char* indent) {
    // The leading :: picks the image records; inside zunt::desc the plain names would find the
    // builder's records of the same name.
    for (const auto* a = DescLink<::ActionEntry>(link); a; a = DescLink<::ActionEntry>(a->next)) {
        out << indent << "action if " << Program(a->condition) << ":";
        for (const auto* s = DescLink<::ActionStep>(a->steps); s; s = DescLink<::ActionStep>(s->next))
            out << " " << s->kind << "/" << s->target << "=" << s->value;
        out << "\n";
    }
}

void Block(std::ostream& out, std::uint64_t link, int depth);

void List(std::ostream& out, std::uint64_t link, int depth) {
    const std::string pad(depth * 2, ' ');
    for (const auto* n = DescLink<::CommandNode>(link); n; n = DescLink<::CommandNode>(n->next)) {
        switch (n->kind) {
        case kCommandItemRef: {
            // The node is the head of a larger record, and its kind says which one, so the cast is
            // valid only inside the matching case.
            const auto* r = reinterpret_cast<const CommandItemRef*>(n);
            out << pad << "item " << r->uiNumber << " variant " << r->variant << "\n";
            break;
        }
        case kCommandLiteral: {
            const auto* r = reinterpret_cast<const CommandLiteral*>(n);
            out << pad << "literal " << r->length << " " << Str(r->text) << "\n";
            break;
        }
        case kCommandConditional:
            // The depth is passed on unchanged: the nested if lines up with its neighbours, and
            // Block indents the two branches itself.
            Block(out, reinterpret_cast<const CommandConditional*>(n)->block, depth);
            break;
        default:
            out << pad << "device fonts\n";
        }
    }
}

void Block(std::ostream& out, std::uint64_t link, int depth) {
    const std::string pad(depth * 2, ' ');
    const auto* b = DescLink<::CommandBlock>(link);
    // An absent group stays distinct from a block with two empty lists, which still prints its if
    // and else lines.
    if (!b) {
        out << pad << "no block\n";
        return;
    }
    out << pad << "if " << Program(b->condition) << "\n";
    List(out, b->thenList, depth + 1);
    out << pad << "else\n";
    List(out, b->elseList, depth + 1);
}

void Values(std::ostream& out, const ::OptionNode& n) {
    // Flag bits such as kTypeIdentity must not affect the choice, so the base type decides. A node
    // that shares values has its owner's link and prints the same entries again.
    switch (BaseType(n.type)) {
    case kTypePickOne:
    case kTypePickMany:
        for (const auto* e = DescLink<::ValueEntry>(n.values); e; e = DescLink<::ValueEntry>(e->next))
            out << "  value " << e->valueId << " " << Str(e->command) << "\n";
        break;
    case kTypePickPage:
        for (const auto* e = DescLink<::PageEntry>(n.values); e; e = DescLink<::PageEntry>(e->next)) {
            out << "  page " << e->valueId << " " << Str(e->command) << " " << e->sizeW << "x" << e->sizeL << "\n";
            for (const auto* g = DescLink<::PageGeometry>(e->geometry); g; g = DescLink<::PageGeometry>(g->next))
                out << "    geometry " << g->resolution << " " << g->orientation << " " << g->condUiNumber << "="
                    << g->condValue << " " << g->areaX << " " << g->areaY << " " << g->areaW << " " << g->areaH
                    << " " << g->paperW << " " << g->paperL << "\n";
        }
        break;
    case kTypePickSlot:
        for (const auto* e = DescLink<::SlotEntry>(n.values); e; e = DescLink<::SlotEntry>(e->next)) {
            out << "  slot " << e->valueId << " " << Str(e->command) << " papers";
            for (std::int32_t i = 0; i < e->paperCount; ++i) out << " " << DescSlotPaper(*e, i);
            out << "\n";
        }
        break;
    case kTypeFontTable:
        for (const auto* e = DescLink<::FontTableEntry>(n.values); e; e = DescLink<::FontTableEntry>(e->next)) {
            out << "  fonts " << e->valueId << " " << Str(e->command);
            // Both link arrays have pairCount elements and belong together by index: pair 0 prints
            // the first font name, an equals sign and the first substitute.
            for (std::int32_t i = 0; i < e->pairCount; ++i)
                out << " " << Str(DescLinkAt(e->fontNames, i)) << "=" << Str(DescLinkAt(e->substituteNames, i));
            out << "\n";
        }
        break;
    case kTypeBoolean:
        if (const auto* b = DescLink<::BooleanValues>(n.values))
            out << "  boolean " << b->defaultValue << " " << Str(b->trueCommand) << " " << Str(b->falseCommand) << "\n";
        break;
    case kTypeNumeric:
        if (const auto* v = DescLink<::NumericValues>(n.values))
            out << "  numeric " << v->unitStringId << " " << v->maxDigits << " " << v->scale << " " << v->pageSize
                << " " << v->extra1 << " " << v->extra2 << " " << v->defaultValue << " " << v->minimum << " "
                << v->maximum << "\n";
        break;
    case kTypeString:
        if (const auto* v = DescLink<::StringValues>(n.values))
            out << "  string " << v->defaultValue << " " << v->maxLength << " " << v->stringType << " " << v->display
                << "\n";
        break;
    }
}

}  // namespace

std::string DumpImage(const CompiledDescription* image) {
    std::ostringstream out;
    if (!image) return "no image\n";
    WCHAR version[kDescFileVersionChars];
    // The image begins with its version text. It is copied to a local array, whose address then
    // serves as the link for Wide, since relocated links are plain addresses.
    std::memcpy(version, reinterpret_cast<const std::uint8_t*>(image), sizeof version);
    out << "version " << Wide(reinterpret_cast<std::uintptr_t>(version)) << " size " << image->imageSize << "\n";
    for (const auto* n = DescLink<::OptionNode>(image->optionList); n; n = DescLink<::OptionNode>(n->next)) {
        out << "node " << n->uiNumber << " item " << n->itemId << " share " << n->shareFrom << " type " << n->type
            << " default " << n->defaultIndex;
        if (const auto* c = DescLink<::OptionCommands>(n->commands)) out << " commands " << Str(c->first) << " " << Str(c->second);
        if (const auto* r = DescLink<::ConditionRecord>(n->conditions)) out << " conditions " << r->uiNumber;
        out << "\n";
        Values(out, *n);
    }
    for (int i = 0; i < kDescSlotCount; ++i)
        if (const auto* n = DescLink<::OptionNode>(image->optionSlots[i]))
            out << "slot " << i << " node " << n->uiNumber << " share " << n->shareFrom << "\n";
    for (const auto* r = DescLink<::ConditionRecord>(image->ruleArea); r; r = DescLink<::ConditionRecord>(r->next)) {
        out << "exclusive " << r->uiNumber << " exclusion " << Program(r->exclusion) << " disabling "
            << Program(r->disabling) << " lock " << Program(r->lock) << "\n";
        for (const auto* v = DescLink<::ValueConditionEntry>(r->valueConditions); v;
             v = DescLink<::ValueConditionEntry>(v->next))
            out << "  value " << v->valueId << " " << Program(v->exclusion) << " " << Program(v->disabling) << " "
                << Program(v->lock) << "\n";
        for (const auto* a = DescLink<::AlertEntry>(r->alerts); a; a = DescLink<::AlertEntry>(a->next)) {
            out << "  alert if " << Program(a->condition) << " " << a->messageId << " " << a->icon << " " << a->buttons
                << " " << a->alertKind << "\n";
            for (const auto* x = DescLink<::AlertAnswer>(a->answers); x; x = DescLink<::AlertAnswer>(x->next)) {
                out << "    answer " << x->answer << " " << x->pageId << " " << x->controlId << "\n";
                Actions(out, x->actions, "      ");
            }
        }
        Actions(out, r->actions, "  ");
        // The separator is printed even when both lists are empty, so an action that moves from
        // one list to the other changes the text.
        out << "  second\n";
        Actions(out, r->actions2, "  ");
    }
    out << "ui-res " << Wide(image->uiResDllName) << " exc-dep " << Wide(image->excDepDllName) << "\n";
    for (auto [name, group] : {std::pair{"job-start", image->jobStartGroup}, {"job-end", image->jobEndGroup},
                               {"doc-reset", image->docResetGroup}, {"page-start", image->pageStartGroup},
                               {"page-end", image->pageEndGroup}}) {
        // The name is printed before the block is looked at, so a group that is absent still
        // leaves its name, followed by no block.
        out << name << "\n";
        Block(out, group, 1);
    }
    // The first element fixes the tuple type that the braced second one converts to. The count
    // from the header, not an end mark, bounds the loop over the links.
    for (auto [name, array, count] : {std::tuple{"device-font", image->deviceFonts, image->deviceFontCount},
                                      {"cartridge", image->fontCartridges, image->fontCartridgeCount}})
        for (std::int32_t i = 0; i < count; ++i)
            if (const auto* f = DescLink<::FontEntry>(DescLinkAt(array, i)))
                out << name << " " << f->id << " " << Str(f->name) << "\n";
    return out.str();
}

}  // namespace zunt::desc::test

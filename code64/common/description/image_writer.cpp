// The image writer. Lists are written last entry first, so each entry's `next` is the
// offset of the entry written just before it and every list keeps the builder's order;
// rule blocks are the exception, written first entry first with `next` pointing on.
// References by number resolve to the first record of their kind with that number
// (compared as signed 16-bit values); a number that names nothing, or 0, gives 0.
#include "description/image_writer.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace zunt::desc {
namespace {

// Mirrors PutText for an optional text: an absent text takes no room and becomes link 0, while a
// present but empty one still takes DescTextSize(0). The two must agree, because
// DescSerializeImage fails unless the sizes add up to the exact byte.
std::size_t TextSize(const Text& text) { return text ? DescTextSize(text->size()) : 0; }

// Links inside the rule area are stored as offset * 16 + 1, so offset 64 becomes 1025. Offset 0
// stays 0 rather than becoming 1, which keeps "no target" distinct from a real link.
std::uint64_t RuleForm(std::uint64_t offset) { return offset ? offset * 16 + 1 : 0; }

// First record offset per number, numbers compared as signed 16-bit values.
class NumberIndex {
public:
    // try_emplace leaves an existing entry alone, so the first record of a number wins even when
    // its offset is 0. The cast keeps the low 16 bits: 65541 lands on key 5, and 65535 on -1.
    void Add(std::int32_t number, std::uint64_t offset) { first_.try_emplace(static_cast<std::int16_t>(number), offset); }
    // Returns a plain offset; callers that fill rule links wrap it in RuleForm. Zero is tested
    // after the cast, so 65536 counts as "no reference" too, even if a record was added under it.
    std::uint64_t Find(std::int32_t number) const {
        if (static_cast<std::int16_t>(number) == 0) return 0;
        auto found = first_.find(static_cast<std::int16_t>(number));
        return found == first_.end() ? 0 : found->second;
    }

private:
    std::unordered_map<std::int16_t, std::uint64_t> first_;
};

// A cursor over a block owned by the caller. Errors are not reported per call: a failed write
// returns 0, and the overflow flag is checked once, at the end of DescSerializeImage.
class ImageWriter {
public:
    ImageWriter(void* block, std::size_t size) : base_(static_cast<std::uint8_t*>(block)), size_(size) {}

    std::size_t Offset() const { return at_; }
    // The position must not lie beyond the block's size, because Reserve subtracts it from the
    // size without checking.
    void Seek(std::size_t at) { at_ = at; }
    bool Overflowed() const { return overflow_; }

    // Room for `bytes` at the cursor; 0 once the block is exhausted (the header owns
    // offset 0, so no record is ever written there).
    std::uint64_t Reserve(std::size_t bytes) {
        // Comparing with the remaining room avoids the wraparound that at_ + bytes could suffer.
        // The flag is sticky: after one failure a smaller record that would still fit is refused
        // as well, and the cursor stays where it was.
        if (overflow_ || bytes > size_ - at_) {
            overflow_ = true;
            return 0;
        }
        std::uint64_t at = at_;
        at_ += bytes;
        return at;
    }
    // Reserves `room` bytes but copies `count`, which must not be larger. The bytes in between are
    // not touched and keep what the block held before, so the padding after a text is zero only if
    // the caller passed in a zeroed block.
    std::uint64_t PutBytes(const void* bytes, std::size_t count, std::size_t room) {
        std::uint64_t at = Reserve(room);
        if (at && count) std::memcpy(base_ + at, bytes, count);
        return at;
    }
    template <class Record>
    std::uint64_t Put(const Record& record) {
        // The record is copied byte for byte, so it must be a plain structure with its links
        // already filled in. This is why the writers below store whatever a record points to
        // before the record itself.
        return PutBytes(&record, sizeof record, sizeof record);
    }
    std::uint64_t PutText(const Text& text) {
        if (!text) return 0;
        return PutBytes(text->data(), text->size(), DescTextSize(text->size()));
    }
    // Unlike the overload above, this one takes room for an empty text too. Command strings and
    // font names use it, and their size functions count DescTextSize without a condition.
    std::uint64_t PutText(const std::string& text) { return PutBytes(text.data(), text.size(), DescTextSize(text.size())); }
    std::uint64_t PutWide(const std::u16string& text) {
        if (text.empty()) return 0;
        // The copy length is in bytes but DescWideTextSize takes a number of characters, so the
        // two arguments are deliberately in different units.
        return PutBytes(text.data(), text.size() * sizeof(char16_t), DescWideTextSize(text.size()));
    }
    std::uint64_t PutLinks(const std::vector<std::uint64_t>& links) {
        if (links.empty()) return 0;
        // A table of 8-byte offsets in the order given, without an end marker; its length has to
        // be stored elsewhere, as pairCount or a header count.
        return PutBytes(links.data(), links.size() * sizeof(std::uint64_t), links.size() * sizeof(std::uint64_t));
    }

private:
    std::uint8_t* base_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool overflow_ = false;
};

// ---- Rule area ----------------------------------------------------------------

struct RuleIndexes {
    // WriteRuleArea fills these one after another, and later groups look up numbers in earlier
    // ones. A lookup made before its index is complete would quietly give 0.
    NumberIndex judges, items, actions, transacts, alertActions, alerts;
    std::unordered_map<std::uint16_t, std::uint64_t> conditionByUi;  // first ConditionRecord per node
    // Plain offset of the first ConditionRecord, not in rule form; it stays 0 when there are no
    // exclusives.
    std::uint64_t ruleArea = 0;
};

// Writes the entries of one block one after the other; `make` fills an entry given the
// rule-form link of the entry after it. Returns the first entry's offset, 0 for none.
template <class Record, class Entry, class Make>
std::uint64_t WriteRuleBlock(ImageWriter& out, const std::vector<Entry>& entries, Make make) {
    std::uint64_t first = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The next entry's place is predicted before this one is written, so `make` must not write
        // to `out` itself. With a 32-byte record at offset 256, the following entry will start at
        // 288 and its link is 288 * 16 + 1 = 4609. The last entry gets 0.
        const std::uint64_t after = i + 1 < entries.size() ? out.Offset() + sizeof(Record) : 0;
        Record record = make(entries[i], RuleForm(after));
        std::uint64_t at = out.Put(record);
        if (i == 0) first = at;
    }
    return first;
}

// Writes referenced groups before the groups that refer to them: judges, items, actions,
// transacts, alert actions, alerts, and finally the condition records. Changing that order turns
// links into 0 without any error. DescSizeRuleArea has to count the same groups.
RuleIndexes WriteRuleArea(ImageWriter& out, const DescriptionBuilder& b) {
    RuleIndexes x;
    for (const JudgeRecord& judge : b.judges) {
        const std::size_t bytes = judge.program.size() * sizeof(ConditionCell);
        // An empty program takes no bytes but still claims its number with offset 0, so a later
        // judge of the same number is not used in its place.
        x.judges.Add(judge.number, bytes ? out.PutBytes(judge.program.data(), bytes, bytes) : 0);
    }
    // Turns a judge number from the builder into a rule-form link. It reads the finished judge
    // index by reference, so it may be used only after the loop above.
    auto judge = [&](std::int32_t number) { return RuleForm(x.judges.Find(number)); };

    for (const auto& block : b.items)
        x.items.Add(block.number, WriteRuleBlock<::ValueConditionEntry>(
                                      out, block.entries, [&](const ValueConditionEntry& e, std::uint64_t next) {
                                          ::ValueConditionEntry r{};
                                          r.next = next;
                                          // The builder's entry holds judge numbers in these three
                                          // fields, whereas the image entry holds links. The value
                                          // id is copied unchanged.
                                          r.exclusion = judge(e.exclusion);
                                          r.disabling = judge(e.disabling);
                                          r.lock = judge(e.lock);
                                          r.valueId = e.valueId;
                                          return r;
                                      }));
    for (const auto& block : b.actions)
        x.actions.Add(block.number, WriteRuleBlock<::ActionStep>(out, block.entries,
                                                                 [&](const ActionStep& e, std::uint64_t next) {
                                                                     ::ActionStep r{};
                                                                     r.next = next;
                                                                     r.target = e.target;
                                                                     r.kind = e.kind;
                                                                     r.value = e.value;
                                                                     return r;
                                                                 }));
    for (const auto& block : b.transacts)
        x.transacts.Add(block.number, WriteRuleBlock<::ActionEntry>(
                                          out, block.entries, [&](const ActionEntry& e, std::uint64_t next) {
                                              ::ActionEntry r{};
                                              r.next = next;
                                              r.condition = judge(e.condition);
                                              // Resolved against the action blocks written just
                                              // before; the link leads to the first step of the
                                              // block, and the others follow through `next`.
                                              r.steps = RuleForm(x.actions.Find(e.steps));
                                              return r;
                                          }));
    for (const auto& block : b.alertActions)
        x.alertActions.Add(block.number, WriteRuleBlock<::AlertAnswer>(
                                              out, block.entries, [&](const AlertAnswer& e, std::uint64_t next) {
                                                  ::AlertAnswer r{};
                                                  r.next = next;
                                                  r.answer = e.answer;
                                                  // Answers lead back to transact blocks, which is why
                                                  // those are written before this group.
                                                  r.actions = RuleForm(x.transacts.Find(e.actions));
                                                  r.pageId = e.pageId;
                                                  r.controlId = e.controlId;
                                                  return r;
                                              }));
    for (const auto& block : b.alerts)
        x.alerts.Add(block.number, WriteRuleBlock<::AlertEntry>(
                                       out, block.entries, [&](const AlertEntry& e, std::uint64_t next) {
                                           ::AlertEntry r{};
                                           r.next = next;
                                           r.condition = judge(e.condition);
                                           r.messageId = e.messageId;
                                           r.icon = e.icon;
                                           r.buttons = e.buttons;
                                           r.alertKind = e.alertKind;
                                           // The last link of the chain from alert to answers to
                                           // transacts to steps, each level already written when
                                           // it is looked up here.
                                           r.answers = RuleForm(x.alertActions.Find(e.answers));
                                           return r;
                                       }));
    for (std::size_t i = 0; i < b.exclusives.size(); ++i) {
        const ConditionRecord& e = b.exclusives[i];
        ::ConditionRecord r{};
        // Condition records are chained by plain offsets, unlike the entries of rule blocks, whose
        // `next` is in rule form. No write may come between this line and the Put below, or the
        // predicted offset would be wrong.
        r.next = i + 1 < b.exclusives.size() ? out.Offset() + sizeof r : 0;
        r.exclusion = judge(e.exclusion);
        r.disabling = judge(e.disabling);
        r.valueConditions = RuleForm(x.items.Find(e.valueConditions));
        r.alerts = RuleForm(x.alerts.Find(e.alerts));
        r.actions = RuleForm(x.transacts.Find(e.actions));
        r.actions2 = RuleForm(x.transacts.Find(e.actions2));
        r.lock = judge(e.lock);
        r.uiNumber = e.uiNumber;
        std::uint64_t at = out.Put(r);
        if (i == 0) x.ruleArea = at;
        // When several records carry the same node number, the node is linked to the first of
        // them. The later ones remain reachable through the chain that starts at ruleArea.
        x.conditionByUi.try_emplace(e.uiNumber, at);
    }
    return x;
}

// ---- Option part --------------------------------------------------------------

std::size_t ValuesSize(const OptionNode& node) {
    const OptionValues* v = node.values;
    // Must be the same test as in WriteValues: a node showing another's values adds no value bytes
    // of its own, since it only links to the owner's records.
    if (node.SharesValues() || !v) return 0;
    std::size_t size = 0;
    switch (BaseType(node.type)) {
    case kTypePickOne:
    case kTypePickMany:
        // The leading :: selects the image record, whose links are 8-byte offsets; the unqualified
        // name is the builder's type with its containers and texts. Taking sizeof of the wrong one
        // would break the size total.
        for (const ValueEntry& e : v->entries) size += sizeof(::ValueEntry) + TextSize(e.command);
        break;
    case kTypePickPage:
        // Each geometry of a page is a separate chained record, so its full size is counted per
        // page entry.
        for (const ValueEntry& e : v->entries)
            size += sizeof(::PageEntry) + TextSize(e.command) + e.geometry.size() * sizeof(::PageGeometry);
        break;
    case kTypePickSlot:
        // Papers are a bare run of 16-bit values with no padding added, so three papers take 6
        // bytes.
        for (const ValueEntry& e : v->entries)
            size += sizeof(::SlotEntry) + TextSize(e.command) + e.papers.size() * sizeof(std::uint16_t);
        break;
    case kTypeFontTable:
        for (const ValueEntry& e : v->entries) {
            // The 16 bytes per pair are two 8-byte links, one in the table of font names and one
            // in the table of substitutes. The names themselves are added in the inner loop.
            size += sizeof(::FontTableEntry) + TextSize(e.command) + e.fontPairs.size() * 16;
            for (const auto& [font, substitute] : e.fontPairs)
                size += DescTextSize(font.size()) + DescTextSize(substitute.size());
        }
        break;
    case kTypeBoolean:
        size = sizeof(::BooleanValues) + TextSize(v->boolean.trueCommand) + TextSize(v->boolean.falseCommand);
        break;
    case kTypeNumeric:
        size = sizeof(::NumericValues);
        break;
    case kTypeString:
        size = sizeof(::StringValues);
        break;
    default:
        // Other types have no value records; WriteValues returns 0 for them, so both sides agree
        // on no bytes.
        break;
    }
    return size;
}

// The value records of a node that owns them; the offset of the record or first entry.
std::uint64_t WriteValues(ImageWriter& out, const OptionNode& node) {
    const OptionValues* v = node.values;
    if (node.SharesValues() || !v) return 0;
    std::uint64_t next = 0;
    switch (BaseType(node.type)) {
    case kTypePickOne:
    case kTypePickMany:
        // Walking backwards lets each record link to one already written. For entries A, B, C the
        // order in the block is C, B, A: C gets next 0, B points to C, A points to B, and A's
        // offset is returned. An empty list returns 0.
        for (auto e = v->entries.rbegin(); e != v->entries.rend(); ++e) {
            ::ValueEntry r{};
            // The text goes in first because the record needs its offset. `next` changes only once
            // the record itself is written, so texts in between do not disturb the chain.
            r.command = out.PutText(e->command);
            r.next = next;
            r.valueId = e->valueId;
            next = out.Put(r);
        }
        return next;
    case kTypePickPage:
        for (auto e = v->entries.rbegin(); e != v->entries.rend(); ++e) {
            ::PageEntry r{};
            for (auto g = e->geometry.rbegin(); g != e->geometry.rend(); ++g) {
                ::PageGeometry pg{};
                // r.geometry serves as the running head of the inner chain: 0 for the last
                // geometry, then the offset of the one written before. After the loop it holds the
                // first geometry, which is what the page entry needs.
                pg.next = r.geometry;
                pg.resolution = g->resolution;
                pg.orientation = g->orientation;
                pg.condUiNumber = g->condUiNumber;
                pg.condValue = g->condValue;
                pg.areaX = g->areaX;
                pg.areaY = g->areaY;
                pg.areaW = g->areaW;
                pg.areaH = g->areaH;
                pg.paperW = g->paperW;
                pg.paperL = g->paperL;
                r.geometry = out.Put(pg);
            }
            r.command = out.PutText(e->command);
            r.next = next;
            r.valueId = e->valueId;
            r.sizeW = e->sizeW;
            r.sizeL = e->sizeL;
            next = out.Put(r);
        }
        return next;
    case kTypePickSlot:
        for (auto e = v->entries.rbegin(); e != v->entries.rend(); ++e) {
            ::SlotEntry r{};
            const std::size_t bytes = e->papers.size() * sizeof(std::uint16_t);
            // Without the test, an empty paper list would get the current cursor as its link,
            // since reserving 0 bytes returns a position and not 0.
            if (bytes) r.papers = out.PutBytes(e->papers.data(), bytes, bytes);
            r.command = out.PutText(e->command);
            r.next = next;
            r.valueId = e->valueId;
            r.paperCount = static_cast<std::int32_t>(e->papers.size());
            next = out.Put(r);
        }
        return next;
    case kTypeFontTable:
        for (auto e = v->entries.rbegin(); e != v->entries.rend(); ++e) {
            // Two parallel tables: position k in both belongs to the same pair. They are filled in
            // forward order because they are indexed rather than chained.
            std::vector<std::uint64_t> fonts, substitutes;
            for (const auto& [font, substitute] : e->fontPairs) {
                fonts.push_back(out.PutText(font));
                substitutes.push_back(out.PutText(substitute));
            }
            ::FontTableEntry r{};
            // The tables come after all the names, as their contents are the offsets those names
            // received. With no pairs both links are 0 and nothing is written.
            r.fontNames = out.PutLinks(fonts);
            r.substituteNames = out.PutLinks(substitutes);
            r.command = out.PutText(e->command);
            r.next = next;
            r.valueId = e->valueId;
            r.pairCount = static_cast<std::int32_t>(e->fontPairs.size());
            next = out.Put(r);
        }
        return next;
    case kTypeBoolean: {
        ::BooleanValues r{};
        // Either command may be absent, which leaves its link at 0; the default value is stored
        // regardless.
        r.trueCommand = out.PutText(v->boolean.trueCommand);
        r.falseCommand = out.PutText(v->boolean.falseCommand);
        r.defaultValue = v->boolean.defaultValue;
        return out.Put(r);
    }
    case kTypeNumeric: {
        // The record below is filled by position, so the order of the values must follow the field
        // order of the image's NumericValues.
        const NumericValues& n = v->numeric;
        ::NumericValues r{n.unitStringId, n.maxDigits, n.scale, n.pageSize, n.extra1,
                          n.extra2,       n.defaultValue, n.minimum, n.maximum};
        return out.Put(r);
    }
    case kTypeString: {
        const StringValues& s = v->string;
        ::StringValues r{s.defaultValue, s.maxLength, s.stringType, s.display};
        return out.Put(r);
    }
    default:
        return 0;
    }
}

// The order nodes are written in (reversed): every sharing node that follows a node
// owning values moves to the front, so all owners are written before any node that
// shows their values.
std::vector<const OptionNode*> WritingOrder(const DescriptionBuilder& b) {
    std::vector<const OptionNode*> moved, front, owners;
    bool ownerSeen = false;
    for (const auto& node : b.options) {
        if (!node->SharesValues()) {
            ownerSeen = true;
            owners.push_back(node.get());
        } else if (ownerSeen) {
            moved.push_back(node.get());
        } else {
            front.push_back(node.get());
        }
    }
    // Example with sharing nodes S and owners O in the order S1, O1, S2, O2, S3: moved holds S2
    // and S3, so the result is S3, S2, S1, O1, O2. Written from the back that gives O2, O1, S1,
    // S2, S3, with both owners in place before the first sharer.
    std::vector<const OptionNode*> order(moved.rbegin(), moved.rend());
    order.insert(order.end(), front.begin(), front.end());
    order.insert(order.end(), owners.begin(), owners.end());
    return order;
}

// The number of the node whose values are shown: an identity node names it in shareFrom, while any
// other sharing node uses the owner that has its own uiNumber.
std::uint16_t ShareKey(const OptionNode& node) { return node.IsIdentity() ? node.shareFrom : node.uiNumber; }

// Needs the finished rule indexes for the condition links. It fills in the list head and the slot
// table in the header, which the caller copies into the block later.
void WriteOptionPart(ImageWriter& out, const DescriptionBuilder& b, const RuleIndexes& rules,
                     CompiledDescription& header) {
    const std::vector<const OptionNode*> order = WritingOrder(b);
    // Seeded with 0 for each number some sharer asks for. Owners then store their offset only
    // where a key exists, and a sharer whose owner is missing reads 0.
    std::unordered_map<std::uint16_t, std::uint64_t> sharedValues;
    for (const OptionNode* node : order)
        if (node->SharesValues()) sharedValues.try_emplace(ShareKey(*node), 0);

    // Final offset of each node by its address, kept for the slot table, because several nodes can
    // have the same uiNumber.
    std::unordered_map<const OptionNode*, std::uint64_t> written;
    std::uint64_t next = 0;
    // Goes from the back of the order, so owners come first and the shared offsets are known when
    // the sharers are reached.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const OptionNode& node = **it;
        ::OptionNode r{};
        if (!node.SharesValues()) {
            r.values = WriteValues(out, node);
            // Overwrites on purpose of the order: owners are written last to first, so if two have
            // the same number, the one earlier in the builder ends up in the map for the sharers.
            if (auto key = sharedValues.find(node.uiNumber); key != sharedValues.end()) key->second = r.values;
        } else if (node.values) {
            // A sharing node without a values object is not linked at all and keeps 0. The key was
            // seeded above, so this lookup adds nothing to the map.
            r.values = sharedValues[ShareKey(node)];
        }
        // Every node gets its own command record, a variant that borrows its base's
        // commands included, so each record belongs to one node.
        if (node.commands) {
            ::OptionCommands commands{};
            commands.first = out.PutText(node.commands->first);
            commands.second = out.PutText(node.commands->second);
            r.commands = out.Put(commands);
        }
        if (auto found = rules.conditionByUi.find(node.uiNumber); found != rules.conditionByUi.end())
            r.conditions = found->second;
        r.next = next;
        r.uiNumber = node.uiNumber;
        r.shareFrom = node.shareFrom;
        r.itemId = node.itemId;
        r.type = node.type;
        r.defaultIndex = node.defaultIndex;
        next = out.Put(r);
        // `next` is now this node's own offset, which also becomes the link of the node written
        // after it.
        written.emplace(&node, next);
    }
    // The last node written is the front of the order, so the list runs sharers first and then
    // owners, not in plain builder order.
    header.optionList = next;

    // Slots: the first node of the item in file order that owns its values, else the
    // first that shows another's values.
    std::array<const OptionNode*, kOptionSlotCount> slots{};
    for (const auto& node : b.options) {
        const int slot = OptionSlotIndex(node->itemId);
        // A negative index marks an item that has no slot in the header; such nodes are still
        // reachable through the option list.
        if (slot < 0) continue;
        const OptionNode*& current = slots[slot];
        // An owner, once chosen, is not replaced. For nodes S1, O1, O2 of one item the slot goes
        // from S1 to O1 and stays there; with S1 and S2 alone it stays at S1.
        if (!current || (current->SharesValues() && !node->SharesValues())) current = node.get();
    }
    for (int i = 0; i < kOptionSlotCount; ++i) header.optionSlots[i] = slots[i] ? written[slots[i]] : 0;
}

// ---- Other part ---------------------------------------------------------------

std::size_t BlockSize(const CommandBlock& block);

// Counts exactly the node kinds that WriteList writes, so a new kind has to be added to both
// switches. Nested blocks are counted by recursion through BlockSize.
std::size_t ListSize(const std::vector<CommandNode>& list) {
    std::size_t size = 0;
    for (const CommandNode& node : list) {
        switch (node.kind) {
        case kNodeItemRef: size += sizeof(CommandItemRef); break;
        case kNodeLiteral: size += sizeof(CommandLiteral); break;
        case kNodeConditional:
            // A conditional without a block still takes its own record; WriteList then stores
            // block link 0.
            size += sizeof(CommandConditional) + (node.block ? BlockSize(*node.block) : 0);
            break;
        case kNodeDeviceFontList: size += sizeof(::CommandNode); break;
        default: break;
        }
    }
    return size;
}

std::size_t BlockSize(const CommandBlock& block) {
    return sizeof(::CommandBlock) + ListSize(block.thenList) + ListSize(block.elseList);
}

std::size_t FontListSize(const std::vector<FontEntry>& fonts) {
    std::size_t size = 0;
    // The 8 bytes are the font's link in the table that WriteFontList puts after the records.
    for (const FontEntry& font : fonts) size += 8 + sizeof(::FontEntry) + DescTextSize(font.name.size());
    return size;
}

struct OtherIndexes {
    std::unordered_map<std::int32_t, std::pair<std::uint64_t, std::uint64_t>> strings;  // offset, length
    // Must be set before the first WriteBlock call, which uses it without a check to resolve the
    // condition.
    const RuleIndexes* rules = nullptr;
};

std::uint64_t WriteBlock(ImageWriter& out, const CommandBlock& block, const OtherIndexes& x);

// Builds the chain from the back and returns the first node's offset, or 0 for an empty list. Each
// nested call keeps its own `next`, so inner lists cannot mix with the outer one.
std::uint64_t WriteList(ImageWriter& out, const std::vector<CommandNode>& list, const OtherIndexes& x) {
    std::uint64_t next = 0;
    for (auto node = list.rbegin(); node != list.rend(); ++node) {
        switch (node->kind) {
        case kNodeItemRef: {
            CommandItemRef r{};
            r.head = {next, kCommandItemRef};
            r.uiNumber = node->uiNumber;
            r.variant = node->variant;
            next = out.Put(r);
            break;
        }
        case kNodeLiteral: {
            CommandLiteral r{};
            r.head = {next, kCommandLiteral};
            // An unknown string number leaves text and length at 0, but the literal is still
            // written, because its size has been counted.
            if (auto found = x.strings.find(node->stringNumber); found != x.strings.end()) {
                r.text = found->second.first;
                r.length = found->second.second;
            }
            next = out.Put(r);
            break;
        }
        case kNodeConditional: {
            CommandConditional r{};
            // The inner block, with both of its lists, is complete in the image before the
            // conditional that points to it.
            r.block = node->block ? WriteBlock(out, *node->block, x) : 0;
            r.head = {next, kCommandConditional};
            next = out.Put(r);
            break;
        }
        case kNodeDeviceFontList:
            next = out.Put(::CommandNode{next, kCommandDeviceFontList});
            break;
        default:
            // An unlisted kind writes nothing and leaves `next` unchanged, so the chain simply
            // closes over it, just as ListSize counts 0 for it.
            break;
        }
    }
    return next;
}

std::uint64_t WriteBlock(ImageWriter& out, const CommandBlock& block, const OtherIndexes& x) {
    ::CommandBlock r{};
    r.thenList = WriteList(out, block.thenList, x);
    r.elseList = WriteList(out, block.elseList, x);
    // Conditions of command blocks use the same rule-form links as the rule area, whereas the two
    // list links beside it are plain offsets.
    r.condition = RuleForm(x.rules->judges.Find(block.condition));
    return out.Put(r);
}

// Names and records alternate in forward order, followed by the table of record offsets, which is
// what the returned offset refers to. An empty list writes nothing and returns 0.
std::uint64_t WriteFontList(ImageWriter& out, const std::vector<FontEntry>& fonts) {
    std::vector<std::uint64_t> links;
    for (const FontEntry& font : fonts) {
        ::FontEntry r{};
        r.id = font.id;
        r.name = out.PutText(font.name);
        links.push_back(out.Put(r));
    }
    return out.PutLinks(links);
}

void WriteOtherPart(ImageWriter& out, const DescriptionBuilder& b, const RuleIndexes& rules,
                    CompiledDescription& header) {
    OtherIndexes x;
    x.rules = &rules;
    for (const CommandString& command : b.commandStrings) {
        std::uint64_t at = out.PutText(command.text);
        // The length is kept with the offset because literals store both. A repeated number still
        // has its text written and counted, but literals resolve to the first one.
        x.strings.try_emplace(command.number, at, static_cast<std::uint64_t>(command.Size()));
    }
    header.uiResDllName = out.PutWide(b.uiResDllName);
    header.excDepDllName = out.PutWide(b.excDepDllName);
    // A group that is not set gives 0 and takes no room. This must run after the strings above,
    // since the literals in a group look up their offsets.
    auto group = [&](int id) { return b.groups[id] ? WriteBlock(out, *b.groups[id], x) : 0; };
    header.jobStartGroup = group(kGroupJobStart);
    header.jobEndGroup = group(kGroupJobEnd);
    header.docResetGroup = group(kGroupDocReset);
    header.pageStartGroup = group(kGroupPageStart);
    header.pageEndGroup = group(kGroupPageEnd);
    header.deviceFonts = WriteFontList(out, b.deviceFonts);
    // The link table has no end marker, so its length goes into the header.
    header.deviceFontCount = static_cast<std::int32_t>(b.deviceFonts.size());
    header.fontCartridges = WriteFontList(out, b.fontCartridges);
    header.fontCartridgeCount = static_cast<std::int32_t>(b.fontCartridges.size());
}

}  // namespace

// Has to match WriteRuleArea byte for byte; the entries are packed one after another, so plain
// sums are enough.
std::size_t DescSizeRuleArea(const DescriptionBuilder& b) {
    std::size_t size = b.exclusives.size() * sizeof(::ConditionRecord);
    for (const JudgeRecord& judge : b.judges) size += judge.program.size() * sizeof(ConditionCell);
    for (const auto& block : b.items) size += block.entries.size() * sizeof(::ValueConditionEntry);
    for (const auto& block : b.actions) size += block.entries.size() * sizeof(::ActionStep);
    for (const auto& block : b.transacts) size += block.entries.size() * sizeof(::ActionEntry);
    for (const auto& block : b.alertActions) size += block.entries.size() * sizeof(::AlertAnswer);
    for (const auto& block : b.alerts) size += block.entries.size() * sizeof(::AlertEntry);
    return size;
}

std::size_t DescSizeOptionPart(const DescriptionBuilder& b) {
    std::size_t size = 0;
    for (const auto& node : b.options) {
        // Each node is counted in full, whereas values are counted for their owners alone.
        size += sizeof(::OptionNode) + ValuesSize(*node);
        if (node->commands)
            size += sizeof(::OptionCommands) + TextSize(node->commands->first) + TextSize(node->commands->second);
    }
    return size;
}

// The empty-name tests and the null-group test repeat those in PutWide and in the group lambda of
// WriteOtherPart.
std::size_t DescSizeOtherPart(const DescriptionBuilder& b) {
    std::size_t size = 0;
    for (const CommandString& command : b.commandStrings) size += DescTextSize(command.text.size());
    if (!b.uiResDllName.empty()) size += DescWideTextSize(b.uiResDllName.size());
    if (!b.excDepDllName.empty()) size += DescWideTextSize(b.excDepDllName.size());
    for (const auto& group : b.groups)
        if (group) size += BlockSize(*group);
    return size + FontListSize(b.deviceFonts) + FontListSize(b.fontCartridges);
}

// This is the size to pass to DescSerializeImage; any other value, even a larger one, makes it
// return false.
std::size_t DescImageSize(const DescriptionBuilder& b) {
    return kDescHeaderSize + DescSizeRuleArea(b) + DescSizeOptionPart(b) + DescSizeOtherPart(b);
}

// Tests for bytes rather than for declarations: a builder holding just a file version, or judges
// with empty programs, still counts as nothing, because neither adds anything beyond the header.
bool DescDeclaresNothing(const DescriptionBuilder& b) { return DescImageSize(b) <= kDescHeaderSize; }

// Takes the builder over and destroys it on failure as well as on success, so the caller cannot
// retry with the same one.
bool DescSerializeImage(void* block, std::size_t size, std::unique_ptr<DescriptionBuilder> builder) {
    // An image with nothing after the header is refused, as is one whose size would not fit the
    // 32-bit imageSize field.
    if (!block || !builder || size <= kDescHeaderSize || size > UINT32_MAX) return false;
    const DescriptionBuilder& b = *builder;
    CompiledDescription header{};
    // A longer version is cut to leave two characters of the limit unused; the header starts
    // zeroed, so whatever the copy does not cover stays zero.
    const std::size_t versionChars = std::min<std::size_t>(b.fileVersion.size(), kDescFileVersionChars - 2);
    std::memcpy(header.fileVersion, b.fileVersion.data(), versionChars * sizeof(WCHAR));
    header.imageSize = static_cast<std::uint32_t>(size);

    ImageWriter out(block, size);
    out.Seek(kDescHeaderSize);
    // The rule area has to come first, because option nodes and command blocks both link into it.
    const RuleIndexes rules = WriteRuleArea(out, b);
    header.ruleArea = rules.ruleArea;
    WriteOptionPart(out, b, rules, header);
    WriteOtherPart(out, b, rules, header);
    // Ending short of the size is a failure just like running over it: either way the size
    // functions and the writers disagree. The block may then hold some records already.
    if (out.Overflowed() || out.Offset() != size) return false;
    // The header is copied last, once all its links are known and the checks have passed, so a
    // failed call leaves the header area as it was.
    std::memcpy(block, &header, sizeof header);
    return true;
}

}  // namespace zunt::desc

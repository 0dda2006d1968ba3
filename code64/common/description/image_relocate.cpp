// Checking and relocating a compiled-description image.
//
// The check walks every record reachable from the header, in offset form, and marks
// the bytes each one occupies with its kind. A record may be reached twice only where
// the writer shares records (texts, condition programs and the entries of rule
// blocks); anything else reached twice, or bytes claimed by two kinds, makes the image
// invalid. Rule-block lists must run forward, as the writer lays them out, so they
// cannot loop. The check also collects the place of every link word, so relocation
// afterwards is one pass that converts each exactly once.
#include "description/builder.h"
#include "description/image.h"
#include "description/rule_expression.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zunt::desc {
namespace {

enum RecordKind : std::uint8_t {
    kFree = 0, kHeader, kNode, kCommands, kValueEntry, kPageEntry, kGeometry, kSlotEntry, kPapers,
    kFontTableEntry, kLinkArray, kBoolean, kNumeric, kString, kText, kWideText, kProgram,
    kValueCondition, kActionStep, kActionEntry, kAlertAnswer, kAlertEntry, kConditionRecord,
    kBlock, kCommandNode, kFontEntry,
};
constexpr std::uint8_t kStartFlag = 0x80;

bool Shareable(RecordKind kind) {
    switch (kind) {
    case kText:
    case kProgram:
    case kValueCondition:
    case kActionStep:
    case kActionEntry:
    case kAlertAnswer:
    case kAlertEntry:
        return true;
    default:
        return false;
    }
}

// The working memory of a check, kept by each thread for its next check: the blocks are
// as large as the image, and taking them anew for each load cost more than the walk.
struct CheckerScratch {
    std::vector<std::uint8_t> kinds;
    std::vector<std::uint64_t> links;
    std::vector<std::pair<std::uint64_t, std::uint16_t>> owned;    // values offset, base type
    std::vector<std::pair<std::uint64_t, std::uint16_t>> sharing;  // the same, of sharing nodes
};
// Past this many bytes a thread gives its scratch back after the check.
constexpr std::size_t kKeptScratchBytes = std::size_t{4} << 20;

class ImageChecker {
public:
    // The header is never claimed (Claim refuses it), so the marks start after it.
    ImageChecker(const std::uint8_t* base, std::size_t size, CheckerScratch& scratch)
        : base_(base), size_(size), kinds_(scratch.kinds), links_(scratch.links),
          owned_(scratch.owned), sharing_(scratch.sharing) {
        kinds_.assign(size > kDescHeaderSize ? size - kDescHeaderSize : 0, kFree);
        links_.clear();
        links_.reserve(size / 32);  // about one link word in four past the header, seldom more
    }

    // False when the image is refused; otherwise the scratch's `links` holds the offsets
    // of the link words to convert: offset * 2, plus 1 for the rule form.
    bool Run();

private:
    enum Claimed { kBad, kNew, kSeen };

    template <class Record>
    Record Read(std::uint64_t at) const {
        Record record;
        std::memcpy(&record, base_ + at, sizeof record);
        return record;
    }
    std::uint64_t ReadLink(std::uint64_t at) const { return Read<std::uint64_t>(at); }

    Claimed Claim(std::uint64_t at, std::uint64_t length, RecordKind kind) {
        if (at < kDescHeaderSize || at >= size_ || length == 0 || length > size_ - at) return kBad;
        const std::uint8_t marked = static_cast<std::uint8_t>(kind | kStartFlag);
        std::uint8_t* marks = Marks(at);
        if (marks[0] == marked) {
            if (!Shareable(kind)) return kBad;
            for (std::uint64_t i = 1; i < length; ++i)
                if (marks[i] != kind) return kBad;
            return kSeen;
        }
        if (!AllFree(marks, length)) return kBad;
        marks[0] = marked;
        std::memset(marks + 1, kind, length - 1);
        return kNew;
    }
    // Whether none of the bytes is claimed yet (kFree is 0), eight at a time.
    static bool AllFree(const std::uint8_t* p, std::uint64_t length) {
        std::uint64_t i = 0;
        for (; i + 8 <= length; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if (word) return false;
        }
        for (; i < length; ++i)
            if (p[i]) return false;
        return true;
    }
    bool IsStartOf(std::uint64_t at, RecordKind kind) const {
        return at >= kDescHeaderSize && at < size_ && *Marks(at) == static_cast<std::uint8_t>(kind | kStartFlag);
    }
    // The mark of the byte at `at` (past the header) and those after it.
    std::uint8_t* Marks(std::uint64_t at) { return kinds_.data() + (at - kDescHeaderSize); }
    const std::uint8_t* Marks(std::uint64_t at) const { return kinds_.data() + (at - kDescHeaderSize); }

    // A plain link word at `place`: its target offset (0 for none), noted for relocation.
    bool Plain(std::uint64_t place, std::uint64_t& target) {
        target = ReadLink(place);
        if (target == 0) return true;
        if (target < kDescHeaderSize || target >= size_) return false;
        links_.push_back(place * 2);
        return true;
    }
    // A rule-form link word: odd, and inside the rule area at a multiple of 4.
    bool Rule(std::uint64_t place, std::uint64_t& target) {
        const std::uint64_t link = ReadLink(place);
        target = 0;
        if (link == 0) return true;
        if ((link & 15) != 1) return false;
        target = link >> 4;
        if (target < kDescHeaderSize || target >= ruleEnd_ || target % 4 != 0) return false;
        links_.push_back(place * 2 + 1);
        return true;
    }

    bool Text(std::uint64_t place);
    bool WideText(std::uint64_t place);
    bool Program(std::uint64_t place);
    bool Options();
    bool Values(std::uint64_t at, std::uint16_t type);
    bool RuleArea(std::uint64_t first);
    bool ValueConditions(std::uint64_t place);
    bool Actions(std::uint64_t place);
    bool Steps(std::uint64_t place);
    bool Alerts(std::uint64_t place);
    bool Answers(std::uint64_t place);
    bool Group(std::uint64_t place);
    bool Fonts(std::uint64_t place, std::int32_t count);
    bool LinkArray(std::uint64_t place, std::int32_t count, std::uint64_t& at);

    const std::uint8_t* base_;
    std::size_t size_;
    std::vector<std::uint8_t>& kinds_;  // by offset past the header
    std::vector<std::uint64_t>& links_;
    std::vector<std::pair<std::uint64_t, std::uint16_t>>& owned_;
    std::vector<std::pair<std::uint64_t, std::uint16_t>>& sharing_;
    std::uint64_t ruleEnd_ = 0;
};

bool ImageChecker::Text(std::uint64_t place) {
    std::uint64_t at;
    if (!Plain(place, at)) return false;
    if (!at) return true;
    const void* end = std::memchr(base_ + at, 0, size_ - at);
    if (!end) return false;
    const std::uint64_t length = static_cast<const std::uint8_t*>(end) - (base_ + at) + 1;
    return Claim(at, length, kText) != kBad;
}

bool ImageChecker::WideText(std::uint64_t place) {
    std::uint64_t at;
    if (!Plain(place, at)) return false;
    if (!at) return true;
    if (at % 2) return false;
    for (std::uint64_t i = at; i + 1 < size_; i += 2)
        if (Read<std::uint16_t>(i) == 0) return Claim(at, i + 2 - at, kWideText) != kBad;
    return false;
}

bool ImageChecker::Program(std::uint64_t place) {
    std::uint64_t at;
    if (!Rule(place, at)) return false;
    if (!at || IsStartOf(at, kProgram)) return true;  // a shared program is checked once
    // Validated in place, cell by cell up to the end operator, inside the image and the
    // program limit; then the cells through the end are claimed.
    std::uint64_t next = at;
    const std::size_t cells = RuleValidateCells([&](ConditionCell& cell) {
        if (next + sizeof(ConditionCell) > size_ || (next - at) / sizeof(ConditionCell) >= kMaxProgramCells) return false;
        cell = Read<ConditionCell>(next);
        next += sizeof(ConditionCell);
        return true;
    });
    // Not claimed yet (that was asked above), so a claim is new or refused.
    return cells && Claim(at, cells * sizeof(ConditionCell), kProgram) == kNew;
}

bool ImageChecker::ValueConditions(std::uint64_t place) {
    std::uint64_t at;
    if (!Rule(place, at)) return false;
    while (at) {
        switch (Claim(at, sizeof(::ValueConditionEntry), kValueCondition)) {
        case kBad: return false;
        case kSeen: return true;
        case kNew: break;
        }
        if (!Program(at + offsetof(::ValueConditionEntry, exclusion)) ||
            !Program(at + offsetof(::ValueConditionEntry, disabling)) ||
            !Program(at + offsetof(::ValueConditionEntry, lock)))
            return false;
        std::uint64_t next;
        if (!Rule(at, next) || (next && next <= at)) return false;
        at = next;
    }
    return true;
}

bool ImageChecker::Steps(std::uint64_t place) {
    std::uint64_t at;
    if (!Rule(place, at)) return false;
    while (at) {
        switch (Claim(at, sizeof(::ActionStep), kActionStep)) {
        case kBad: return false;
        case kSeen: return true;
        case kNew: break;
        }
        std::uint64_t next;
        if (!Rule(at, next) || (next && next <= at)) return false;
        at = next;
    }
    return true;
}

bool ImageChecker::Actions(std::uint64_t place) {
    std::uint64_t at;
    if (!Rule(place, at)) return false;
    while (at) {
        switch (Claim(at, sizeof(::ActionEntry), kActionEntry)) {
        case kBad: return false;
        case kSeen: return true;
        case kNew: break;
        }
        if (!Program(at + offsetof(::ActionEntry, condition)) || !Steps(at + offsetof(::ActionEntry, steps)))
            return false;
        std::uint64_t next;
        if (!Rule(at, next) || (next && next <= at)) return false;
        at = next;
    }
    return true;
}

bool ImageChecker::Answers(std::uint64_t place) {
    std::uint64_t at;
    if (!Rule(place, at)) return false;
    while (at) {
        switch (Claim(at, sizeof(::AlertAnswer), kAlertAnswer)) {
        case kBad: return false;
        case kSeen: return true;
        case kNew: break;
        }
        if (!Actions(at + offsetof(::AlertAnswer, actions))) return false;
        std::uint64_t next;
        if (!Rule(at, next) || (next && next <= at)) return false;
        at = next;
    }
    return true;
}

bool ImageChecker::Alerts(std::uint64_t place) {
    std::uint64_t at;
    if (!Rule(place, at)) return false;
    while (at) {
        switch (Claim(at, sizeof(::AlertEntry), kAlertEntry)) {
        case kBad: return false;
        case kSeen: return true;
        case kNew: break;
        }
        if (!Program(at + offsetof(::AlertEntry, condition)) || !Answers(at + offsetof(::AlertEntry, answers)))
            return false;
        std::uint64_t next;
        if (!Rule(at, next) || (next && next <= at)) return false;
        at = next;
    }
    return true;
}

// The ConditionRecords lie one after the other from `first`; each `next` (plain) names
// the record right after it, the last has 0.
bool ImageChecker::RuleArea(std::uint64_t first) {
    for (std::uint64_t at = first; at;) {
        if (at % 4 || Claim(at, sizeof(::ConditionRecord), kConditionRecord) != kNew) return false;
        using R = ::ConditionRecord;
        if (!Program(at + offsetof(R, exclusion)) || !Program(at + offsetof(R, disabling)) ||
            !Program(at + offsetof(R, lock)) || !ValueConditions(at + offsetof(R, valueConditions)) ||
            !Alerts(at + offsetof(R, alerts)) || !Actions(at + offsetof(R, actions)) ||
            !Actions(at + offsetof(R, actions2)))
            return false;
        std::uint64_t next;
        if (!Plain(at, next) || (next && next != at + sizeof(R))) return false;
        at = next;
    }
    return true;
}

bool ImageChecker::LinkArray(std::uint64_t place, std::int32_t count, std::uint64_t& at) {
    if (!Plain(place, at) || count < 0) return false;
    if (count == 0) return at == 0;
    return at && Claim(at, std::uint64_t(count) * 8, kLinkArray) == kNew;
}

bool ImageChecker::Values(std::uint64_t at, std::uint16_t type) {
    const std::uint16_t base = BaseType(type);
    // Entry lists: each entry new, linked through `next`.
    auto list = [&](std::size_t entrySize, RecordKind kind, auto&& more) {
        while (at) {
            if (Claim(at, entrySize, kind) != kNew || !Text(at + 16) || !more(at)) return false;
            if (!Plain(at, at)) return false;
        }
        return true;
    };
    switch (base) {
    case kTypePickOne:
    case kTypePickMany:
        return list(sizeof(::ValueEntry), kValueEntry, [](std::uint64_t) { return true; });
    case kTypePickPage:
        return list(sizeof(::PageEntry), kPageEntry, [&](std::uint64_t entry) {
            std::uint64_t g;
            if (!Plain(entry + offsetof(::PageEntry, geometry), g)) return false;
            while (g) {
                if (Claim(g, sizeof(::PageGeometry), kGeometry) != kNew || !Plain(g, g)) return false;
            }
            return true;
        });
    case kTypePickSlot:
        return list(sizeof(::SlotEntry), kSlotEntry, [&](std::uint64_t entry) {
            const auto slot = Read<::SlotEntry>(entry);
            std::uint64_t papers;
            if (!Plain(entry + offsetof(::SlotEntry, papers), papers) || slot.paperCount < 0) return false;
            if (slot.paperCount == 0) return papers == 0;
            return papers && Claim(papers, std::uint64_t(slot.paperCount) * 2, kPapers) == kNew;
        });
    case kTypeFontTable:
        return list(sizeof(::FontTableEntry), kFontTableEntry, [&](std::uint64_t entry) {
            const auto fonts = Read<::FontTableEntry>(entry);
            for (std::size_t member : {offsetof(::FontTableEntry, fontNames), offsetof(::FontTableEntry, substituteNames)}) {
                std::uint64_t array;
                if (!LinkArray(entry + member, fonts.pairCount, array)) return false;
                for (std::int32_t i = 0; i < fonts.pairCount; ++i)
                    if (!Text(array + 8 * std::uint64_t(i))) return false;
            }
            return true;
        });
    case kTypeBoolean:
        return Claim(at, sizeof(::BooleanValues), kBoolean) == kNew &&
               Text(at + offsetof(::BooleanValues, trueCommand)) && Text(at + offsetof(::BooleanValues, falseCommand));
    case kTypeNumeric:
        return Claim(at, sizeof(::NumericValues), kNumeric) == kNew;
    case kTypeString:
        return Claim(at, sizeof(::StringValues), kString) == kNew;
    default:
        return false;
    }
}

bool ImageChecker::Options() {
    owned_.clear();
    sharing_.clear();
    std::uint64_t at;
    if (!Plain(offsetof(CompiledDescription, optionList), at)) return false;
    while (at) {
        if (Claim(at, sizeof(::OptionNode), kNode) != kNew) return false;
        const auto node = Read<::OptionNode>(at);
        std::uint64_t commands, conditions, values;
        if (!Plain(at + offsetof(::OptionNode, commands), commands)) return false;
        if (commands && (Claim(commands, sizeof(::OptionCommands), kCommands) != kNew || !Text(commands) ||
                         !Text(commands + 8)))
            return false;
        if (!Plain(at + offsetof(::OptionNode, conditions), conditions)) return false;
        if (conditions && !IsStartOf(conditions, kConditionRecord)) return false;
        if (!Plain(at + offsetof(::OptionNode, values), values)) return false;
        if (values) {
            if (node.shareFrom == 0) {
                if (!Values(values, node.type)) return false;
                owned_.emplace_back(values, BaseType(node.type));
            } else {
                sharing_.emplace_back(values, BaseType(node.type));
            }
        }
        if (!Plain(at, at)) return false;
    }
    // A node that shows another's values must link values an owner of the same type
    // has, so it reads them as what they are. Owned values are claimed new, so each
    // offset appears once.
    std::sort(owned_.begin(), owned_.end());
    for (const auto& s : sharing_) {
        auto found = std::lower_bound(owned_.begin(), owned_.end(), std::make_pair(s.first, std::uint16_t{0}));
        if (found == owned_.end() || found->first != s.first || found->second != s.second) return false;
    }
    // Most slots are empty: a block of eight empty ones is passed over with one test of
    // their OR, and only the slots of a block that holds a link are looked at one by one
    // (a block is never scanned twice).
    constexpr std::uint64_t kSlots = offsetof(CompiledDescription, optionSlots);
    constexpr int kBlock = 8;
    auto slot = [this](int i) {
        std::uint64_t node;
        return Plain(kSlots + 8 * std::uint64_t(i), node) && (!node || IsStartOf(node, kNode));
    };
    int i = 0;
    for (; i + kBlock <= kDescSlotCount; i += kBlock) {
        std::uint64_t any = 0;
        for (int j = 0; j < kBlock; ++j) any |= ReadLink(kSlots + 8 * std::uint64_t(i + j));
        if (!any) continue;
        for (int j = 0; j < kBlock; ++j)
            if (!slot(i + j)) return false;
    }
    for (; i < kDescSlotCount; ++i)
        if (!slot(i)) return false;
    return true;
}

bool ImageChecker::Group(std::uint64_t place) {
    // Blocks nest through Conditional nodes; walked with a list of pending blocks so a
    // deep file cannot exhaust the stack.
    std::vector<std::uint64_t> pending{place};
    while (!pending.empty()) {
        const std::uint64_t blockPlace = pending.back();
        pending.pop_back();
        std::uint64_t block;
        if (!Plain(blockPlace, block)) return false;
        if (!block) continue;
        if (Claim(block, sizeof(::CommandBlock), kBlock) != kNew || !Program(block + offsetof(::CommandBlock, condition)))
            return false;
        for (std::size_t member : {offsetof(::CommandBlock, thenList), offsetof(::CommandBlock, elseList)}) {
            std::uint64_t node;
            if (!Plain(block + member, node)) return false;
            while (node) {
                if (node + sizeof(::CommandNode) > size_) return false;
                const auto head = Read<::CommandNode>(node);
                std::uint64_t length;
                switch (head.kind) {
                case kCommandItemRef: length = sizeof(CommandItemRef); break;
                case kCommandLiteral: length = sizeof(CommandLiteral); break;
                case kCommandConditional: length = sizeof(CommandConditional); break;
                case kCommandDeviceFontList: length = sizeof(::CommandNode); break;
                default: return false;
                }
                if (Claim(node, length, kCommandNode) != kNew) return false;
                if (head.kind == kCommandLiteral) {
                    const auto literal = Read<CommandLiteral>(node);
                    std::uint64_t text;
                    if (!Plain(node + offsetof(CommandLiteral, text), text)) return false;
                    if (!text) {
                        if (literal.length) return false;
                    } else if (literal.length == 0 || literal.length > size_ - text ||
                               base_[text + literal.length - 1] != 0 ||
                               Claim(text, literal.length, kText) == kBad) {
                        return false;
                    }
                } else if (head.kind == kCommandConditional) {
                    pending.push_back(node + offsetof(CommandConditional, block));
                }
                if (!Plain(node, node)) return false;
            }
        }
    }
    return true;
}

bool ImageChecker::Fonts(std::uint64_t place, std::int32_t count) {
    std::uint64_t array;
    if (!LinkArray(place, count, array)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint64_t entry;
        // The writer links an entry from every element; a 0 would leave the links
        // after it unchecked and unconverted for the readers that walk all `count`.
        if (!Plain(array + 8 * std::uint64_t(i), entry) || !entry) return false;
        if (Claim(entry, sizeof(::FontEntry), kFontEntry) != kNew || !Text(entry + offsetof(::FontEntry, name)))
            return false;
    }
    return true;
}

bool ImageChecker::Run() {
    // The header alone is no image: a description that declares nothing gives none.
    if (size_ <= kDescHeaderSize) return false;
    // The header's scalars one by one: a copy of the whole header would move its 15.9 KB
    // slot table through the stack.
    if (Read<std::uint32_t>(offsetof(CompiledDescription, imageSize)) != size_) return false;
    bool terminated = false;
    for (int i = 0; i < kDescFileVersionChars; ++i)
        terminated = terminated || Read<WCHAR>(offsetof(CompiledDescription, fileVersion) + 2 * std::uint64_t(i)) == 0;
    if (!terminated) return false;

    // Rule records come before the ConditionRecords, which close the rule area.
    std::uint64_t ruleArea;
    if (!Plain(offsetof(CompiledDescription, ruleArea), ruleArea)) return false;
    ruleEnd_ = ruleArea ? ruleArea : size_;
    if (!RuleArea(ruleArea) || !Options()) return false;
    if (!WideText(offsetof(CompiledDescription, uiResDllName)) ||
        !WideText(offsetof(CompiledDescription, excDepDllName)))
        return false;
    for (std::size_t group : {offsetof(CompiledDescription, jobStartGroup), offsetof(CompiledDescription, jobEndGroup),
                              offsetof(CompiledDescription, docResetGroup), offsetof(CompiledDescription, pageStartGroup),
                              offsetof(CompiledDescription, pageEndGroup)})
        if (!Group(group)) return false;
    if (!Fonts(offsetof(CompiledDescription, deviceFonts), Read<std::int32_t>(offsetof(CompiledDescription, deviceFontCount))) ||
        !Fonts(offsetof(CompiledDescription, fontCartridges),
               Read<std::int32_t>(offsetof(CompiledDescription, fontCartridgeCount))))
        return false;
    return true;
}

}  // namespace

bool DescRelocateImage(CompiledDescription* image, std::size_t blockSize) {
    if (!image || reinterpret_cast<std::uintptr_t>(image) % 8) return false;
    auto* base = reinterpret_cast<std::uint8_t*>(image);
    thread_local CheckerScratch scratch;
    const bool checked = ImageChecker(base, blockSize, scratch).Run();
    if (checked) {
        const auto origin = reinterpret_cast<std::uintptr_t>(base);
        for (std::uint64_t entry : scratch.links) {
            const std::uint64_t place = entry / 2;
            std::uint64_t link;
            std::memcpy(&link, base + place, sizeof link);
            // Plain and rule forms mix in no order a branch could learn: the form picks the shift.
            link = origin + (link >> ((entry & 1) * 4));
            std::memcpy(base + place, &link, sizeof link);
        }
    }
    if (scratch.kinds.capacity() + scratch.links.capacity() * sizeof(std::uint64_t) > kKeptScratchBytes)
        scratch = CheckerScratch{};
    return checked;
}

}  // namespace zunt::desc

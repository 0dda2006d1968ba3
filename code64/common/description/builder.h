// The records that one compile of a printer description fills. They own their texts
// and sub-records; the image writer lays them out (links become offsets there) and
// drops the builder.
//
// Ownership: an option node owns at most one value set and one command pair. A
// variant (an OpenUI with a number after the keyword) and an Identity option only
// point at the value set of the node they show; `values` is the view every reader
// uses, `ownedValues` is set only on the node that owns it. Value sets are never
// replaced once made. Command pairs are (OptionCommand replaces the pair of the open
// node), so every node owns the pair it links: a variant copies its base's.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zunt::desc {

// UI type word of an option.
enum UiType : std::uint16_t {
    kTypePickOne = 0x1,
    kTypePickMany = 0x2,
    kTypeBoolean = 0x4,
    kTypeNumeric = 0x8,
    kTypeString = 0x10,
    kTypePickPage = 0x101,
    kTypePickSlot = 0x201,
    kTypeFontTable = 0x401,
    kTypeIdentity = 0x1000,
    kTypeUnknownFlag = 0x2000,
};
inline constexpr std::uint16_t kTypeFlagsMask = 0x3000;
inline constexpr std::uint16_t BaseType(std::uint16_t type) { return type & 0xcfff; }
// PickOne, PickPage, PickSlot and FontTbl: a list of entries and a default position.
inline constexpr bool IsPickOneFamily(std::uint16_t type) { return (BaseType(type) & 1) != 0; }
inline constexpr bool HasEntryList(std::uint16_t type) { return (BaseType(type) & 0xff) == 1 || (BaseType(type) & 0xff) == 2; }

using Text = std::optional<std::string>;  // nullopt: no text

// Paper geometry of one paper size at one resolution and orientation (dots).
struct PageGeometry {
    std::int16_t resolution = 0;
    std::int16_t orientation = 0;
    std::uint16_t condUiNumber = 0;  // 0: no condition
    std::int16_t condValue = 0;
    std::int32_t areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    std::int32_t paperW = 0, paperL = 0;
};

// One value of a list option. The fields past `command` belong to PickPage
// (size and geometry), PickSlot (papers) and FontTbl (font pairs) entries.
struct ValueEntry {
    std::uint16_t valueId = 0;
    std::uint32_t line = 0;  // the description line that made it, for the checker's listing
    Text command;
    std::int32_t sizeW = 0, sizeL = 0;  // 0.1 mm
    std::vector<PageGeometry> geometry;
    std::vector<std::uint16_t> papers;
    std::vector<std::pair<std::string, std::string>> fontPairs;  // font name, device font name
};

struct BooleanValues {
    std::int64_t defaultValue = 0;
    Text trueCommand;
    Text falseCommand;
};

struct NumericValues {
    std::uint16_t unitStringId = 0;
    std::int16_t maxDigits = 0;
    std::int16_t scale = 0;
    std::int16_t pageSize = 0;
    std::int16_t extra1 = 0;
    std::int16_t extra2 = 0;
    std::int32_t defaultValue = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
};

struct StringValues {
    std::uint16_t defaultValue = 0;
    std::uint16_t maxLength = 0;
    std::uint16_t stringType = 0;
    std::uint16_t display = 0;
};

// The values of one option; which member is used follows the base type.
struct OptionValues {
    std::vector<ValueEntry> entries;  // PickOne family and PickMany, in file order
    BooleanValues boolean;
    NumericValues numeric;
    StringValues string;
};

struct OptionCommands {
    Text first;
    Text second;
};

struct OptionNode {
    std::uint16_t uiNumber = 0;
    std::uint16_t shareFrom = 0;  // 0: owns its values; a variant number; for Identity the node shown
    std::uint16_t itemId = 0;
    std::uint16_t type = 0;
    std::uint16_t defaultIndex = 0;  // a value id until the block closes, then a position

    OptionValues* values = nullptr;
    std::unique_ptr<OptionValues> ownedValues;
    OptionCommands* commands = nullptr;
    std::unique_ptr<OptionCommands> ownedCommands;

    bool SharesValues() const { return shareFrom != 0; }
    bool IsIdentity() const { return (type & kTypeIdentity) != 0; }
    // The value set, made on first use; null for a node that shows another's values.
    OptionValues* EnsureOwnValues();
};

// Rule records. References to other rules are kept as numbers here; the image
// writer links each to the first record of its kind with that number (compared as
// signed 16-bit values), and a number that names nothing becomes no link.
struct ConditionCell {
    std::uint16_t kind;
    std::uint16_t argument;
    bool operator==(const ConditionCell&) const = default;
};
static_assert(sizeof(ConditionCell) == 4);

enum CellKind : std::uint16_t { kCellItem = 1, kCellConstant = 2, kCellOperator = 3, kCellGroupClose = 4 };
enum OperatorCode : std::uint16_t {
    kOpNone = 0, kOpEqual = 1, kOpNotEqual = 2, kOpAnd = 3, kOpOr = 4, kOpNot = 5,
    kOpGreater = 6, kOpLess = 7, kOpGreaterEqual = 8, kOpLessEqual = 9, kOpEnd = 10,
};

using ConditionProgram = std::vector<ConditionCell>;

struct JudgeRecord {
    std::int32_t number = 0;
    ConditionProgram program;  // up to and including the end cell
    std::int32_t Size() const { return static_cast<std::int32_t>(program.size() * sizeof(ConditionCell)); }
};

struct ValueConditionEntry {
    std::int32_t exclusion = 0, disabling = 0, lock = 0;  // Judge numbers
    std::uint16_t valueId = 0;
};

enum ActionTargetKind : std::uint16_t { kTargetItem = 0, kTargetPage = 1 };

struct ActionStep {
    std::uint16_t target = 0;
    std::uint16_t kind = kTargetItem;
    std::int32_t value = 0;
};

struct ActionEntry {
    std::int32_t condition = 0;  // Judge number; 0 = always
    std::int32_t steps = 0;      // Action number
};

struct AlertAnswer {
    std::uint16_t answer = 0;
    std::int32_t actions = 0;  // Transact number
    std::uint16_t pageId = 0;
    std::uint16_t controlId = 0;
};

struct AlertEntry {
    std::int32_t condition = 0;  // Judge number
    std::uint16_t messageId = 0;
    std::uint16_t icon = 0;
    std::uint16_t buttons = 0;
    std::uint16_t alertKind = 0;
    std::int32_t answers = 0;  // AlertAction number
};

template <class Entry>
struct RuleBlock {
    std::int32_t number = 0;
    std::vector<Entry> entries;
};

struct ConditionRecord {
    std::int32_t exclusion = 0;        // Judge
    std::int32_t disabling = 0;        // Judge
    std::int32_t valueConditions = 0;  // Item block
    std::int32_t alerts = 0;           // Alert block
    std::int32_t actions = 0;          // Transact block
    std::int32_t actions2 = 0;         // Transact block
    std::int32_t lock = 0;             // Judge
    std::uint16_t uiNumber = 0;
};

// Command groups: the trees the job-header generator walks.
enum CommandNodeKind : std::uint64_t { kNodeItemRef = 1, kNodeLiteral = 2, kNodeConditional = 3, kNodeDeviceFontList = 4 };

struct CommandBlock;

struct CommandNode {
    std::uint64_t kind = 0;
    std::uint16_t uiNumber = 0;     // ItemRef
    std::int16_t variant = 0;       // ItemRef
    std::int32_t stringNumber = 0;  // Literal: the CommandString it writes
    std::unique_ptr<CommandBlock> block;  // Conditional
};

struct CommandBlock {
    std::int32_t condition = 0;  // Judge number; 0 = the then-list always applies
    std::vector<CommandNode> thenList;
    std::vector<CommandNode> elseList;
};

enum CommandGroupId : int { kGroupJobStart = 1, kGroupJobEnd = 2, kGroupPageStart = 3, kGroupPageEnd = 4, kGroupDocReset = 5 };

struct CommandString {
    std::int32_t number = 0;
    std::string text;
    std::int32_t Size() const { return static_cast<std::int32_t>(text.size() + 1); }
};

struct FontEntry {
    std::int64_t id = 0;
    std::string name;
};

// Option slots by item id: 1-696, 697-1543 and 10001-10434.
inline constexpr int kOptionSlotCount = 1977;
int OptionSlotIndex(std::uint16_t itemId);  // -1 for ids without a slot

struct DescriptionBuilder {
    // Header members.
    std::u16string fileVersion;  // at most 14 characters
    std::vector<std::unique_ptr<OptionNode>> options;  // file order
    std::array<OptionNode*, kOptionSlotCount> slots{};
    std::u16string uiResDllName;
    std::u16string excDepDllName;
    std::array<std::unique_ptr<CommandBlock>, 6> groups;  // by CommandGroupId
    std::vector<FontEntry> deviceFonts;
    std::vector<FontEntry> fontCartridges;

    // The OpenUI block now open.
    std::optional<std::string> openKeyword;
    std::uint16_t openUiNumber = 0;
    std::uint16_t openVariant = 0;
    int keywordHint = 0;

    std::vector<CommandString> commandStrings;
    std::vector<JudgeRecord> judges;
    std::vector<RuleBlock<ValueConditionEntry>> items;
    std::vector<RuleBlock<ActionStep>> actions;
    std::vector<RuleBlock<ActionEntry>> transacts;
    std::vector<RuleBlock<AlertAnswer>> alertActions;
    std::vector<RuleBlock<AlertEntry>> alerts;
    std::vector<ConditionRecord> exclusives;

    // Appends to `options` and keeps the lookups below in step.
    OptionNode* AddOption(std::unique_ptr<OptionNode> node);
    void AddJudge(JudgeRecord judge);

    OptionNode* FindBaseNode(std::uint16_t uiNumber) const;
    OptionNode* FindNodeVariant(std::uint16_t uiNumber, std::uint16_t shareFrom) const;
    // The slot's node, or else the first node of the item.
    OptionNode* FindItemNode(std::uint16_t itemId) const;
    const JudgeRecord* FindJudge(std::int32_t number) const;
    const CommandString* FindCommandString(std::int32_t number) const;

private:
    // First node per option node id, and per (option node id, shareFrom); first Judge
    // per number.
    std::unordered_map<std::uint32_t, OptionNode*> firstNode_;
    std::unordered_map<std::uint32_t, OptionNode*> firstVariant_;
    std::unordered_map<std::int32_t, std::size_t> firstJudge_;
};

ValueEntry* DescFindValueEntry(OptionValues* values, std::uint16_t valueId);
// Appends unless an entry with the same value id is there already (the first wins).
bool DescAppendValueEntry(OptionValues& values, ValueEntry entry);

}  // namespace zunt::desc

// The compiled printer description: one block that starts with the 15,952-byte header
// and holds every record of the description. The same bytes with every link written
// as an offset from the start of the block form the .BCS file, so the layout below is
// a stored format: every record is packed, little-endian and begins where it was
// written, with no alignment.
//
// Links are 64-bit words. In a relocated image a link is a pointer (0: none); before
// relocation it is an offset in one of two forms: plain (the byte offset) or, inside
// the rule area and for a command block's condition, offset * 16 + 1.
//
// The records are declared packed (alignment 1), so reading a member through a record
// pointer is an unaligned load the compiler knows about. Arrays of 16- and 64-bit
// values inside the image (papers, name and font arrays) are read with the accessors
// at the end, never through a pointer of their element type.
#pragma once
#include "base/wintypes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the compiled description is little-endian");

inline constexpr std::uint32_t kDescHeaderSize = 15952;
inline constexpr int kDescSlotCount = 1977;
inline constexpr int kDescFileVersionChars = 16;  // 14 characters and the terminator fit

#pragma pack(push, 1)

struct CompiledDescription {
    WCHAR fileVersion[kDescFileVersionChars];
    std::uint32_t imageSize;
    // A digest of the data file's size and last-write time as they were before the
    // compile that made this image read it (BcsDataFileStamp); 0 when not known. Readers
    // that do not know it see reserved bytes.
    std::uint32_t dataFileStamp;
    std::uint64_t optionList;                 // first OptionNode
    std::uint64_t optionSlots[kDescSlotCount];  // OptionNode by item id (OptionSlotIndex)
    std::uint64_t uiResDllName;               // UTF-16 text
    std::uint64_t excDepDllName;              // UTF-16 text
    std::uint64_t jobStartGroup;              // CommandBlock
    std::uint64_t jobEndGroup;
    std::uint64_t docResetGroup;
    std::uint64_t pageStartGroup;
    std::uint64_t pageEndGroup;
    std::uint64_t deviceFonts;                // array of deviceFontCount FontEntry links
    std::uint64_t fontCartridges;             // array of fontCartridgeCount FontEntry links
    std::uint64_t ruleArea;                   // first ConditionRecord, 0 without one
    std::int32_t deviceFontCount;
    std::int32_t fontCartridgeCount;
};
static_assert(sizeof(CompiledDescription) == kDescHeaderSize);
static_assert(offsetof(CompiledDescription, imageSize) == 32);
static_assert(offsetof(CompiledDescription, dataFileStamp) == 36);
static_assert(offsetof(CompiledDescription, optionList) == 40);
static_assert(offsetof(CompiledDescription, optionSlots) == 48);
static_assert(offsetof(CompiledDescription, uiResDllName) == 15864);
static_assert(offsetof(CompiledDescription, excDepDllName) == 15872);
static_assert(offsetof(CompiledDescription, jobStartGroup) == 15880);
static_assert(offsetof(CompiledDescription, jobEndGroup) == 15888);
static_assert(offsetof(CompiledDescription, docResetGroup) == 15896);
static_assert(offsetof(CompiledDescription, pageStartGroup) == 15904);
static_assert(offsetof(CompiledDescription, pageEndGroup) == 15912);
static_assert(offsetof(CompiledDescription, deviceFonts) == 15920);
static_assert(offsetof(CompiledDescription, fontCartridges) == 15928);
static_assert(offsetof(CompiledDescription, ruleArea) == 15936);
static_assert(offsetof(CompiledDescription, deviceFontCount) == 15944);
static_assert(offsetof(CompiledDescription, fontCartridgeCount) == 15948);

// One OpenUI statement.
struct OptionNode {
    std::uint64_t next;
    std::uint64_t commands;    // OptionCommands
    std::uint64_t conditions;  // ConditionRecord of uiNumber (plain link)
    std::uint64_t values;      // value record or first entry, by type
    std::uint16_t uiNumber;
    std::uint16_t shareFrom;   // 0: owns its values
    std::uint16_t itemId;
    std::uint16_t type;
    std::uint16_t defaultIndex;
    std::uint8_t reserved[6];
};
static_assert(sizeof(OptionNode) == 48);
static_assert(offsetof(OptionNode, values) == 24);
static_assert(offsetof(OptionNode, uiNumber) == 32);
static_assert(offsetof(OptionNode, type) == 38);
static_assert(offsetof(OptionNode, defaultIndex) == 40);

struct OptionCommands {
    std::uint64_t first;   // text
    std::uint64_t second;  // text
};
static_assert(sizeof(OptionCommands) == 16);

// PickOne and PickMany.
struct ValueEntry {
    std::uint64_t next;
    std::uint64_t valueId;  // value id in the low 16 bits
    std::uint64_t command;  // text
};
static_assert(sizeof(ValueEntry) == 24);

struct PageEntry {
    std::uint64_t next;
    std::uint64_t valueId;
    std::uint64_t command;
    std::int32_t sizeW;
    std::int32_t sizeL;
    std::uint64_t geometry;  // first PageGeometry
};
static_assert(sizeof(PageEntry) == 40);
static_assert(offsetof(PageEntry, sizeW) == 24 && offsetof(PageEntry, geometry) == 32);

struct PageGeometry {
    std::uint64_t next;
    std::int16_t resolution;
    std::int16_t orientation;
    std::uint16_t condUiNumber;  // 0: no condition
    std::int16_t condValue;
    std::int32_t areaX, areaY, areaW, areaH;
    std::int32_t paperW, paperL;
};
static_assert(sizeof(PageGeometry) == 40);
static_assert(offsetof(PageGeometry, condValue) == 14 && offsetof(PageGeometry, areaX) == 16 &&
              offsetof(PageGeometry, paperL) == 36);

struct SlotEntry {
    std::uint64_t next;
    std::uint64_t valueId;
    std::uint64_t command;
    std::int32_t paperCount;
    std::uint32_t reserved;
    std::uint64_t papers;  // paperCount u16 value ids, read with DescSlotPaper
};
static_assert(sizeof(SlotEntry) == 40);
static_assert(offsetof(SlotEntry, paperCount) == 24 && offsetof(SlotEntry, papers) == 32);

struct FontTableEntry {
    std::uint64_t next;
    std::uint64_t valueId;
    std::uint64_t command;
    std::int32_t pairCount;
    std::uint32_t reserved;
    std::uint64_t fontNames;        // pairCount text links, read with DescLinkAt
    std::uint64_t substituteNames;  // pairCount text links
};
static_assert(sizeof(FontTableEntry) == 48);
static_assert(offsetof(FontTableEntry, fontNames) == 32 && offsetof(FontTableEntry, substituteNames) == 40);

struct BooleanValues {
    std::int64_t defaultValue;  // 1 True, 0 False
    std::uint64_t trueCommand;
    std::uint64_t falseCommand;
};
static_assert(sizeof(BooleanValues) == 24);

struct NumericValues {
    std::uint16_t unitStringId;
    std::int16_t maxDigits;
    std::int16_t scale;
    std::int16_t pageSize;
    std::int16_t extra1;
    std::int16_t extra2;
    std::int32_t defaultValue;
    std::int32_t minimum;
    std::int32_t maximum;
};
static_assert(sizeof(NumericValues) == 24);
static_assert(offsetof(NumericValues, defaultValue) == 12 && offsetof(NumericValues, maximum) == 20);

struct StringValues {
    std::uint16_t defaultValue;
    std::uint16_t maxLength;
    std::uint16_t stringType;
    std::uint16_t display;
};
static_assert(sizeof(StringValues) == 8);

// Rule area: every link below is in rule form until relocation, except
// ConditionRecord::next, which is plain. Condition programs are arrays of 4-byte
// cells {kind, argument} ending with the cell {3, 10}; they start at multiples of 4.
struct ValueConditionEntry {
    std::uint64_t next;
    std::uint64_t exclusion;  // programs of slots 1, 2 and 3 for one value
    std::uint64_t disabling;
    std::uint64_t lock;
    std::uint16_t valueId;
    std::uint8_t reserved[6];
};
static_assert(sizeof(ValueConditionEntry) == 40);
static_assert(offsetof(ValueConditionEntry, valueId) == 32);

struct ActionStep {
    std::uint64_t next;
    std::uint16_t target;
    std::uint16_t kind;  // 0 item, 1 page
    std::uint32_t reserved1;
    std::int32_t value;
    std::uint32_t reserved2;
};
static_assert(sizeof(ActionStep) == 24);
static_assert(offsetof(ActionStep, value) == 16);

struct ActionEntry {
    std::uint64_t next;
    std::uint64_t condition;  // program, 0 = always
    std::uint64_t steps;      // first ActionStep
};
static_assert(sizeof(ActionEntry) == 24);

struct AlertAnswer {
    std::uint64_t next;
    std::uint16_t answer;
    std::uint8_t reserved1[6];
    std::uint64_t actions;  // first ActionEntry
    std::uint16_t pageId;
    std::uint16_t controlId;
    std::uint32_t reserved2;
};
static_assert(sizeof(AlertAnswer) == 32);
static_assert(offsetof(AlertAnswer, actions) == 16 && offsetof(AlertAnswer, pageId) == 24);

struct AlertEntry {
    std::uint64_t next;
    std::uint64_t condition;
    std::uint16_t messageId;
    std::uint16_t icon;
    std::uint16_t buttons;
    std::uint16_t alertKind;
    std::uint64_t answers;  // first AlertAnswer
};
static_assert(sizeof(AlertEntry) == 32);
static_assert(offsetof(AlertEntry, messageId) == 16 && offsetof(AlertEntry, answers) == 24);

struct ConditionRecord {
    std::uint64_t next;  // the following record (72 bytes on), 0 for the last
    std::uint64_t exclusion;
    std::uint64_t disabling;
    std::uint64_t valueConditions;  // first ValueConditionEntry
    std::uint64_t alerts;           // first AlertEntry
    std::uint64_t actions;          // first ActionEntry
    std::uint64_t actions2;         // first ActionEntry
    std::uint64_t lock;
    std::uint16_t uiNumber;
    std::uint8_t reserved[6];
};
static_assert(sizeof(ConditionRecord) == 72);
static_assert(offsetof(ConditionRecord, lock) == 56 && offsetof(ConditionRecord, uiNumber) == 64);

// Command groups.
struct CommandBlock {
    std::uint64_t condition;  // rule form: a program, 0 = always
    std::uint64_t thenList;   // first CommandNode
    std::uint64_t elseList;
};
static_assert(sizeof(CommandBlock) == 24);

inline constexpr std::uint64_t kCommandItemRef = 1;
inline constexpr std::uint64_t kCommandLiteral = 2;
inline constexpr std::uint64_t kCommandConditional = 3;
inline constexpr std::uint64_t kCommandDeviceFontList = 4;

// The common head of every command node; the kind says which record follows.
struct CommandNode {
    std::uint64_t next;
    std::uint64_t kind;
};
static_assert(sizeof(CommandNode) == 16);

struct CommandItemRef {
    CommandNode head;
    std::uint16_t uiNumber;
    std::int16_t variant;
    std::uint32_t reserved;
};
static_assert(sizeof(CommandItemRef) == 24);

struct CommandLiteral {
    CommandNode head;
    std::uint64_t length;  // bytes of the text with its terminator
    std::uint64_t text;
};
static_assert(sizeof(CommandLiteral) == 32);

struct CommandConditional {
    CommandNode head;
    std::uint64_t block;  // CommandBlock
};
static_assert(sizeof(CommandConditional) == 24);

struct FontEntry {
    std::int64_t id;
    std::uint64_t name;  // text
};
static_assert(sizeof(FontEntry) == 16);

#pragma pack(pop)

// Sizes of the texts as they are laid out: NUL-terminated, padded with zeros to a
// multiple of 8 bytes.
inline constexpr std::size_t DescTextSize(std::size_t chars) { return (chars + 8) / 8 * 8; }
inline constexpr std::size_t DescWideTextSize(std::size_t chars) { return (2 * chars + 9) / 8 * 8; }

// A link of a relocated image as the record it points at (null for 0).
template <class Record>
inline const Record* DescLink(std::uint64_t link) {
    return reinterpret_cast<const Record*>(static_cast<std::uintptr_t>(link));
}
inline const char* DescText(std::uint64_t link) { return DescLink<char>(link); }
inline const WCHAR* DescWideText(std::uint64_t link) { return DescLink<WCHAR>(link); }

// Element i of an array of links (font names, substitutes, font lists).
inline std::uint64_t DescLinkAt(std::uint64_t array, std::size_t i) {
    std::uint64_t link;
    std::memcpy(&link, DescLink<std::uint8_t>(array) + i * sizeof link, sizeof link);
    return link;
}
// Paper i of a PickSlot entry.
inline std::uint16_t DescSlotPaper(const SlotEntry& entry, std::size_t i) {
    std::uint16_t paper;
    std::memcpy(&paper, DescLink<std::uint8_t>(entry.papers) + i * sizeof paper, sizeof paper);
    return paper;
}

namespace zunt::desc {

// Turns every link of a freshly written or loaded image into a pointer, once. The
// image is checked first, since a loaded one is outside input: every link must name a
// record of the kind its place expects, lying whole inside the image and overlapping
// no record of another kind; rule-form links are odd and point into the rule area;
// lists end; programs end inside the image and pass the program validator; texts end
// inside the image and arrays fit; font lists have no 0 link. `blockSize` is the size
// of the block, which its ImageSize must equal and exceed the header (a description
// that declares nothing gives no image). False (the image untouched) when any check
// fails.
bool DescRelocateImage(CompiledDescription* image, std::size_t blockSize);

}  // namespace zunt::desc

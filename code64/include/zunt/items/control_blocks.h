// The extra-data blocks of the control records: the first u16 of a block names its
// kind. Kinds 1 (related items of a preview) and 8 (watermark items of a preview) are
// plain u16 arrays; a check list's block is a plain array of item ids ended by 0.
#pragma once
#include <cstddef>
#include <cstdint>

// Kind 3: steps of a slider or spin scroll bar.
struct ScrollStepBlock {
    std::uint16_t kind;
    std::int16_t lineStep;
    std::int16_t pageStep;
    std::uint16_t trackPicture;  // 0 = none
};
static_assert(sizeof(ScrollStepBlock) == 8);

// Kind 4: how a combo or list control treats its disabled entries.
struct ListOptionBlock {
    std::uint16_t kind;
    std::uint32_t refuseDisabled;   // nonzero: a disabled entry is refused
    std::uint16_t disabledPicture;  // drawn beside a disabled entry, 0 = none
};
static_assert(sizeof(ListOptionBlock) == 12 && offsetof(ListOptionBlock, refuseDisabled) == 4);

// Kind 4 on a summary text control: the settings its summary lists, one line an entry.
struct SummaryEntry {
    std::uint16_t label;       // string id of the line's label, also the key of its conditions
    std::uint16_t switchNode;  // UI number of an on/off function, 0 none
    std::uint16_t valueNode;   // UI number whose value is shown, 0 none
};
static_assert(sizeof(SummaryEntry) == 6);

struct SummaryListBlock {
    std::uint16_t kind;
    std::uint16_t count;
    const SummaryEntry* entries;
};
static_assert(sizeof(SummaryListBlock) == 16 && offsetof(SummaryListBlock, entries) == 8);

// Kind 5: the controls a step push button moves, each by its delta.
struct StepGroupRow {
    std::uint16_t controlId;
    std::int16_t delta;
};
static_assert(sizeof(StepGroupRow) == 4);

struct StepGroupBlock {
    std::uint16_t kind;
    std::int16_t count;
    const StepGroupRow* rows;
};
static_assert(sizeof(StepGroupBlock) == 16 && offsetof(StepGroupBlock, rows) == 8);

// Kind 6: the tabs of a tab control and the controls each shows.
struct TabPageRow {
    std::uint16_t titleId;
    std::int16_t controlCount;
    const std::uint16_t* controlIds;
};
static_assert(sizeof(TabPageRow) == 16 && offsetof(TabPageRow, controlIds) == 8);

struct TabPagesBlock {
    std::uint16_t kind;
    std::int16_t count;
    const TabPageRow* tabs;
};
static_assert(sizeof(TabPagesBlock) == 16 && offsetof(TabPagesBlock, tabs) == 8);

// Kind 9: the two-part caption of an owner-drawn push button.
struct CaptionBlock {
    std::uint16_t kind;
    std::uint16_t captionId;
    std::uint16_t secondId;
    std::uint32_t lineFlag;  // nonzero: a line between the caption and the second string
};
static_assert(sizeof(CaptionBlock) == 12 && offsetof(CaptionBlock, lineFlag) == 8);

// Words of the kind-1 and kind-8 blocks.
inline constexpr std::size_t kRelatedItemsBlockWords = 9;     // kind, two words, six sources
inline constexpr std::size_t kWatermarkItemsBlockWords = 15;  // kind, fourteen UI numbers

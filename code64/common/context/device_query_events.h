// The feature-module events the device query raises, with their records. Answers travel
// in the records, preset by the raiser.
#pragma once
#include <cstddef>
#include <cstdint>

// 8: does a tray with these attributes take part in chapter handling (kind 0), or is it a
// chapter-separator tray of kind 1-3?
inline constexpr std::uint32_t kBidiEventTrayAttributeTest = 8;
struct BidiTrayAttributeTest {
    std::uint32_t attributes;
    std::uint32_t kind;
    std::uint16_t answer;  // in 0
};
static_assert(sizeof(BidiTrayAttributeTest) == 12);

// 9: apply a chapter tray's attributes (the tray's paper-source value), adding bits to the
// device-function byte being built.
inline constexpr std::uint32_t kBidiEventTrayAttributeTaken = 9;
struct BidiTrayAttributeTaken {
    std::uint32_t attributes;
    std::uint32_t source;
    std::uint8_t* functionBits;
};
static_assert(sizeof(BidiTrayAttributeTaken) == 16 && offsetof(BidiTrayAttributeTaken, functionBits) == 8);

// 10 (no record): the tray attributes arrived; the chapter default trays are reset.
inline constexpr std::uint32_t kBidiEventTrayAttributesArrived = 10;

// 17: run the device query (the interactive one) for this window.
inline constexpr std::uint32_t kBidiEventRunQuery = 17;
struct BidiRunQueryRecord {
    void* window;
    std::int64_t result;  // in 0
};
static_assert(sizeof(BidiRunQueryRecord) == 16);

// 21: are the tray details (paper, media, attributes) wanted? 65: ask the device although
// cached data exists? {64-bit answer, in 0}.
inline constexpr std::uint32_t kBidiEventWantTrayDetails = 21;
inline constexpr std::uint32_t kBidiEventAskDespiteCache = 65;
struct BidiAnswerRecord {
    std::uint64_t answer;
};

// 22 (no record): the full query succeeded, before its results are stored.
inline constexpr std::uint32_t kBidiEventQueryComplete = 22;

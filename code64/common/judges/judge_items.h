// What the computed conditions share: the paper codes they compare, and the reads of
// the items they ask about again and again through the context's descriptor cache.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Paper codes: stored values of dmPaperSize, zdmOutPaperSize and the tray paper items,
// compared as 16-bit values.
namespace paper {
inline constexpr std::uint16_t kLetter = 1;
inline constexpr std::uint16_t kTabloid = 3;           // 11 x 17 in
inline constexpr std::uint16_t kLegal = 5;
inline constexpr std::uint16_t kStatement = 6;         // 5.5 x 8.5 in
inline constexpr std::uint16_t kA3 = 8;
inline constexpr std::uint16_t kA4 = 9;
inline constexpr std::uint16_t kA5 = 11;
inline constexpr std::uint16_t kB4 = 12;
inline constexpr std::uint16_t kB5 = 13;
inline constexpr std::uint16_t kFolio = 14;
inline constexpr std::uint16_t kPostcard = 43;
inline constexpr std::uint16_t kA2 = 66;
inline constexpr std::uint16_t kA6 = 70;
inline constexpr std::uint16_t kB6 = 88;
inline constexpr std::uint16_t kFreeInput = 256;       // entered for dmPaperSize
inline constexpr std::uint16_t kA0 = 267;
inline constexpr std::uint16_t kA1 = 268;
inline constexpr std::uint16_t kB3 = 269;              // 364 x 515 mm
inline constexpr std::uint16_t kB1 = 270;
inline constexpr std::uint16_t kB2 = 271;
inline constexpr std::uint16_t kFreeFirst = 384;       // free sizes 1 to 10
inline constexpr std::uint16_t kFreeLast = 393;
inline constexpr std::uint16_t kFreeOutput = 448;      // entered for zdmOutPaperSize
inline constexpr std::uint16_t kFreeTray = 449;        // a tray's free size
inline constexpr std::uint16_t kA3Wide = 512;
inline constexpr std::uint16_t kAnsiC = 518;           // 17 x 22 in
inline constexpr std::uint16_t kInch9x12 = 541;
inline constexpr std::uint16_t kInch18x24 = 542;
inline constexpr std::uint16_t kInch21x30 = 543;
inline constexpr std::uint16_t kInch22x34 = 544;
inline constexpr std::uint16_t kInch24x36 = 545;
inline constexpr std::uint16_t kInch30x42 = 546;
inline constexpr std::uint16_t kInch34x44 = 547;
inline constexpr std::uint16_t kInch36x48 = 548;
inline constexpr std::uint16_t kSameAsInput = 1024;    // zdmOutPaperSize only
// Roll widths (a roll's paper item holds one of these).
inline constexpr std::uint16_t kRollA4 = 525;
inline constexpr std::uint16_t kRollB4 = 526;
inline constexpr std::uint16_t kRollA3 = 527;
inline constexpr std::uint16_t kRollB3 = 528;
inline constexpr std::uint16_t kRollA2 = 529;
inline constexpr std::uint16_t kRollB2 = 532;
inline constexpr std::uint16_t kRollA1 = 533;
inline constexpr std::uint16_t kRollB1 = 536;
inline constexpr std::uint16_t kRollA0 = 538;
inline constexpr std::uint16_t kRoll8_5in = 552;
inline constexpr std::uint16_t kRoll9in = 553;
inline constexpr std::uint16_t kRoll11in = 554;
inline constexpr std::uint16_t kRoll12in = 555;
inline constexpr std::uint16_t kRoll17in = 556;
inline constexpr std::uint16_t kRoll18in = 557;
inline constexpr std::uint16_t kRoll22in = 558;
inline constexpr std::uint16_t kRoll24in = 559;
inline constexpr std::uint16_t kRoll30in = 560;
inline constexpr std::uint16_t kRoll34in = 561;
inline constexpr std::uint16_t kRoll36in = 562;

// A paper entered by size: 256, 384-393 or 448.
constexpr bool IsFree(std::uint16_t code) {
    return code == kFreeInput || (code >= kFreeFirst && code <= kFreeLast) || code == kFreeOutput;
}
// The same, or a tray's free size (449).
constexpr bool IsFreeOrTrayFree(std::uint16_t code) { return IsFree(code) || code == kFreeTray; }
// A roll of no fixed width: 384-393 or 449.
constexpr bool IsFreeRoll(std::uint16_t code) {
    return (code >= kFreeFirst && code <= kFreeLast) || code == kFreeTray;
}
}  // namespace paper

// Slots of the context's judgeItemCache in use, and the slot of an item (-1 for the
// items that are read afresh each time).
int JudgeCacheSlotCount();
int JudgeCacheSlotOf(std::uint16_t id);

// The stored value of an item as the conditions read it: through the descriptor cache
// for the items listed there, with ItmGetRawValue otherwise. 0 for an unknown item.
std::uint64_t JudgeRead(DriverContext* ctx, std::uint16_t id);
inline std::uint16_t JudgeRead16(DriverContext* ctx, std::uint16_t id) {
    return static_cast<std::uint16_t>(JudgeRead(ctx, id));
}
inline bool JudgeIsSet(DriverContext* ctx, std::uint16_t id) { return JudgeRead(ctx, id) != 0; }

// The selected tray (stored dmDefaultSource) and the effective output paper.
std::uint16_t JudgeSelectedTray(DriverContext* ctx);
std::uint16_t JudgeOutputPaper(DriverContext* ctx);

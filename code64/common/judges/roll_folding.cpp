/*
 * Decides from constant tables whether a roll or cut-sheet tray can supply a paper and whether
 * that paper can be folded, punched or corner-folded. The public functions read the tray, paper
 * and folding items, classify the tray as roll or cut sheet, fetch its width or sheet with
 * TrayPaper and search the matching table. Free sizes are handled by separate tests beside the
 * tables, and these differ from one condition to the next. Only rolls 1 and 2 count as rolls here;
 * rolls 3 and 4 are treated like ordinary trays.
 */
#include "judges/roll_folding.h"

#include "items/item_access.h"
#include "items/item_ids.h"
#include "judges/judge_items.h"
#include "judges/judge_trays.h"

#include <algorithm>
#include <initializer_list>
#include <span>

namespace {

using namespace paper;

// ---- tables

// One or two paper or width codes, kept in the row rather than pointed to, so the tables
// lie in read-only data the loader never writes.
struct Codes {
    std::uint16_t code[2]{};
    // Limits the search to the codes given. Without it, a one-code row would also match the value
    // 0 left in its unused slot.
    std::uint8_t count = 0;

    constexpr Codes(std::initializer_list<std::uint16_t> list) {
        for (std::uint16_t c : list) code[count++] = c;
    }
    constexpr bool Contains(std::uint16_t value) const { return std::find(code, code + count, value) != code + count; }
};

// Roll-size table: the roll widths that carry a paper.
struct RollSizeRow {
    std::uint16_t paper;
    Codes widths;
};
// A paper without a row, such as kFolio, is refused on every roll width, free rolls included,
// because the free-roll test is made only after a row is found.
constexpr RollSizeRow kRollSizes[] = {
    {kLetter, {kRoll8_5in}},
    {kLegal, {kRoll8_5in}},
    {kTabloid, {kRoll11in, kRoll17in}},
    {kA3, {kRollA2, kRollA3}},
    {kA4, {kRollA4}},
    {kB4, {kRollB4}},
    {kA2, {kRollA1, kRollA2}},
    {kA0, {kRollA0}},
    {kA1, {kRollA0, kRollA1}},
    {kB3, {kRollB2, kRollB3}},
    {kB1, {kRollB1}},
    {kB2, {kRollB1, kRollB2}},
    {kA3Wide, {kRoll12in, kRoll18in}},
    {kAnsiC, {kRoll17in, kRoll22in}},
    {kInch9x12, {kRoll9in}},
    {kInch18x24, {kRoll18in, kRoll24in}},
    {kInch21x30, {kRoll30in}},
    {kInch22x34, {kRoll22in, kRoll34in}},
    {kInch24x36, {kRoll24in, kRoll36in}},
    {kInch30x42, {kRoll30in}},
    {kInch34x44, {kRoll34in}},
    {kInch36x48, {kRoll36in}},
};

// Roll-folding table: the papers a roll width can be folded as.
struct FoldingRow {
    std::uint16_t width;
    Codes papers;
};
// This is not the inverse of kRollSizes: the A3 width lists A4 here, while kRollSizes carries A4
// on the A4 width only. A change to one table does not imply the same change to the other.
constexpr FoldingRow kRollFolding[] = {
    {kRollA0, {kA0, kA1}},
    {kRollA1, {kA1, kA2}},
    {kRollA2, {kA2, kA3}},
    {kRollA3, {kA3, kA4}},
    {kRollA4, {kA4}},
    {kRollB1, {kB1, kB2}},
    {kRollB2, {kB2, kB3}},
    {kRollB3, {kB3, kB4}},
    {kRollB4, {kB4}},
    {kRoll8_5in, {kLetter, kLegal}},
    {kRoll9in, {kInch9x12}},
    {kRoll11in, {kTabloid}},
    {kRoll12in, {kA3Wide}},
    {kRoll17in, {kTabloid, kAnsiC}},
    {kRoll18in, {kA3Wide, kInch18x24}},
    {kRoll22in, {kAnsiC, kInch22x34}},
    {kRoll24in, {kInch18x24, kInch24x36}},
    {kRoll30in, {kInch21x30, kInch30x42}},
    {kRoll34in, {kInch22x34, kInch34x44}},
    {kRoll36in, {kInch24x36, kInch36x48}},
};

// Folding-size table: the roll-folding table, with the A3 and B3 widths folded only
// as their own size.
constexpr FoldingRow kFoldingSizes[] = {
    {kRollA0, {kA0, kA1}},
    {kRollA1, {kA1, kA2}},
    {kRollA2, {kA2, kA3}},
    {kRollA3, {kA3}},
    {kRollA4, {kA4}},
    {kRollB1, {kB1, kB2}},
    {kRollB2, {kB2, kB3}},
    {kRollB3, {kB3}},
    {kRollB4, {kB4}},
    {kRoll8_5in, {kLetter, kLegal}},
    {kRoll9in, {kInch9x12}},
    {kRoll11in, {kTabloid}},
    {kRoll12in, {kA3Wide}},
    {kRoll17in, {kTabloid, kAnsiC}},
    {kRoll18in, {kA3Wide, kInch18x24}},
    {kRoll22in, {kAnsiC, kInch22x34}},
    {kRoll24in, {kInch18x24, kInch24x36}},
    {kRoll30in, {kInch21x30, kInch30x42}},
    {kRoll34in, {kInch22x34, kInch34x44}},
    {kRoll36in, {kInch24x36, kInch36x48}},
};

// Papers a cut-sheet tray can deliver.
constexpr std::uint16_t kCutSheetPapers[] = {kLetter, kTabloid, kLegal, kA3, kA4, kB4, kFolio, kA3Wide};

// Folding types (zdmFoldingType).
enum FoldingType : std::uint16_t {
    // The numbers are compared directly with the stored item, so they must not be renumbered. No
    // folding is 8, and a stored 0 means the binding fold.
    kBinding = 0, kFan = 1, kBindingDin = 2, kZFan = 3, kWrap = 4, kLongFan = 5, kCustom = 6, kProgram = 7,
    kNoFolding = 8
};
// Shares the number 8 with kNoFolding but belongs to a different item; the two must not be
// interchanged.
constexpr std::uint16_t kLongFanBinding = 8;  // zdmFoldingLongFanType
constexpr std::uint16_t kLongFan297mm = 3;

// The corner-folding and folding-with-punching matrix: the combinations of folding
// type, roll width (or cut-sheet tray paper) and output paper that are possible. Wrap
// fold, the long fan's free papers and no folding are rules of their own below.
enum class Fold : std::uint8_t { Corner, Punch, Both };
enum class Feed : std::uint8_t { Roll, Cut };
struct FoldingMatrixRow {
    std::uint16_t type;
    // Both is meant for rows only. Queries ask for Corner or Punch, and a Both row answers either.
    Fold fold;
    Feed feed;
    std::uint16_t source;  // roll width, or the cut-sheet tray's paper
    std::uint16_t paper;
};
// A combination is possible only if it is listed. The binding fold of A3 from the A2 width has a
// Punch row but no Corner row, so punching answers 1 and corner folding 0. Types 1, 2 and 3 have
// no rows and get 0 for both.
constexpr FoldingMatrixRow kFoldingMatrix[] = {
    {kBinding, Fold::Corner, Feed::Roll, kRollA0, kA0},
    {kBinding, Fold::Corner, Feed::Roll, kRollA1, kA1},
    {kBinding, Fold::Corner, Feed::Roll, kRollA1, kA2},
    {kBinding, Fold::Corner, Feed::Roll, kRollA2, kA2},
    {kBinding, Fold::Punch, Feed::Roll, kRollA0, kA0},
    {kBinding, Fold::Punch, Feed::Roll, kRollA1, kA1},
    {kBinding, Fold::Punch, Feed::Roll, kRollA1, kA2},
    {kBinding, Fold::Punch, Feed::Roll, kRollA2, kA2},
    {kBinding, Fold::Punch, Feed::Roll, kRollA2, kA3},
    {kBinding, Fold::Punch, Feed::Roll, kRollA3, kA3},
    {kBinding, Fold::Punch, Feed::Cut, kA3, kA3},
    {kLongFan, Fold::Corner, Feed::Roll, kRollA0, kA0},  // with the binding long fan only
    {kLongFan, Fold::Corner, Feed::Roll, kRollA1, kA1},
    {kLongFan, Fold::Corner, Feed::Roll, kRollA1, kA2},
    {kLongFan, Fold::Corner, Feed::Roll, kRollA2, kA2},
    {kCustom, Fold::Both, Feed::Roll, kRollA0, kA0},
    {kCustom, Fold::Both, Feed::Roll, kRollA0, kA1},
    {kCustom, Fold::Both, Feed::Roll, kRollA1, kA1},
    {kCustom, Fold::Both, Feed::Roll, kRollA1, kA2},
    {kCustom, Fold::Both, Feed::Roll, kRollA2, kA2},
    {kCustom, Fold::Both, Feed::Roll, kRollA2, kA3},
    {kCustom, Fold::Both, Feed::Roll, kRollA3, kA3},
    {kCustom, Fold::Both, Feed::Cut, kA3, kA3},
    {kProgram, Fold::Both, Feed::Roll, kRollA0, kA0},
    {kProgram, Fold::Both, Feed::Roll, kRollA0, kA1},
    {kProgram, Fold::Both, Feed::Roll, kRollA1, kA1},
    {kProgram, Fold::Both, Feed::Roll, kRollA1, kA2},
    {kProgram, Fold::Both, Feed::Roll, kRollA2, kA2},
};

// ---- reading the trays

bool IsRoll(std::uint16_t t) { return t == tray::kRoll1 || t == tray::kRoll2; }
bool IsCutSheet(std::uint16_t t) { return t == tray::kCutSheet1 || t == tray::kCutSheet2; }

// The paper item of a roll (its width) or a cut-sheet tray (its paper); 0 for others.
std::uint16_t TrayPaper(DriverContext* ctx, std::uint16_t t) {
    // Roll widths and sheet papers come back through the same return value, so callers must know
    // from IsRoll or IsCutSheet which kind of code they hold.
    switch (t) {
        case tray::kRoll1: return JudgeRead16(ctx, ITM_zdmTray17Paper);
        case tray::kRoll2: return JudgeRead16(ctx, ITM_zdmTray18Paper);
        case tray::kCutSheet1: return JudgeRead16(ctx, ITM_zdmTray15Paper);
        case tray::kCutSheet2: return JudgeRead16(ctx, ITM_zdmTray16Paper);
        default: return 0;
    }
}

// Folding with a roll-folding or folding-size table.
std::int32_t FoldingSupported(DriverContext* ctx, std::uint16_t t, std::uint16_t p, std::span<const FoldingRow> table) {
    // A cut sheet is not looked up in the table: the tray must hold exactly the wanted paper, with
    // no exception for free sizes.
    if (IsCutSheet(t)) return TrayPaper(ctx, t) == p;
    if (!IsRoll(t)) return 0;
    const std::uint16_t width = TrayPaper(ctx, t);
    // The first row of the held width settles the answer. With an A3 roll and paper A4,
    // kRollFolding gives 1 and kFoldingSizes gives 0.
    for (const FoldingRow& row : table)
        if (row.width == width) return row.papers.Contains(p) || IsFreeOrTrayFree(p);
    // Reached only by widths without a row; such a roll must be free and the paper free too.
    return IsFreeRoll(width) && IsFreeOrTrayFree(p);
}

std::uint16_t FoldingTypeOf(DriverContext* ctx) { return JudgeRead16(ctx, ITM_zdmFoldingType); }
std::uint16_t LongFanTypeOf(DriverContext* ctx) { return JudgeRead16(ctx, ITM_zdmFoldingLongFanType); }

// The long fan folds on the fan folder unless the sheet is already as short as a panel.
bool LongFanFits(DriverContext* ctx, std::uint16_t p) {
    const std::uint16_t t = JudgeSelectedTray(ctx);
    if (IsRoll(t)) {
        const std::uint16_t r = TrayPaper(ctx, t);
        // Lists the pairs that are refused: an A2 roll with A3 output is rejected, while the same
        // roll with A2 output passes.
        return !((r == kRollA2 && p == kA3) || (r == kRollA4 && p == kA4) || (r == kRoll8_5in && p == kLetter) ||
                 (r == kRoll9in && p == kInch9x12));
    }
    // Only cut-sheet tray 1 is considered; tray 2 falls through to false like any ordinary tray. A
    // sheet is refused only when it equals the paper and is one of the three small sizes.
    if (t == tray::kCutSheet1) {
        const std::uint16_t sheet = TrayPaper(ctx, t);
        return !(sheet == p && (p == kA4 || p == kLetter || p == kInch9x12));
    }
    return false;
}

bool InMatrix(std::uint16_t type, Fold fold, Feed feed, std::uint16_t source, std::uint16_t p) {
    return std::any_of(std::begin(kFoldingMatrix), std::end(kFoldingMatrix), [&](const FoldingMatrixRow& row) {
        return row.type == type && (row.fold == fold || row.fold == Fold::Both) && row.feed == feed &&
               row.source == source && row.paper == p;
    });
}

std::int32_t FoldingMatrix(DriverContext* ctx, Fold fold) {
    // An installed fan folder rules out both conditions before the type is looked at, even for no
    // folding.
    if (JudgeIsSet(ctx, ITM_zdmOutputOption3TypeFoldingFan)) return 0;
    const std::uint16_t t = JudgeSelectedTray(ctx);
    if (!IsRoll(t) && !IsCutSheet(t)) return 0;
    const Feed feed = IsRoll(t) ? Feed::Roll : Feed::Cut;
    const std::uint16_t source = TrayPaper(ctx, t);
    const std::uint16_t p = JudgeOutputPaper(ctx);
    const std::uint16_t type = FoldingTypeOf(ctx);
    switch (type) {
        // Wrap fold has one accepted combination: punching, roll 2, A2 width and A3 output. Corner
        // folding with it is 0.
        case kWrap: return fold == Fold::Punch && t == tray::kRoll2 && source == kRollA2 && p == kA3;
        case kLongFan:
            // The matrix rows do not record the long-fan type, so it must be tested before they
            // are searched. Punching is refused for every long fan.
            if (fold == Fold::Punch || LongFanTypeOf(ctx) != kLongFanBinding) return 0;
            return IsFreeOrTrayFree(p) || InMatrix(type, fold, feed, source, p);
        case kNoFolding:
            if (fold == Fold::Punch) return 1;
            // Corner folding without a fold excludes A4 alone. The roll is compared with a width
            // code and the sheet with a paper code, which is why the feed picks the constant.
            return feed == Feed::Roll ? source != kRollA4 : source != kA4;
        default: return InMatrix(type, fold, feed, source, p);
    }
}

}  // namespace

std::int32_t JudgeRollSizeSupported(DriverContext* ctx, RollPaper which) {
    std::uint16_t p;
    switch (which) {
        case RollPaper::Input: p = static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_dmPaperSize)); break;
        case RollPaper::StoredOutput: p = static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_zdmOutPaperSize)); break;
        // Output and any value outside the enum use the paper from JudgeOutputPaper.
        default: p = JudgeOutputPaper(ctx); break;
    }
    const std::uint16_t t = JudgeSelectedTray(ctx);
    if (!IsRoll(t) && !IsCutSheet(t)) return 1;
    // A free paper passes on rolls and cut-sheet trays before the held width or sheet is read.
    if (IsFree(p)) return 1;
    const std::uint16_t held = TrayPaper(ctx, t);
    if (IsCutSheet(t)) {
        // The list comes first, so an A2 sheet is refused even if the tray reports holding A2.
        // Listed papers then need the same sheet or a free one.
        if (std::find(std::begin(kCutSheetPapers), std::end(kCutSheetPapers), p) == std::end(kCutSheetPapers))
            return 0;
        return held == p || IsFreeRoll(held);
    }
    for (const RollSizeRow& row : kRollSizes)
        if (row.paper == p) return row.widths.Contains(held) || IsFreeRoll(held);
    return 0;
}

std::int32_t JudgeRollFoldingSupported(DriverContext* ctx, std::uint16_t t, std::uint16_t p) {
    return FoldingSupported(ctx, t, p, kRollFolding);
}

std::int32_t JudgeFoldingSizeSupported(DriverContext* ctx) {
    return FoldingSupported(ctx, JudgeSelectedTray(ctx), JudgeOutputPaper(ctx), kFoldingSizes);
}

std::int32_t JudgeFoldingFolderSupported(DriverContext* ctx) {
    const std::uint16_t type = FoldingTypeOf(ctx);
    const std::uint16_t p = JudgeOutputPaper(ctx);
    // The folder's answer is final for the types in the switch. A long fan of type 3 is refused
    // here even if a fan folder is installed as well.
    if (JudgeIsSet(ctx, ITM_zdmOutputOption3TypeFoldingFolder)) {
        switch (type) {
            case kBinding:
            case kFan:
            case kWrap:
            case kCustom:
            case kProgram: return p == kA3 || p == kA2 || p == kA0 || p == kA1;
            case kLongFan: return LongFanTypeOf(ctx) != kLongFan297mm;
            case kNoFolding: return 1;
            default: break;  // binding fold (DIN), Z fan: the fan folder may take them
        }
    }
    // With neither unit installed the answer is 0, for no folding too. Types 2 and 3 can get this
    // far but do not pass the last test, which takes only no folding or a fitting long fan.
    if (!JudgeIsSet(ctx, ITM_zdmOutputOption3TypeFoldingFan)) return 0;
    return type == kNoFolding || (type == kLongFan && LongFanFits(ctx, p));
}

std::int32_t JudgeCornerFoldingSupported(DriverContext* ctx) { return FoldingMatrix(ctx, Fold::Corner); }

std::int32_t JudgeFoldingPunchSupported(DriverContext* ctx) { return FoldingMatrix(ctx, Fold::Punch); }

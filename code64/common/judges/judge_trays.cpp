/*
 * Answers paper questions about input trays by turning a tray code into three item ids and reading
 * those items through the driver context. Fixed codes, code 4 and the extension tray go through
 * FindTray, while code 7 goes through ScanAutomatic, which hands each tray passing the option and
 * lock tests to a visitor. The public functions differ in which tray they start from and in what
 * they compare. No tray state is kept here, so an answer reflects the items as they stand at the
 * call.
 */
#include "judges/judge_trays.h"

#include "items/item_ids.h"
#include "judges/judge_items.h"

namespace {

// The three items of a tray; lock 0 where the tray has no lock item.
struct TrayItems {
    std::uint16_t paper;
    std::uint16_t orientation;
    // The extension tray has 0 here and is absent from the automatic scan, so the scan's lock test
    // never queries id 0. A lockless tray added to the scan would need its own check there.
    std::uint16_t lock;
};

// Orientation and lock item names carry the paper item's number less one: Tray1 goes with Orient0
// and Lock0, Tray26 with Orient25 and Lock25. Keep this offset when adding a tray.
constexpr TrayItems kTray1 = {ITM_zdmTray1Paper, ITM_zdmTrayOrient0, ITM_zdmTrayLock0};
constexpr TrayItems kTray2 = {ITM_zdmTray2Paper, ITM_zdmTrayOrient1, ITM_zdmTrayLock1};
constexpr TrayItems kTray3 = {ITM_zdmTray3Paper, ITM_zdmTrayOrient2, ITM_zdmTrayLock2};
constexpr TrayItems kTray4 = {ITM_zdmTray4Paper, ITM_zdmTrayOrient3, ITM_zdmTrayLock3};
constexpr TrayItems kLargeCapacity = {ITM_zdmTray26PaperLCT1, ITM_zdmTrayOrient25, ITM_zdmTrayLock25};
constexpr TrayItems kTray6 = {ITM_zdmTray6Paper, ITM_zdmTrayOrient5, ITM_zdmTrayLock5};
constexpr TrayItems kTray7 = {ITM_zdmTray7Paper, ITM_zdmTrayOrient6, ITM_zdmTrayLock6};
constexpr TrayItems kManualFeeder = {ITM_zdmTray28PaperManual, ITM_zdmTrayOrient27, ITM_zdmTrayLock27};
constexpr TrayItems kMultiPurpose = {ITM_zdmTray29PaperMulti, ITM_zdmTrayOrient28, ITM_zdmTrayLock28};
constexpr TrayItems kRoll1 = {ITM_zdmTray17Paper, ITM_zdmTrayOrient16, ITM_zdmTrayLock16};
constexpr TrayItems kRoll2 = {ITM_zdmTray18Paper, ITM_zdmTrayOrient17, ITM_zdmTrayLock17};
constexpr TrayItems kRoll3 = {ITM_zdmTray19Paper, ITM_zdmTrayOrient18, ITM_zdmTrayLock18};
constexpr TrayItems kRoll4 = {ITM_zdmTray20Paper, ITM_zdmTrayOrient19, ITM_zdmTrayLock19};
constexpr TrayItems kCutSheet1 = {ITM_zdmTray15Paper, ITM_zdmTrayOrient14, ITM_zdmTrayLock14};
constexpr TrayItems kCutSheet2 = {ITM_zdmTray16Paper, ITM_zdmTrayOrient15, ITM_zdmTrayLock15};
constexpr TrayItems kExtension = {ITM_zdmTray30PaperExt1, ITM_zdmTrayOrient29, 0};

// The tray table: one row per fixed tray code. Code 4 depends on the installed feeder
// and code 7 is the scan; both are handled apart. Rows hold their tray's items, not their
// address, so the table lies in read-only data the loader never writes.
struct TrayRow {
    std::uint16_t code;
    TrayItems items;
};
// Row order is free, because no code appears twice and FindTray takes the first match. Code 3
// stands for tray 2 and code 2 for tray 3, so rows must be written with the named constants.
constexpr TrayRow kTrayTable[] = {
    {tray::kTray1, kTray1},
    {tray::kTray2, kTray2},
    {tray::kTray3, kTray3},
    {tray::kTray4, kTray4},
    {tray::kLargeCapacity261, kLargeCapacity},
    {tray::kTray6, kTray6},
    {tray::kTray7, kTray7},
    {tray::kLargeCapacity, kLargeCapacity},
    {tray::kRoll1, kRoll1},
    {tray::kRoll2, kRoll2},
    {tray::kRoll3, kRoll3},
    {tray::kRoll4, kRoll4},
    {tray::kCutSheet1, kCutSheet1},
    {tray::kCutSheet2, kCutSheet2},
};

// The items of a tray code; null for the automatic tray, an unknown code and code 4
// without a feeder. The extension tray only when asked for.
const TrayItems* FindTray(DriverContext* ctx, std::uint16_t code, bool withExtension = false) {
    // With both feeders installed the manual feeder wins, since it is asked for first.
    if (code == tray::kBypass) {
        if (JudgeIsSet(ctx, ITM_zdmSourceOptionTypeManual)) return &kManualFeeder;
        if (JudgeIsSet(ctx, ITM_zdmSourceOptionTypeMulti)) return &kMultiPurpose;
        return nullptr;
    }
    if (code == tray::kExtension) return withExtension ? &kExtension : nullptr;
    for (const TrayRow& row : kTrayTable)
        if (row.code == code) return &row.items;
    // The automatic code also ends here, so callers that want the scan must test for it before
    // calling FindTray.
    return nullptr;
}

// The trays the automatic tray looks at, in scan order.
struct ScanEntry {
    TrayItems items;
    std::uint16_t option;  // scanned only when this option is installed; 0 always
};
// The large-capacity tray can be visited twice. A match test or an OR of bits absorbs that, but a
// visitor that counts trays would not.
constexpr ScanEntry kAutomaticScan[] = {
    {kTray1, 0},         {kTray2, 0},         {kTray3, 0},
    {kTray4, 0},         {kLargeCapacity, 0}, {kTray6, 0},
    {kTray7, 0},         {kLargeCapacity, ITM_zdmSourceOptionTypeLCT1},
    {kMultiPurpose, ITM_zdmSourceOptionTypeMulti}, {kManualFeeder, ITM_zdmSourceOptionTypeManual},
    {kRoll1, 0},         {kRoll2, 0},         {kRoll3, 0},
    {kRoll4, 0},         {kCutSheet1, 0},     {kCutSheet2, 0},
};

// Calls `visit` on each unlocked tray the automatic tray looks at, in scan order,
// until it answers true; returns whether one did.
template <class Visit>
bool ScanAutomatic(DriverContext* ctx, Visit visit) {
    for (const ScanEntry& entry : kAutomaticScan) {
        if (entry.option && !JudgeIsSet(ctx, entry.option)) continue;
        if (JudgeIsSet(ctx, entry.items.lock)) continue;
        if (visit(entry.items)) return true;
    }
    return false;
}

bool Holds(DriverContext* ctx, const TrayItems& items, std::uint16_t paper) {
    return JudgeRead16(ctx, items.paper) == paper;
}

// Compares the orientation item by value, whereas FeedBits only asks whether it is set.
bool HoldsAs(DriverContext* ctx, const TrayItems& items, std::uint16_t paper, std::int32_t orientation) {
    return Holds(ctx, items, paper) &&
           static_cast<std::int32_t>(JudgeRead(ctx, items.orientation)) == orientation;
}

// Gives one bit per tray so that results can be ORed: 1 for held unturned, 2 for held turned, 0
// for another paper.
std::uint16_t FeedBits(DriverContext* ctx, const TrayItems& items, std::uint16_t paper) {
    if (!Holds(ctx, items, paper)) return 0;
    return JudgeIsSet(ctx, items.orientation) ? 2 : 1;
}

}  // namespace

std::int32_t JudgeTrayHoldsPaper(DriverContext* ctx, std::int16_t tray, std::int16_t paper, std::int32_t orientation) {
    // The signed arguments go back to unsigned before comparing. A paper code of 0x8001 arrives as
    // a negative number and would never equal the unsigned item value after promotion to int.
    const auto code = static_cast<std::uint16_t>(tray);
    const auto wanted = static_cast<std::uint16_t>(paper);
    if (code == tray::kAutomatic)
        return ScanAutomatic(ctx, [&](const TrayItems& items) { return HoldsAs(ctx, items, wanted, orientation); });
    // Locks count only in the automatic scan; a tray named by its code is matched even when
    // locked.
    const TrayItems* items = FindTray(ctx, code);
    return items && HoldsAs(ctx, *items, wanted, orientation);
}

std::uint16_t JudgeTrayPaperOrientations(DriverContext* ctx, std::int16_t paper) {
    const std::uint16_t code = JudgeSelectedTray(ctx);
    const auto wanted = static_cast<std::uint16_t>(paper);
    if (code == tray::kAutomatic) {
        std::uint16_t mask = 0;
        ScanAutomatic(ctx, [&](const TrayItems& items) {
            mask |= FeedBits(ctx, items, wanted);
            // Answering false keeps the scan going through the last tray. If tray 1 holds the
            // paper unturned and tray 2 holds it turned, the mask becomes 1 | 2 = 3.
            return false;
        });
        return mask;
    }
    const TrayItems* items = FindTray(ctx, code);
    return items ? FeedBits(ctx, *items, wanted) : 0;
}

std::int32_t JudgeTrayOffersPaper(DriverContext* ctx, std::int16_t tray, std::int16_t paper) {
    const auto code = static_cast<std::uint16_t>(tray);
    const auto wanted = static_cast<std::uint16_t>(paper);
    if (code == tray::kAutomatic)
        return ScanAutomatic(ctx, [&](const TrayItems& items) { return Holds(ctx, items, wanted); });
    const TrayItems* items = FindTray(ctx, code);
    return items && Holds(ctx, *items, wanted);
}

bool JudgeGetTrayPaper(DriverContext* ctx, std::int16_t tray, std::int16_t* paper, std::int32_t* orientation) {
    const TrayItems* items = FindTray(ctx, static_cast<std::uint16_t>(tray), true);
    if (!items) return false;
    // Either output pointer may be null when the caller needs only one of the values.
    if (paper) *paper = static_cast<std::int16_t>(JudgeRead16(ctx, items->paper));
    if (orientation) *orientation = static_cast<std::int32_t>(JudgeRead(ctx, items->orientation));
    return true;
}

std::int32_t JudgeSelectedTrayHolds(DriverContext* ctx, std::int16_t paper, std::int32_t orientation) {
    return JudgeTrayHoldsPaper(ctx, static_cast<std::int16_t>(JudgeSelectedTray(ctx)), paper, orientation);
}

std::int32_t JudgeMainTrayHolds(DriverContext* ctx, std::int16_t paper, std::int32_t orientation) {
    std::uint16_t code = JudgeSelectedTray(ctx);
    // This replaces the scan with tray 1 alone, so its lock is not consulted either.
    if (code == tray::kAutomatic) code = tray::kTray1;
    return JudgeTrayHoldsPaper(ctx, static_cast<std::int16_t>(code), paper, orientation);
}

std::int32_t JudgeSamePaperAsMainTray(DriverContext* ctx, std::uint16_t specialTrayItem) {
    const auto special = static_cast<std::int16_t>(JudgeRead16(ctx, specialTrayItem));
    std::int16_t paper = 0;
    std::int32_t orientation = 0;
    // An automatic or unknown special tray ends here with 0. Code 286 is accepted as the special
    // tray, but as the selected tray it matches nothing.
    if (!JudgeGetTrayPaper(ctx, special, &paper, &orientation)) return 0;
    return JudgeMainTrayHolds(ctx, paper, orientation);
}

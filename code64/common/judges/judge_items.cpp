#include "judges/judge_items.h"

#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "model/fit_paper.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// The items the finisher, tray and folding conditions read again and again, in id
// order: their descriptors stay in the work area once looked up. Every other item the
// conditions read is looked up each time.
constexpr std::uint16_t kCachedItems[] = {
    // orientation, selected tray, N-up and duplex switches, punch and staple
    ITM_dmOrientation, ITM_dmDefaultSource, ITM_zdmFuncSelectNup, ITM_zdmFuncSelectDuplex,
    ITM_zdmFuncSelectPunch, ITM_zdmFuncSelectStaple, ITM_zdmNUPType, ITM_zdmDuplexType,
    ITM_zdmPunchType, ITM_zdmStapleType, ITM_zdmMPInputTray, ITM_zdmCoverInputTray,
    // folding type and long-fan length
    ITM_zdmFoldingType, ITM_zdmFoldingLongFanType,
    // tray options: large-capacity tray, manual feeder, multi-purpose tray
    ITM_zdmSourceOptionTypeLCT1, ITM_zdmSourceOptionTypeManual, ITM_zdmSourceOptionTypeMulti,
    // finisher members
    ITM_zdmOutputOptionTypeFin1000, ITM_zdmOutputOptionTypeFin3000, ITM_zdmOutputOptionTypeFin2000,
    ITM_zdmOutputOptionTypeFinBF, ITM_zdmOutputOptionType14, ITM_zdmOutputOptionType15,
    ITM_zdmOutputOptionTypeFin2000NA, ITM_zdmOutputOptionTypeFin2000EU, ITM_zdmOutputOptionTypeFin2000NE,
    ITM_zdmOutputOptionTypeFin2000NoPunch, ITM_zdmOutputOption2TypeFin3000NA2, ITM_zdmOutputOption2TypeFin3000EU2,
    ITM_zdmOutputOption2TypeFin3000NA3, ITM_zdmOutputOption2TypeFin3000NoPunch, ITM_zdmOutputOption2TypeFinMF,
    ITM_zdmOutputOption2TypeFin50, ITM_zdmOutputOption2TypeFin100, ITM_zdmOutputOption2TypeFIN1NA,
    ITM_zdmOutputOption2TypeFIN1EU, ITM_zdmOutputOption2TypeFIN1NE, ITM_zdmOutputOption2TypeFIN1NoPunch,
    ITM_zdmOutputOption2TypeFIN2NA, ITM_zdmOutputOption2TypeFIN2EU, ITM_zdmOutputOption2TypeFIN2NE,
    ITM_zdmOutputOption2TypeFIN2NoPunch, ITM_zdmOutputOption2TypeFIN3NA, ITM_zdmOutputOption2TypeFIN3EU,
    ITM_zdmOutputOption2TypeFIN3NE, ITM_zdmOutputOption2TypeFIN3NoPunch, ITM_zdmOutputOption2TypeFIN4NA2,
    ITM_zdmOutputOption2TypeFIN4EU, ITM_zdmOutputOption2TypeFIN4NE, ITM_zdmOutputOption2TypeFIN4NoPunch,
    ITM_zdmOutputOption2TypeFin1Dom, ITM_zdmOutputOption2TypeFin2Dom,
    // tray orientation items
    ITM_zdmTrayOrient0, ITM_zdmTrayOrient1, ITM_zdmTrayOrient2, ITM_zdmTrayOrient3, ITM_zdmTrayOrient5,
    ITM_zdmTrayOrient6, ITM_zdmTrayOrient14, ITM_zdmTrayOrient15, ITM_zdmTrayOrient16, ITM_zdmTrayOrient17,
    ITM_zdmTrayOrient18, ITM_zdmTrayOrient19, ITM_zdmTrayOrient25, ITM_zdmTrayOrient27, ITM_zdmTrayOrient28,
    ITM_zdmTrayOrient29,
    // tray paper items
    ITM_zdmTray1Paper, ITM_zdmTray2Paper, ITM_zdmTray3Paper, ITM_zdmTray4Paper, ITM_zdmTray6Paper,
    ITM_zdmTray7Paper, ITM_zdmTray15Paper, ITM_zdmTray16Paper, ITM_zdmTray17Paper, ITM_zdmTray18Paper,
    ITM_zdmTray19Paper, ITM_zdmTray20Paper, ITM_zdmTray26PaperLCT1, ITM_zdmTray28PaperManual,
    ITM_zdmTray29PaperMulti, ITM_zdmTray30PaperExt1,
    // tray lock items
    ITM_zdmTrayLock0, ITM_zdmTrayLock1, ITM_zdmTrayLock2, ITM_zdmTrayLock3, ITM_zdmTrayLock5, ITM_zdmTrayLock6,
    ITM_zdmTrayLock14, ITM_zdmTrayLock15, ITM_zdmTrayLock16, ITM_zdmTrayLock17, ITM_zdmTrayLock18,
    ITM_zdmTrayLock19, ITM_zdmTrayLock25, ITM_zdmTrayLock27, ITM_zdmTrayLock28,
    // folding units: fan folder, folding folder
    ITM_zdmOutputOption3TypeFoldingFan, ITM_zdmOutputOption3TypeFoldingFolder,
};
constexpr std::size_t kCachedCount = std::size(kCachedItems);
static_assert(kCachedCount == 101);
static_assert(kCachedCount <= std::size(ContextWorkArea{}.judgeItemCache), "the work area holds a slot per cached item");

constexpr auto kSortedCached = [] {
    std::array<std::uint16_t, kCachedCount> ids{};
    std::copy(std::begin(kCachedItems), std::end(kCachedItems), ids.begin());
    std::sort(ids.begin(), ids.end());
    return ids;
}();
static_assert(std::adjacent_find(kSortedCached.begin(), kSortedCached.end()) == kSortedCached.end(),
              "each cached item has one slot");

}  // namespace

int JudgeCacheSlotCount() { return static_cast<int>(kCachedCount); }

int JudgeCacheSlotOf(std::uint16_t id) {
    const auto* at = std::lower_bound(kSortedCached.begin(), kSortedCached.end(), id);
    return at != kSortedCached.end() && *at == id ? static_cast<int>(at - kSortedCached.begin()) : -1;
}

std::uint64_t JudgeRead(DriverContext* ctx, std::uint16_t id) {
    const int slot = ctx && ctx->work ? JudgeCacheSlotOf(id) : -1;
    if (slot < 0) return ItmGetRawValue(ctx, id);
    // A descriptor address lives as long as the context's item table, so the cache is
    // filled once and never cleared.
    const ItemDescriptor*& cached = ctx->work->judgeItemCache[slot];
    if (cached) return ItmReadMember(ctx, cached);
    ItemDescriptor* found = nullptr;
    const std::uint64_t value = ItmGetRawValue(ctx, id, &found);
    cached = found;
    return value;
}

std::uint16_t JudgeSelectedTray(DriverContext* ctx) { return JudgeRead16(ctx, ITM_dmDefaultSource); }

std::uint16_t JudgeOutputPaper(DriverContext* ctx) { return ItmGetOutputPaperSize(ctx); }

// The permitted values of the PJL variables on a context of the sample printer: the
// settings lock, the value conditions, the N-up lock, the term walks, and the paper
// refresh after items were set behind the rules' back.
#include "description_fixture.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "paper/permitted_values.h"

#include "base/memory.h"
#include "winspool.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace zunt::test {
namespace {

class PermittedValuesTest : public DescriptionTest {
protected:
    void SetUp() override {
        DescriptionTest::SetUp();
        ASSERT_NE(Open(SampleDescriptionText()), nullptr);
        Set({{ITM_dmOrientation, DMORIENT_PORTRAIT}});
    }
    DriverContext* Ctx() { return ctx_.get(); }
    void Set(std::initializer_list<std::pair<std::uint16_t, std::uint64_t>> values) {
        for (const auto& [item, value] : values) ItmSetRawValue(Ctx(), item, value);
    }
    std::uint64_t Raw(std::uint16_t item) { return ItmGetRawValue(Ctx(), item); }
    // The permitted values of an item, asked with room for all of them.
    std::vector<std::int32_t> Permitted(std::uint16_t item) {
        std::vector<std::int32_t> out(64, -7);
        std::int32_t count = -1;
        EXPECT_EQ(RuleGetPermittedValues(Ctx(), item, 64, out.data(), &count), 0);
        out.resize(static_cast<std::size_t>(count));
        return out;
    }
};

TEST_F(PermittedValuesTest, ItemsWithoutAListedCommandRowPermitNothing) {
    // 120 and 121 have no command row; COPIES (12) takes its values from its option node;
    // ROLLPAPER1 (10191) is a printer value, not a command.
    for (std::uint16_t item : {ITM_zdmPunchType, ITM_zdmStapleType, ITM_dmCopies, ITM_zdmTray17Paper}) {
        std::int32_t count = 99;
        std::int32_t out[4] = {};
        EXPECT_EQ(RulePermittedValues(Ctx(), item, 4, out, &count, 0), 0) << item;
        EXPECT_EQ(count, 0) << item;
        EXPECT_FALSE(RuleHasPermittedValue(Ctx(), item)) << item;
    }
    EXPECT_EQ(RuleFindPjlCommandRow(Ctx(), ITM_zdmTray17Paper, 1), nullptr);
    ASSERT_NE(RuleFindPjlCommandRow(Ctx(), ITM_zdmTray17Paper, kPjlUsePrinterValue), nullptr);
    EXPECT_EQ(RuleFindPjlCommandRow(Ctx(), ITM_dmPaperSize, kPjlUsePrinterOption), nullptr);
}

TEST_F(PermittedValuesTest, CollateAndPaperReadAsTheirLists) {
    EXPECT_EQ(Permitted(ITM_zdmSortType), (std::vector<std::int32_t>{1, 6, 0}));
    const std::vector<std::int32_t> paper = Permitted(ITM_zdmOutPaperSize);
    ASSERT_EQ(paper.size(), 35u);
    EXPECT_EQ(paper.front(), 1024);
    EXPECT_EQ(paper[24], 448);
    EXPECT_EQ(paper.back(), 393);  // the free sizes' rows are read though flagged output-only
    // Without the off value two remain, so collation can be offered.
    std::int32_t count = 0;
    EXPECT_EQ(RulePermittedValues(Ctx(), ITM_zdmSortType, 0, nullptr, &count, 1), 1);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(RuleHasPermittedValue(Ctx(), ITM_zdmSortType));
    EXPECT_TRUE(CapCanCollate(Ctx()));
}

TEST_F(PermittedValuesTest, SizeProtocol) {
    std::int32_t count = 0;
    std::int32_t out[3] = {-7, -7, -7};
    EXPECT_EQ(RuleGetPermittedValues(Ctx(), ITM_zdmSortType, 0, out, &count), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(RuleGetPermittedValues(Ctx(), ITM_zdmSortType, 3, nullptr, &count), 1);
    EXPECT_EQ(RuleGetPermittedValues(Ctx(), ITM_zdmSortType, -1, out, &count), 1);  // negative: too small
    EXPECT_EQ(RuleGetPermittedValues(Ctx(), ITM_zdmSortType, 2, out, &count), 1);
    EXPECT_EQ(out[0], -7);  // nothing copied when it does not fit
    EXPECT_EQ(RuleGetPermittedValues(Ctx(), ITM_zdmSortType, 3, out, nullptr), 0);
    EXPECT_EQ(out[2], 0);
    // The working array cannot be had: -1, count 0, nothing copied.
    ZuntFailAllocationAt(1);
    count = 5;
    out[0] = -7;
    EXPECT_EQ(RuleGetPermittedValues(Ctx(), ITM_zdmSortType, 3, out, &count), -1);
    ZuntFailAllocationAt(0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out[0], -7);
}

TEST_F(PermittedValuesTest, TrayLockForcesTheLockedTrayWhenTheListHasIt) {
    // Without the lock the values without conditions (ALL, ROLL1, MANUAL) remain.
    const std::vector<std::int32_t> ordinary{7, 287, 4};
    EXPECT_EQ(Permitted(ITM_dmDefaultSource), ordinary);
    // ROLL2's condition fails, but the lock forces it alone.
    Set({{ITM_zdmLock000InfoBitTray, 1}, {ITM_wdmLock001Info, 288}});
    EXPECT_EQ(Permitted(ITM_dmDefaultSource), (std::vector<std::int32_t>{288}));
    // A locked tray the list does not have: the ordinary test.
    Set({{ITM_wdmLock001Info, 999}});
    EXPECT_EQ(Permitted(ITM_dmDefaultSource), ordinary);
    // The lock bit off: the locked value is not read.
    Set({{ITM_zdmLock000InfoBitTray, 0}, {ITM_wdmLock001Info, 288}});
    EXPECT_EQ(Permitted(ITM_dmDefaultSource), ordinary);
}

TEST_F(PermittedValuesTest, OutputBinConditions) {
    // LOWER 41 needs the folder and the fan both absent (two blocks); LOWER 49 either of
    // them (two alternative groups). UPPER 0 is listed, its output-only flag unread.
    struct Case {
        std::uint64_t folder, fan;
        std::vector<std::int32_t> permitted;
    };
    const Case cases[] = {
        {0, 0, {40, 41, 0}}, {1, 0, {40, 49, 0}}, {0, 1, {40, 49, 0}}, {1, 1, {40, 49, 0}},
    };
    for (const Case& c : cases) {
        Set({{ITM_zdmOutputOption3TypeFoldingFolder, c.folder}, {ITM_zdmOutputOption3TypeFoldingFan, c.fan}});
        EXPECT_EQ(Permitted(ITM_zdmOutputTrayID), c.permitted) << c.folder << ", " << c.fan;
    }
}

TEST_F(PermittedValuesTest, NupLock) {
    const PjlCommandRow* nup = RuleFindPjlCommandRow(Ctx(), ITM_zdmNUPType, 1);
    ASSERT_NE(nup, nullptr);
    EXPECT_EQ(Permitted(ITM_zdmNUPType).size(), 16u);
    // The N-up kind locked at 4-in-1 (kind 2): value 0 and the other kinds go.
    Set({{ITM_zdmLock000InfoBitNupKind, 1}, {ITM_wdmLock003Info, 2}});
    EXPECT_EQ(Permitted(ITM_zdmNUPType), (std::vector<std::int32_t>{33, 37, 34, 38}));
    Set({{ITM_wdmLock003Info, 3}});
    EXPECT_EQ(Permitted(ITM_zdmNUPType), (std::vector<std::int32_t>{65, 69, 66, 70}));
    // Every kind locked: every value but 0.
    Set({{ITM_zdmLock000InfoBitNupKindAll, 1}});
    const std::vector<std::int32_t> all = Permitted(ITM_zdmNUPType);
    EXPECT_EQ(all.size(), 15u);
    EXPECT_EQ(std::set<std::int32_t>(all.begin(), all.end()).count(0), 0u);
    // A value row without follow terms passes the kind test; value 0 never does.
    Set({{ITM_zdmLock000InfoBitNupKindAll, 0}});
    const PjlValueRow plain{0, 5, "X", nullptr, nullptr, nullptr, nullptr};
    const PjlValueRow zero{0, 0, "X", nullptr, nullptr, nullptr, nullptr};
    EXPECT_TRUE(RuleCheckNupLock(Ctx(), nup, &plain));
    EXPECT_FALSE(RuleCheckNupLock(Ctx(), nup, &zero));
    EXPECT_FALSE(RuleIsValueRowPermitted(Ctx(), nup, nullptr));
}

// Term lists built the way the command table holds them: {item, value, flags} in order.
struct Term {
    std::uint32_t item, value, flags;
};
std::vector<PjlValueLink> Chain(std::initializer_list<Term> terms) {
    std::vector<PjlValueLink> chain;
    for (const Term& t : terms) chain.push_back({nullptr, t.flags, t.item, t.value});
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) chain[i].next = &chain[i + 1];
    return chain;
}
const PjlValueLink* First(const std::vector<PjlValueLink>& chain) { return chain.empty() ? nullptr : chain.data(); }

TEST_F(PermittedValuesTest, TermWalk) {
    constexpr std::uint32_t A = ITM_zdmScaleType, B = ITM_zdmFuncSelectNup, C = ITM_zdmFuncSelectScale;
    Set({{A, 1}, {B, 0}, {C, 1}});
    struct Case {
        std::vector<PjlValueLink> terms;
        bool holds;
    };
    const Case cases[] = {
        {{}, true},
        {Chain({{A, 0, 0}}), false},                                  // a failing single term
        {Chain({{A, 1, 0}}), true},
        {Chain({{A, 1, 2}, {B, 0, 1}, {C, 0, 0}}), false},            // (A and B) and C
        {Chain({{A, 1, 2}, {B, 1, 1}, {C, 1, 0}}), false},            // a failing first block
        {Chain({{A, 0, 0}, {B, 0, 1}, {C, 1, 0}}), true},             // (A or B) and C
        {Chain({{A, 0, 0}, {B, 1, 1}, {C, 1, 0}}), false},            // the block's last alternative fails
        {Chain({{A, 0, 2}, {B, 1, 0}, {C, 1, 0}}), true},             // (A and B) or C
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(RuleTestItemValueList(Ctx(), First(cases[i].terms)), cases[i].holds) << "case " << i;
}

TEST_F(PermittedValuesTest, MappedWalkReadsTheSupportItems) {
    EXPECT_EQ(RuleMapOptionTypeItem(ITM_zdmSourceOptionTypeDuplex), ITM_zdmInOptionSupportDuplex);
    EXPECT_EQ(RuleMapOptionTypeItem(10045), 275);
    EXPECT_EQ(RuleMapOptionTypeItem(10353), 510);
    EXPECT_EQ(RuleMapOptionTypeItem(10110), 0);
    EXPECT_EQ(RuleMapOptionTypeItem(10500), 0);
    Set({{ITM_zdmInOptionSupportDuplex, 1}, {ITM_zdmSourceOptionTypeDuplex, 0}});
    // The option-type item is read through its support item.
    const auto duplex = Chain({{ITM_zdmSourceOptionTypeDuplex, 1, 0}});
    EXPECT_TRUE(RuleTestMappedItemValueList(Ctx(), First(duplex)));
    EXPECT_FALSE(RuleTestItemValueList(Ctx(), First(duplex)));
    // A term outside every range has no effect: alone it leaves the list holding, and
    // it does not rescue a failing block.
    EXPECT_TRUE(RuleTestMappedItemValueList(Ctx(), First(Chain({{10500, 1, 0}}))));
    EXPECT_FALSE(RuleTestMappedItemValueList(Ctx(), First(Chain({{ITM_zdmSourceOptionTypeDuplex, 0, 1}, {10500, 1, 0}}))));
}

// The command-exclusion service reads the same term lists with another rule: a term
// joined with 1 is ANDed with the next one, a term with 0 ends its group, and the
// groups are alternatives.
bool GroupReading(DriverContext* ctx, const PjlValueLink* term) {
    if (!term) return true;
    bool any = false, group = true;
    for (; term; term = term->next) {
        group = group && ItmGetRawValue(ctx, static_cast<std::uint16_t>(term->item)) == term->value;
        if (term->join != 1) {
            any = any || group;
            group = true;
        }
    }
    return any;
}

TEST_F(PermittedValuesTest, ShippedConditionsMeanTheSameUnderBothReadings) {
    const PjlValueList* const* lists = ItmGetPjlValueLists();
    std::vector<const PjlValueLink*> conditions;
    for (std::int32_t i = 0; i < kPjlValueListCount; ++i) {
        if (lists[i]->rangeCondition) conditions.push_back(lists[i]->rangeCondition);
        for (std::int32_t r = 0; r < lists[i]->count; ++r)
            if (lists[i]->rows[r].condition) conditions.push_back(lists[i]->rows[r].condition);
    }
    ASSERT_EQ(conditions.size(), 8u);  // OUTBIN 2, TRAY 3, NUPENCLOSURE 2, the scale range
    for (const PjlValueLink* terms : conditions) {
        // Every item of the list takes each value its terms name and one they do not.
        std::map<std::uint32_t, std::set<std::uint32_t>> values;
        for (const PjlValueLink* t = terms; t; t = t->next) values[t->item].insert({t->value, t->value + 1});
        std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> axes;
        std::size_t combinations = 1;
        for (const auto& [item, set] : values) {
            axes.push_back({item, {set.begin(), set.end()}});
            combinations *= set.size();
        }
        for (std::size_t k = 0; k < combinations; ++k) {
            std::size_t rest = k;
            for (const auto& [item, choices] : axes) {
                ItmSetRawValue(Ctx(), static_cast<std::uint16_t>(item), choices[rest % choices.size()]);
                rest /= choices.size();
            }
            EXPECT_EQ(RuleTestItemValueList(Ctx(), terms), GroupReading(Ctx(), terms))
                << "list at item " << terms->item << ", combination " << k;
        }
    }
}

TEST_F(PermittedValuesTest, RefreshBringsResolutionAndPaperItemsInLine) {
    // Items set directly: resolution items and paper dots stale.
    Set({{ITM_dmPaperSize, DMPAPER_A3}, {ITM_zdmOutPaperSize, DMPAPER_A3}, {ITM_dmPrintQuality, 600},
         {ITM_dmYResolution, 300}, {ITM_zdmDstResolutionW, 300}, {ITM_zdmDstResolutionH, 300}, {ITM_dmFields, 0}});
    EXPECT_EQ(RuleRefreshPaperItems(Ctx()), 0);
    EXPECT_EQ(Raw(ITM_dmPrintQuality), 600u);
    EXPECT_EQ(Raw(ITM_dmYResolution), 600u);
    EXPECT_EQ(Raw(ITM_zdmDstResolutionW), 600u);
    EXPECT_EQ(Raw(ITM_zdmDstResolutionH), 600u);
    EXPECT_NE(Raw(ITM_dmFields) & DM_PRINTQUALITY, 0u);
    // A3 at 600 dpi as the description gives it: 9921 x 7016 dots.
    EXPECT_EQ(Raw(ITM_zdmSrcPaperLengthDot), 9921u);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperWidthDot), 7016u);
    EXPECT_EQ(Raw(ITM_zdmDstPaperLengthDot), 9921u);
    EXPECT_EQ(Raw(ITM_zdmDstPaperWidthDot), 7016u);

    // A0 at 600 dpi: the resolution and paper items follow the paper; then the sample's
    // own rule for A0 at 600 dpi (an action, run last) writes 300 into dmPrintQuality alone.
    Set({{ITM_dmPaperSize, 267}, {ITM_zdmOutPaperSize, 267}, {ITM_dmPrintQuality, 600}});
    RuleRefreshPaperItems(Ctx());
    EXPECT_EQ(Raw(ITM_zdmDstResolutionW), 600u);
    EXPECT_EQ(Raw(ITM_dmYResolution), 600u);
    EXPECT_EQ(Raw(ITM_zdmSrcPaperLengthDot), 28087u);
    EXPECT_EQ(Raw(ITM_zdmDstPaperWidthDot), 19866u);
    EXPECT_EQ(Raw(ITM_dmPrintQuality), 300u);
}

}  // namespace
}  // namespace zunt::test

// The value maps: the stored codes of N-up and duplex read and write back through both
// orientations, and every map holds the rows its item needs.
#include "context_test_support.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/item_table.h"
#include "items/option_index.h"

#include <gtest/gtest.h>
#include <set>

namespace zunt::test {
namespace {

class ValueMapTest : public RecordContextTest {
protected:
    // Stores a code, reads its option value, writes that back and returns the code stored.
    std::uint64_t RoundTrip(std::uint16_t item, std::uint64_t stored, std::uint64_t* option) {
        ItmSetRawValue(ctx(), item, stored);
        *option = ItmGetValue(ctx(), item);
        ItmSetRawValue(ctx(), item, 0xEE);
        ItmSetValue(ctx(), item, *option);
        return ItmGetRawValue(ctx(), item);
    }
    ContextPtr ctx_;
};

TEST_F(ValueMapTest, NupLayoutThirtyThreeReadsItsNameInEachOrientationAndWritesBackThirtyThree) {
    std::uint64_t option = 0;
    ItmSetRawValue(ctx(), ITM_dmOrientation, 2);
    EXPECT_EQ(RoundTrip(ITM_zdmNUPType, 33, &option), 33u);
    EXPECT_EQ(option, 6292u);
    ItmSetRawValue(ctx(), ITM_dmOrientation, 1);
    EXPECT_EQ(RoundTrip(ITM_zdmNUPType, 33, &option), 33u);
    EXPECT_EQ(option, 6249u);
}

TEST_F(ValueMapTest, EveryNupAndDuplexCodeTheDriverSetsTranslatesBothWaysInBothOrientations) {
    // The N-up codes of the kinds, the common finishing block and the repairs; the
    // duplex codes of the public-field merge and the duplex rule.
    const std::uint64_t nup[] = {1, 2, 3, 33, 34, 37, 38, 65, 66, 69, 70, 97, 98, 101, 102,
                                 129, 130, 161, 162, 163, 164, 32769, 32770, 32771};
    const std::uint64_t duplex[] = {1, 2, 3, 17, 18, 19, 20, 21, 22};
    for (std::uint64_t orientation : {1u, 2u}) {
        ItmSetRawValue(ctx(), ITM_dmOrientation, orientation);
        for (const auto& [item, codes] : {std::pair{ITM_zdmNUPType, std::set<std::uint64_t>(std::begin(nup), std::end(nup))},
                                          std::pair{ITM_zdmDuplexType, std::set<std::uint64_t>(std::begin(duplex), std::end(duplex))}}) {
            std::set<std::uint64_t> names;
            for (std::uint64_t code : codes) {
                std::uint64_t option = 0;
                EXPECT_EQ(RoundTrip(item, code, &option), code) << item << " " << code << " in " << orientation;
                EXPECT_NE(option, code) << item << " " << code << " has no name in " << orientation;
                names.insert(option);
            }
            EXPECT_EQ(names.size(), codes.size()) << "two codes of item " << item << " share a name";
        }
    }
    // The landscape names are other names than the portrait ones.
    ItmSetRawValue(ctx(), ITM_zdmDuplexType, 17);
    ItmSetRawValue(ctx(), ITM_dmOrientation, 1);
    const std::uint64_t portrait = ItmGetValue(ctx(), ITM_zdmDuplexType);
    ItmSetRawValue(ctx(), ITM_dmOrientation, 2);
    EXPECT_NE(ItmGetValue(ctx(), ITM_zdmDuplexType), portrait);
}

TEST_F(ValueMapTest, KnownCodesThatAreNotOfferedReadUnchanged) {
    // A paper wider than the engine, a roll width no roll of this engine has, a two-up
    // layout of other models: the driver knows them, but they name no value.
    const struct { std::uint16_t item; std::uint64_t stored; } cases[] = {
        {ITM_dmPaperSize, 2}, {ITM_dmPaperSize, 272}, {ITM_dmPaperSize, 525}, {ITM_zdmOutPaperSize, 1025},
        {ITM_zdmNUPType, 10}, {ITM_zdmMediaType, 514}, {ITM_dmDefaultSource, 14},
    };
    for (const auto& c : cases) {
        ItmSetRawValue(ctx(), c.item, c.stored);
        EXPECT_EQ(ItmGetValue(ctx(), c.item), c.stored) << c.item;
        ItemDescriptor* d = ItmFindDescriptor(ctx()->items, c.item);
        EXPECT_FALSE(ItmIsMappedStoredValue(ctx(), d, c.stored)) << c.item;
    }
}

// The first offered row of the list with a stored value, by a scan; null when none.
const ValueMapRow* ScannedRow(const ValueMapRow* list, std::uint64_t stored) {
    for (const ValueMapRow* row = list; row->option; ++row)
        if (row->stored == stored && row->option != kOptionValueNotOffered) return row;
    return nullptr;
}
std::uint64_t ScannedOption(const ValueMapRow* list, std::uint64_t stored) {
    const ValueMapRow* row = ScannedRow(list, stored);
    return row ? row->option : stored;
}

TEST_F(ValueMapTest, EveryStoredValueOfEveryListReadsAsTheFirstOfferedRowOfItsList) {
    // Each list's own values, their neighbours and values no 32-bit member holds, in both
    // orientations (the turned lists of N-up and duplex), then through lists the built-in
    // maps do not hold: the preset sheet's list swapped in, and one of duplicated values.
    auto check = [&](ItemDescriptor* d, const ValueMapRow* list, const char* what) {
        std::set<std::uint64_t> values = {0, 0xFFFFFFFFu, 0x1'0000'0000u, 0x1'0000'0021u};
        for (const ValueMapRow* row = list; row->option; ++row) values.insert({row->stored, row->stored + 1u});
        for (std::uint64_t v : values) {
            const std::uint64_t expected = ScannedOption(list, v);
            EXPECT_EQ(ItmToOptionValue(ctx(), d, v), expected) << what << " item " << d->id << " value " << v;
            EXPECT_EQ(ItmIsMappedStoredValue(ctx(), d, v), ScannedRow(list, v) != nullptr)
                << what << " item " << d->id << " value " << v;
        }
    };
    int lists = 0;
    for (std::uint64_t orientation : {1u, 2u}) {
        ItmSetRawValue(ctx(), ITM_dmOrientation, orientation);
        for (std::int64_t i = 0; i < ctx()->items->count; ++i) {
            ItemDescriptor* d = &ctx()->items->rows[i];
            const ValueMapRow* list = ItmGetValueMap(d);
            if (!list || d->id == ITM_zdmPunchType || d->id == ITM_zdmStapleType) continue;
            if (orientation == 2 && (d->id == ITM_zdmNUPType || d->id == ITM_zdmDuplexType)) {
                while (list->option) ++list;
                ++list;
            }
            check(d, list, "built-in");
            ++lists;
        }
    }
    EXPECT_GT(lists, 98);
    ItemDescriptor* tray = ItmFindDescriptor(ctx(), ITM_dmDefaultSource);
    ASSERT_TRUE(tray && tray->side);
    const ValueMapRow* own = tray->side->map;
    // Values held twice, before and past the rows compared directly, the first not offered.
    const ValueMapRow duplicated[] = {{7, kOptionValueNotOffered, 0}, {7, 150, 0}, {7, 160, 0}, {9, 169, 0},
                                      {1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 5, 0}, {9, 170, 0},
                                      {20, kOptionValueNotOffered, 0}, {20, 823, 0}, {20, 837, 0}, {0, 0, 0}};
    for (const ValueMapRow* swapped : {kSheetPresetMap, static_cast<const ValueMapRow*>(duplicated)}) {
        tray->side->map = swapped;
        check(tray, swapped, "swapped");
    }
    tray->side->map = own;
    EXPECT_EQ(ItmToOptionValue(ctx(), tray, 7), ScannedOption(own, 7));
}

TEST_F(ValueMapTest, TheLongBuiltInListsAreAnsweredFromTables) {
    // Every item of the sample whose list has an answer table holds it; the items whose
    // list turns with the settings hold none.
    ItmBuildDirectLists();
    for (std::uint16_t id : {ITM_dmPaperSize, ITM_zdmOutPaperSize, ITM_zdmMediaType, ITM_dmDefaultSource}) {
        ItemDescriptor* d = ItmFindDescriptor(ctx(), id);
        ASSERT_TRUE(d) << id;
        const ItmDirectList* direct = g_itmDirectLists[id].load();
        ASSERT_NE(direct, nullptr) << id;
        EXPECT_EQ(direct->list, ItmGetValueMap(d)) << id;
    }
    for (std::uint16_t id : {ITM_zdmNUPType, ITM_zdmDuplexType, ITM_zdmPunchType, ITM_zdmStapleType})
        EXPECT_EQ(g_itmDirectLists[id].load(), nullptr) << id;
}

// Rows of each list of a map; a second list, where the map has one, follows the first's
// end row.
std::pair<int, int> ListRows(const ValueMapRow* map, bool hasSecond) {
    int first = 0, second = 0;
    const ValueMapRow* row = map;
    for (; row->option; ++row) ++first;
    if (hasSecond)
        for (++row; row->option; ++row) ++second;
    return {first, second};
}

TEST(ValueMaps, TheItemsWithAMapAndTheirRowCounts) {
    int mapped = 0;
    for (std::int64_t i = 0; i < ItmStaticTable().count; ++i) mapped += ItmStaticTable().rows[i].map != nullptr;
    EXPECT_EQ(mapped, 141);
    const struct { std::uint16_t item; int first, second; } counts[] = {
        {8, 186, 0},  {13, 49, 0}, {46, 190, 0},  {53, 52, 0},  {54, 73, 0},   {92, 43, 43},   {94, 10, 10},
        {119, 7, 0},  {173, 6, 0}, {209, 11, 0},  {918, 49, 0}, {10012, 7, 0}, {10434, 16, 0},
        {128, 2, 0},  {129, 3, 0}, {134, 4, 0},  // the colour adjustment's radio buttons, the colour modes
        {227, 6, 0},  // the load sharing's kinds, 32- and 16-bit
        {177, 4, 0},  {928, 8, 0},                // the print modes' radio buttons, the store dialog's slots
        {108, 6, 0},  {109, 3, 0}, {110, 6, 0}, {112, 6, 0}, {113, 3, 0},  // the header and footer's places and forms
        {120, 3, 3},  {121, 5, 5},  // the punch and staple kinds' names, alike on a landscape page
    };
    for (const auto& c : counts) {
        const StaticItemRow* row = ItmFindStaticRow(c.item);
        ASSERT_TRUE(row && row->map) << c.item;
        EXPECT_EQ(ListRows(row->map, c.second != 0), std::make_pair(c.first, c.second)) << c.item;
    }
    // The free-size pages' tray and orientation items read as their work-page twins do,
    // the second views of N-up and duplex read through their own maps, and the editing
    // dialog's preset list through the preset map; the colour quality of each kind of
    // object through the page's maps; the inserted sheets' media through the medium's, the
    // chapter rows' tray through the paper source's.
    const struct { std::uint16_t item, like; } same[] = {
        {342, 918}, {346, 918}, {343, 919}, {347, 919}, {954, 92}, {955, 94}, {1545, 37},
        {958, 132}, {961, 133}, {965, 134}, {969, 137}, {404, 54},  {405, 54},  {406, 54},
        {407, 54},  {409, 54},  {1003, 13},
    };
    for (const auto& s : same) EXPECT_EQ(ItmFindStaticRow(s.item)->map, ItmFindStaticRow(s.like)->map) << s.item;
}

}  // namespace
}  // namespace zunt::test

// The static model tables: the rows the driver's formats and the device fix, the
// lookups over them, and the small operations that read them.
#include "model/model_operations.h"
#include "zunt/model/model_constants.h"
#include "zunt/model/model_tables.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Compares fixed lookup tables with numbers and texts written out in the tests. A test fetches a
// table through its accessor, then either indexes it directly, walks it to the row that ends it,
// or hands it to a lookup function and checks the answer. The expected values are literals rather
// than calls into the code under test, so a change to a table row that is named here needs the
// same change in the test. The tests only read the tables and therefore depend on no order among
// themselves.
TEST(ModelConstants, SlotsHoldTheModelsNumbersAndNames) {
    const ModelConstants& m = CtxGetModelConstants();
    const struct { int slot; std::uint64_t value; } numbers[] = {
        {0, 0x401}, {1, 0x400}, {4, 0x7F03}, {5, 999}, {8, 90}, {12, 9}, {33, 0x76697270}, {35, 322},
        {36, 89},   {37, 1},    {45, 16},    {58, 322}, {59, 9920}, {60, 43200}, {61, 12140}, {62, 708660},
    };
    for (const auto& n : numbers) EXPECT_EQ(m.slot[n.slot], n.value) << "slot " << n.slot;
    // A text slot holds the address of a UTF-16 string stored as an integer, so these slots are
    // read through ModelText and compared by content. A plain comparison of the slot would compare
    // addresses.
    const struct { int slot; std::u16string text; } texts[] = {
        {2, u"zuntuser.ini"}, {24, u"A4"}, {49, u"US"}, {51, u"zuntmodel.ini"}, {53, u"zuntexc.DLL"},
        {57, u"8.61"},        {63, u"zuntsetup.ini"},
    };
    for (const auto& t : texts) EXPECT_EQ(ModelText(m, t.slot), t.text) << "slot " << t.slot;
    const ModelList& list = CtxGetModelList();
    // Fatal because rows[10] is read below; with 11 rows, index 10 is the last one that exists.
    ASSERT_EQ(list.count, 11);
    EXPECT_EQ(std::u16string(list.rows[0].driverName), u"TAVIK Vornel TX 510 ZUNT");
    EXPECT_EQ(std::u16string(list.rows[9].driverName), u"VBX TX 730 ZUNT");
    EXPECT_EQ(std::u16string(list.rows[10].driverName), u"TAVIK Vornel OX 3045 ZUNT");
}

TEST(ModelTables, ResolutionLookups) {
    // Fatal so that the dereference on the next line cannot go through a null pointer.
    ASSERT_NE(ItmFindResolution(3), nullptr);
    EXPECT_EQ(ItmFindResolution(3)->x, 600);
    EXPECT_EQ(ItmFindResolution(37)->y, 1200);
    // Codes without a row give null, so a caller has to test the result before reading x or y.
    EXPECT_EQ(ItmFindResolution(0), nullptr);
    EXPECT_EQ(ItmFindResolution(7), nullptr);
    EXPECT_EQ(ItmFindResolutionCode(600, 600), 3);  // the first of five 600 dpi rows
    EXPECT_EQ(ItmFindResolutionCode(150, 150), 33);
    EXPECT_EQ(ItmFindResolutionCode(0, 600), 0);
    // Both axes must match the same row: 600 and 1200 each occur in the table, yet the pair 600 by
    // 1200 gives 0. That 0 cannot be mistaken for a resolution, because code 0 has no row.
    EXPECT_EQ(ItmFindResolutionCode(600, 1200), 0);
}

TEST(ModelTables, TrayMapsTieDeviceTraysToTheirItems) {
    struct Map { const DeviceCodeRow* rows; std::size_t count; };
    // The count function receives just the row pointer and no size. The first six maps have 13
    // rows each, the six model maps 6 rows each, so a lost or added row shows here even if no
    // lookup below touches it.
    for (const Map& map : {Map{ItmGetTrayFieldMap(), 13}, Map{ItmGetTrayOrientMap(), 13}, Map{ItmGetTrayPaperMap(), 13},
                           Map{ItmGetTrayMediaMap(), 13}, Map{ItmGetTrayLockMap(), 13}, Map{ItmGetTraySourceMap(), 13},
                           Map{ItmGetModelTrayFieldMap(), 6}, Map{ItmGetModelTrayOrientMap(), 6},
                           Map{ItmGetModelTrayPaperMap(), 6}, Map{ItmGetModelTrayMediaMap(), 6},
                           Map{ItmGetModelTrayLockMap(), 6}, Map{ItmGetModelTraySourceMap(), 6}})
        EXPECT_EQ(ItmCountDeviceCodeRows(map.rows), map.count);
    // The model's trays, each across its five items and its source value.
    const struct { std::uint32_t tray; std::uint16_t field, orient, paper, media, lock, source; } trays[] = {
        {51, 10127, 10159, 10191, 10223, 10255, 287}, {60, 10125, 10157, 10189, 10221, 10253, 295},
        {1, 10138, 10170, 10202, 10234, 10266, 4},
    };
    // The five items of a tray lie 32 apart from map to map: tray 51 gives 10127, 10159, 10191,
    // 10223 and 10255. A row entered under the wrong tray or in the wrong map breaks that step.
    // The source value follows no such pattern and has to be checked on its own.
    for (const auto& t : trays) {
        EXPECT_EQ(ItmLookupDeviceCode(ItmGetModelTrayFieldMap(), t.tray), t.field);
        EXPECT_EQ(ItmLookupDeviceCode(ItmGetModelTrayOrientMap(), t.tray), t.orient);
        EXPECT_EQ(ItmLookupDeviceCode(ItmGetModelTrayPaperMap(), t.tray), t.paper);
        EXPECT_EQ(ItmLookupDeviceCode(ItmGetModelTrayMediaMap(), t.tray), t.media);
        EXPECT_EQ(ItmLookupDeviceCode(ItmGetModelTrayLockMap(), t.tray), t.lock);
        EXPECT_EQ(ItmLookupDeviceCode(ItmGetModelTraySourceMap(), t.tray), t.source);
    }
    // Trays 4 and 12 share their items; the source map lists tray 11 before tray 7.
    EXPECT_EQ(ItmLookupDeviceCode(ItmGetTrayFieldMap(), 12), 10112);
    EXPECT_EQ(ItmLookupDeviceCode(ItmGetTraySourceMap(), 12), 5);
    EXPECT_EQ(ItmGetTraySourceMap()[7].deviceCode, 11u);
    EXPECT_EQ(ItmGetTraySourceMap()[8].deviceCode, 7u);
    // A tray that is not in the map gives 0, so 0 must not be used as an item number.
    EXPECT_EQ(ItmLookupDeviceCode(ItmGetTrayFieldMap(), 99), 0);
    EXPECT_EQ(ItmLookupDeviceCode(ItmGetModelTraySourceMap(), 3), 0);  // tray 3 is not the model's
}

TEST(ModelTables, DeviceCodeMaps) {
    // The totals catch rows that are added or lost outside the sampled codes below.
    EXPECT_EQ(ItmCountDeviceCodeRows(ItmGetDevicePaperMap()), 62u);
    EXPECT_EQ(ItmCountDeviceCodeRows(ItmGetDevicePaperMapRotated()), 35u);
    EXPECT_EQ(ItmCountDeviceCodeRows(ItmGetDeviceMediaMap()), 63u);
    EXPECT_EQ(ItmCountDeviceCodeRows(ItmGetOptionCodeMap()), 8u);
    // Code 0 is a real key in the paper map and gives 2048, so a zero code does not mean that
    // nothing was found; a zero result does. Code 22 gives 0 in the first paper map and 1 in the
    // rotated one, so the two maps cannot stand in for each other.
    const struct { const DeviceCodeRow* map; std::uint32_t code; std::uint16_t value; } cases[] = {
        {ItmGetDevicePaperMap(), 0, 2048},       {ItmGetDevicePaperMap(), 9, 9},
        {ItmGetDevicePaperMap(), 284, 562},      {ItmGetDevicePaperMap(), 22, 0},
        {ItmGetDevicePaperMapRotated(), 22, 1},  {ItmGetDevicePaperMapRotated(), 2, 449},
        {ItmGetDeviceMediaMap(), 4, 263},        {ItmGetDeviceMediaMap(), 6, 257},  // first row wins
        {ItmGetDeviceMediaMap(), 115, 1040},     {ItmGetDeviceMediaMap(), 999, 0},
        {ItmGetOptionCodeMap(), 35, 10034},      {ItmGetOptionCodeMap(), 127, 10297},
    };
    for (const auto& c : cases) EXPECT_EQ(ItmLookupDeviceCode(c.map, c.code), c.value) << "code " << c.code;
    // The accepted codes form a set and not a range: 134 and 137 are accepted while 135 between
    // them is refused, and 146 is refused right after 145.
    for (std::uint32_t code : {132u, 133u, 134u, 142u, 137u, 138u, 12u, 145u}) EXPECT_TRUE(ItmIsKeyOptionCode(code));
    for (std::uint32_t code : {0u, 16u, 135u, 146u}) EXPECT_FALSE(ItmIsKeyOptionCode(code));
}

TEST(ModelTables, IdLists) {
    EXPECT_NE(ItmGetIdList(12), nullptr);
    // List 12 exists and 13 does not, so the upper bound is tested on both sides; 400 lies far
    // beyond it.
    EXPECT_EQ(ItmGetIdList(13), nullptr);
    EXPECT_EQ(ItmGetIdList(400), nullptr);
    // Count, first and last id together show whether a list can be one unbroken run. List 6 can,
    // since 10045 - 10014 + 1 is 32, its count. List 7 spans 308 numbers but holds 128 ids, so it
    // has a gap.
    const struct { std::uint16_t list; std::int32_t count, first, last; } lists[] = {
        {3, 5, 1, 5}, {4, 5, 1, 5}, {5, 13, 10001, 10355}, {6, 32, 10014, 10045}, {7, 128, 10046, 10353},
        {8, 64, 10111, 10174},
    };
    for (const auto& l : lists) {
        const IdListRow* row = ItmGetIdList(l.list);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->marker, -1);
        // Fatal because the last id is read below at the expected count, which could lie past the
        // end of a shorter list.
        ASSERT_EQ(row->count, l.count) << "list " << l.list;
        EXPECT_EQ(row->ids[0], l.first);
        EXPECT_EQ(row->ids[l.count - 1], l.last);
    }
    // The duplex kinds bound at the top and at a side, and the font-table items that the
    // defaults leave alone, as the duplex rule and the defaults read them.
    const struct { std::uint16_t list; std::vector<std::int32_t> ids; } exact[] = {
        {0, {1, 17, 20}},
        {1, {2, 3, 18, 19, 21, 22}},
        {2, {10004, 10005, 10006, 10007, 10008, 10009}},
    };
    for (const auto& l : exact) {
        const IdListRow* row = ItmGetIdList(l.list);
        ASSERT_NE(row, nullptr);
        // Comparing whole vectors fixes the order of the ids as well as their presence.
        EXPECT_EQ(std::vector<std::int32_t>(row->ids, row->ids + row->count), l.ids) << "list " << l.list;
    }
    // The 128 ids of list 7 fit two runs of 64, 10046 to 10109 and 10290 to 10353. The three
    // checks stand at the edges of the gap.
    EXPECT_TRUE(ItmIsInIdList(7, 10109));
    EXPECT_TRUE(ItmIsInIdList(7, 10290));
    EXPECT_FALSE(ItmIsInIdList(7, 10110));  // between the two runs of the output options
    // 10012 lies between the first and last id of list 5 without being in it, so membership cannot
    // be decided from the two ends.
    EXPECT_FALSE(ItmIsInIdList(5, 10012));
    // A list number without a list answers false, so callers need no check of the number first.
    EXPECT_FALSE(ItmIsInIdList(13, 1));
}

TEST(ModelTables, SupportedValueIndexHasAFilledRowPerListedItem) {
    std::set<std::int32_t> items;
    int rows = 0;
    // Item 0 ends the index. A row for item 0 could therefore not exist, which is why the lookup
    // of item 0 further down expects null.
    for (const SupportedValueRow* row = ItmGetSupportedValueIndex(); row->item; ++row, ++rows) {
        EXPECT_GT(row->count, 0) << "item " << row->item;
        // insert reports false for an item that is already in the set, so a second row for the
        // same item fails here.
        EXPECT_TRUE(items.insert(row->item).second) << "item " << row->item;
    }
    EXPECT_EQ(rows, kSupportedValueRowCount);
    const struct { std::int32_t item, value; bool supported; } cases[] = {
        {117, 128, true}, {117, 4, false},  {939, 96, true},  {939, 3, false}, {14, 2400, true}, {14, 500, false},
        {1025, 7, true},  {1025, 8, false}, {8, 9, true},     {13, 9999, false}, {10277, 295, true},
        {404, 1, true},  // the media values of zdmMediaType
        {15, 1, false},  // no row: never supported
        {8, 2, false},   // a paper the driver knows but does not offer
        {13, 14, false}, {54, 514, false}, {92, 10, false},  // likewise a tray, a medium, a layout
        {13, 287, true}, {54, 1025, true}, {92, 33, true},   {10434, 3, true},
    };
    for (const auto& c : cases) EXPECT_EQ(ItmIsSupportedValue(c.item, c.value), c.supported) << c.item << " " << c.value;
    // The counts: the 56 papers of the wide-format model and the nine more of the A3 office
    // model (A5, A6, JIS B5, Statement, Executive and four envelopes), and the seven print
    // qualities.
    ASSERT_NE(ItmFindSupportedValues(8), nullptr);
    EXPECT_EQ(ItmFindSupportedValues(8)->count, 65);
    EXPECT_TRUE(ItmIsSupportedValue(8, 27));  // DL envelope
    const SupportedValueRow* quality = ItmFindSupportedValues(14);
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(std::vector<std::int32_t>(quality->values, quality->values + quality->count),
              (std::vector<std::int32_t>{150, 200, 300, 400, 600, 1200, 2400}));
    // The manual feed has two names but is one supported value.
    const SupportedValueRow* source = ItmFindSupportedValues(13);
    // The count is needed because the supported-value check only tells present from absent and
    // would not notice the 4 listed twice.
    EXPECT_EQ(std::count(source->values, source->values + source->count, 4), 1);
    EXPECT_EQ(ItmFindSupportedValues(0), nullptr);
    // A null list contains nothing, not even 0.
    EXPECT_FALSE(ItmListContains(nullptr, 0));
}

TEST(ModelTables, SmallTables) {
    std::int32_t count = 0;
    // The table length comes back through the pointer. Because count starts at 0, a call that left
    // it alone would fail the next check before nup[4] is read.
    const NupRow* nup = CapGetNupTable(&count);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(nup[4].kind, 4);
    EXPECT_EQ(nup[4].pages, 16);

    EXPECT_EQ(ItmGetItemControlCount(), 11);
    const ItemControlRow* preset = ItmFindItemControl(37);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->page, 1001);
    EXPECT_EQ(preset->control, 2001);
    EXPECT_EQ(ItmFindItemControl(14), nullptr);

    const CustomMediaRow* media = ItmGetCustomMediaTable();
    // The slot number is one more than the index here: index 15 holds slot 16. Slot 0 in the
    // following row marks where a walk can stop.
    EXPECT_EQ(media[15].slot, 16);
    EXPECT_EQ(media[15].media, 13723);
    EXPECT_EQ(media[15].charsetItem, 1543);
    EXPECT_EQ(media[16].slot, 0);

    int limits = 0;
    for (const FreeSizeLimitRow* row = ItmGetFreeSizeLimitTable(); row->tray; ++row, ++limits) {
        EXPECT_TRUE(row->tray == 287 || row->tray == 288 || row->tray == 4);
        // The upper bounds are the numbers that the model constants hold in slot 62 for the length
        // and slot 60 for the width, so a limit row must not exceed them.
        EXPECT_LE(row->metricLength.maximum, 708660u);
        EXPECT_LE(row->metricWidth.maximum, 43200u);
        EXPECT_LE(row->metricWidth.minimum, row->metricWidth.maximum);
    }
    EXPECT_EQ(limits, 8);
    EXPECT_EQ(ItmGetValueSubstitutions()->value, 0);
    EXPECT_EQ(ItmGetModelFreeSizeLimits()->modelMask, 0u);

    const RestoreCodeRow* restore = ItmGetRestoreCodeTable();
    // The empty loop moves the pointer to code 10005. Testing for code 0 as well stops the search
    // at the end row when 10005 is missing.
    for (; restore->code && restore->code != 10005; ++restore) {}
    EXPECT_EQ(restore->item, 40);

    EXPECT_EQ(ItmGetMeasureItemTable()[0].control, 2001);
    // Width has the higher item number, 108, and height the lower, 107, so swapping them into
    // numeric order would exchange the two measures.
    EXPECT_EQ(ItmGetMeasureItemTable()[0].width, 108);
    EXPECT_EQ(ItmGetMeasureItemTable()[0].height, 107);
}

TEST(ModelTables, OptionCheckRows) {
    const struct { std::uint16_t option; std::int16_t item; std::int32_t value; bool rebuild; } rows[] = {
        {13223, 10012, 13223, false}, {13669, 10296, 1, false}, {13665, 10034, 1, true},
        {13666, 10036, 1, true},      {13667, 10035, 1, true},
    };
    const OptionCheckRow* row = ItmGetOptionCheckTable(89);
    for (const auto& expected : rows) {
        // The row pointer advances in step with the expected rows. The check is fatal because
        // after one mismatch the later rows would be compared with the wrong neighbours.
        ASSERT_EQ(row->option, expected.option);
        EXPECT_EQ(row->item, expected.item);
        EXPECT_EQ(row->value, expected.value);
        EXPECT_EQ(row->rebuildTrays != 0, expected.rebuild);
        EXPECT_EQ(row->repaintList, 1u);
        EXPECT_EQ(row->secondItem, 0);
        ++row;
    }
    // Option 0 after the fifth row shows that the table ends there and holds no further option.
    EXPECT_EQ(row->option, 0);
    // Checking the roll unit clears the single unit; unchecking it sets it again.
    const OptionCheckRow& roll = ItmGetOptionCheckTable()[2];
    // Item 10036 belongs to option 13666 in the rows above, so the two settings exclude each
    // other: the on list writes 0 into it and the off list writes 1.
    EXPECT_EQ(roll.onList[0].item, 10036);
    EXPECT_EQ(roll.onList[0].value, 0);
    EXPECT_EQ(roll.offList[0].value, 1);
    // Item 0 ends the on list after a single assignment.
    EXPECT_EQ(roll.onList[1].item, 0);
}

TEST(ModelTables, FinishersAndModelCodeTexts) {
    EXPECT_TRUE(ItmIsFinisherCode(ItmGetFinisherTable()[0].deviceCode));
    EXPECT_TRUE(ItmIsFinisherCode(ItmGetFinisherTable()[0].blankCode));
    EXPECT_FALSE(ItmIsFinisherCode(0));
    EXPECT_FALSE(ItmIsFinisherCode(13));  // a fixed output-tray code
    // Variants of one unit share its codes; the units' codes follow the fixed codes 0-23
    // and end at 51, the last row of the output-tray map.
    std::set<std::int32_t> codes;
    const FinisherRow* row = ItmGetFinisherTable();
    // This table ends at item -1 and not at 0, unlike the tables above that are walked to a zero
    // field.
    for (; row->item != -1; ++row) {
        EXPECT_EQ(row->blankCode, row->deviceCode + 1) << row->item;
        EXPECT_NE(row->item, 10085) << "the cover feeder is no finisher";
        codes.insert(row->deviceCode);
        codes.insert(row->blankCode);
    }
    // The range 24 to 51 has exactly 28 numbers, so a set of 28 with these two ends has no gap.
    // With blankCode one above deviceCode, that makes 14 pairs, the first being 24 and 25.
    EXPECT_EQ(codes.size(), 28u);
    EXPECT_EQ(*codes.begin(), 24);
    EXPECT_EQ(*codes.rbegin(), 51);
    EXPECT_EQ(std::string(ItmGetModelCodeText(0)), "a7c5e8150b9f26");
    EXPECT_EQ(std::string(ItmGetModelCodeText(0x100)), "a7c5e8150b9f26");  // only the low byte counts
    EXPECT_EQ(std::string(ItmGetModelCodeText(1)), "a7c4e8150b9f26");
    // The values 1 and 0xFF give the same text, which differs from the one for 0; 0x100 has a zero
    // low byte and falls back to the text for 0.
    EXPECT_EQ(std::string(ItmGetModelCodeText(0xFF)), "a7c4e8150b9f26");
}

TEST(ModelOperations, PredicatesOfTheTables) {
    const struct { std::int32_t fit, paper; bool fitted; } fits[] = {
        {9, 8, true}, {9, 3, true}, {1, 12, true}, {9, 9, false}, {9, 0, false}, {8, 8, false}, {3, 3, false},
    };
    // A paper is not fitted to itself, as the pairs 9 and 9, 8 and 8, and 3 and 3 show, and paper
    // 0 is not fitted either.
    for (const auto& f : fits) EXPECT_EQ(ItmIsFitSourceSizeFor(f.fit, f.paper), f.fitted) << f.fit << " " << f.paper;
    EXPECT_FALSE(ItmIsSheetChangingDialog(1020));
    EXPECT_FALSE(ItmIsSheetChangingDialog(1025));
    // 1021 comes directly after the refused 1020, so this pair fixes where the accepted dialogs
    // begin.
    EXPECT_TRUE(ItmIsSheetChangingDialog(1021));
    EXPECT_TRUE(ItmIsEmptyIniStringKept(524));
    EXPECT_TRUE(ItmIsEmptyIniStringKept(1112));
    EXPECT_FALSE(ItmIsEmptyIniStringKept(1113));
    EXPECT_EQ(CtxFeatureSwitchOff(), 0);
    EXPECT_EQ(CtxFeatureSwitchOn(), 1);
}

}  // namespace

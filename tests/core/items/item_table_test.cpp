/*
 * Checks the item table that ItmCreateTable builds at run time from the static rows, the lookups
 * by id and by node, and the text dump of the table. The ids form two runs, 1 to 1555 and 10001 to
 * 10434, whose rows lie back to back, and many of the expected indexes follow from that. Tests
 * that alter rows do so in a table of their own, because the static rows are shared by every
 * table. The dump is compared as text, line by line.
 */
#include "items/item_table.h"
#include "items/item_table_tsv.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Each character is cut to its low byte, which is enough for the ASCII keys compared here. A null
// name gives an empty string, so a missing key fails a comparison instead of crashing.
std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
    return out;
}

// 1555 rows of the first run and 434 of the second make 1989. Item 10001 therefore sits at index
// 1555 and item 10434 at 1555 + 433 = 1988.
TEST(ItemTable, EveryIdOfBothRunsFindsItsOwnRow) {
    ItemTablePtr table(ItmCreateTable());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->count, 1989);
    for (int id = 1; id <= 1555; ++id) {
        const ItemDescriptor* row = ItmFindDescriptor(table.get(), static_cast<std::uint16_t>(id));
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->id, id);
    }
    for (int id = 10001; id <= 10434; ++id) {
        const ItemDescriptor* row = ItmFindDescriptor(table.get(), static_cast<std::uint16_t>(id));
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->id, id);
    }
    EXPECT_EQ(ItmSecondRunStart(), 1555);
    EXPECT_EQ(ItmFindDescriptor(table.get(), 10001), &table->rows[1555]);
    EXPECT_EQ(ItmFindDescriptor(table.get(), 10434), &table->rows[1988]);
    EXPECT_EQ(Narrow(ItmGetMemberName(table.get(), 1)), "dmDeviceName");
}

TEST(ItemTable, IdsOutsideTheRunsFindNothing) {
    ItemTablePtr table(ItmCreateTable());
    // The list holds the ids next to both ends of each run; the loops after it go through the
    // whole gap and everything above.
    for (int id : {0, 1556, 5000, 10000, 10435, 20000, 65535})
        EXPECT_EQ(ItmFindDescriptor(table.get(), static_cast<std::uint16_t>(id)), nullptr) << id;
    for (int id = 1556; id <= 10000; ++id) ASSERT_EQ(ItmFindDescriptor(table.get(), static_cast<std::uint16_t>(id)), nullptr);
    // The counter is an int because a 16-bit one would wrap from 65535 to 0 and never end the
    // loop.
    for (int id = 10435; id <= 65535; ++id) ASSERT_EQ(ItmFindDescriptor(table.get(), static_cast<std::uint16_t>(id)), nullptr);
    EXPECT_EQ(ItmFindDescriptor(nullptr, 1), nullptr);
}

TEST(ItemTable, SearchFindsRowsOfATableThatIsNotInIdOrder) {
    // A table whose rows are not where their ids put them still finds them by the searches.
    ItemTablePtr table(ItmCreateTable());
    // Indexes 10 and 20 hold ids 11 and 21. After the swap the row at the expected place carries
    // the wrong id, so a lookup that trusted the position would return the other item.
    std::swap(table->rows[10], table->rows[20]);
    EXPECT_EQ(ItmFindDescriptor(table.get(), 11)->id, 11);
    EXPECT_EQ(ItmFindDescriptor(table.get(), 21)->id, 21);
}

TEST(ItemTable, BreakPositionIsTheSameFromManyThreads) {
    std::vector<std::thread> threads;
    // The vector has its final size before the threads start and each one writes only its own
    // element, so no lock is needed; the values are read after all have joined.
    std::vector<std::int64_t> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = ItmSecondRunStart(); });
    for (auto& t : threads) t.join();
    for (auto v : seen) EXPECT_EQ(v, 1555);
}

TEST(ItemTable, RunTimeRowsCopyTheStaticRowsAndStayIndependent) {
    ItemTablePtr a(ItmCreateTable());
    ItemTablePtr b(ItmCreateTable());
    const StaticItemRow* s = ItmFindStaticRow(ITM_zdmWmID);
    ItemDescriptor* row = ItmFindDescriptor(a.get(), ITM_zdmWmID);
    EXPECT_EQ(row->type, s->type);
    EXPECT_EQ(row->offset, s->offset);
    EXPECT_EQ(row->flags, kGroupPreset | kGroupStamp);
    EXPECT_EQ(row->uiFlags, 0u);
    EXPECT_EQ(row->side->memberKey, s->memberKey);

    // A change mark and a swapped map in one context are not seen in the other.
    static const ValueMapRow other[] = {{0xFFFFFFFFu, 118, 0}, {0, 119, 0}, {0, 0, 0}};
    ItemDescriptor* preset = ItmFindDescriptor(a.get(), ITM_zdmPresetNo);
    // The map is replaced through the side record, so this also shows that two tables do not share
    // side records. The replacement is static because the row keeps only its address.
    preset->side->map = other;
    preset->flags |= 1;
    const ItemDescriptor* untouched = ItmFindDescriptor(b.get(), ITM_zdmPresetNo);
    EXPECT_NE(ItmGetValueMap(untouched), other);
    EXPECT_EQ(ItmGetValueMap(untouched), ItmFindStaticRow(ITM_zdmPresetNo)->map);
    EXPECT_EQ(untouched->flags & kGroupChangeMarkMask, 0u);
}

TEST(ItemTable, EveryRunTimeRowHoldsItsStaticRow) {
    // The context rows and the static rows are both resolved from the stored table, by
    // separate paths: each word must come out the same, texts and maps at one address.
    ItemTablePtr table(ItmCreateTable());
    const StaticItemTable& statics = ItmStaticTable();
    // Both arrays are indexed with one counter below, so their lengths must agree first.
    ASSERT_EQ(table->count, statics.count);
    for (std::int64_t i = 0; i < statics.count; ++i) {
        const StaticItemRow& s = statics.rows[i];
        const ItemDescriptor& d = table->rows[i];
        ASSERT_EQ(std::tie(d.id, d.node, d.type, d.offset, d.storageKind, d.storageSection, d.storageName, d.writerKind),
                  std::tie(s.id, s.node, s.type, s.offset, s.storageKind, s.storageSection, s.storageName, s.writerKind))
            << s.id;
        ASSERT_EQ(d.flags, s.groups & kGroupFieldsMask) << s.id;
        // These compare addresses, not contents: the run-time row must point at the very map and
        // key text of the static row, not at a copy.
        ASSERT_EQ(d.side->map, s.map) << s.id;
        ASSERT_EQ(d.side->memberKey, s.memberKey) << s.id;
    }
    // Ids start at 1, so a row of the first run sits at its id minus 1.
    EXPECT_EQ(ItmFindStaticRow(ITM_dmPaperSize), &statics.rows[ITM_dmPaperSize - 1]);
    EXPECT_EQ(std::u16string(ItmFindStaticRow(ITM_dmPaperSize)->memberKey), u"dmPaperSize");
}

TEST(ItemTable, KeylessRowsHaveNoMemberName) {
    ItemTablePtr table(ItmCreateTable());
    for (int id = 704; id <= 914; ++id) EXPECT_EQ(ItmGetMemberName(table.get(), static_cast<std::uint16_t>(id)), nullptr) << id;
    for (int id = 1544; id <= 1555; ++id) EXPECT_EQ(ItmGetMemberName(table.get(), static_cast<std::uint16_t>(id)), nullptr) << id;
    // An id that is no item gives null as well, so a null name alone does not tell a keyless item
    // from an unknown id.
    EXPECT_EQ(ItmGetMemberName(table.get(), 2000), nullptr);
    EXPECT_EQ(Narrow(ItmGetMemberName(table.get(), 10434)), "zdmLockDstResolutionBoth");
}

TEST(ItemTable, FindByNodeFallsBackToTheNamedItemTable) {
    ItemTablePtr table(ItmCreateTable());
    // Node 704 is carried by item 704 itself.
    EXPECT_EQ(ItmFindDescriptorByNode(table.get(), 704)->id, 704);
    // With the node taken off every row, the named-item row still leads to the item.
    for (std::int64_t i = 0; i < table->count; ++i)
        if (table->rows[i].node == 704) table->rows[i].node = 0;
    // No row carries the node any more, so the answer has to come from the named-item table, which
    // gives the item id.
    EXPECT_EQ(ItmFindDescriptorByNode(table.get(), 704)->id, 704);
    // A symbol row that names no item (a message-box button) yields null, as does node 0;
    // where an option shares the button's node (dmDeviceName, node 1) the option is found.
    EXPECT_EQ(ItmFindDescriptorByNode(table.get(), 2), nullptr);
    EXPECT_EQ(ItmFindDescriptorByNode(table.get(), 1)->id, 1);
    EXPECT_EQ(ItmFindDescriptorByNode(table.get(), 0), nullptr);
    EXPECT_EQ(ItmFindDescriptorByNode(table.get(), 60000), nullptr);
}

TEST(ItemTableTsv, HeaderAndRows) {
    std::ostringstream out;
    ItmWriteTableTsv(out);
    std::istringstream in(out.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // One header line and 1989 rows. The header takes index 0, so in the first run lines[id] is
    // the row of that id.
    ASSERT_EQ(lines.size(), 1990u);
    EXPECT_EQ(lines[0],
              "id\tmember_key\tsection\toffset\tsize\tvalue_type\tstorage_kind\tstorage_section\tstorage_name\t"
              "groups\twriter_kind\tmap_rows");
    EXPECT_EQ(lines[1], "1\tdmDeviceName\t1\t0\t64\t11\t0\t\t\t\t3\t0");
    // The map length is counted here instead of written down, so the paper list can grow without
    // breaking this line.
    EXPECT_EQ(lines[8], "8\tdmPaperSize\t1\t78\t2\t2\t0\t\t\t\t0\t" +
                            std::to_string([] {
                                int n = 0;
                                for (const ValueMapRow* m = ItmFindStaticRow(8)->map; m->option; ++m) ++n;
                                return n;
                            }()));
    EXPECT_EQ(lines[118], "118\tzdmWmID\t1\t538\t2\t5\t0\t\t\tpreset,stamp\t0\t0");
    EXPECT_EQ(lines[704], "704\t\t1\t224\t4\t6\t0\t\t\t\t0\t0");
    EXPECT_EQ(lines[1453], "1453\twdmPrintPostTray1Name\t2\t860\t17\t10\t1\tBINNAME\tTray1\t\t0\t0");
    // The item is stored without a section, so that column is empty but its tab stays, and the
    // later columns keep their places.
    EXPECT_EQ(lines[1989], "10434\tzdmLockDstResolutionBoth\t2\t342\t2\t5\t1\t\tLockResolutionBoth\t\t0\t16");
}

}  // namespace

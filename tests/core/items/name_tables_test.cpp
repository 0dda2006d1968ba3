/*
 * Checks the tables that tie item numbers, dialog nodes, symbolic names, option values and
 * messages together, along with the finders that search them. The name, value and message tables
 * are shared ones, so many checks compare the address of the row returned, not just its content.
 * Tests that need descriptors create an item table of their own, while the map tests walk the
 * static rows directly up to the end row, whose option is 0. The page finders, and most of the
 * message checks, run over small arrays built in the test. No test depends on another having run.
 */
#include "items/item_table.h"
#include "items/name_tables.h"
#include "items/page_finders.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(NameTables, SymbolsFindTheirRowsExactly) {
    const NamedItemRow* stackmate = CtxFindNamedItem("ZUD_zdmStackmate");
    ASSERT_NE(stackmate, nullptr);
    EXPECT_EQ(stackmate->item, 704);
    // The lookup compares case and the whole text: neither a lower-case spelling nor a name one
    // letter short may find the row.
    EXPECT_EQ(CtxFindNamedItem("zud_zdmstackmate"), nullptr);
    EXPECT_EQ(CtxFindNamedItem("ZUD_zdmStackmat"), nullptr);
    EXPECT_EQ(CtxFindNamedItem(nullptr), nullptr);
    EXPECT_EQ(CtxFindNamedItem("ZUD_Tray1PaperSize")->item, ITM_zdmTray1Paper);
    const NamedItemRow* ok = CtxFindNamedItem("IDOKBUTTON");
    ASSERT_NE(ok, nullptr);
    // A button row carries item 0: it has a node but no item behind it. The loop over all named
    // items skips such rows for this reason.
    EXPECT_EQ(ok->item, 0);
    EXPECT_EQ(ok->node, 1);
    // Comparing pointers shows that both searches end at the same row of the shared table.
    EXPECT_EQ(CtxFindNamedItemByNode(9), CtxFindNamedItem("IDHELPBUTTON"));
}

TEST(NameTables, EveryNamedItemExistsAndNodesLeadBack) {
    ItemTablePtr table(ItmCreateTable());
    for (std::int64_t i = 0; i < ItmNamedItemTable().count; ++i) {
        const NamedItemRow& row = ItmNamedItemTable().rows[i];
        if (row.item == 0) continue;
        ASSERT_NE(ItmFindDescriptor(table.get(), row.item), nullptr) << row.symbol;
        // Only some descriptor is asked for, not the row's own item, because nodes can be shared
        // and a control's node leads to the item it shows.
        EXPECT_NE(ItmFindDescriptorByNode(table.get(), row.node), nullptr) << row.symbol;
    }
}

TEST(NameTables, NodesFindTheOptionAndNamesTheButton) {
    // Items 7 and 8 share their nodes with the IDNOBUTTON and IDCLOSEBUTTON answers:
    // by node the option comes first, by name the button.
    ItemTablePtr table(ItmCreateTable());
    EXPECT_STREQ(CtxFindNamedItemByNode(8)->symbol, "ZUD_PaperSize");
    EXPECT_EQ(ItmFindDescriptorByNode(table.get(), 8)->id, ITM_dmPaperSize);
    EXPECT_EQ(CtxFindNamedItem("IDCLOSEBUTTON")->node, 8);
    EXPECT_EQ(CtxFindNamedItem("IDNOBUTTON")->node, 7);
    // A control's own node leads to the item it shows; a dialog's node to no item.
    EXPECT_EQ(ItmFindDescriptorByNode(table.get(), CtxFindNamedItem("ZUD_IDC_PRESET_ICONLIST")->node)->id,
              ITM_zdmPresetNo);
    EXPECT_EQ(ItmFindDescriptorByNode(table.get(), CtxFindNamedItem("ZUD_IDC_PRESET_CHOICE_SOURCETRAY2")->node)->id,
              ITM_dmDefaultSource);
    // The symbol itself must exist, since its node is read here; only the step from node to
    // descriptor comes back empty.
    EXPECT_EQ(ItmFindDescriptorByNode(table.get(), CtxFindNamedItem("ZUD_IDD_PRESET")->node), nullptr);
}

TEST(NameTables, TrayOptionValuesFollowTheTrayBitTable) {
    // Stored DMBIN code -> tray name string of the tray bit table.
    struct Tray { std::uint32_t stored; std::uint16_t option; };
    const Tray trays[] = {{1, 2},      {3, 3},      {2, 5},      {256, 6},    {261, 7},    {11, 169},
                          {262, 839},  {263, 837},  {4, 4},      {287, 13260}, {290, 13263}, {295, 13254},
                          {296, 13255}, {286, 823}};
    const ValueMapRow* map = ItmFindStaticRow(ITM_dmDefaultSource)->map;
    ASSERT_NE(map, nullptr);
    for (const Tray& t : trays) {
        // The scan stops at the first row with the code or at the end row. A missing code
        // therefore reads as option 0, which no entry above expects, and fails the comparison.
        const ValueMapRow* m = map;
        while (m->option && m->stored != t.stored) ++m;
        EXPECT_EQ(m->option, t.option) << t.stored;
    }
    // Code 4 is the manual feeder or, without one, the multi-purpose tray.
    bool multi = false;
    // The scan above sees only the first row for code 4, which must give option 4. This loop
    // visits the whole map to find the second row for that code, option 8, so the order of the two
    // rows matters.
    for (const ValueMapRow* m = map; m->option; ++m) multi |= m->option == 8 && m->stored == 4;
    EXPECT_TRUE(multi);
}

TEST(NameTables, PaperSizeKnowsEveryPublicPaperCode) {
    // Codes 1-118 are all listed; the ones this printer does not offer read back unchanged.
    const ValueMapRow* map = ItmFindStaticRow(ITM_dmPaperSize)->map;
    for (std::uint32_t code = 1; code <= 118; ++code) {
        const ValueMapRow* m = map;
        while (m->option && m->stored != code) ++m;
        // Any option but 0 means the scan stopped before the end row. A row marked 0xFFFF passes
        // too: the code is known though not offered.
        EXPECT_NE(m->option, 0) << code;
    }
    const ValueMapRow* m = map;
    while (m->option && m->stored != 2) ++m;
    EXPECT_EQ(m->option, 0xFFFF);
}

TEST(NameTables, UserQualitySlotsReadAsOptionValuesFrom135) {
    // Entry n of the user quality list is stored as 32 + n and shown as 135 + n.
    const ValueMapRow* map = ItmFindStaticRow(ITM_zdmUserPrintMacro)->map;
    ASSERT_NE(map, nullptr);
    int rows = 0;
    // The distance is fixed: 135 - 32 = 103, so for n = 3 the stored 35 reads as 138.
    for (const ValueMapRow* m = map; m->option; ++m, ++rows) EXPECT_EQ(m->option, m->stored + 103) << m->stored;
    // An empty map would pass the loop without a single comparison; the row count rules that out.
    EXPECT_EQ(rows, 8);
}

TEST(NameTables, ValueNamesThenValueResources) {
    const ValueSymbolRow* a4 = CtxFindValueName(ITM_dmPaperSize, 41);
    ASSERT_NE(a4, nullptr);
    EXPECT_STREQ(a4->symbol, "IDS_PAPERSIZE_A4");
    // The outside value is the stored code, here 9 for A4, while 41 is the option value the row
    // was found by.
    EXPECT_EQ(a4->outside, 9u);
    EXPECT_EQ(CtxFindValueNameByText("IDS_PAPERSIZE_LETTER")->option, 48);
    // A value that only the resource table knows comes from there.
    const ValueSymbolRow* preset = CtxFindValueName(ITM_zdmPresetNo, 119);
    ASSERT_NE(preset, nullptr);
    // The two bounds place the pointer inside the resource table's rows, which shows which table
    // answered.
    EXPECT_GE(preset, ItmValueResourceTable().rows);
    EXPECT_LT(preset, ItmValueResourceTable().rows + ItmValueResourceTable().count);
    EXPECT_EQ(CtxFindValueName(ITM_dmPaperSize, 30000), nullptr);
    EXPECT_EQ(CtxFindValueNameByText("NO_SUCH_VALUE"), nullptr);
    EXPECT_EQ(CtxFindValueNameByText(nullptr), nullptr);
}

TEST(NameTables, ValueNamesAgreeWithTheirItemsMaps) {
    // Every value-name row of an item with a map names an option value of that map (of its
    // landscape list for the N-up layouts and duplex kinds, which carry one).
    for (std::int64_t i = 0; i < ItmValueNameTable().count; ++i) {
        const ValueSymbolRow& row = ItmValueNameTable().rows[i];
        const StaticItemRow* item = ItmFindStaticRow(row.item);
        // Without a map there is no list of option values to compare the name with.
        if (!item || !item->map) continue;
        const bool twoLists = row.item == ITM_zdmNUPType || row.item == ITM_zdmDuplexType;
        bool found = false;
        const ValueMapRow* m = item->map;
        // When the first list has no match, the inner loop stops on its end row and the outer ++m
        // steps over it to the second list. Only the two items that have a second list may take
        // that step; for others it would leave the map.
        for (int list = 0; list < (twoLists ? 2 : 1) && !found; ++list, ++m)
            for (; m->option && !found; ++m) found = m->option == row.option && m->stored == row.outside;
        EXPECT_TRUE(found) << row.symbol;
    }
}

TEST(MessageTable, FindersOverAGivenTableOrTheSharedOne) {
    // The first and third rows share node 12 on purpose, so that a search by node has to choose
    // the earlier one while a search by name can still reach the third.
    MessageRow rows[] = {{12, 500, 0, 0, "FirstMessage", 0}, {14, 501, 0, 0, "SecondMessage", 0},
                         {12, 502, 0, 0, "ThirdMessage", 0}};
    const MessageTable table{3, rows};
    EXPECT_EQ(CtxGetMessageCount(&table), 3);
    EXPECT_EQ(CtxGetMessage(&table, 1), &rows[1]);
    // Indexes run from 0 to 2 here; the count itself and a negative index both give null.
    EXPECT_EQ(CtxGetMessage(&table, 3), nullptr);
    EXPECT_EQ(CtxGetMessage(&table, -1), nullptr);
    EXPECT_EQ(CtxFindMessage(&table, 12), &rows[0]);
    EXPECT_EQ(CtxFindMessage(&table, 13), nullptr);
    EXPECT_EQ(CtxFindMessageByName(&table, "ThirdMessage"), &rows[2]);
    EXPECT_EQ(CtxFindMessageByName(&table, "thirdmessage"), nullptr);
    EXPECT_EQ(CtxGetMessageCount(nullptr), ItmMessageTable().count);
}

TEST(MessageTable, SharedRowsHaveOneNodeAndOneNameEach) {
    for (std::int64_t i = 0; i < ItmMessageTable().count; ++i) {
        const MessageRow& row = ItmMessageTable().rows[i];
        // A finder returns one row for a key, so if two rows shared a node or a name, at least one
        // of them would not find itself.
        EXPECT_EQ(CtxFindMessage(nullptr, row.node), &row) << row.symbol;
        EXPECT_EQ(CtxFindMessageByName(nullptr, row.symbol), &row) << row.symbol;
        const std::size_t length = std::strlen(row.symbol);
        // Must come before the step back by seven characters, which would otherwise start ahead of
        // a shorter text.
        ASSERT_GT(length, 7u);
        EXPECT_STREQ(row.symbol + length - 7, "Message");
    }
}

TEST(PageFinders, PagesAndControls) {
    ControlRecord first[2] = {};
    first[0].controlId = 100;
    first[0].nodeId = 7;
    first[1].controlId = 101;
    // The window handles are made-up numbers that are only compared, never used as windows.
    first[1].hwnd = reinterpret_cast<HWND>(0x10);
    ControlRecord second[1] = {};
    // The same control ID as on the first page, so the result depends on which page is searched.
    second[0].controlId = 100;
    second[0].nodeId = static_cast<std::int16_t>(CtxFindNamedItem("ZUD_zdmStackmate")->node);
    PageRecord pages[2] = {};
    pages[0].pageId = 1001;
    pages[0].name = "ZUD_IDD_BASIC";
    pages[0].controls = first;
    pages[0].controlCount = 2;
    pages[0].hwnd = reinterpret_cast<HWND>(0x20);
    pages[1].pageId = 1002;
    pages[1].name = "ZUD_IDD_LAYOUT";
    pages[1].controls = second;
    pages[1].controlCount = 1;
    const PageTable table{2, pages};

    EXPECT_EQ(CtxFindPage(&table, 1002), &pages[1]);
    EXPECT_EQ(CtxFindPage(&table, 1003), nullptr);
    EXPECT_EQ(CtxFindPageByName(&table, "ZUD_IDD_BASIC"), &pages[0]);
    EXPECT_EQ(CtxFindPageByWindow(&table, reinterpret_cast<HWND>(0x20)), &pages[0]);
    // The second page has no window, so its handle is null; a plain comparison would wrongly match
    // it.
    EXPECT_EQ(CtxFindPageByWindow(&table, nullptr), nullptr);
    EXPECT_EQ(CtxGetPageControl(&pages[0], 1), &first[1]);
    EXPECT_EQ(CtxGetPageControl(&pages[0], 2), nullptr);
    EXPECT_EQ(CtxGetPageControl(nullptr, 0), nullptr);
    // With a page only its controls; without one, every page in order.
    EXPECT_EQ(CtxFindControl(&table, &pages[1], 100), &second[0]);
    EXPECT_EQ(CtxFindControl(&table, nullptr, 100), &first[0]);
    // Control 101 exists on the first page only, and a search limited to the second must not go on
    // to other pages.
    EXPECT_EQ(CtxFindControl(&table, &pages[1], 101), nullptr);
    EXPECT_EQ(CtxFindControlByWindow(&table, nullptr, reinterpret_cast<HWND>(0x10)), &first[1]);
    EXPECT_EQ(CtxFindControlByNode(&table, nullptr, 7), &first[0]);
    EXPECT_EQ(CtxFindControlByNodeName(&table, nullptr, "ZUD_zdmStackmate"), &second[0]);
    // A name without a row has no node to search for. The control first[1] has node 0, so treating
    // the unknown name as node 0 would find it.
    EXPECT_EQ(CtxFindControlByNodeName(&table, nullptr, "ZUD_Unknown"), nullptr);
}

}  // namespace

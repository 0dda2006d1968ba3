// Option nodes: the slot of an item, the list walk for ids without a slot, and what a
// node declares (type, default, values, count), and the Exclusive entries.
#include "description/option_nodes.h"
#include "description_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace zunt::test {
namespace {

// The edge ids show three runs with fixed offsets: 1 to 696 go to item - 1, 10001 to 10434 go to
// item - 9305, and 697 to 1543 go to item + 433. Slots therefore run from 0 to 1976 without
// overlap, though the high ids sit between the two low ranges. Ids just outside a range, such as
// 1544 and 10435, give -1.
TEST(OptionSlotIndex, ThreeRangesMapToTheirSlotsAndOtherIdsHaveNone) {
    const struct { std::uint16_t item; int slot; } cases[] = {
        {0, -1},      {1, 0},         {696, 695},    {697, 1130},   {1543, 1976},
        {1544, -1},   {9999, -1},     {10001, 696},  {10434, 1129}, {10435, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(DescOptionSlotIndex(c.item), c.slot) << c.item;
}

// An image made by hand: nodes in the slots of three ranges and two nodes whose ids
// have no slot, so only the list walk finds them.
struct HandImage {
    // Slots not filled below have to start at zero, because the lookup of id 1 expects an empty
    // slot.
    SysMemoryPtr<CompiledDescription> header = SysAllocRecord<CompiledDescription>();
    std::vector<OptionNode> nodes;
    HandImage() {
        // 1544 appears twice so that the list walk has a second match to pass over; 1544 and 10435
        // are the ids without a slot.
        const std::uint16_t items[] = {696, 697, 10001, 1544, 10435, 1544};
        // The vector gets its full size before any address is taken. Slots and next links hold raw
        // addresses of its elements, so growing it later would leave them dangling.
        nodes.resize(std::size(items));
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].itemId = items[i];
            // The UI number is 100 plus the position, a different key from the item id, so lookups
            // by either one can be told apart.
            nodes[i].uiNumber = static_cast<std::uint16_t>(100 + i);
            // The last node keeps a zero link, which ends the walk.
            if (i + 1 < nodes.size()) nodes[i].next = reinterpret_cast<std::uintptr_t>(&nodes[i + 1]);
            const int slot = DescOptionSlotIndex(items[i]);
            if (slot >= 0) header->optionSlots[slot] = reinterpret_cast<std::uintptr_t>(&nodes[i]);
        }
        header->optionList = reinterpret_cast<std::uintptr_t>(&nodes[0]);
    }
};

TEST(OptionNodeLookup, SlotsServeTheirRangesAndOtherIdsWalkTheListForTheFirstMatch) {
    HandImage image;
    DriverContext ctx{};
    // The context only borrows the header, so the image has to outlive each lookup.
    ctx.description = image.header.get();
    EXPECT_EQ(DescFindOptionNode(696, &ctx), &image.nodes[0]);
    EXPECT_EQ(DescFindOptionNode(697, &ctx), &image.nodes[1]);
    EXPECT_EQ(DescFindOptionNode(10001, &ctx), &image.nodes[2]);
    // Nodes 3 and 5 both carry 1544; the walk stops at the earlier one.
    EXPECT_EQ(DescFindOptionNode(1544, &ctx), &image.nodes[3]);
    EXPECT_EQ(DescFindOptionNode(10435, &ctx), &image.nodes[4]);
    EXPECT_EQ(DescFindImageOptionNode(10435, image.header.get()), &image.nodes[4]);
    // An empty slot is not looked for in the list.
    EXPECT_EQ(DescFindOptionNode(1, &ctx), nullptr);
    // Neither 0 nor 1545 has a slot, so both walk the whole list and come back with nothing.
    EXPECT_EQ(DescFindOptionNode(0, &ctx), nullptr);
    EXPECT_EQ(DescFindOptionNode(1545, &ctx), nullptr);

    // These two go by UI number: 104 is 100 + 4, the node of item 10435. 105 reaches the second
    // 1544 node, which a lookup by item id never returns.
    EXPECT_EQ(DescFindListNode(104, &ctx), &image.nodes[4]);
    EXPECT_EQ(DescGetListNode(105, &ctx), &image.nodes[5]);
    EXPECT_EQ(DescFindListNode(99, &ctx), nullptr);

    // A context without a description, a null context and a null image all give null instead of
    // being read.
    DriverContext bare{};
    EXPECT_EQ(DescFindOptionNode(696, &bare), nullptr);
    EXPECT_EQ(DescFindOptionNode(696, nullptr), nullptr);
    EXPECT_EQ(DescFindListNode(100, &bare), nullptr);
    EXPECT_EQ(DescFindImageOptionNode(696, nullptr), nullptr);
}

constexpr std::string_view kOptions = R"(*OpenUI *ZUD_HeaderFooter: PickMany
*ZUD_HeaderFooter: IDList { IDS_HF_DATE IDS_HF_PAGE IDS_HF_STRING }
*CloseUI
*OpenUI *ZUD_Tray1PaperSize: PickOne
*ZUD_Tray1PaperSize: IDList { IDS_TRAYPAPER_ROLL1 IDS_TRAYPAPER_ROLL2 IDS_TRAYPAPER_ROLL3 IDS_TRAYPAPER_A0 }
*DefaultZUD_Tray1PaperSize: IDS_TRAYPAPER_ROLL3
*CloseUI
*OpenUI *ZUD_PaperSize: PickPage
*ZUD_PaperSize IDS_PAPERSIZE_A0: "A0"
*ZUD_PaperSize IDS_PAPERSIZE_A1: "A1"
*DefaultZUD_PaperSize: IDS_PAPERSIZE_A1
*CloseUI
*OpenUI *ZUD_TonerSave: Boolean
*DefaultZUD_TonerSave: True
*CloseUI
*OpenUI *ZUD_CharBlack: Boolean | TypeUnknown
*DefaultZUD_CharBlack: True
*CloseUI
*OpenUI *ZUD_Copies: Numeric
*NumericValue: 210 "3 7 1 999 1 10"
*CloseUI
*OpenUI *ZUD_LogCode: String
*StringValue: 8 Numeric | Password
*DefaultZUD_LogCode: IDS_LOGCODE_DEFAULT
*CloseUI
*Judge 1=Big: ZUD_Copies > 99
*Exclusive: {
  ZUD_Copies Big NULL NULL NULL NULL NULL NULL
  ZUD_TonerSave NULL Big NULL NULL NULL NULL NULL
}
)";

using OptionNodeTest = DescriptionTest;

TEST_F(OptionNodeTest, TypeDefaultValuesAndCountFollowTheKindOfOption) {
    DriverContext* ctx = Open(kOptions);
    ASSERT_TRUE(ctx && ctx->description);
    const std::uint16_t pickOne = ItemOf("ZUD_Tray1PaperSize"), pickMany = ItemOf("ZUD_HeaderFooter"),
                        page = ItemOf("ZUD_PaperSize"), boolean = ItemOf("ZUD_TonerSave"),
                        unknown = ItemOf("ZUD_CharBlack"), numeric = ItemOf("ZUD_Copies"),
                        text = ItemOf("ZUD_LogCode"), none = ItemOf("ZUD_Color");
    // The word carries a flag that the type leaves out: TypeUnknown makes the word 0x2004 while
    // the type stays 0x4. The 0x100 of PickPage stays in both. An option without a value list
    // counts 0, and an item without a node counts -1, so callers can tell the two apart. The
    // numeric default 7 is the second number of its NumericValue line.
    const struct {
        std::uint16_t item;
        std::int16_t type;
        std::uint16_t word;
        std::uint32_t defaultValue;
        std::int32_t count;
    } cases[] = {
        {pickOne, 0x1, 0x1, ValueOf("IDS_TRAYPAPER_ROLL3"), 4},  // default at position 2
        {pickMany, 0x2, 0x2, 0, 3},                               // PickMany has no default
        {page, 0x101, 0x101, ValueOf("IDS_PAPERSIZE_A1"), 2},
        {boolean, 0x4, 0x4, 1, 0},
        {unknown, 0x4, 0x2004, 1, 0},
        {numeric, 0x8, 0x8, 7, 0},
        {text, 0x10, 0x10, ValueOf("IDS_LOGCODE_DEFAULT"), 0},
        {none, 0, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(DescGetOptionType(c.item, ctx), c.type);
        EXPECT_EQ(DescGetOptionTypeWord(c.item, ctx), c.word);
        EXPECT_EQ(DescGetOptionDefault(c.item, ctx), c.defaultValue);
        // The lookup through the image has to agree with the one through the context in every
        // case, including the item without a node.
        EXPECT_EQ(DescGetImageOptionDefault(c.item, ctx->description), c.defaultValue);
        EXPECT_EQ(DescGetOptionValueCount(c.item, ctx), c.count);
    }

    // The default position goes out for the PickOne family only.
    std::uint16_t index = 77;
    // 77 is a marker: a numeric option returns its values but must leave the index as it was.
    EXPECT_EQ(DescGetOptionValues(numeric, ctx, &index), DescLink<void>(DescFindOptionNode(numeric, ctx)->values));
    EXPECT_EQ(index, 77);
    EXPECT_NE(DescGetOptionValues(pickOne, ctx, &index), nullptr);
    // IDS_TRAYPAPER_ROLL3 is the third entry and positions count from zero, hence 2.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(DescGetOptionValues(none, ctx, &index), nullptr);
    EXPECT_EQ(DescCountList(nullptr), 0);
}

TEST_F(OptionNodeTest, ADefaultPastTheEndOfTheListIsZero) {
    DriverContext* ctx = Open(kOptions);
    ASSERT_TRUE(ctx && ctx->description);
    // The image is the caller's; a damaged default position must not walk off the list.
    auto* node = const_cast<OptionNode*>(DescFindOptionNode(ItemOf("ZUD_Tray1PaperSize"), ctx));
    // Four values take positions 0 to 3, so 4 is the first position outside the list.
    node->defaultIndex = 4;
    EXPECT_EQ(DescGetOptionDefault(ItemOf("ZUD_Tray1PaperSize"), ctx), 0u);
}

TEST_F(OptionNodeTest, ExclusiveEntriesAreFoundByUiNumber) {
    DriverContext* ctx = Open(kOptions);
    ASSERT_TRUE(ctx && ctx->description);
    const ConditionRecord* copies = DescFindExclusive(ItemOf("ZUD_Copies"), ctx);
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(copies->uiNumber, ItemOf("ZUD_Copies"));
    // Big stands in the first column of the Copies entry, which fills the exclusion field; for
    // ZUD_TonerSave it stands in the second, which fills disabling.
    EXPECT_NE(copies->exclusion, 0u);
    const ConditionRecord* toner = DescFindExclusive(ItemOf("ZUD_TonerSave"), ctx);
    ASSERT_NE(toner, nullptr);
    EXPECT_NE(toner->disabling, 0u);
    // ZUD_PaperSize is a declared option without a line in the Exclusive block, so having a node
    // does not imply having a record.
    EXPECT_EQ(DescFindExclusive(ItemOf("ZUD_PaperSize"), ctx), nullptr);
    // The node links its own record.
    EXPECT_EQ(DescLink<ConditionRecord>(DescFindOptionNode(ItemOf("ZUD_Copies"), ctx)->conditions), copies);

    // Cutting the text before *Judge drops the conditions and the Exclusive block but keeps the
    // options. The context must be pointed at the new image by hand, and records found in the
    // earlier image are not used after this.
    image_ = BuildImage(kOptions.substr(0, kOptions.find("*Judge")));
    ctx->description = image_.get();
    EXPECT_EQ(DescFindExclusive(ItemOf("ZUD_Copies"), ctx), nullptr);
}

}  // namespace
}  // namespace zunt::test

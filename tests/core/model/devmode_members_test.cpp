// The direct member accessors read and write the same bytes as the item operations,
// and the small operations that write items through the tables.
#include "context_test_support.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "model/model_operations.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

using DevmodeMembersTest = SamplePrinterTest;

TEST_F(DevmodeMembersTest, EnvironmentFlagsAreTheItemsBytes) {
    ContextPtr ctx = OpenWithRecord();
    ASSERT_NE(ctx, nullptr);
    DevmodeRecord* record = CtxGetDevmode(ctx.get());
    // Relies on the flags being numbered in the same order as the consecutive items from 705 on:
    // flag 0 is item 705, flag 1 is item 706. Inserting a flag or an item in the middle breaks the
    // pairing.
    for (std::size_t i = 0; i < kEnvFlagCount; ++i) {
        const auto flag = static_cast<EnvFlag>(i);
        const auto item = static_cast<std::uint16_t>(705 + i);
        // Each flag gets a different value, so a write that lands on a neighbour's byte shows up
        // as a wrong number.
        DmSetEnvFlagOf(record, flag, static_cast<std::uint8_t>(i + 1));
        EXPECT_EQ(ItmGetRawValue(ctx.get(), item), i + 1) << "item " << item;
        // The opposite direction, item to accessor. 200 does not fit a signed byte, so an accessor
        // that read the byte as signed would return a negative number.
        ItmSetRawValue(ctx.get(), item, 200);
        EXPECT_EQ(DmGetEnvFlag(ctx.get(), flag), 200) << "item " << item;
    }
    // Writes through the context and reads through the record, then the reverse for the
    // administrator flag, so both forms must reach the same byte.
    DmSetTerminalServerFlag(ctx.get(), 1);
    EXPECT_EQ(DmGetTerminalServerFlagOf(record), 1);
    DmSetAdministratorFlagOf(record, 0);
    EXPECT_EQ(DmGetAdministratorFlag(ctx.get()), 0);
    // No record: reads 0, writes nothing.
    EXPECT_EQ(DmGetConnectionFlagOf(nullptr), 0);
    // Nothing is left to compare here; the call only has to return without writing through the
    // null pointer.
    DmSetConnectionFlagOf(nullptr, 1);
}

TEST_F(DevmodeMembersTest, PrivateWordsAreTheItemsMembers) {
    ContextPtr ctx = OpenWithRecord();
    ASSERT_NE(ctx, nullptr);
    DriverContext* c = ctx.get();
    DevmodeRecord* record = c->devmode;
    ItmSetRawValue(c, ITM_zdmMachineID, 89);
    ItmSetRawValue(c, ITM_zdmDriverType, 1);
    ItmSetRawValue(c, ITM_zdmNUPPOSTKind, 3);
    ItmSetRawValue(c, ITM_dmColor, 2);
    ItmSetRawValue(c, ITM_zdmMachineTypeFeed, 1);
    EXPECT_EQ(DmGetMachineIdOf(record), 89);
    EXPECT_EQ(DmGetDriverTypeOf(record), 1);
    EXPECT_EQ(DmGetNupPostKindOf(record), 3);
    EXPECT_EQ(DmGetColorOf(record), 2);
    // The feed item is a single bit of this word, bit 1, so storing 1 in the item reads back as
    // 0x2 in the whole word.
    EXPECT_EQ(DmGetMachineTypeBitsOf(record), 0x2);

    DmSetFrontFuncOf(record, 0x0000000Bu);
    EXPECT_EQ(ItmGetRawValue(c, ITM_zdmFrontFunc), 0x0000000Bu);
    DmSetLockPrnMethodOf(record, 5);
    EXPECT_EQ(ItmGetRawValue(c, ITM_zdmLockPrnMethod), 5u);
    // Eco color lies between the two end bits and must stay 0, which shows that the word is spread
    // over the items bit by bit.
    DmSetQualityFuncBitsOf(record, 0x8001);  // first and last of the 16 quality bits
    EXPECT_EQ(ItmGetRawValue(c, ITM_zdmQualityFunc168Line), 1u);
    EXPECT_EQ(ItmGetRawValue(c, ITM_zdmQualityFuncReducedToneLevel), 1u);
    EXPECT_EQ(ItmGetRawValue(c, ITM_zdmQualityFuncEcoColor), 0u);
    DmSetHidden2FuncBitsOf(record, 0x80000001u);
    EXPECT_EQ(ItmGetRawValue(c, ITM_zdmHidden2Func0), 1u);
    EXPECT_EQ(ItmGetRawValue(c, ITM_zdmHidden2Func31), 1u);

    // The two notice bits follow the same bit of the argument and leave the rest alone.
    ItmSetRawValue(c, ITM_zdmSupportFunc2Select2, 1);
    // Each setter looks only at its own bit, not at whether the argument is nonzero: 0x01 clears
    // the error notice because its bit, 0x02, is missing, and 0x02 clears the complete notice.
    DmSetJobCompleteNoticeOf(record, 0xFF);
    DmSetJobErrorNoticeOf(record, 0x01);
    EXPECT_EQ(ItmGetRawValue(c, ITM_zdmSupportFunc2SelectJobComplete), 1u);
    EXPECT_EQ(ItmGetRawValue(c, ITM_zdmSupportFunc2SelectJobErr), 0u);
    DmSetJobErrorNoticeOf(record, 0x02);
    DmSetJobCompleteNoticeOf(record, 0x02);
    EXPECT_EQ(ItmGetRawValue(c, ITM_zdmSupportFunc2SelectJobComplete), 0u);
    EXPECT_EQ(ItmGetRawValue(c, ITM_zdmSupportFunc2SelectJobErr), 1u);
    EXPECT_EQ(ItmGetRawValue(c, ITM_zdmSupportFunc2Select2), 1u);
    // 0x2 is the error notice and 0x4 the Select2 bit set at the start; the cleared complete
    // notice adds nothing.
    EXPECT_EQ(DmGetSupportFunc2BitsOf(record), 0x6u);
}

// The stored format fixes where these members lie; the item table must agree.
TEST(DevmodeMemberOffsets, FixedPlacesOfTheStoredSection) {
    // Offsets count from the start of the record. 92 falls in the public part of 220 bytes, the
    // others in the private part that follows it and ends at 1236.
    const struct { std::uint16_t item; std::size_t at; } members[] = {
        {ITM_dmColor, 92},         {ITM_zdmMachineID, 368},   {ITM_zdmNUPPOSTKind, 446},
        {ITM_zdmQualityFunc168Line, 576}, {ITM_zdmMachineTypeColor, 810}, {ITM_zdmDriverType, 811},
        {ITM_zdmFrontFunc, 852},   {ITM_zdmSupportFunc2SelectJobComplete, 1020},
    };
    for (const auto& m : members) EXPECT_EQ(DmMemberOffset(m.item), m.at) << "item " << m.item;
    // 0 is the answer for an item without a place in this section, whether the item lives
    // elsewhere or its id is unknown, so callers must not take it for a real offset.
    EXPECT_EQ(DmMemberOffset(ITM_zdmOther), 0u);  // extension section
    EXPECT_EQ(DmMemberOffset(9999), 0u);
}

TEST_F(DevmodeMembersTest, SizesAndParts) {
    EXPECT_EQ(DmGetPublicSize(), 220u);
    EXPECT_EQ(DmGetPrivateSize(), 1016u);
    // The public and private parts lie back to back: 220 + 1016 = 1236, which is also where the
    // extension is expected below.
    EXPECT_EQ(DmGetDevmodeSize(), 1236u);
    EXPECT_EQ(DmGetExtensionSize(), 5264u);
    EXPECT_EQ(DmGetRecordSize(), 10080u);
    ContextPtr ctx = OpenWithRecord();
    ASSERT_NE(ctx, nullptr);
    auto* bytes = reinterpret_cast<std::uint8_t*>(ctx->devmode);
    EXPECT_EQ(CtxGetDmExtension(ctx.get()), bytes + 1236);
    EXPECT_EQ(DmGetPrivatePartOf(ctx->devmode), &ctx->devmode->priv);
    // The private part starts where dmSize says the public part ends, so a record with the shorter
    // size 148 has it at byte 148. Sizes 0 and 5000 are refused with a null pointer, written here
    // as -1.
    const struct { std::uint16_t dmSize; std::ptrdiff_t at; } sizes[] = {{220, 220}, {148, 148}, {0, -1}, {5000, -1}};
    for (const auto& s : sizes) {
        std::memcpy(bytes + offsetof(DEVMODEW, dmSize), &s.dmSize, 2);
        std::uint8_t* part = CtxGetDmPrivatePart(ctx.get());
        if (s.at < 0) EXPECT_EQ(part, nullptr) << s.dmSize;
        else EXPECT_EQ(part, bytes + s.at) << s.dmSize;
    }
    // A section base that would reach past the record gives no extension.
    const std::uint16_t base = 6000;
    // The field starts at an odd byte, so it is copied in rather than stored through a 16-bit
    // pointer. 6000 itself is inside the record, but 6000 + 5264 = 11264 is more than its 10080
    // bytes.
    std::memcpy(bytes + 363, &base, 2);
    EXPECT_EQ(CtxGetDmExtension(ctx.get()), nullptr);
    // A zeroed context has no record at all, and the accessor must answer null instead of reading
    // dmSize.
    DriverContext none{};
    EXPECT_EQ(CtxGetDmPrivatePart(&none), nullptr);
}

TEST_F(DevmodeMembersTest, BalanceMacroFollowsTheResolution) {
    // Resolutions up to 600 give macro 17, and 1200 and 2400 give 18. A user macro or a locked
    // resolution, each tried alone, keeps either from being chosen, and the item reads 0.
    const struct { std::int32_t resolution; bool userMacro, locked; std::uint64_t expected; } cases[] = {
        {300, false, false, 17}, {600, false, false, 17}, {200, false, false, 17}, {1200, false, false, 18},
        {2400, false, false, 18}, {300, true, false, 0},   {1200, false, true, 0},
    };
    for (const auto& c : cases) {
        // Each row opens its own context, so a macro stored by an earlier row cannot be mistaken
        // for the result of this one.
        ContextPtr ctx = OpenWithRecord();
        ASSERT_NE(ctx, nullptr);
        ItmSetRawValue(ctx.get(), ITM_zdmUseUserMacro, c.userMacro);
        ItmSetRawValue(ctx.get(), ITM_zdmLock000InfoBitResolution, c.locked);
        ItmSetBalanceMacro(c.resolution, ctx.get());
        EXPECT_EQ(ItmGetRawValue(ctx.get(), ITM_zdmBalanceMacro), c.expected) << c.resolution;
    }
}

TEST_F(DevmodeMembersTest, ModelCodeTextFillsTheWholeMember) {
    ContextPtr ctx = OpenWithRecord();
    ASSERT_NE(ctx, nullptr);
    ItemDescriptor* other = ItmFindDescriptor(ctx.get(), ITM_zdmOther);
    ASSERT_NE(other, nullptr);
    std::uint8_t* member = ItmGetMemberAddress(ctx.get(), other);
    // Fills the member with a visible character first; otherwise bytes that were already zero
    // would hide a store that stops at the terminator.
    std::memset(member, 'x', 33);
    ItmStoreModelCodeText(ctx.get());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(member)), "a7c5e8150b9f26");
    // The text is 14 characters long, so bytes 14 to 32 must all have been cleared, not just the
    // terminator.
    for (int i = 14; i < 33; ++i) EXPECT_EQ(member[i], 0) << i;
    // The text depends on the driver type: type 1 changes the fourth character from 5 to 4 and
    // leaves the rest as it was.
    ItmSetRawValue(ctx.get(), ITM_zdmDriverType, 1);
    ItmStoreModelCodeText(ctx.get());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(member)), "a7c4e8150b9f26");
}

}  // namespace
}  // namespace zunt::test

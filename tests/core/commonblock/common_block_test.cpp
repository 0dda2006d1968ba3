// Requests of the common finishing block applied to a working copy of the stored
// section: the choice tables, -1 for a value no table lists, the public fields that
// follow the items, resets and device queries, and the libraries that ignore requests.
#include "core/library_kind.h"
#include "core/sys_memory.h"
#include "defaults/common_block.h"
#include "defaults/derived_items.h"
#include "defaults/device_query_hook.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "rules_test_support.h"
#include "support/context_test_support.h"
#include "validation/record_scope.h"
#include "zunt/devmode/devmode_record.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace zunt::test {
namespace {

// Checks how a request of the common finishing block changes a device mode. Each test starts with
// a fresh context and a copy of its stored section, writes request bytes into the copy, runs
// DmApplyCommonBlock and reads the items back from the copy. The item functions take only a
// context, so the helpers hold a RecordScope to make them work on the copy. The library kind and
// the query handler outlive a test, so SetUp sets them and TearDown puts them back.
class CommonBlockTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    CoreSetLibraryKind(LibraryKind::Interface);
    ctx_ = OpenFull();
    ASSERT_NE(ctx_, nullptr);
    // The whole record is allocated zeroed, but only the stored section is copied in, so the bytes
    // behind it stay zero.
    copy_.reset(static_cast<DevmodeRecord*>(SysAllocZeroed(sizeof(DevmodeRecord))));
    installedQuery_ = BidiSetQueryHandler(nullptr);  // the tests stand their own queries in
    std::memcpy(copy_.get(), ctx_->devmode, kDmStoredSectionSize);
  }
  void TearDown() override {
    // The handler that SetUp received when it cleared the slot goes back in, so later tests find
    // the one that was installed before.
    BidiSetQueryHandler(installedQuery_);
    ctx_.reset();
    CoreSetLibraryKind(LibraryKind::Interface);
    RulesTest::TearDown();
  }
  CommonBlockRequest& Request() { return *reinterpret_cast<CommonBlockRequest*>(copy_->priv.commonMember); }
  // A request of one choice byte (honoured: byte 1 is 1).
  void Ask(std::size_t byte, std::uint8_t value) {
    // Only the mark and one byte are written, so calls add up: two of them make one request with
    // two choices. A test that wants a single choice must zero the request first.
    Request().present = 1;
    reinterpret_cast<std::uint8_t*>(&Request())[byte] = value;
  }
  // An item as the working copy holds it.
  std::uint64_t InCopy(std::uint16_t id) {
    RecordScope scope(ctx_.get(), copy_.get());
    return ItmGetRawValue(ctx_.get(), id);
  }
  // Every byte of the item's member in the working copy is 0xFF.
  bool AllBitsInCopy(std::uint16_t id) {
    RecordScope scope(ctx_.get(), copy_.get());
    const ItemDescriptor* item = ItmFindDescriptor(ctx_.get(), id);
    const std::uint8_t* member = ItmGetMemberAddress(ctx_.get(), item);
    // Items differ in width, so all bytes of the member's type are checked instead of comparing
    // the raw value with one constant.
    for (std::uint32_t i = 0; i < ItmTypeSize(item->type); ++i)
      if (member[i] != 0xFF) return false;
    return member != nullptr;
  }
  void SetInCopy(std::uint16_t id, std::uint64_t value) {
    RecordScope scope(ctx_.get(), copy_.get());
    ItmSetRawValue(ctx_.get(), id, value);
  }
  std::vector<std::uint8_t> StoredOf(const DevmodeRecord* record) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
    return {bytes, bytes + kDmStoredSectionSize};
  }

  ContextPtr ctx_;
  SysMemoryPtr<DevmodeRecord> copy_;
  BidiQueryHandler installedQuery_ = nullptr;
};

// Duplex and staple choices are filled in but the mark is not set. The call still returns 1, so
// success does not tell whether a request was applied; the unchanged merge flags do.
TEST_F(CommonBlockTest, ARequestThatIsNotMarkedPresentChangesNothing) {
  Request().duplex = 3;
  Request().staple = 2;
  const std::vector<std::uint8_t> before = StoredOf(copy_.get());
  const std::int32_t flags = ctx_->work->mergeFlags;
  EXPECT_EQ(DmApplyCommonBlock(ctx_.get(), copy_.get()), 1);
  EXPECT_EQ(StoredOf(copy_.get()), before);
  EXPECT_EQ(ctx_->work->mergeFlags, flags);
}

// A byte offset in the request, the choice put there, and one item with the value it must then
// have. A choice that sets several items has several rows: value 3 in byte 2 switches duplex on
// (1) and also gives duplex type 2.
struct ChoiceCase {
  std::size_t byte;
  std::uint8_t value;
  std::uint16_t item;
  std::uint64_t expect;
};
// One row per table shape: switches with their kinds, the output-tray codes, the
// resolution, the print area, N-up pairs and the output paper sizes.
constexpr ChoiceCase kChoices[] = {
    {2, 3, ITM_zdmFuncSelectDuplex, 1}, {2, 3, ITM_zdmDuplexType, 2},  {2, 1, ITM_zdmFuncSelectDuplex, 0},
    {3, 3, ITM_zdmFuncSelectSort, 1},   {3, 3, ITM_zdmSortType, 4},    {3, 3, ITM_dmCollate, 1},
    {3, 1, ITM_dmCollate, 0},           {4, 4, ITM_zdmPunchType, 3},   {5, 11, ITM_zdmStapleType, 50},
    {5, 12, ITM_zdmStapleType, 49},     {5, 9, ITM_zdmStapleType, 67}, {5, 1, ITM_zdmFuncSelectStaple, 0},
    {6, 1, ITM_zdmOutputTrayID, 0},     {6, 3, ITM_zdmOutputTrayID, 13}, {6, 5, ITM_zdmOutputTrayID, 15},
    {6, 13, ITM_zdmOutputTrayID, 23},   {6, 16, ITM_zdmOutputTrayID, 14}, {6, 17, ITM_zdmOutputTrayID, 1},
    {7, 1, ITM_zdmDstResolutionW, 400}, {8, 2, ITM_zdmExtPrintArea, 1},  {12, 3, ITM_zdmNUPType, 2},
    {12, 4, ITM_zdmNUPPOSTKind, 2},     {12, 7, ITM_zdmNUPType, 38},   {12, 1, ITM_zdmFuncSelectNup, 0},
    {13, 4, ITM_zdmOutPaperSize, 70},   {13, 18, ITM_zdmOutPaperSize, 269}, {13, 8, ITM_zdmOutPaperSize, 1},
};

TEST_F(CommonBlockTest, EachChoiceSetsItsItemsByItsTable) {
  for (const ChoiceCase& c : kChoices) {
    // Copy and request start anew for each row; otherwise the choices of earlier rows would be
    // applied again with this one.
    std::memcpy(copy_.get(), ctx_->devmode, kDmStoredSectionSize);
    std::memset(&Request(), 0, sizeof(CommonBlockRequest));
    Ask(c.byte, c.value);
    ASSERT_EQ(DmApplyCommonBlock(ctx_.get(), copy_.get()), 1);
    EXPECT_EQ(InCopy(c.item), c.expect) << "byte " << c.byte << " value " << int(c.value);
    EXPECT_EQ(InCopy(704), 0u);  // the job-binding mode is cleared by every request
  }
  EXPECT_TRUE(ctx_->work->mergeFlags & kMergeFlagCommonRequest);
}

TEST_F(CommonBlockTest, AValueNoTableListsWritesAllBits) {
  // The expected value of these rows is not read. An unlisted value need not lie past the end of
  // its table: for byte 13, 16 is unlisted although 18 gives paper 269.
  for (const ChoiceCase& c : {ChoiceCase{5, 13, ITM_zdmStapleType, 0}, ChoiceCase{2, 9, ITM_zdmDuplexType, 0},
                              ChoiceCase{6, 18, ITM_zdmOutputTrayID, 0}, ChoiceCase{7, 4, ITM_zdmDstResolutionW, 0},
                              ChoiceCase{12, 8, ITM_zdmNUPType, 0}, ChoiceCase{13, 16, ITM_zdmOutPaperSize, 0}}) {
    std::memcpy(copy_.get(), ctx_->devmode, kDmStoredSectionSize);
    std::memset(&Request(), 0, sizeof(CommonBlockRequest));
    Ask(c.byte, c.value);
    ASSERT_EQ(DmApplyCommonBlock(ctx_.get(), copy_.get()), 1);
    EXPECT_TRUE(AllBitsInCopy(c.item)) << "byte " << c.byte << " value " << int(c.value);
  }
}

TEST_F(CommonBlockTest, PublicFieldsFollowTheDuplexAndResolutionItems) {
  Ask(2, 3);
  Ask(7, 3);
  ASSERT_EQ(DmApplyCommonBlock(ctx_.get(), copy_.get()), 1);
  EXPECT_NE(InCopy(ITM_dmDuplex), static_cast<std::uint64_t>(DMDUP_SIMPLEX));
  EXPECT_EQ(InCopy(ITM_zdmDstResolutionW), 1200u);
  EXPECT_EQ(InCopy(ITM_zdmDstResolutionH), 1200u);
  EXPECT_EQ(InCopy(ITM_dmPrintQuality), 1200u);
  EXPECT_EQ(InCopy(ITM_dmYResolution), 1200u);

  // The copy is not refreshed here, so this turns duplex off in a record where the first request
  // had turned it on.
  Ask(2, 1);
  ASSERT_EQ(DmApplyCommonBlock(ctx_.get(), copy_.get()), 1);
  EXPECT_EQ(InCopy(ITM_dmDuplex), static_cast<std::uint64_t>(DMDUP_SIMPLEX));
}

TEST_F(CommonBlockTest, ScaleStepsAndPercentages) {
  struct Case {
    std::uint16_t request;
    std::uint64_t scale;
  };
  // The zero request must run first: it has to leave the 55 set here, which the later cases
  // overwrite in the same copy.
  SetInCopy(ITM_zdmScaleH, 55);
  SetInCopy(ITM_zdmFuncSelectScale, 0);
  for (const Case& c : {Case{0, 55}, Case{0x4003, 75}, Case{0x4001, 67}, Case{0x4007, 115}, Case{90, 90},
                        Case{0x4008, 0x4008}}) {
    Request().present = 1;
    // The scale is stored low byte first, so 0x4003 becomes 0x03, 0x40 and selects the step for 75
    // percent. A plain 90 is taken as the percentage itself. 0x4008, after the last step tested,
    // comes through unchanged, not as all bits.
    Request().scale[0] = static_cast<std::uint8_t>(c.request);
    Request().scale[1] = static_cast<std::uint8_t>(c.request >> 8);
    ASSERT_EQ(DmApplyCommonBlock(ctx_.get(), copy_.get()), 1);
    EXPECT_EQ(InCopy(ITM_zdmScaleH), c.scale) << c.request;
    EXPECT_EQ(InCopy(ITM_zdmFuncSelectScale), c.request ? 1u : 0u) << c.request;
  }
}

TEST_F(CommonBlockTest, TheContextsRecordComesBackAfterTheRequest) {
  const std::vector<std::uint8_t> before = StoredOf(ctx_->devmode);
  Ask(5, 2);
  Ask(12, 5);
  ASSERT_EQ(DmApplyCommonBlock(ctx_.get(), copy_.get()), 1);
  // If the context were left on the working copy, its record would show the new staple and N-up
  // values and this comparison would fail.
  EXPECT_EQ(StoredOf(ctx_->devmode), before);
  EXPECT_EQ(InCopy(ITM_zdmStapleType), 34u);
  EXPECT_EQ(InCopy(ITM_zdmNUPType), 34u);
}

TEST_F(CommonBlockTest, AResetCopiesTheDefaultsIntoTheWorkingCopy) {
  SetInCopy(ITM_zdmScaleH, 55);
  SetInCopy(ITM_zdmFuncSelectStaple, 1);
  Ask(0, kCommonCommandReset);
  Ask(5, 2);  // the choices of a reset are not read
  ASSERT_EQ(DmApplyCommonBlock(ctx_.get(), copy_.get()), 1);
  // Equality over the whole stored section also shows that the staple choice was skipped, since
  // value 2 would have set staple type 34.
  EXPECT_EQ(StoredOf(copy_.get()), StoredOf(ctx_->devmode));
  EXPECT_NE(InCopy(ITM_zdmScaleH), 55u);
}

std::int32_t QueryFails(DriverContext*) { return 0; }
std::int32_t QuerySucceeds(DriverContext* ctx) {
  ItmSetRawValue(ctx, ITM_zdmScaleH, 77);  // what the device reported lands in the context
  return 1;
}

TEST_F(CommonBlockTest, ADeviceQueryThatFailsLeavesTheCopyAsItCame) {
  for (std::uint8_t command : {kCommonCommandQuery, kCommonCommandResetAndQuery}) {
    // Having no handler counts as a failed query, just like a handler that returns 0.
    for (BidiQueryHandler handler : {BidiQueryHandler{nullptr}, BidiQueryHandler{QueryFails}}) {
      BidiSetQueryHandler(handler);
      std::memcpy(copy_.get(), ctx_->devmode, kDmStoredSectionSize);
      SetInCopy(ITM_zdmScaleH, 55);
      std::memset(&Request(), 0, sizeof(CommonBlockRequest));
      Ask(0, command);
      EXPECT_EQ(DmApplyCommonBlock(ctx_.get(), copy_.get()), 0) << int(command);
      // Only the plain query is checked for an untouched scale; for the combined command the test
      // checks just the result 0.
      if (command == kCommonCommandQuery) {
        EXPECT_EQ(InCopy(ITM_zdmScaleH), 55u);
      }
    }
  }
  BidiSetQueryHandler(QuerySucceeds);
  std::memset(&Request(), 0, sizeof(CommonBlockRequest));
  Ask(0, kCommonCommandQuery);
  EXPECT_EQ(DmApplyCommonBlock(ctx_.get(), copy_.get()), 1);
  // The handler wrote to the context, yet the value is found in the working copy.
  EXPECT_EQ(InCopy(ITM_zdmScaleH), 77u);
}

// Either the duplex choice or the reset could alter the copy in the interface library. Here the
// call returns 1 and leaves the bytes alone.
TEST_F(CommonBlockTest, TheOtherLibrariesIgnoreRequests) {
  Ask(2, 3);
  Ask(0, kCommonCommandReset);
  const std::vector<std::uint8_t> before = StoredOf(copy_.get());
  for (LibraryKind kind : {LibraryKind::Graphics, LibraryKind::Service}) {
    CoreSetLibraryKind(kind);
    EXPECT_EQ(DmApplyCommonBlock(ctx_.get(), copy_.get()), 1);
    EXPECT_EQ(StoredOf(copy_.get()), before);
  }
}

TEST_F(CommonBlockTest, AServiceBuildsDeviceModeCarriesNoRequest) {
  // The service library's header: an empty mark, version 0, both blocks zero.
  CoreSetLibraryKind(LibraryKind::Service);
  {
    // The header writer takes no record, so the scope directs it to the copy. The block ends the
    // scope before the library kind changes.
    RecordScope scope(ctx_.get(), copy_.get());
    DmWriteCommonBlockHeader(ctx_.get());
  }
  CoreSetLibraryKind(LibraryKind::Interface);
  EXPECT_EQ(copy_->priv.commonMark[0], 0);
  EXPECT_EQ(copy_->priv.commonVersion, 0);
  const std::vector<std::uint8_t> before = StoredOf(copy_.get());
  EXPECT_EQ(DmApplyCommonBlock(ctx_.get(), copy_.get()), 1);
  EXPECT_EQ(StoredOf(copy_.get()), before);
  // The same device mode with a request marked present is honoured.
  Ask(5, 3);
  // The mark and version are still empty, so the present byte alone decides whether a request is
  // honoured.
  EXPECT_EQ(DmApplyCommonBlock(ctx_.get(), copy_.get()), 1);
  EXPECT_EQ(InCopy(ITM_zdmStapleType), 33u);
}

// The result is a bit for the item set: bit 0 for item 704, bit 18 for the print area. An unlisted
// item gives 0 and keeps its value, here 3. No scope is open, so the context's own record is
// written.
TEST_F(CommonBlockTest, OnlyTheListedItemsCanBeSet) {
  EXPECT_EQ(DmSetCommonItem(ctx_.get(), 704, 0), 1u);
  EXPECT_EQ(DmSetCommonItem(ctx_.get(), ITM_zdmExtPrintArea, 1), 1u << 18);
  EXPECT_EQ(ItmGetRawValue(ctx_.get(), ITM_zdmExtPrintArea), 1u);
  ItmSetRawValue(ctx_.get(), ITM_zdmMediaType, 3);
  EXPECT_EQ(DmSetCommonItem(ctx_.get(), ITM_zdmMediaType, 5), 0u);
  EXPECT_EQ(ItmGetRawValue(ctx_.get(), ITM_zdmMediaType), 3u);
  // A null context or record gives 0, unlike an ignored request, which gives 1.
  EXPECT_EQ(DmApplyCommonBlock(nullptr, copy_.get()), 0);
  EXPECT_EQ(DmApplyCommonBlock(ctx_.get(), nullptr), 0);
}

}  // namespace
}  // namespace zunt::test

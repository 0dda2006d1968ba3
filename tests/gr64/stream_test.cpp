// The output stream through a recording channel: chunks and their blocks, the pending
// limit, writes in pieces and their failures, text blocks, and records that fail half-way.
#include "stream_fixture.h"

#include "base/memory.h"

#include <gtest/gtest.h>
#include <vector>

namespace zunt::test {
namespace {

std::vector<std::uint32_t> BlockLengths(const zuntdecode::Page& page) { return page.recordBlockLengths; }

TEST_F(StreamTest, AnEmptyPageStillWritesOneRecordBlockBetweenItsFraming) {
  JobHeader();
  Page([] {});
  Page([] {});
  zuntdecode::Decoded d = Decode();
  for (const std::string& e : d.errors) ADD_FAILURE() << e;
  std::vector<std::uint8_t> opcodes;
  for (const zuntdecode::Block& b : d.blocks) opcodes.push_back(b.opcode);
  EXPECT_EQ(opcodes, (std::vector<std::uint8_t>{0xF3, 0xF4, 0xF0, 0xF5, 0xF1, 0xF4, 0xF0, 0xF5, 0xF1}));
  ASSERT_EQ(d.pages.size(), 2u);
  EXPECT_EQ(BlockLengths(d.pages[0]), (std::vector<std::uint32_t>{20}));
  EXPECT_EQ(d.pages[1].records.size(), 2u);
}

TEST_F(StreamTest, AReservationThatWouldFillTheChunkToItsLastByteOpensANewOne) {
  const std::uint32_t used = 16;
  ASSERT_NE(OutReserve(stream(), used), nullptr);
  const std::uint32_t room = kOutChunkRoom - used;
  // Less than the room stays in the chunk; exactly the room does not.
  std::uint8_t* fits = OutReserve(stream(), room - 4);
  EXPECT_EQ(stream()->last, stream()->head);
  OutTrim(stream(), fits);
  EXPECT_EQ(stream()->head->position, fits);
  std::uint8_t* whole = OutReserve(stream(), room);
  ASSERT_NE(whole, nullptr);
  EXPECT_NE(stream()->last, stream()->head);
  EXPECT_EQ(stream()->last->end - whole, static_cast<std::ptrdiff_t>(kOutChunkRoom));
  EXPECT_EQ(stream()->pending, used + (room - 4) + room);  // a trim gives nothing back
}

TEST_F(StreamTest, AddedChunksAreWholeMultiplesOfTheInlineRoom) {
  struct Case {
    std::uint32_t reservation;
    std::ptrdiff_t room;
  } cases[] = {{10240, 10240}, {10241, 20480}, {20480, 20480}, {1, 10240}};
  for (const Case& c : cases) {
    OutReset(stream());
    ASSERT_NE(OutReserve(stream(), kOutChunkRoom - 1), nullptr);  // the inline chunk has one byte left
    std::uint8_t* r = OutReserve(stream(), c.reservation);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(stream()->last->end - r, c.room) << c.reservation;
  }
}

TEST_F(StreamTest, AFlushInsideAReservationLeavesAnEmptyBlockBeforeTheNewChunk) {
  std::vector<std::uint8_t> glyph(1 << 20, 0x5A), small(10000, 0x33);
  const RECTL box{0, 0, 8, 8};
  JobHeader();
  Page([&] {
    // 1 MiB + 80 bytes pending; the next record finds no room and flushes first.
    ASSERT_NE(CmdGlyph(stream(), FALSE, box, 0, 'A', 0, 0, 0, 0, 8192, 1024, glyph.data(), glyph.size(), glyph.size(), 0),
              nullptr);
    std::size_t before = channel.bytes.size();
    ASSERT_NE(CmdGlyph(stream(), FALSE, box, 0, 'B', 0, 0, 0, 0, 800, 100, small.data(), small.size(), small.size(), 0),
              nullptr);
    EXPECT_GT(channel.bytes.size(), before);
  });
  zuntdecode::Decoded d = Decode();
  for (const std::string& e : d.errors) ADD_FAILURE() << e;
  ASSERT_EQ(d.pages.size(), 1u);
  EXPECT_EQ(BlockLengths(d.pages[0]), (std::vector<std::uint32_t>{16, 64 + (1 << 20), 0, 64 + 10000 + 4}));
  EXPECT_EQ(d.pages[0].records.size(), 4u);
}

TEST_F(StreamTest, WritesGoOutInPiecesOfAtMost4096Bytes) {
  std::vector<std::uint8_t> data(10000, 7);
  ASSERT_TRUE(OutWrite(stream(), data.data(), data.size()));
  EXPECT_EQ(channel.calls, (std::vector<DWORD>{4096, 4096, 1808}));
  EXPECT_EQ(channel.bytes, data);
  EXPECT_EQ(pdev->flags & PDEV_OUTPUT_FAILED, 0u);
}

TEST_F(StreamTest, AFailedOrShortWriteFailsTheCallAndMarksTheOutputFailed) {
  for (bool shortWrite : {false, true}) {
    channel = {};
    pdev->flags = 0;
    (shortWrite ? channel.shortAtCall : channel.failAtCall) = 1;
    std::vector<std::uint8_t> data(10000, 7);
    EXPECT_FALSE(OutWrite(stream(), data.data(), data.size()));
    EXPECT_EQ(channel.calls.size(), 2u);  // the third piece is not tried
    EXPECT_NE(pdev->flags & PDEV_OUTPUT_FAILED, 0u);
  }
  // A page flush that fails still empties the list.
  channel = {};
  channel.failAtCall = 0;
  ASSERT_NE(CmdEndPage(stream()), nullptr);
  EXPECT_FALSE(OutFlush(stream()));
  EXPECT_EQ(stream()->pending, 0u);
  EXPECT_EQ(stream()->head->position, pdev->output.inlineChunk.room);
}

TEST_F(StreamTest, WithoutALibraryOrWriteEntryTheBytesAreDropped) {
  std::uint8_t data[8] = {};
  OutBindChannel(stream(), nullptr, &channel, &RecordingChannel::Write);
  EXPECT_TRUE(OutWrite(stream(), data, sizeof data));
  OutBindChannel(stream(), reinterpret_cast<HMODULE>(&channel), &channel, nullptr);
  EXPECT_TRUE(OutWrite(stream(), data, sizeof data));
  EXPECT_TRUE(channel.calls.empty());
  EXPECT_EQ(pdev->flags, 0u);
}

TEST_F(StreamTest, PageOneOfAPassthroughJobWritesNoRecordBlock) {
  pdev->passthrough = 1;
  for (std::uint32_t page : {1u, 2u}) {
    channel = {};
    pdev->pageCount = page;
    ASSERT_NE(CmdEndPage(stream()), nullptr);
    EXPECT_TRUE(OutFlush(stream()));
    EXPECT_EQ(channel.bytes.size(), page == 1 ? 0u : 12u) << page;
    EXPECT_EQ(stream()->pending, 0u);
  }
}

// Generators whose measuring and filling passes disagree, or that fail.
int ShortFill(DriverContext*, std::uint32_t fillSize, char* buffer, std::uint32_t* count) {
  *count = fillSize ? 3 : 5;
  if (buffer) std::memcpy(buffer, "abc", 3);
  return 0;
}
int Refuses(DriverContext*, std::uint32_t fillSize, char*, std::uint32_t* count) {
  *count = 0;
  return fillSize ? -1 : 0;
}
int Empty(DriverContext*, std::uint32_t, char*, std::uint32_t* count) {
  *count = 0;
  return 0;
}

TEST_F(StreamTest, TextBlocksAreWrittenOnlyWhenBothPassesAgree) {
  EXPECT_FALSE(OutWriteTextBlock(stream(), nullptr, OUT_BLOCK_JOB_HEADER, ShortFill));
  EXPECT_FALSE(OutWriteTextBlock(stream(), nullptr, OUT_BLOCK_JOB_HEADER, nullptr));
  EXPECT_TRUE(channel.bytes.empty());
  // A size of 0 gives a block with an empty body; a failed filling pass of a non-empty
  // text is not reached.
  EXPECT_TRUE(OutWriteTextBlock(stream(), nullptr, OUT_BLOCK_PAGE_TRAILER, Refuses));
  EXPECT_TRUE(OutWriteTextBlock(stream(), nullptr, OUT_BLOCK_PAGE_TRAILER, Empty));
  EXPECT_EQ(channel.bytes, (std::vector<std::uint8_t>{0xF1, 0, 0, 0, 0, 0, 0, 0, 0xF1, 0, 0, 0, 0, 0, 0, 0}));
}

// A 24-bit image in several pieces that cannot be finished.
struct FailingImage {
  std::uint32_t width, rows;
  DWORD failingAllocation;  // counted from the image's first reservation; 0: none
  int failingWrite;         // the channel's call that fails; -1: none
  bool flushedBefore;       // part of the record had left when the failure came
};

TEST_F(StreamTest, AnImageThatCannotBeFinishedLeavesNoPartialRecord) {
  const FailingImage cases[] = {
      {2000, 10, 1, -1, false},    // the only piece finds no memory: the header is taken back
      {1000, 1000, 2, -1, false},  // the second piece fails: the first one's chunk goes too
      {1000, 1000, 0, 2, true},    // the third piece's flush sends the header, then the channel fails
  };
  for (const FailingImage& c : cases) {
    SCOPED_TRACE(c.failingAllocation);
    Fresh();
    JobHeader();
    PageHeader();
    ASSERT_NE(CmdBeginPage(stream(), 7016, 9921, 600, 600), nullptr);
    ASSERT_NE(CmdRop(stream(), 0xCC), nullptr);
    const std::uint32_t pendingBefore = stream()->pending;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width) * 3 * c.rows, 0x40);
    ZuntFailAllocationAt(c.failingAllocation);
    if (c.failingWrite >= 0) channel.failAtCall = static_cast<int>(channel.calls.size()) + c.failingWrite;
    std::uint8_t* image =
        CmdImage(stream(), 0, 0, c.width, c.rows, 0, 0, c.width, c.rows, 4, pixels.data(), nullptr, FALSE);
    EXPECT_EQ(ZuntFailAllocationAt(0), 0u);  // the failure was reached
    EXPECT_EQ(image, nullptr);
    if (c.flushedBefore) {
      EXPECT_NE(pdev->flags & PDEV_OUTPUT_FAILED, 0u);
      continue;
    }
    EXPECT_EQ(pdev->flags & PDEV_OUTPUT_FAILED, 0u);
    EXPECT_EQ(stream()->pending, pendingBefore);
    EXPECT_EQ(stream()->last, stream()->head);
    ASSERT_NE(CmdEndPage(stream()), nullptr);
    ASSERT_TRUE(OutFlush(stream()));
    PageTrailer();
    zuntdecode::Decoded d = Decode();
    for (const std::string& e : d.errors) ADD_FAILURE() << e;
    ASSERT_EQ(d.pages.size(), 1u);
    ASSERT_EQ(d.pages[0].records.size(), 3u);
    EXPECT_EQ(d.pages[0].records[1].opcode, 0x31);
  }
}

TEST_F(StreamTest, EmptiedChunksAreUsedAgainWithinTheReservationRule) {
  ASSERT_NE(OutReserve(stream(), 20000), nullptr);
  ASSERT_NE(OutReserve(stream(), 20000), nullptr);
  std::vector<OutChunk*> first = {stream()->head->next, stream()->head->next->next};
  channel.failAtCall = -1;
  ASSERT_TRUE(OutFlush(stream()));
  const DWORD live = static_cast<DWORD>(ZuntLiveAllocationCount());
  // A smaller reservation takes a kept chunk but only the room the rule gives it.
  std::uint8_t* r = OutReserve(stream(), 10241);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(stream()->last == first[0] || stream()->last == first[1]);
  EXPECT_EQ(stream()->last->end - r, 20480);
  EXPECT_EQ(static_cast<DWORD>(ZuntLiveAllocationCount()), live);
  // A larger one than any kept chunk allocates.
  ASSERT_NE(OutReserve(stream(), 30000), nullptr);
  EXPECT_EQ(static_cast<DWORD>(ZuntLiveAllocationCount()), live + 1);
}

}  // namespace
}  // namespace zunt::test

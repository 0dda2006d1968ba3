// A PDEV built by hand whose output stream writes into a recording channel, and the page
// framing around records, so that what the stream wrote can be read back by the decoder.
#pragma once

#include "entry/pdev.h"
#include "output/command_records.h"
#include "output/out_stream.h"
#include "zunt_decode.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace zunt::test {

// The channel's write entry as a test sees it: every byte and the size of every call.
struct RecordingChannel {
  std::vector<std::uint8_t> bytes;
  std::vector<DWORD> calls;
  int failAtCall = -1;   // this call (0-based) answers FALSE
  int shortAtCall = -1;  // this call takes one byte less than asked

  static BOOL WINAPI Write(HANDLE job, const void* data, DWORD count, DWORD* written) {
    auto* self = static_cast<RecordingChannel*>(job);
    const int call = static_cast<int>(self->calls.size());
    self->calls.push_back(count);
    if (call == self->failAtCall) {
      *written = 0;
      return FALSE;
    }
    DWORD taken = call == self->shortAtCall && count > 0 ? count - 1 : count;
    const auto* p = static_cast<const std::uint8_t*>(data);
    self->bytes.insert(self->bytes.end(), p, p + taken);
    *written = taken;
    return TRUE;
  }
};

// A job header text for the tests (the PJL generator is not what is tested here).
inline int TestJobHeader(DriverContext*, std::uint32_t fillSize, char* buffer, std::uint32_t* count) {
  constexpr std::string_view text = "\x1B%-12345X@PJL JOB\r\n";
  *count = static_cast<std::uint32_t>(text.size());
  if (buffer && fillSize >= text.size()) std::memcpy(buffer, text.data(), text.size());
  return 0;
}

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PdevPool* pool = PoolCreate();
    ASSERT_NE(pool, nullptr);
    pdev = static_cast<Pdev*>(PoolAlloc(pool, sizeof(Pdev)));
    ASSERT_NE(pdev, nullptr);
    std::memset(pdev, 0, sizeof(Pdev));
    pdev->pool = pool;
    pdev->machineColor = 1;
    pdev->color = 2;
    pdev->output.pdev = pdev;
    OutReset(stream());
    // Chunk memory is not cleared: make every byte a writer forgets show.
    std::memset(pdev->output.inlineChunk.room, 0xAA, kOutChunkRoom);
    OutBindChannel(stream(), reinterpret_cast<HMODULE>(&channel), &channel, &RecordingChannel::Write);
  }
  void TearDown() override {
    if (pdev) PoolDestroy(pdev->pool);
    pdev = nullptr;
  }
  // A new PDEV and an empty channel, for the next case of a table.
  void Fresh() {
    TearDown();
    channel = {};
    SetUp();
  }

  OutputStream* stream() { return &pdev->output; }

  void JobHeader() { ASSERT_TRUE(OutWriteTextBlock(stream(), nullptr, OUT_BLOCK_JOB_HEADER, TestJobHeader)); }
  // The page header text (empty here) and its marker; the page trailer.
  void PageHeader() {
    ASSERT_TRUE(OutWriteBlock(stream(), OUT_BLOCK_PAGE_HEADER, nullptr, 0));
    ASSERT_TRUE(OutWriteBlock(stream(), OUT_BLOCK_PAGE_MARK, nullptr, 0));
  }
  void PageTrailer() { ASSERT_TRUE(OutWriteBlock(stream(), OUT_BLOCK_PAGE_TRAILER, nullptr, 0)); }

  // One page as the document hooks frame it, with `records` drawn between begin-page and
  // end-page.
  void Page(const std::function<void()>& records) {
    PageHeader();
    ASSERT_NE(CmdBeginPage(stream(), 7016, 9921, 600, 600), nullptr);
    records();
    ASSERT_NE(CmdEndPage(stream()), nullptr);
    ASSERT_TRUE(OutFlush(stream()));
    PageTrailer();
  }

  // With ZUNT_STREAM_SAMPLES set to a folder, the stream written so far is kept there as
  // `name` (how the decoder's fuzz corpus was made).
  void KeepSample(const char* name) const {
    if (const char* folder = std::getenv("ZUNT_STREAM_SAMPLES"))
      std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
          .write(reinterpret_cast<const char*>(channel.bytes.data()), static_cast<std::streamsize>(channel.bytes.size()));
  }

  zuntdecode::Decoded Decode() const {
    zuntdecode::Options options;
    options.keepRecordBytes = true;
    return zuntdecode::Decode(channel.bytes, options);
  }

  // The records of a one-page job holding what `records` draws, decoded; the decoder
  // must find no fault.
  std::vector<zuntdecode::Record> RecordsOf(const std::function<void()>& records) {
    JobHeader();
    Page(records);
    zuntdecode::Decoded d = Decode();
    for (const std::string& e : d.errors) ADD_FAILURE() << e;
    if (d.pages.size() != 1 || d.pages[0].records.size() < 2) return {};
    std::vector<zuntdecode::Record> drawn(d.pages[0].records.begin() + 1, d.pages[0].records.end() - 1);
    return drawn;
  }

  Pdev* pdev = nullptr;
  RecordingChannel channel;
};

}  // namespace zunt::test

// Reads a job's ZUNT stream back: the framed blocks and their order per document and page,
// the command records of every page (sized by their own fields, images across blocks),
// and the rules every record keeps (a size that is a multiple of 4, spare and padding
// bytes 0). The result is a text dump a person can read, with every fault found.
// Used by `zunthost decode` and by the tests; it trusts nothing in its input.
//
// The job is read as a stream from a ByteSource (memory, or a file read in pieces): block
// headers as they come, a page's records when its trailer arrives, each record held alone
// (at most kHeldRecordBytes; a larger image is checked as its rows pass), the dump and the
// records handed to a Listener as they are made. Memory does not grow with the job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuntdecode {

struct Block {
  std::uint8_t opcode = 0;
  std::uint64_t offset = 0;  // of the header in the stream
  std::uint32_t length = 0;  // of the body
};

// Where a job's bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // n bytes from `pos` into `out`; false when they cannot all be read.
  virtual bool Read(std::uint64_t pos, std::size_t n, std::uint8_t* out) = 0;
  // The bytes where a source in memory holds them; null for a source read in pieces.
  virtual const std::uint8_t* InPlace(std::uint64_t /*pos*/, std::uint64_t /*n*/) { return nullptr; }
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool Read(std::uint64_t pos, std::size_t n, std::uint8_t* out) override;
  const std::uint8_t* InPlace(std::uint64_t pos, std::uint64_t n) override {
    return pos <= size_ && n <= size_ - pos ? data_ + pos : nullptr;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// The largest record held whole. A larger image record (a picture of more than 32 MiB,
// sent whole in vector mode) is checked as its rows pass and drawn a few rows at a time;
// no other record of the language comes near it, and a larger one is a fault.
constexpr std::uint32_t kHeldRecordBytes = 32u << 20;

struct Record {
  std::uint8_t opcode = 0;
  std::uint32_t size = 0;
  std::uint64_t offset = 0;  // in the page's record sequence
  // The whole record (empty for a record larger than kHeldRecordBytes): in a Decoded, valid
  // while the input and the Decoded live; handed to a Listener, valid during the call.
  std::span<const std::uint8_t> view;
  // Reads n bytes of the record from `at` (any record, also one not held): valid only
  // during a Listener's call.
  std::function<bool(std::uint64_t at, std::size_t n, std::uint8_t* out)> read;
  std::vector<std::uint8_t> bytes;  // a copy of the whole record, when asked for
  std::string text;                 // its line of the dump
};

struct Page {
  std::vector<Record> records;
  std::int32_t width = 0, length = 0;  // begin-page: the printable dots
  std::int32_t dpiX = 0, dpiY = 0;     // and the resolution (0: no begin-page)
  std::uint32_t recordBlocks = 0;  // 0xF5 blocks
  std::vector<std::uint32_t> recordBlockLengths;
  std::uint64_t recordBytes = 0;
  std::uint64_t recordCount = 0;  // also when the records were handed out, not kept
  // The records that cross from one block into the next, each joined whole; the views of
  // the others lie in the input.
  std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> joined;
};

struct Options {
  bool keepRecordBytes = false;  // copy every record's bytes into Record::bytes
  bool describe = true;          // each record's dump line and checks (off: sizes only)
  std::size_t readPiece = 4u << 20;  // a file source is read in pieces of this many bytes
  std::uint32_t heldImageBytes = kHeldRecordBytes;  // a larger image is streamed (lowered by tests)
};

// A 0xF5 block's body in the source.
struct BlockSpan {
  std::uint64_t offset = 0;  // of the body
  std::uint32_t length = 0;
};

// What a streamed decode hands out as it goes. The dump comes in pieces, in order; each
// record of a page as it is decoded (its view valid during the call); each page when its
// records are done, with where its record blocks lie (to read them again).
class Listener {
 public:
  virtual ~Listener() = default;
  virtual void Dump(std::string_view /*text*/) {}
  virtual void OnRecord(const Record& /*record*/) {}
  // Asked before a record is read, given its first bytes (up to 64) and its size, when
  // records are not described: false skips it unread.
  virtual bool Wants(std::uint8_t /*opcode*/, std::span<const std::uint8_t> /*head*/, std::uint64_t /*size*/) {
    return true;
  }
  virtual void OnPage(const struct Page& /*page*/, const std::vector<BlockSpan>& /*blocks*/) {}
};

struct Decoded {
  std::vector<Block> blocks;
  std::vector<Page> pages;
  std::uint32_t jobHeaders = 0;  // 0xF3 job headers (more than one: the DC was reset)
  bool hasJobName = false;
  std::string jobName;           // as the job-name line carries it
  std::uint32_t settingsBlocks = 0;
  std::uint32_t headerResolution = 0;  // "@PJL SET RESOLUTION" of the last job header (0: none)
  std::vector<std::string> errors;
  std::string dump;     // every block and record, then the summary
  std::string summary;  // one line

  bool ok() const { return errors.empty(); }
  std::uint64_t recordCount() const;
};

// The largest page the language describes at `dpi`: a side of the largest paper a device
// mode can name (32767 tenths of a millimetre, its paper fields being 16-bit), in dots.
constexpr std::int64_t kLargestPaperTenthsMm = 32767;
constexpr std::int64_t MaxPageDots(std::int64_t dpi) { return (kLargestPaperTenthsMm * dpi + 253) / 254; }

// The whole job decoded into one Decoded: every page's records and the whole dump.
Decoded Decode(const std::uint8_t* data, std::size_t size, const Options& options = {});
Decoded Decode(const std::vector<std::uint8_t>& bytes, const Options& options = {});

// The job streamed: the dump and the records go to `listener` as they are made. The
// result holds the blocks, the pages without their records, the faults and the summary,
// but no dump.
Decoded DecodeStream(ByteSource& source, const Options& options, Listener& listener);

// Decodes one page's record sequence: the bodies of its 0xF5 blocks in the source, one
// after another (records other than images must not cross from one into the next), each
// record handed to `listener` as it is decoded. Faults go to `errors`, prefixed with
// `where`. The page returned holds no records.
Page DecodeRecords(ByteSource& source, const std::vector<BlockSpan>& blocks, const Options& options,
                   const std::string& where, std::vector<std::string>& errors, Listener& listener);

// The dump line of one record that the caller knows to be whole (tests of single writers).
std::string DescribeRecord(const std::uint8_t* record, std::uint32_t size);

// A glyph bitmap as the printer rebuilds it: `bitmapBytes` bytes from compressed `data`,
// zero-filled past the last packet. False, with the fault, when a packet is cut off or
// runs past the bitmap.
bool DecompressGlyph(const std::uint8_t* data, std::size_t size, std::size_t bitmapBytes,
                     std::vector<std::uint8_t>& out, std::string* fault);

// The bitmap of a glyph record (0x53 or 0x57 with data, or 0x54) whose bytes were kept:
// rows of (cx + 7) / 8 bytes, most significant bit leftmost. None for a record without
// data or whose data does not make the bitmap.
struct GlyphImage {
  std::uint16_t code = 0;
  std::int32_t cx = 0, cy = 0;
  std::vector<std::uint8_t> bits;
};
std::optional<GlyphImage> GlyphOf(const Record& record);

}  // namespace zuntdecode

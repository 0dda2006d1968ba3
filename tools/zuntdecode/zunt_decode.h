// Reads a job's ZUNT stream back: the framed blocks and their order per document and page,
// the command records of every page (sized by their own fields, images across blocks),
// and the rules every record keeps (a size that is a multiple of 4, spare and padding
// bytes 0). The result is a text dump a person can read, with every fault found.
// Used by `zunthost decode` and by the tests; it trusts nothing in its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zuntdecode {

struct Block {
  std::uint8_t opcode = 0;
  std::uint64_t offset = 0;  // of the header in the stream
  std::uint32_t length = 0;  // of the body
};

struct Record {
  std::uint8_t opcode = 0;
  std::uint32_t size = 0;
  std::uint64_t offset = 0;  // in the page's record sequence
  // The whole record where the decoded input holds it (a record across two blocks: the
  // page's joined copy of it): valid while the input and the Decoded live.
  std::span<const std::uint8_t> view;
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
  // The records that cross from one block into the next, each joined whole; the views of
  // the others lie in the input.
  std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> joined;
};

struct Options {
  bool keepRecordBytes = false;  // copy every record's bytes into Record::bytes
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

Decoded Decode(const std::uint8_t* data, std::size_t size, const Options& options = {});
Decoded Decode(const std::vector<std::uint8_t>& bytes, const Options& options = {});

// The body of one 0xF5 block where the input holds it.
struct BlockBody {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// Decodes one page's record sequence: the bodies of its 0xF5 blocks, one after another
// (records other than images must not cross from one into the next). Faults go to
// `errors`, prefixed with `where`.
Page DecodeRecords(const std::vector<BlockBody>& blocks, const Options& options, const std::string& where,
                   std::vector<std::string>& errors);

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

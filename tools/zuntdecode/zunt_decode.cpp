// The blocks of a job's stream and their order: for the first page of a document (and of
// a reset DC) a job header, on the very first page the job-name line, the optional
// settings block; on every page the page header, its marker, the record blocks and the
// trailer.
#include "zunt_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zuntdecode {
namespace {

constexpr char kJobNamePrefix[] = "@PJL SET JOBNAME = \"";
// sizeof counts the terminating NUL, so one is taken off to leave the 20 bytes that a job-name
// block starts with.
constexpr std::size_t kJobNamePrefixLength = sizeof kJobNamePrefix - 1;

std::string Hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}

std::string Number(std::uint64_t v) { return std::to_string(v); }

// One byte as a person reads it: ESC as <ESC>, other control bytes and bytes above 0x7E
// as <xx>.
void AppendByte(std::string& line, std::uint8_t b) {
  // A '<' in the input is copied unchanged, so the output is for reading and can't be turned back
  // into the original bytes.
  if (b == 0x1B) line += "<ESC>";
  else if (b < 0x20 || b > 0x7E) line.append(1, '<').append(Hex2(b)).append(1, '>');
  else line += static_cast<char>(b);
}

// Text as lines: CR LF and LF end lines.
void AppendText(std::string& out, const std::uint8_t* p, std::size_t n, const char* indent) {
  // Bytes gather in line until a line end flushes them. "A\r\nB" gives "A" as one line, then "B
  // <no line end>"; empty input adds nothing.
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = p[i];
    open = true;
    // A CR counts as a line end only when an LF follows within the n bytes, and then both are
    // consumed. A lone CR reaches AppendByte and shows as <0D>.
    if (b == '\n' || (b == '\r' && i + 1 < n && p[i + 1] == '\n')) {
      if (b == '\r') ++i;
      out += indent + line + "\n";
      line.clear();
      open = false;
    } else {
      AppendByte(line, b);
    }
  }
  if (open) out += indent + line + "  <no line end>\n";
}

// Doubles as the test for a known opcode: Run stops at a null result, so BlockLine can join the
// name to a string without checking it.
const char* BlockName(std::uint8_t opcode) {
  switch (opcode) {
    case 0xF0: return "page mark";
    case 0xF1: return "page trailer";
    case 0xF3: return "job header";
    case 0xF4: return "page header";
    case 0xF5: return "records";
    case 0xF7: return "settings";
    default: return nullptr;
  }
}

// Little-endian: 10 01 00 00 gives 0x110, or 272. Each byte is widened before its shift because a
// top byte of 0x80 or more, shifted by 24 as an int, would reach the sign bit.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Text blocks are read whole up to this size; a longer one (no job header comes near it)
// is a fault and only its start is shown.
constexpr std::uint32_t kTextBlockLimit = 1u << 20;

// Walks the blocks once, front to back, with state_ saying which blocks may come next. Misplaced
// blocks are recorded as faults and the walk goes on; it ends early only where the next block
// can't be located or a read fails. A page is collected between its header and its trailer, then
// handed over by FinishPage.
class StreamReader {
 public:
  StreamReader(ByteSource& source, const Options& options, Listener& listener)
      : source_(source), size_(source.Size()), options_(options), listener_(listener) {}

  // Call once per reader: the result is moved out at the end.
  Decoded Run() {
    std::uint64_t pos = 0;
    while (pos < size_) {
      if (size_ - pos < 8) {
        Fault("at " + Number(pos) + ": " + Number(size_ - pos) + " bytes left, less than a block header");
        break;
      }
      std::uint8_t h[8];
      if (!source_.Read(pos, 8, h)) {
        Fault("at " + Number(pos) + ": the job cannot be read further");
        break;
      }
      // A block header is eight bytes: the opcode, three zero bytes and the body length, which
      // leaves out the header itself.
      const std::uint32_t length = U32(h + 4);
      if (!BlockName(h[0]) || h[1] || h[2] || h[3]) {
        Fault("at " + Number(pos) + ": not a block header (" + Hex2(h[0]) + " " + Hex2(h[1]) + " " + Hex2(h[2]) +
              " " + Hex2(h[3]) + "); the rest cannot be read");
        break;
      }
      // The check above guarantees at least 8 bytes left, so this subtraction can't wrap. Adding
      // length to pos and comparing with the size would lack that guarantee.
      if (length > size_ - pos - 8) {
        Fault("at " + Number(pos) + ": block 0x" + Hex2(h[0]) + " of " + Number(length) + " bytes runs past the end");
        break;
      }
      // Listed before it is handled, so a block whose body can't be read still appears in the
      // result.
      result_.blocks.push_back(Block{h[0], pos, length});
      if (!OnBlock(h[0], pos, length)) break;
      // Widened first: in 32 bits, 8 plus a length close to 4 GiB would wrap, and pos would
      // advance too little.
      pos += 8 + static_cast<std::uint64_t>(length);
    }
    // A page still open is decoded from the record blocks seen so far instead of being dropped.
    // This must come before Summarise, which counts the pages and faults.
    if (state_ == State::MarkExpected || state_ == State::InPage) {
      Fault("the stream ends inside page " + Number(result_.pages.size() + 1));
      FinishPage();
    } else if (state_ != State::Start && state_ != State::AfterTrailer) {
      Fault("the stream ends after a job header without a page");
    }
    Summarise();
    return std::move(result_);
  }

 private:
  enum class State { Start, AfterJobHeader, AfterJobName, AfterSettings, MarkExpected, InPage, AfterTrailer };

  void Out(const std::string& text) { listener_.Dump(text); }

  // Only records the message; whether decoding goes on is up to the caller. The messages reach the
  // dump together, at its end, through Summarise.
  void Fault(std::string text) { result_.errors.push_back(std::move(text)); }

  std::string Indent() const { return inPageDump_ ? "  " : ""; }

  void BlockLine(std::uint8_t opcode, std::uint64_t pos, std::uint32_t length, const std::string& extra = {}) {
    Out(Indent() + "block " + Hex2(opcode) + " " + BlockName(opcode) + ", " + Number(length) + " bytes at " +
        Number(pos) + extra + "\n");
  }

  // The body of a text block (at most kTextBlockLimit bytes of it) into body_; false when
  // it cannot be read.
  bool ReadBody(std::uint64_t pos, std::uint32_t length, const std::string& where) {
    const std::uint32_t take = std::min(length, kTextBlockLimit);
    if (length > kTextBlockLimit)
      Fault(where + ": a text block of " + Number(length) + " bytes; only its first " + Number(kTextBlockLimit) +
            " are read");
    body_.resize(take);
    if (take && !source_.Read(pos + 8, take, body_.data())) {
      Fault(where + ": the block cannot be read");
      return false;
    }
    return true;
  }

  void Text(const std::uint8_t* p, std::size_t n, const char* indent) {
    std::string text;
    AppendText(text, p, n, indent);
    Out(text);
  }

  // False when the job cannot be read further.
  bool OnBlock(std::uint8_t opcode, std::uint64_t pos, std::uint32_t length) {
    const std::string where = "block 0x" + Hex2(opcode) + " at " + Number(pos);
    // Record blocks and page marks aren't loaded here. Records may be large and are read later
    // from the source by their spans, so body_ still holds an earlier block's bytes in those two
    // cases and they must not use it.
    if (opcode != 0xF5 && opcode != 0xF0 && !ReadBody(pos, length, where)) return false;
    const std::uint8_t* body = body_.data();
    // From here on length is what was actually read, so the parsers below stay inside body_ even
    // when ReadBody cut the block at its limit.
    if (opcode != 0xF5 && opcode != 0xF0) length = static_cast<std::uint32_t>(body_.size());
    switch (opcode) {
      case 0xF3:
        // Job headers and job-name lines share opcode 0xF3; only the prefix tells them apart. This
        // has to come first, or a name line would count as another job header.
        if (length >= kJobNamePrefixLength && std::memcmp(body, kJobNamePrefix, kJobNamePrefixLength) == 0) {
          OnJobName(pos, body, length, where);
          return true;
        }
        if (state_ == State::MarkExpected || state_ == State::InPage) {
          // The open page is numbered one past the finished ones, as FinishPage adds it to pages
          // only when it is done.
          Fault(where + ": a job header inside page " + Number(result_.pages.size() + 1));
          FinishPage();
        } else if (state_ != State::Start && state_ != State::AfterTrailer) {
          Fault(where + ": a job header right after another job header");
        }
        ++result_.jobHeaders;
        inPageDump_ = false;
        // Each job header replaces the value, even with 0, so a page is compared with the header
        // most recently seen.
        result_.headerResolution = StatedResolution(body, length, where);
        BlockLine(opcode, pos, length);
        Text(body, length, "    | ");
        state_ = State::AfterJobHeader;
        return true;
      case 0xF7:
        OnSettings(pos, body, length, where);
        return true;
      case 0xF4:
        // A page header is accepted after a job header, name, settings or a trailer, so further
        // pages need no job header of their own. With a page still open, that page is finished
        // first, before its collected blocks are cleared below.
        if (state_ == State::MarkExpected || state_ == State::InPage) {
          Fault(where + ": page " + Number(result_.pages.size() + 1) + " has no trailer");
          FinishPage();
        } else if (state_ == State::Start) {
          Fault(where + ": a page before any job header");
        }
        inPageDump_ = false;
        Out("page " + Number(result_.pages.size() + 1) + "\n");
        inPageDump_ = true;
        BlockLine(opcode, pos, length);
        Text(body, length, "      | ");
        state_ = State::MarkExpected;
        bodies_.clear();
        recordBlocks_ = 0;
        recordBlockLengths_.clear();
        return true;
      case 0xF0:
        BlockLine(opcode, pos, length);
        if (length) Fault(where + ": the page mark has a body");
        // Only a mark that directly follows a page header opens the page for records; elsewhere
        // the state stays as it was.
        if (state_ != State::MarkExpected) Fault(where + ": a page mark not right after a page header");
        else state_ = State::InPage;
        return true;
      case 0xF5:
        BlockLine(opcode, pos, length);
        if (state_ != State::InPage) {
          Fault(where + ": records outside a page");
          return true;
        }
        // The span starts past the 8-byte header, so the page's spans put end to end hold record
        // bytes only.
        bodies_.push_back({pos + 8, length});
        ++recordBlocks_;
        recordBlockLengths_.push_back(length);
        return true;
      case 0xF1:
        if (state_ == State::InPage) {
          if (recordBlocks_ == 0) Fault(where + ": page " + Number(result_.pages.size() + 1) + " has no record block");
          // Runs before the trailer's own line is written, so the dump shows the page's records
          // ahead of its trailer, as in the stream.
          FinishPage();
        } else {
          Fault(where + ": a page trailer outside a page");
        }
        BlockLine(opcode, pos, length);
        Text(body, length, "      | ");
        // Cleared only after BlockLine, so the trailer is still indented as part of its page.
        inPageDump_ = false;
        state_ = State::AfterTrailer;
        return true;
      default:
        return true;
    }
  }

  void OnJobName(std::uint64_t pos, const std::uint8_t* body, std::uint32_t length, const std::string& where) {
    // A misplaced or repeated name is a fault but is still taken, so the last one seen ends up in
    // the result.
    if (state_ != State::AfterJobHeader || result_.jobHeaders != 1 || result_.hasJobName)
      Fault(where + ": the job-name line belongs only after the document's first job header");
    if (length > 255) Fault(where + ": the job-name line is " + Number(length) + " bytes, more than 255");
    std::string name;
    const std::uint8_t* end = body + length;
    // The caller has matched the 20-byte prefix, so a complete line has at least 23 bytes. Testing
    // the length first keeps the closing three bytes from overlapping the prefix. Without that
    // ending, everything after the prefix becomes the name.
    if (length < kJobNamePrefixLength + 3 || std::memcmp(end - 3, "\"\r\n", 3) != 0) {
      Fault(where + ": the job-name line does not end with a double quote, CR and LF");
      name.assign(reinterpret_cast<const char*>(body) + kJobNamePrefixLength, length - kJobNamePrefixLength);
    } else {
      name.assign(reinterpret_cast<const char*>(body) + kJobNamePrefixLength, length - kJobNamePrefixLength - 3);
    }
    for (unsigned char c : name) {
      if (c == '"') {
        Fault(where + ": a double quote inside the job name");
        break;
      }
      if (c < 0x20 || c == 0x7F) {
        Fault(where + ": a control byte inside the job name");
        break;
      }
    }
    result_.hasJobName = true;
    // The result keeps the raw bytes; only the dump gets the readable form, so a control byte in a
    // name can't break up the dump's lines.
    result_.jobName = name;
    std::string shown;
    for (char c : name) AppendByte(shown, static_cast<std::uint8_t>(c));
    BlockLine(0xF3, pos, length, " (job name): \"" + shown + "\"");
    // A name found anywhere else leaves the state alone, so it doesn't disturb an open page.
    if (state_ == State::AfterJobHeader) state_ = State::AfterJobName;
  }

  void OnSettings(std::uint64_t pos, const std::uint8_t* body, std::uint32_t length, const std::string& where) {
    if (state_ != State::AfterJobHeader && state_ != State::AfterJobName)
      Fault(where + ": the settings block belongs right after the job header (and job name)");
    ++result_.settingsBlocks;
    std::string extra;
    // The fields read below end at byte 72: the name takes 32 two-byte units (bytes 0 to 63), and
    // the two sizes sit at 68 and 70.
    if (length < 72) {
      Fault(where + ": " + Number(length) + " bytes, shorter than a device mode's header");
    } else {
      std::string device;
      for (int i = 0; i < 32; ++i) {
        // Little-endian 16-bit units, ended by a zero unit or by the 32nd. Units outside printable
        // ASCII show as '?'. The sizes below are read the same way: DC 00 is 220.
        unsigned ch = body[2 * i] | body[2 * i + 1] << 8;
        if (!ch) break;
        device += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '?';
      }
      const unsigned dmSize = body[68] | body[69] << 8, dmDriverExtra = body[70] | body[71] << 8;
      extra = ": device \"" + device + "\" dmSize " + Number(dmSize) + " dmDriverExtra " + Number(dmDriverExtra);
      if (length < static_cast<std::uint64_t>(dmSize) + dmDriverExtra)
        Fault(where + ": the block is shorter than the device mode it holds");
    }
    BlockLine(0xF7, pos, length, extra);
    if (state_ == State::AfterJobHeader || state_ == State::AfterJobName) state_ = State::AfterSettings;
  }

  // The resolution a job header tells the printer ("@PJL SET RESOLUTION=N", blanks
  // allowed around '='); 0 when it names none. Lines that disagree are a fault.
  std::uint32_t StatedResolution(const std::uint8_t* body, std::uint32_t length, const std::string& where) {
    static constexpr char kKey[] = "@PJL SET RESOLUTION";
    const std::string text(reinterpret_cast<const char*>(body), length);
    std::uint32_t stated = 0;
    // Resuming one byte past each match lets every continue below move on to the next line that
    // has the key.
    for (std::size_t at = text.find(kKey); at != std::string::npos; at = text.find(kKey, at + 1)) {
      std::size_t p = at + sizeof kKey - 1;
      while (p < text.size() && text[p] == ' ') ++p;
      // Without an '=' after the blanks, this is some other, longer variable name or an unfinished
      // line; it is passed over without a fault.
      if (p >= text.size() || text[p] != '=') continue;
      for (++p; p < text.size() && text[p] == ' ';) ++p;
      std::uint32_t value = 0;
      bool digits = false;
      // Stops once value reaches 100000, so it can't overflow: 1234567 is read as 123456.
      for (; p < text.size() && text[p] >= '0' && text[p] <= '9' && value < 100000; ++p, digits = true)
        value = value * 10 + static_cast<std::uint32_t>(text[p] - '0');
      if (!digits || value == 0) {
        Fault(where + ": a RESOLUTION line without a positive number");
        continue;
      }
      // Each value is compared with the one before it, and the last wins: 600 followed by 1200 is
      // a fault and returns 1200.
      if (stated && value != stated)
        Fault(where + ": the job header states " + Number(stated) + " dpi and " + Number(value) + " dpi");
      stated = value;
    }
    return stated;
  }

  // Decodes the collected record blocks as one page and resets the collection. Reached from a
  // trailer, from a job or page header that arrives too early, and from the end of the stream. The
  // page number in where relies on pages not yet holding this page.
  void FinishPage() {
    const std::string where = "page " + Number(result_.pages.size() + 1);
    std::uint64_t recordBytes = 0;
    // Blocks of 65536 and 100 bytes are announced as 65636 bytes in 2 blocks.
    for (const BlockSpan& b : bodies_) recordBytes += b.length;
    Out("  records of " + where + ", " + Number(recordBytes) + " bytes in " + Number(recordBlocks_) + " blocks:\n");
    Page page = DecodeRecords(source_, bodies_, options_, where, result_.errors, listener_);
    // The printer takes the page at the resolution the job header told it.
    const auto stated = static_cast<std::int32_t>(result_.headerResolution);
    // Skipped when the header names no resolution or the decoded page has no positive one, since
    // there is nothing to compare.
    if (stated && page.dpiX > 0 && (page.dpiX != stated || page.dpiY != stated))
      Fault(where + ": laid out at " + Number(static_cast<std::uint64_t>(page.dpiX)) + "x" +
            Number(static_cast<std::uint64_t>(page.dpiY)) + " dpi, the job header states " + Number(stated) + " dpi");
    page.recordBlocks = recordBlocks_;
    page.recordBlockLengths = recordBlockLengths_;
    // The listener has to see the page and its spans before the next lines move the one and clear
    // the other.
    listener_.OnPage(page, bodies_);
    result_.pages.push_back(std::move(page));
    bodies_.clear();
    recordBlocks_ = 0;
    recordBlockLengths_.clear();
  }

  // Must run after the last Fault call; a later fault would be missing from both the count and the
  // list.
  void Summarise() {
    std::string s = Number(result_.pages.size()) + " pages, " + Number(result_.recordCount()) + " records, " +
                    Number(size_) + " bytes; " + Number(result_.jobHeaders) + " job headers, ";
    std::string name;
    for (char c : result_.jobName) AppendByte(name, static_cast<std::uint8_t>(c));
    s += result_.hasJobName ? "job name \"" + name + "\"" : std::string("no job name");
    s += ", " + Number(result_.settingsBlocks) + " settings blocks; ";
    s += result_.errors.empty() ? std::string("no faults") : Number(result_.errors.size()) + " faults";
    result_.summary = s;
    std::string tail = "summary: " + s + "\n";
    for (const std::string& e : result_.errors) tail += "fault: " + e + "\n";
    Out(tail);
  }

  ByteSource& source_;
  // Asked for once, at construction; every bounds check in Run uses this value.
  std::uint64_t size_;
  const Options& options_;
  Listener& listener_;
  Decoded result_;
  State state_ = State::Start;
  // True from a page header to the end of its trailer; indents the block lines in between.
  bool inPageDump_ = false;
  std::vector<std::uint8_t> body_;  // the text block at hand
  std::vector<BlockSpan> bodies_;   // the page's record blocks, in the source
  std::uint32_t recordBlocks_ = 0;
  std::vector<std::uint32_t> recordBlockLengths_;
};

}  // namespace

std::uint64_t Decoded::recordCount() const {
  // Adds up the counters, not the sizes of the records lists: Summarise calls this before Decode
  // has moved the collected records into the pages.
  std::uint64_t n = 0;
  for (const Page& p : pages) n += p.recordCount;
  return n;
}

bool MemorySource::Read(std::uint64_t pos, std::size_t n, std::uint8_t* out) {
  // All or nothing: without a pointer to the n bytes, out is left untouched.
  const std::uint8_t* at = InPlace(pos, n);
  if (!at) return false;
  std::memcpy(out, at, n);
  return true;
}

namespace {

// The whole job kept: the dump, and each page's records with views that stay valid (a
// record the input does not hold in one piece is kept in the page's joined copies).
class Collector final : public Listener {
 public:
  // data must be the buffer the source reads from, because OnRecord uses it to tell which views
  // already point into the input.
  Collector(const std::uint8_t* data, std::size_t size, const Options& options)
      : data_(data), size_(size), options_(options) {}
  void Dump(std::string_view text) override { dump.append(text); }
  void OnRecord(const Record& record) override {
    Record kept = record;
    // The kept record outlives the decoding, and in Decode the source is a local, so the callback
    // is dropped; the code below uses the original's.
    kept.read = nullptr;
    const std::uint8_t* at = record.view.data();
    if (!record.view.empty() && !(at >= data_ && at + record.view.size() <= data_ + size_)) {
      // Held through a shared pointer so the bytes keep their address when joined grows or is
      // moved into a page; kept.view points straight at them.
      auto copy = std::make_shared<const std::vector<std::uint8_t>>(record.view.begin(), record.view.end());
      kept.view = {copy->data(), copy->size()};
      joined.push_back(std::move(copy));
    }
    if (options_.keepRecordBytes && kept.bytes.empty() && record.read) {
      kept.bytes.resize(record.size);
      // A failed read leaves bytes empty instead of half filled.
      if (!record.read(0, record.size, kept.bytes.data())) kept.bytes.clear();
    }
    records.push_back(std::move(kept));
  }
  void OnPage(const Page&, const std::vector<BlockSpan>&) override {
    // Takes every record since the previous page, so it relies on a page's records arriving before
    // its OnPage. Clearing afterwards gives the moved-from vectors a known empty state.
    pages.push_back({std::move(records), std::move(joined)});
    records.clear();
    joined.clear();
  }

  std::string dump;
  struct Kept {
    std::vector<Record> records;
    std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> joined;
  };
  std::vector<Kept> pages;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  const Options& options_;
  std::vector<Record> records;
  std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> joined;
};

}  // namespace

Decoded DecodeStream(ByteSource& source, const Options& options, Listener& listener) {
  return StreamReader(source, options, listener).Run();
}

// Views into the input aren't copied, so the caller must keep data alive for as long as it uses
// the records' views.
Decoded Decode(const std::uint8_t* data, std::size_t size, const Options& options) {
  MemorySource source(data, size);
  Collector collector(data, size, options);
  Decoded decoded = DecodeStream(source, options, collector);
  // OnPage is called once per finished page, in order, so the same index means the same page in
  // both lists. The joined copies move along with the records because some views point into them.
  for (std::size_t i = 0; i < decoded.pages.size() && i < collector.pages.size(); ++i) {
    decoded.pages[i].records = std::move(collector.pages[i].records);
    decoded.pages[i].joined = std::move(collector.pages[i].joined);
  }
  decoded.dump = std::move(collector.dump);
  return decoded;
}
Decoded Decode(const std::vector<std::uint8_t>& bytes, const Options& options) {
  return Decode(bytes.data(), bytes.size(), options);
}

}  // namespace zuntdecode

// Internal: the text of one INI file as lines, with the lookups and edits of the profile
// calls. Lines the calls do not touch keep their bytes and line ends, so comments, blank
// lines and lines of other programs survive every write.
//
// Names are compared ignoring case after trimming blanks; a caller's name goes through the
// code page first, so a name written with '?' for a character the code page lacks is found
// again by the same name.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zunt::win::profile {

class ProfileText {
 public:
  // 8-bit text in the machine's ANSI code page. The lines are sorted out at the first call
  // that needs them, not here: a file read for one key is never split into lines at all
  // (FindValueOnce).
  explicit ProfileText(std::string_view bytes);
  ProfileText(const ProfileText& other);
  ProfileText& operator=(const ProfileText&) = delete;
  std::string Bytes() const;
  // True when the text is, unedited, the parse of exactly these bytes (read with the same
  // code page): what a new parse of them would give.
  bool IsParseOf(std::string_view bytes) const { return !edited_ && bytes_ == bytes; }

  // The value of a key: blanks trimmed, one pair of surrounding quotes removed.
  bool FindValue(std::u16string_view section, std::u16string_view key, std::u16string& value) const;
  // The same answer. The first such lookup of a text not yet split into lines reads the
  // bytes straight through, keeping no line (ScanValue); any later one splits the text,
  // so a file asked for many keys is split once.
  bool FindValueOnce(std::u16string_view section, std::u16string_view key, std::u16string& value) const;
  // Names of the sections in file order, each once. The names stand in the text, as the
  // section's lines do.
  std::vector<std::u16string_view> SectionNames() const;
  // Keys of a section in file order; false when there is no such section. The names
  // stand in the text, as the section's lines do.
  bool KeyNames(std::u16string_view section, std::vector<std::u16string_view>& names) const;
  // The lines of a section as GetPrivateProfileSectionW gives them: "key=value" with blanks
  // around both trimmed, other lines trimmed; blank lines and comments left out. The lines
  // stand in the text: they live while it does, unedited.
  bool SectionLines(std::u16string_view section, std::vector<std::u16string_view>& lines) const;
  // The same answer. When no read has split the text or scanned its bytes yet (the one
  // straight read FindValueOnce also takes), the bytes are read straight through and only
  // the section's lines are kept, in `pool` (ScanSectionLines); else as SectionLines.
  bool SectionLinesOnce(std::u16string_view section, std::vector<std::u16string_view>& lines,
                        std::u16string& pool) const;

  // Edits; each returns true when the text changed.
  bool SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  bool DeleteKey(std::u16string_view section, std::u16string_view key);
  bool DeleteSection(std::u16string_view section);
  bool ReplaceSection(std::u16string_view section, const std::vector<std::u16string_view>& lines);

 private:
  enum class Kind : unsigned char { Blank, Comment, Section, Entry, Other };
  enum class End : unsigned char { None, Lf, CrLf, Cr };
  // A run of one of the two pools below.
  struct Span {
    size_t at = 0;
    size_t size = 0;
  };
  // A line as places in the pools: the text of a large file is held in three blocks
  // (bytes, decoded names and values, lines), not in blocks of its own for every line.
  struct Line {
    Span raw;        // bytes without the line end, in bytes_
    End end = End::None;
    Kind kind = Kind::Other;
    Span name;       // section name or key, trimmed, in wide_
    Span value;      // entry value, trimmed, quotes kept, in wide_ (after the name and '=')
  };

  // Splits bytes_ into lines, once; every call but FindValueOnce's first and IsParseOf
  // makes sure of it first. Edits come only to a text no other thread holds.
  void Parse() const;
  void SplitLines();

  std::string_view Raw(const Line& line) const { return std::string_view(bytes_).substr(line.raw.at, line.raw.size); }
  std::u16string_view Name(const Line& line) const {
    return std::u16string_view(wide_).substr(line.name.at, line.name.size);
  }
  std::u16string_view Value(const Line& line) const {
    return std::u16string_view(wide_).substr(line.value.at, line.value.size);
  }
  // A line whose bytes are `raw` of bytes_, its name and value decoded into wide_.
  Line MakeLine(Span raw, End end);
  // A new line of the given bytes (copied into bytes_ first: they may not point into it).
  Line AddLine(std::string_view raw, End end);
  // Marks a line's place in the pools as no longer used; past a limit the pools are made
  // anew from the lines, so a text edited many times does not grow without end.
  void Drop(const Line& line);
  void CompactIfWasteful();
  size_t FindSection(std::u16string_view normalisedName) const;
  size_t SectionEnd(size_t header) const;
  // Index after the last non-blank line of the section starting at `header`.
  size_t SectionContentEnd(size_t header) const;
  void TerminateLastLine();

  unsigned codePage_;  // the machine's ANSI code page when the text was read, kept for its edits
  std::string bytes_;     // the file's bytes as read, then the bytes of lines edits made
  std::u16string wide_;   // every line's name and value
  size_t unused_ = 0;     // bytes of bytes_ that no line uses any more
  bool edited_ = false;   // an edit changed the lines since the parse
  std::vector<Line> lines_;
  mutable std::atomic<bool> parsed_{false};
  mutable std::atomic<bool> scanned_{false};  // FindValueOnce read the bytes straight once
  mutable std::mutex parseLock_;
};

// What ProfileText(bytes).FindValue(section, key, value) answers, with the text read in
// `codePage`, in one pass over the bytes that keeps no line and stops at the end of the
// first section of that name.
bool ScanValue(std::string_view bytes, unsigned codePage, std::u16string_view section, std::u16string_view key,
               std::u16string& value);

// What ProfileText(bytes).SectionLines(section, lines) answers, with the text read in
// `codePage`, in one pass over the bytes that stops at the end of the first section of
// that name; the lines stand in `pool`.
bool ScanSectionLines(std::string_view bytes, unsigned codePage, std::u16string_view section,
                      std::vector<std::u16string_view>& lines, std::u16string& pool);

// Blanks (space and tab) trimmed from both ends.
std::u16string_view TrimBlanks(std::u16string_view s);
// A caller's name as the file would hold it: trimmed and sent through the code page.
std::u16string NormaliseName(std::u16string_view name);

}  // namespace zunt::win::profile

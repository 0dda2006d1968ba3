// Internal: the text of one INI file as lines, with the lookups and edits of the profile
// calls. Lines the calls do not touch keep their bytes and line ends, so comments, blank
// lines and lines of other programs survive every write.
//
// Names are compared ignoring case after trimming blanks; a caller's name goes through the
// code page first, so a name written with '?' for a character the code page lacks is found
// again by the same name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zunt::win::profile {

class ProfileText {
 public:
  // Parses 8-bit text in the machine's ANSI code page.
  explicit ProfileText(std::string_view bytes);
  std::string Bytes() const;

  // The value of a key: blanks trimmed, one pair of surrounding quotes removed.
  bool FindValue(std::u16string_view section, std::u16string_view key, std::u16string& value) const;
  // Names of the sections in file order, each once.
  std::vector<std::u16string> SectionNames() const;
  // Keys of a section in file order; false when there is no such section.
  bool KeyNames(std::u16string_view section, std::vector<std::u16string>& names) const;
  // The lines of a section as GetPrivateProfileSectionW gives them: "key=value" with blanks
  // around both trimmed, other lines trimmed; blank lines and comments left out.
  bool SectionLines(std::u16string_view section, std::vector<std::u16string>& lines) const;

  // Edits; each returns true when the text changed.
  bool SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  bool DeleteKey(std::u16string_view section, std::u16string_view key);
  bool DeleteSection(std::u16string_view section);
  bool ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& lines);

 private:
  enum class Kind { Blank, Comment, Section, Entry, Other };
  struct Line {
    std::string raw;        // bytes without the line end
    std::string end;        // "\r\n", "\n", or "" on a last line without one
    Kind kind = Kind::Other;
    std::u16string name;    // section name or key, trimmed
    std::u16string value;   // entry value, trimmed, quotes kept
  };

  Line MakeLine(std::string raw, std::string end) const;
  size_t FindSection(std::u16string_view normalisedName) const;
  size_t SectionEnd(size_t header) const;
  // Index after the last non-blank line of the section starting at `header`.
  size_t SectionContentEnd(size_t header) const;
  void TerminateLastLine();

  unsigned codePage_;  // the machine's ANSI code page when the text was read, kept for its edits
  std::vector<Line> lines_;
};

// Blanks (space and tab) trimmed from both ends.
std::u16string_view TrimBlanks(std::u16string_view s);
// A caller's name as the file would hold it: trimmed and sent through the code page.
std::u16string NormaliseName(std::u16string_view name);

}  // namespace zunt::win::profile

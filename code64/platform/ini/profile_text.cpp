#include "ini/profile_text.h"

#include "base/text.h"
#include "strings/codepage.h"

#include <iterator>

namespace zunt::win::profile {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::string_view TrimBlankBytes(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::u16string_view StripQuotes(std::u16string_view s) {
  if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'\'') && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::u16string NormaliseName(std::u16string_view name) {
  return AnsiToWide(WideToAnsi(TrimBlanks(name)));
}

// "[name]" as the file holds it, the name without its surrounding blanks.
std::string SectionHeader(std::u16string_view section) {
  std::string header(1, '[');
  header += WideToAnsi(TrimBlanks(section));
  header += ']';
  return header;
}

ProfileText::Line ProfileText::MakeLine(std::string raw, std::string end) const {
  Line line;
  line.raw = std::move(raw);
  line.end = std::move(end);
  // The decoded line only lives while it is sorted out: one buffer per thread serves every
  // line, so a parse of a large file costs no allocation for it.
  thread_local std::u16string wide;
  wide.clear();
  CodePageToWide(codePage_, line.raw, wide);
  std::u16string_view text = TrimBlanks(wide);
  if (text.empty()) {
    line.kind = Kind::Blank;
  } else if (text.front() == u';') {
    line.kind = Kind::Comment;
  } else if (text.front() == u'[') {
    // The name runs to the first ']' (text after it is ignored); without one the line is
    // not a section header.
    size_t close = text.find(u']');
    if (close != std::u16string_view::npos) {
      line.kind = Kind::Section;
      line.name = std::u16string(TrimBlanks(text.substr(1, close - 1)));
    }
  } else if (size_t eq = text.find(u'='); eq != std::u16string_view::npos) {
    line.kind = Kind::Entry;
    line.name = std::u16string(TrimBlanks(text.substr(0, eq)));
    line.value = std::u16string(TrimBlanks(text.substr(eq + 1)));
  }
  if (line.kind == Kind::Other) line.name = std::u16string(text);
  return line;
}

ProfileText::ProfileText(std::string_view bytes) : codePage_(AnsiCodePage()) {
  // Line ends are LF bytes in both code pages (no trail byte of 932 is below 0x40).
  // The lines are counted first: a large file is not moved line by line as it grows.
  size_t count = 1;
  for (char c : bytes) count += c == '\n';
  lines_.reserve(count);
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t lf = bytes.find('\n', pos);
    const bool last = lf == std::string_view::npos;
    std::string_view raw = last ? bytes.substr(pos) : bytes.substr(pos, lf - pos);
    // The line keeps its own end: LF, CR LF, or (last line) CR or nothing.
    std::string_view end = last ? "" : "\n";
    if (!raw.empty() && raw.back() == '\r') {
      raw.remove_suffix(1);
      end = last ? "\r" : "\r\n";
    }
    lines_.push_back(MakeLine(std::string(raw), std::string(end)));
    if (last) break;
    pos = lf + 1;
  }
}

std::string ProfileText::Bytes() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.raw;
    out += line.end;
  }
  return out;
}

size_t ProfileText::FindSection(std::u16string_view name) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::Section && EqualsIgnoreCase(lines_[i].name, name)) return i;
  return std::u16string::npos;
}

size_t ProfileText::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
  return i;
}

size_t ProfileText::SectionContentEnd(size_t header) const {
  size_t end = SectionEnd(header);
  while (end > header + 1 && lines_[end - 1].kind == Kind::Blank) --end;
  return end;
}

void ProfileText::TerminateLastLine() {
  if (!lines_.empty() && lines_.back().end != "\r\n" && lines_.back().end != "\n") {
    if (lines_.back().end == "\r") lines_.back().end.clear();
    lines_.back().end += "\r\n";
  }
}

bool ProfileText::FindValue(std::u16string_view section, std::u16string_view key, std::u16string& value) const {
  std::u16string sectionName = NormaliseName(section), keyName = NormaliseName(key);
  size_t header = FindSection(sectionName);
  if (header == std::u16string::npos) return false;
  for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
    if (lines_[i].kind == Kind::Entry && EqualsIgnoreCase(lines_[i].name, keyName)) {
      value = std::u16string(StripQuotes(lines_[i].value));
      return true;
    }
  }
  return false;
}

std::vector<std::u16string> ProfileText::SectionNames() const {
  std::vector<std::u16string> names;
  for (const Line& line : lines_) {
    if (line.kind != Kind::Section) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || EqualsIgnoreCase(n, line.name);
    if (!seen) names.push_back(line.name);
  }
  return names;
}

bool ProfileText::KeyNames(std::u16string_view section, std::vector<std::u16string>& names) const {
  names.clear();
  size_t header = FindSection(NormaliseName(section));
  if (header == std::u16string::npos) return false;
  for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
    if (lines_[i].kind == Kind::Entry) names.push_back(lines_[i].name);
  return true;
}

bool ProfileText::SectionLines(std::u16string_view section, std::vector<std::u16string>& out) const {
  out.clear();
  size_t header = FindSection(NormaliseName(section));
  if (header == std::u16string::npos) return false;
  for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::Entry) {
      std::u16string entry;  // made in one allocation
      entry.reserve(line.name.size() + 1 + line.value.size());
      out.push_back(std::move(entry.append(line.name).append(1, u'=').append(line.value)));
    } else if (line.kind == Kind::Other) {
      out.push_back(line.name);
    }
  }
  return true;
}

bool ProfileText::SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  std::string ansiKey = WideToAnsi(TrimBlanks(key));
  std::string ansiValue = WideToAnsi(value);
  std::u16string keyName = AnsiToWide(ansiKey);
  size_t header = FindSection(NormaliseName(section));
  if (header != std::u16string::npos) {
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
      Line& line = lines_[i];
      if (line.kind != Kind::Entry || !EqualsIgnoreCase(line.name, keyName)) continue;
      // The key keeps the spelling it has in the file; '=' is never a trail byte.
      std::string_view rawKey = TrimBlankBytes(std::string_view(line.raw).substr(0, line.raw.find('=')));
      std::string raw = std::string(rawKey) + "=" + ansiValue;
      if (raw == line.raw) return false;
      line = MakeLine(std::move(raw), line.end);
      return true;
    }
    size_t at = SectionContentEnd(header);
    if (at == lines_.size()) TerminateLastLine();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), MakeLine(ansiKey + "=" + ansiValue, "\r\n"));
    return true;
  }
  TerminateLastLine();
  lines_.push_back(MakeLine(SectionHeader(section), "\r\n"));
  lines_.push_back(MakeLine(ansiKey + "=" + ansiValue, "\r\n"));
  return true;
}

bool ProfileText::DeleteKey(std::u16string_view section, std::u16string_view key) {
  std::u16string keyName = NormaliseName(key);
  size_t header = FindSection(NormaliseName(section));
  if (header == std::u16string::npos) return false;
  bool changed = false;
  for (size_t i = header + 1, end = SectionEnd(header); i < end;) {
    if (lines_[i].kind == Kind::Entry && EqualsIgnoreCase(lines_[i].name, keyName)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      --end;
      changed = true;
    } else {
      ++i;
    }
  }
  return changed;
}

bool ProfileText::DeleteSection(std::u16string_view section) {
  std::u16string name = NormaliseName(section);
  bool changed = false;
  for (size_t header; (header = FindSection(name)) != std::u16string::npos;) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
    changed = true;
  }
  return changed;
}

bool ProfileText::ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& newLines) {
  std::vector<Line> replacement;
  replacement.reserve(newLines.size());
  for (const auto& text : newLines) replacement.push_back(MakeLine(WideToAnsi(text), "\r\n"));
  // The new lines are moved into place, never copied.
  const auto from = std::make_move_iterator(replacement.begin()), to = std::make_move_iterator(replacement.end());
  size_t header = FindSection(NormaliseName(section));
  if (header == std::u16string::npos) {
    TerminateLastLine();
    lines_.push_back(MakeLine(SectionHeader(section), "\r\n"));
    lines_.insert(lines_.end(), from, to);
    return true;
  }
  // Blank lines that close the section (before the next one) stay where they are.
  size_t end = SectionContentEnd(header);
  bool same = end - header - 1 == replacement.size();
  for (size_t i = 0; same && i < replacement.size(); ++i) same = lines_[header + 1 + i].raw == replacement[i].raw;
  if (same) return false;
  if (end == lines_.size()) TerminateLastLine();
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header + 1), lines_.begin() + static_cast<std::ptrdiff_t>(end));
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(header + 1), from, to);
  return true;
}

}  // namespace zunt::win::profile

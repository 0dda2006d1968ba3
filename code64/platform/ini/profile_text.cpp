#include "ini/profile_text.h"

#include "base/text.h"
#include "strings/codepage.h"

#include <algorithm>
#include <utility>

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

namespace {

constexpr std::string_view EndBytes(int end) {
  constexpr std::string_view kEnds[] = {"", "\n", "\r\n", "\r"};
  return kEnds[end];
}

}  // namespace

namespace {

// What a line is, as every profile call sees it: its kind, and the name and value it holds
// (into `text`, the line decoded and trimmed).
enum class LineKind : unsigned char { Blank, Comment, Section, Entry, Other };
struct SortedLine {
  LineKind kind = LineKind::Other;
  std::u16string_view name;   // section name or key, trimmed; the whole text of another line
  std::u16string_view value;  // entry value, trimmed, quotes kept
};

SortedLine SortLine(std::u16string_view text) {
  SortedLine line;
  if (text.empty()) {
    line.kind = LineKind::Blank;
  } else if (text.front() == u';') {
    line.kind = LineKind::Comment;
  } else if (text.front() == u'[') {
    // The name runs to the first ']' (text after it is ignored); without one the line is
    // not a section header.
    size_t close = text.find(u']');
    if (close != std::u16string_view::npos) {
      line.kind = LineKind::Section;
      line.name = TrimBlanks(text.substr(1, close - 1));
    }
  } else if (size_t eq = text.find(u'='); eq != std::u16string_view::npos) {
    line.kind = LineKind::Entry;
    line.name = TrimBlanks(text.substr(0, eq));
    line.value = TrimBlanks(text.substr(eq + 1));
  }
  if (line.kind == LineKind::Other) line.name = text;
  return line;
}

// A line's bytes in the text's code page, decoded and trimmed into `wide`. Every page the
// stand-in knows reads ASCII as it stands, and nearly every line is ASCII.
std::u16string_view DecodeTrimmed(unsigned codePage, std::string_view raw, std::u16string& wide) {
  if (IsAscii(raw)) {
    // Widened in place: an assign from bytes would build a temporary string per line.
    wide.resize(raw.size());
    std::transform(raw.begin(), raw.end(), wide.begin(), [](char c) { return static_cast<char16_t>(c); });
  } else {
    wide.clear();
    CodePageToWide(codePage, raw, wide);
  }
  return TrimBlanks(wide);
}

// Calls `each(raw)` for every line of `bytes` (without its line end) until it answers false.
// Line ends are LF bytes in both code pages (no trail byte of 932 is below 0x40); a CR
// before one, or at the very end, belongs to the line end.
template <typename Each>
void ForEachLine(std::string_view bytes, Each&& each) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t lf = bytes.find('\n', pos);
    const bool last = lf == std::string_view::npos;
    size_t size = last ? bytes.size() - pos : lf - pos;
    const bool cr = size > 0 && bytes[pos + size - 1] == '\r';
    if (cr) --size;
    if (!each(pos, size, last, cr)) return;
    if (last) return;
    pos = lf + 1;
  }
}

}  // namespace

ProfileText::Line ProfileText::MakeLine(Span raw, End end) {
  static_assert(static_cast<int>(Kind::Other) == static_cast<int>(LineKind::Other));
  Line line;
  line.raw = raw;
  line.end = end;
  // The decoded line only lives while it is sorted out: one buffer per thread serves every
  // line; only the name and value are kept.
  thread_local std::u16string wide;
  const SortedLine sorted = SortLine(DecodeTrimmed(codePage_, std::string_view(bytes_).substr(raw.at, raw.size), wide));
  line.kind = static_cast<Kind>(sorted.kind);
  const auto keep = [this](std::u16string_view part) {
    Span span{wide_.size(), part.size()};
    wide_.append(part);
    return span;
  };
  line.name = keep(sorted.name);
  // "name=value" stands whole in the pool, as a section's lines are asked for.
  if (line.kind == Kind::Entry) {
    wide_.push_back(u'=');
    line.value = keep(sorted.value);
  }
  return line;
}

ProfileText::Line ProfileText::AddLine(std::string_view raw, End end) {
  edited_ = true;
  const Span span{bytes_.size(), raw.size()};
  bytes_.append(raw);
  return MakeLine(span, end);
}

void ProfileText::Drop(const Line& line) {
  edited_ = true;
  unused_ += line.raw.size;
}

void ProfileText::CompactIfWasteful() {
  // Edits leave the bytes of the lines they replaced behind; once those are most of the
  // pools, the pools are made anew from the lines that stand.
  if (unused_ < 65536 || unused_ < bytes_.size() / 2) return;
  std::string bytes;
  std::u16string wide;
  bytes.reserve(bytes_.size() - unused_);
  wide.reserve(wide_.size() / 2);
  for (Line& line : lines_) {
    const size_t rawAt = bytes.size(), nameAt = wide.size();
    bytes.append(Raw(line));
    wide.append(Name(line));
    if (line.kind == Kind::Entry) wide.push_back(u'=');
    const size_t valueAt = wide.size();
    wide.append(Value(line));
    line.raw.at = rawAt;
    line.name.at = nameAt;
    line.value.at = valueAt;
  }
  bytes_ = std::move(bytes);
  wide_ = std::move(wide);
  unused_ = 0;
}

ProfileText::ProfileText(std::string_view bytes) : codePage_(AnsiCodePage()), bytes_(bytes) {}

ProfileText::ProfileText(const ProfileText& other) {
  other.Parse();
  codePage_ = other.codePage_;
  bytes_ = other.bytes_;
  wide_ = other.wide_;
  unused_ = other.unused_;
  edited_ = other.edited_;
  lines_ = other.lines_;
  parsed_ = true;
}

void ProfileText::Parse() const {
  if (parsed_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(parseLock_);
  if (parsed_.load(std::memory_order_relaxed)) return;
  // Every text is made as a mutable object; until now no call has read its lines.
  const_cast<ProfileText*>(this)->SplitLines();
  parsed_.store(true, std::memory_order_release);
}

void ProfileText::SplitLines() {
  // The lines are counted first: a large file is not moved line by line as it grows.
  const std::string_view bytes(bytes_);
  size_t count = 1;
  for (char c : bytes) count += c == '\n';
  lines_.reserve(count);
  wide_.reserve(bytes.size());
  ForEachLine(bytes, [this](size_t at, size_t size, bool last, bool cr) {
    // The line keeps its own end: LF, CR LF, or (last line) CR or nothing.
    const End end = last ? (cr ? End::Cr : End::None) : (cr ? End::CrLf : End::Lf);
    lines_.push_back(MakeLine(Span{at, size}, end));
    return true;
  });
}

namespace {

// Calls `inside(line)` for each line of the first section named `section` in `bytes`,
// decoded and sorted, until it answers false; whether that section is there. Before it,
// only a line whose first byte past the blanks is '[' is decoded: a header's first
// character is '[', and the first byte of a line always starts a character.
template <typename Inside>
bool ForEachSectionLine(std::string_view bytes, unsigned codePage, std::u16string_view section, Inside&& inside) {
  const std::u16string sectionName = NormaliseName(section);
  thread_local std::u16string wide;
  bool inSection = false, found = false;
  ForEachLine(bytes, [&](size_t at, size_t size, bool, bool) {
    const std::string_view raw = bytes.substr(at, size);
    if (!inSection) {
      const size_t first = raw.find_first_not_of(" \t");
      if (first == std::string_view::npos || raw[first] != '[') return true;
      const SortedLine line = SortLine(DecodeTrimmed(codePage, raw, wide));
      found = inSection = line.kind == LineKind::Section && EqualsIgnoreCase(line.name, sectionName);
      return true;
    }
    const SortedLine line = SortLine(DecodeTrimmed(codePage, raw, wide));
    if (line.kind == LineKind::Section) return false;  // the first such section ended
    return inside(line);
  });
  return found;
}

}  // namespace

bool ScanValue(std::string_view bytes, unsigned codePage, std::u16string_view section, std::u16string_view key,
               std::u16string& value) {
  const std::u16string keyName = NormaliseName(key);
  bool found = false;
  ForEachSectionLine(bytes, codePage, section, [&](const SortedLine& line) {
    if (line.kind != LineKind::Entry || !EqualsIgnoreCase(line.name, keyName)) return true;
    value = std::u16string(StripQuotes(line.value));
    found = true;
    return false;
  });
  return found;
}

bool ScanSectionLines(std::string_view bytes, unsigned codePage, std::u16string_view section,
                      std::vector<std::u16string_view>& lines, std::u16string& pool) {
  lines.clear();
  pool.clear();
  // Places in the pool: it grows while the lines are read, so the views come at the end.
  std::vector<std::pair<size_t, size_t>> spans;
  const bool found = ForEachSectionLine(bytes, codePage, section, [&](const SortedLine& line) {
    const size_t from = pool.size();
    if (line.kind == LineKind::Entry) {
      pool.append(line.name);
      pool.push_back(u'=');
      pool.append(line.value);
    } else if (line.kind == LineKind::Other) {
      pool.append(line.name);
    } else {
      return true;  // blank lines and comments are not the section's
    }
    spans.emplace_back(from, pool.size() - from);
    return true;
  });
  lines.reserve(spans.size());
  for (const auto& [from, size] : spans) lines.push_back(std::u16string_view(pool).substr(from, size));
  return found;
}

std::string ProfileText::Bytes() const {
  Parse();
  size_t size = 0;
  for (const Line& line : lines_) size += line.raw.size + EndBytes(static_cast<int>(line.end)).size();
  std::string out;
  out.reserve(size);
  for (const Line& line : lines_) {
    out += Raw(line);
    out += EndBytes(static_cast<int>(line.end));
  }
  return out;
}

size_t ProfileText::FindSection(std::u16string_view name) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::Section && EqualsIgnoreCase(Name(lines_[i]), name)) return i;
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
  if (!lines_.empty() && lines_.back().end != End::CrLf && lines_.back().end != End::Lf) {
    lines_.back().end = End::CrLf;  // a lone CR becomes CR LF, nothing gains one
    edited_ = true;
  }
}

bool ProfileText::FindValue(std::u16string_view section, std::u16string_view key, std::u16string& value) const {
  Parse();
  std::u16string sectionName = NormaliseName(section), keyName = NormaliseName(key);
  size_t header = FindSection(sectionName);
  if (header == std::u16string::npos) return false;
  for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
    if (lines_[i].kind == Kind::Entry && EqualsIgnoreCase(Name(lines_[i]), keyName)) {
      value = std::u16string(StripQuotes(Value(lines_[i])));
      return true;
    }
  }
  return false;
}

bool ProfileText::FindValueOnce(std::u16string_view section, std::u16string_view key,
                                std::u16string& value) const {
  if (!parsed_.load(std::memory_order_acquire) && !scanned_.exchange(true))
    return ScanValue(bytes_, codePage_, section, key, value);
  return FindValue(section, key, value);
}

std::vector<std::u16string_view> ProfileText::SectionNames() const {
  Parse();
  std::vector<std::u16string_view> names;
  for (const Line& line : lines_) {
    if (line.kind != Kind::Section) continue;
    const std::u16string_view name = Name(line);
    if (std::none_of(names.begin(), names.end(), [&](std::u16string_view n) { return EqualsIgnoreCase(n, name); }))
      names.push_back(name);
  }
  return names;
}

bool ProfileText::KeyNames(std::u16string_view section, std::vector<std::u16string_view>& names) const {
  Parse();
  names.clear();
  size_t header = FindSection(NormaliseName(section));
  if (header == std::u16string::npos) return false;
  for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
    if (lines_[i].kind == Kind::Entry) names.emplace_back(Name(lines_[i]));
  return true;
}

bool ProfileText::SectionLines(std::u16string_view section, std::vector<std::u16string_view>& out) const {
  Parse();
  out.clear();
  size_t header = FindSection(NormaliseName(section));
  if (header == std::u16string::npos) return false;
  for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::Entry) {
      out.push_back(std::u16string_view(wide_).substr(line.name.at, line.name.size + 1 + line.value.size));
    } else if (line.kind == Kind::Other) {
      out.push_back(Name(line));
    }
  }
  return true;
}

bool ProfileText::SectionLinesOnce(std::u16string_view section, std::vector<std::u16string_view>& out,
                                   std::u16string& pool) const {
  if (!parsed_.load(std::memory_order_acquire) && !scanned_.exchange(true))
    return ScanSectionLines(bytes_, codePage_, section, out, pool);
  return SectionLines(section, out);
}

bool ProfileText::SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  Parse();
  std::string ansiKey = WideToAnsi(TrimBlanks(key));
  std::string ansiValue = WideToAnsi(value);
  std::u16string keyName = AnsiToWide(ansiKey);
  size_t header = FindSection(NormaliseName(section));
  if (header != std::u16string::npos) {
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
      Line& line = lines_[i];
      if (line.kind != Kind::Entry || !EqualsIgnoreCase(Name(line), keyName)) continue;
      // The key keeps the spelling it has in the file; '=' is never a trail byte.
      const std::string_view old = Raw(line);
      std::string raw = std::string(TrimBlankBytes(old.substr(0, old.find('=')))) + "=" + ansiValue;
      if (raw == old) return false;
      Drop(line);
      line = AddLine(raw, line.end);
      CompactIfWasteful();
      return true;
    }
    size_t at = SectionContentEnd(header);
    if (at == lines_.size()) TerminateLastLine();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), AddLine(ansiKey + "=" + ansiValue, End::CrLf));
    return true;
  }
  TerminateLastLine();
  lines_.push_back(AddLine(SectionHeader(section), End::CrLf));
  lines_.push_back(AddLine(ansiKey + "=" + ansiValue, End::CrLf));
  return true;
}

bool ProfileText::DeleteKey(std::u16string_view section, std::u16string_view key) {
  Parse();
  std::u16string keyName = NormaliseName(key);
  size_t header = FindSection(NormaliseName(section));
  if (header == std::u16string::npos) return false;
  bool changed = false;
  for (size_t i = header + 1, end = SectionEnd(header); i < end;) {
    if (lines_[i].kind == Kind::Entry && EqualsIgnoreCase(Name(lines_[i]), keyName)) {
      Drop(lines_[i]);
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      --end;
      changed = true;
    } else {
      ++i;
    }
  }
  if (changed) CompactIfWasteful();
  return changed;
}

bool ProfileText::DeleteSection(std::u16string_view section) {
  Parse();
  std::u16string name = NormaliseName(section);
  bool changed = false;
  for (size_t header; (header = FindSection(name)) != std::u16string::npos;) {
    const auto from = lines_.begin() + static_cast<std::ptrdiff_t>(header);
    const auto to = lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header));
    for (auto it = from; it != to; ++it) Drop(*it);
    lines_.erase(from, to);
    changed = true;
  }
  if (changed) CompactIfWasteful();
  return changed;
}

bool ProfileText::ReplaceSection(std::u16string_view section, const std::vector<std::u16string_view>& newLines) {
  Parse();
  // One buffer per thread takes each new line's bytes in turn.
  thread_local std::string ansi;
  size_t header = FindSection(NormaliseName(section));
  // Blank lines that close the section (before the next one) stay where they are.
  size_t end = header == std::u16string::npos ? 0 : SectionContentEnd(header);
  if (header != std::u16string::npos && end - header - 1 == newLines.size()) {
    bool same = true;
    for (size_t i = 0; same && i < newLines.size(); ++i) {
      WideToCodePage(codePage_, newLines[i], ansi);
      same = Raw(lines_[header + 1 + i]) == ansi;
    }
    if (same) return false;
  }
  if (header == std::u16string::npos) {
    TerminateLastLine();
    lines_.push_back(AddLine(SectionHeader(section), End::CrLf));
    lines_.reserve(lines_.size() + newLines.size());
    for (const auto& text : newLines) {
      WideToCodePage(codePage_, text, ansi);
      lines_.push_back(AddLine(ansi, End::CrLf));
    }
    return true;
  }
  if (end == lines_.size()) TerminateLastLine();
  // Every line of the section is written anew with CR LF; a line whose bytes stay keeps
  // its place in the pools (all else of it follows from its bytes).
  const size_t old = end - header - 1, kept = std::min(old, newLines.size());
  for (size_t i = 0; i < kept; ++i) {
    Line& line = lines_[header + 1 + i];
    WideToCodePage(codePage_, newLines[i], ansi);
    if (Raw(line) != ansi) {
      Drop(line);
      line = AddLine(ansi, End::CrLf);
    }
    if (line.end != End::CrLf) edited_ = true;
    line.end = End::CrLf;
  }
  const auto tail = lines_.begin() + static_cast<std::ptrdiff_t>(header + 1 + kept);
  if (old > kept) {
    for (auto it = tail; it != lines_.begin() + static_cast<std::ptrdiff_t>(end); ++it) Drop(*it);
    lines_.erase(tail, lines_.begin() + static_cast<std::ptrdiff_t>(end));
  } else if (newLines.size() > kept) {
    std::vector<Line> added;
    added.reserve(newLines.size() - kept);
    for (size_t i = kept; i < newLines.size(); ++i) {
      WideToCodePage(codePage_, newLines[i], ansi);
      added.push_back(AddLine(ansi, End::CrLf));
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(header + 1 + kept), added.begin(), added.end());
  }
  CompactIfWasteful();
  return true;
}

}  // namespace zunt::win::profile

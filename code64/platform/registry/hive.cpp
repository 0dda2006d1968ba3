/*
 * Holds a registry hive as a tree of keys and turns it into line-based text and back. Writing
 * walks the tree depth first, parent before children, and reading depends on that order, because
 * each key is hung below a parent that must already exist. Both directions share one escaping
 * scheme, which keeps spaces, backslashes and line ends out of names so that they can serve as
 * separators. Subkeys are owned by their parent, so a key pointer handed out is good until that
 * key or one above it is removed or replaced. Nothing here locks; callers that share a tree must
 * arrange that themselves.
 */
#include "registry/hive.h"

#include "base/text.h"

#include <chrono>
#include <cstdio>

namespace zunt::win::registry {
namespace {

constexpr std::string_view kHeader = "ZUNT-REGISTRY 1";
// FILETIME counts 100 ns ticks from 1601; this is its value at the start of 1970.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

void AppendEscaped(std::string& out, std::u16string_view name) {
  for (char16_t c : name) {
    if (c > 0x20 && c < 0x7F && c != u'%' && c != u'\\') {
      out += static_cast<char>(c);
    } else {
      // Room for '%', four hex digits and the terminating null; a space becomes %0020.
      char buf[6];
      std::snprintf(buf, sizeof buf, "%%%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Refuses raw characters that AppendEscaped would have escaped. After a failure `out` may hold the
// part decoded so far.
bool Unescape(std::string_view text, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '%') {
      if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F || c == '\\') return false;
      out += static_cast<char16_t>(c);
      continue;
    }
    // All four digits must be present: the last one sits at i + 4.
    if (i + 4 >= text.size()) return false;
    unsigned value = 0;
    for (size_t k = 1; k <= 4; ++k) {
      int d = HexDigit(text[i + k]);
      if (d < 0) return false;
      value = value * 16 + static_cast<unsigned>(d);
    }
    out += static_cast<char16_t>(value);
    i += 4;
  }
  return true;
}

bool ParseDecimal(std::string_view text, uint64_t& out) {
  if (text.empty() || text.size() > 20) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// Empty fields are kept, and the parser needs them: the root's line "K 5 " splits into "K", "5"
// and "", and a value without name or data still has four fields. There is at least one field even
// for an empty line.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  for (;;) {
    size_t space = line.find(' ', pos);
    if (space == std::string_view::npos) {
      fields.push_back(line.substr(pos));
      return fields;
    }
    fields.push_back(line.substr(pos, space - pos));
    pos = space + 1;
  }
}

// `path` is one buffer shared by the whole recursion, already escaped; each level appends its part
// and cuts it off again afterwards.
void SerializeKey(const Key& key, std::string& path, std::string& out) {
  out += "K " + std::to_string(key.lastWrite) + " " + path + "\n";
  static const char kHex[] = "0123456789abcdef";
  for (const Value& v : key.values) {
    out += "V " + std::to_string(v.type) + " ";
    AppendEscaped(out, v.name);
    out += ' ';
    for (unsigned char b : v.data) {
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    out += '\n';
  }
  for (const auto& [upper, sub] : key.subkeys) {
    size_t keep = path.size();
    if (!path.empty()) path += '\\';
    AppendEscaped(path, sub->name);
    SerializeKey(*sub, path, out);
    path.resize(keep);
  }
}

}  // namespace

Key* Key::FindSubkey(std::u16string_view name) const {
  auto it = subkeys.find(Upcase(name));
  return it == subkeys.end() ? nullptr : it->second.get();
}

Value* Key::FindValue(std::u16string_view name) {
  for (Value& v : values)
    if (EqualsIgnoreCase(v.name, name)) return &v;
  return nullptr;
}

// The cast is sound because the other overload changes nothing itself.
const Value* Key::FindValue(std::u16string_view name) const { return const_cast<Key*>(this)->FindValue(name); }

// An existing subkey of that name, in whatever case, would be replaced along with its whole
// subtree. The parent's write time moves to `now` too, which ParseHive has to undo.
Key* Key::AddSubkey(std::u16string_view name, uint64_t now) {
  auto key = std::make_unique<Key>();
  key->name = std::u16string(name);
  key->lastWrite = now;
  Key* raw = key.get();
  subkeys[Upcase(name)] = std::move(key);
  lastWrite = now;
  return raw;
}

// Takes the whole subtree with it; a missing name does nothing. The write time is left alone.
void Key::RemoveSubkey(std::u16string_view name) { subkeys.erase(Upcase(name)); }

bool Key::RemoveValue(std::u16string_view name) {
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (EqualsIgnoreCase(it->name, name)) {
      values.erase(it);
      return true;
    }
  }
  return false;
}

// An empty path gives the root itself.
Key* FindKey(Key& root, const std::vector<std::u16string>& path) {
  Key* key = &root;
  for (const auto& part : path) {
    key = key->FindSubkey(part);
    if (!key) return nullptr;
  }
  return key;
}

uint64_t FileTimeNow() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
  return kUnixEpochAsFileTime + static_cast<uint64_t>(ticks);
}

std::string SerializeHive(const Key& root) {
  std::string out(kHeader);
  out += '\n';
  std::string path;
  SerializeKey(root, path, out);
  return out;
}

// The root is emptied before anything is checked, and a failure midway leaves the keys read so
// far, so the tree is usable only after true.
bool ParseHive(std::string_view text, Key& root) {
  root.subkeys.clear();
  root.values.clear();
  root.lastWrite = 0;
  size_t pos = text.find('\n');
  if (pos == std::string_view::npos || text.substr(0, pos) != kHeader) return false;
  ++pos;
  Key* current = nullptr;
  bool sawRoot = false;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) return false;  // a cut file is not a hive
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    auto fields = SplitFields(line);
    if (fields[0] == "K" && fields.size() == 3) {
      uint64_t time = 0;
      if (!ParseDecimal(fields[1], time)) return false;
      if (fields[2].empty()) {
        if (sawRoot) return false;
        sawRoot = true;
        current = &root;
      } else {
        // The root's record must precede all others.
        if (!sawRoot) return false;
        Key* parent = &root;
        std::string_view path = fields[2];
        std::u16string name;
        for (;;) {
          size_t sep = path.find('\\');
          // Without a separator `sep` is npos and the substring is the whole rest, the new key's
          // own name. The components before it must name existing keys.
          if (!Unescape(path.substr(0, sep), name) || name.empty()) return false;
          if (sep == std::string_view::npos) break;
          parent = parent->FindSubkey(name);
          if (!parent) return false;
          path.remove_prefix(sep + 1);
        }
        if (parent->FindSubkey(name)) return false;
        // AddSubkey stamps the parent with the child's time; the parent's own time from the file
        // is put back.
        uint64_t parentTime = parent->lastWrite;
        current = parent->AddSubkey(name, time);
        parent->lastWrite = parentTime;
      }
      current->lastWrite = time;
    } else if (fields[0] == "V" && fields.size() == 4 && current) {
      uint64_t type = 0;
      Value v;
      if (!ParseDecimal(fields[1], type) || type > 0xFFFFFFFFu || !Unescape(fields[2], v.name)) return false;
      v.type = static_cast<DWORD>(type);
      std::string_view hex = fields[3];
      if (hex.size() % 2) return false;
      v.data.reserve(hex.size() / 2);
      for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        v.data += static_cast<char>(hi * 16 + lo);
      }
      // Names that differ only in case count as duplicates.
      if (current->FindValue(v.name)) return false;
      current->values.push_back(std::move(v));
    } else {
      return false;
    }
  }
  // A header with no root record is not a hive.
  return sawRoot;
}

}  // namespace zunt::win::registry

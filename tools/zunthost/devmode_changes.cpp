/*
 * Compares two device modes of the driver and words each difference as a line of text. The layout
 * comes from the private header's fields and the static item table, merged and sorted by offset.
 * Each member is read from both buffers as text, and the two texts are compared. The bytes of the
 * members read are marked on the way, so a second pass can report differing bytes that belong to
 * none of them; those ranges therefore follow all member lines.
 */
#include "devmode_changes.h"

#include "zunt/devmode/devmode_record.h"
#include "zunt/items/item_records.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace zunthost {
namespace {

// A member of the stored section: where it lies and how its value reads.
struct Member {
  std::size_t at = 0;
  std::size_t size = 0;
  std::uint32_t valueType = 0;
  std::string name;
};

// The private header's fields that no item stands for.
std::vector<Member> HeaderMembers() {
  // Offsets count from the start of the whole record, so the signature's place within
  // PrivateDevmode is moved up by the public part's size.
  return {{kDmPublicSize + offsetof(PrivateDevmode, signature), 4, kValueNarrowString, "signature"},
          {kDmModelWordAt, 4, kValueUnsigned32, "modelWord"},
          {kDmPrivateSizeAt, 4, kValueUnsigned32, "privateSize"},
          {kDmPrivateVersionAt, 4, kValueUnsigned32, "privateVersion"},
          {kDmSectionStartAt[0], 2, kValueUnsigned16, "sectionStart[0]"},
          {kDmSectionStartAt[1], 2, kValueUnsigned16, "sectionStart[1]"},
          {kDmSectionStartAt[2], 2, kValueUnsigned16, "sectionStart[2]"}};
}

std::vector<Member> StoredMembers() {
  std::vector<Member> members = HeaderMembers();
  const StaticItemTable& staticTable = ItmStaticTable();
  for (std::int64_t i = 0; i < staticTable.count; ++i) {
    const StaticItemRow& row = staticTable.rows[i];
    if (ItmTypeSection(row.type) != 1 || row.offset < 0) continue;
    Member m;
    m.at = static_cast<std::size_t>(row.offset);
    m.size = ItmTypeSize(row.type);
    m.valueType = ItmTypeValueType(row.type);
    // A member without bytes or reaching past the stored section is dropped, so no later read runs
    // beyond that section.
    if (m.size == 0 || m.at + m.size > kDmStoredSectionSize) continue;
    std::string key;
    for (const WCHAR* c = row.memberKey; c && *c; ++c) key.push_back(static_cast<char>(*c));  // ASCII keys
    m.name = key.empty() ? "item " + std::to_string(row.id) : key + " (item " + std::to_string(row.id) + ")";
    members.push_back(std::move(m));
  }
  // Table order need not be offset order. The stable sort keeps members at the same offset in the
  // order they were added, header fields before items.
  std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.at < b.at; });
  return members;
}

// Reads little-endian, from the highest byte down: 58 02 gives 0x0258, or 600. At most the first 8
// bytes count.
std::uint64_t Number(const std::uint8_t* p, std::size_t size) {
  std::uint64_t v = 0;
  for (std::size_t i = std::min<std::size_t>(size, 8); i-- > 0;) v = v << 8 | p[i];
  return v;
}

std::string Quoted(std::string text) {
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Quotes and backslashes are escaped too, so the closing quote stays unmistakable. Bytes from
    // 0x80 up pass unchanged, which keeps UTF-8 text whole.
    if (u < 0x20 || u == 0x7F || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The member's value as text; `changed` tells whether it differs between the two.
std::string ValueText(const Member& m, const std::uint8_t* p) {
  switch (m.valueType) {
    case kValueSigned8: return std::to_string(static_cast<std::int8_t>(p[0]));
    // The cast to the member's own width brings the sign back: FF FF is read as 65535 and becomes
    // -1.
    case kValueSigned16: return std::to_string(static_cast<std::int16_t>(Number(p, 2)));
    case kValue32: return std::to_string(static_cast<std::int32_t>(Number(p, 4)));
    case kValueNarrowString: {
      std::string s;
      // A string that fills its field has no terminator, so the size also ends the loop. Bytes
      // after a terminator do not enter the text.
      for (std::size_t i = 0; i < m.size && p[i]; ++i) s.push_back(static_cast<char>(p[i]));
      return Quoted(s);
    }
    case kValueWideString: {
      // UTF-16 to UTF-8, unpaired surrogates as U+FFFD.
      std::string s;
      for (std::size_t i = 0; i + 1 < m.size;) {
        std::uint32_t c = static_cast<std::uint32_t>(Number(p + i, 2));
        i += 2;
        if (c == 0) break;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < m.size) {
          const auto low = static_cast<std::uint32_t>(Number(p + i, 2));
          // The second unit is consumed only when it completes the pair; otherwise it is read
          // again as a character of its own. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
          if (low >= 0xDC00 && low < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
          } else {
            c = 0xFFFD;
          }
        } else if (c >= 0xD800 && c < 0xE000) {
          c = 0xFFFD;
        }
        if (c < 0x80) {
          s.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
          s.push_back(static_cast<char>(0xC0 | c >> 6));
          s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
          s.push_back(static_cast<char>(0xE0 | c >> 12));
          s.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
          s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
          s.push_back(static_cast<char>(0xF0 | c >> 18));
          s.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
          s.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
          s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
      }
      return Quoted(s);
    }
    default:
      // The distance from kValueFirstBit is the bit's number: with kValueFirstBit + 2, a value of
      // 5 gives 1.
      if (m.valueType >= kValueFirstBit && m.valueType <= kValueLastBit)
        return std::to_string(Number(p, m.size) >> (m.valueType - kValueFirstBit) & 1);
      if (m.size <= 8) return std::to_string(Number(p, m.size));
      std::string hex;
      for (std::size_t i = 0; i < m.size; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", p[i]);
        hex += two;
      }
      return hex;
  }
}

}  // namespace

std::vector<std::string> DevmodeChanges(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) {
  // The shortest of the three lengths bounds every read below, so either buffer may be short or
  // empty.
  const std::size_t size = std::min({before.size(), after.size(), kDmStoredSectionSize});
  std::vector<bool> covered(size, false);
  std::vector<std::string> lines;
  for (const Member& m : StoredMembers()) {
    // A member cut off by the end stays unmarked, which leaves its remaining bytes to the second
    // pass.
    if (m.at + m.size > size) continue;
    // Marked whether changed or not. Members may share bytes, as bits of one word do, and each is
    // still compared by itself.
    for (std::size_t i = m.at; i < m.at + m.size; ++i) covered[i] = true;
    const std::string old = ValueText(m, before.data() + m.at), now = ValueText(m, after.data() + m.at);
    if (old != now) lines.push_back(m.name + ": " + old + " -> " + now);
  }
  for (std::size_t i = 0; i < size;) {
    if (covered[i] || before[i] == after[i]) {
      ++i;
      continue;
    }
    // The run stops at the first equal or covered byte, and `end` lies one past it: differences at
    // 10, 11 and 12 give end 13 and "bytes 10-12".
    std::size_t end = i + 1;
    while (end < size && !covered[end] && before[end] != after[end]) ++end;
    lines.push_back("bytes " + std::to_string(i) + "-" + std::to_string(end - 1) + ": changed");
    i = end;
  }
  return lines;
}

}  // namespace zunthost

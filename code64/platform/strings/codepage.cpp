// Code-page tables. Windows-1252 is small enough to spell out; the 932 tables are built
// once per process from the host's iconv "CP932" converter, which carries the same table
// as Windows (NEC and IBM extensions included), so conversions themselves need no iconv
// state and are safe from any thread.
#include "strings/codepage.h"

#include "base/machine.h"
#include "base/text.h"
#include "host/generations.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zunt::win {
namespace {

// 0x80..0x9F of Windows-1252. The five bytes Windows leaves undefined map to the C1
// control with the same value, as Windows' own table does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int Cp1252Encode(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (size_t i = 0; i < kCp1252High.size(); ++i)
    if (kCp1252High[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

constexpr char16_t kCp932Default = 0x30FB;  // what Windows gives for an unmapped 932 sequence

bool IsCp932Lead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsCp932Trail(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Single bytes of Windows' 932 that are not ASCII or half-width katakana.
char16_t Cp932Single(unsigned b) {
  if (b < 0x80) return static_cast<char16_t>(b);
  if (b == 0x80) return 0x0080;
  if (b == 0xA0) return 0xF8F0;
  if (b >= 0xA1 && b <= 0xDF) return static_cast<char16_t>(0xFF61 + (b - 0xA1));
  if (b >= 0xFD) return static_cast<char16_t>(0xF8F1 + (b - 0xFD));
  return 0;  // lead byte
}

struct Cp932Tables {
  std::vector<char16_t> decode;   // index (lead << 8 | trail) -> UTF-16, 0 when unmapped
  std::vector<uint16_t> encode;   // UTF-16 -> bytes (one byte < 0x100), 0 when unmapped
  bool ok = false;
};

struct IconvCloser {
  void operator()(iconv_t* cd) const {
    iconv_close(*cd);
    delete cd;
  }
};
using IconvPtr = std::unique_ptr<iconv_t, IconvCloser>;

IconvPtr OpenIconv(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return IconvPtr(new iconv_t(cd));
}

// Converts one short sequence; returns the bytes produced, or empty when iconv refuses.
std::string IconvOne(iconv_t cd, const char* in, size_t inSize) {
  char outBuf[8];
  char* src = const_cast<char*>(in);
  char* dst = outBuf;
  size_t srcLeft = inSize, dstLeft = sizeof(outBuf);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0) return {};
  return std::string(outBuf, dst - outBuf);
}

const Cp932Tables& Cp932() {
  static Cp932Tables tables;
  static std::once_flag once;
  std::call_once(once, [] {
    IconvPtr toWide = OpenIconv("UTF-16LE", "CP932");
    IconvPtr fromWide = OpenIconv("CP932", "UTF-16LE");
    if (!toWide || !fromWide) return;
    tables.decode.assign(0x10000, 0);
    tables.encode.assign(0x10000, 0);
    for (unsigned b = 0; b < 0x100; ++b) {
      if (IsCp932Lead(b)) continue;
      tables.encode[Cp932Single(b)] = static_cast<uint16_t>(b);
    }
    std::vector<char16_t> mapped;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsCp932Lead(lead)) continue;
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (!IsCp932Trail(trail)) continue;
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        std::string wide = IconvOne(*toWide, pair, 2);
        if (wide.size() != 2) continue;
        char16_t c = static_cast<char16_t>(static_cast<uint8_t>(wide[0]) | (static_cast<uint8_t>(wide[1]) << 8));
        tables.decode[(lead << 8) | trail] = c;
        mapped.push_back(c);
      }
    }
    // Several byte pairs can decode to one character (NEC and IBM rows); the encoder's
    // choice is iconv's, which is Windows' preferred form. Best-fit answers (a character
    // that would not decode back) are not taken.
    for (char16_t c : mapped) {
      if (tables.encode[c]) continue;
      const char unit[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
      std::string bytes = IconvOne(*fromWide, unit, 2);
      if (bytes.size() != 2) continue;
      unsigned code = (static_cast<uint8_t>(bytes[0]) << 8) | static_cast<uint8_t>(bytes[1]);
      if (tables.decode[code] == c) tables.encode[c] = static_cast<uint16_t>(code);
    }
    tables.ok = true;
  });
  return tables;
}

bool DecodeCp932(std::string_view in, std::u16string& out, bool strict) {
  const Cp932Tables& t = Cp932();
  if (!t.ok) return false;
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    unsigned b = static_cast<uint8_t>(in[i]);
    if (!IsCp932Lead(b)) {
      out.push_back(Cp932Single(b));
      continue;
    }
    // A lead byte whose next byte cannot be a trail byte stands alone, so a truncated
    // character never swallows the ASCII byte after it.
    if (i + 1 < in.size() && IsCp932Trail(static_cast<uint8_t>(in[i + 1]))) {
      char16_t c = t.decode[(b << 8) | static_cast<uint8_t>(in[i + 1])];
      ++i;
      if (c == 0) {
        if (strict) return false;
        c = kCp932Default;
      }
      out.push_back(c);
      continue;
    }
    if (strict) return false;
    out.push_back(kCp932Default);
  }
  return true;
}

}  // namespace

UINT AnsiCodePage() {
  // Asked for nearly every string converted: kept per thread while the machine's settings
  // counter stands still (the counter is read before the setting, so a change between the
  // two is read again at the next call).
  thread_local std::optional<GenerationStamp> stamp;
  thread_local UINT kept = 1252;
  const std::optional<GenerationStamp> now = ReadGeneration(Generation::MachineSettings);
  if (now && now == stamp) return kept;
  kept = MachineSettingInt("acp", 1252) == 932 ? 932 : 1252;
  stamp = now;
  return kept;
}

bool IsAnsiAlias(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP;
}

bool IsAscii(std::string_view text) {
  unsigned char any = 0;
  for (const char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

bool IsAscii(std::u16string_view text) {
  char16_t any = 0;
  for (const char16_t c : text) any |= c;
  return any < 0x80;
}

UINT ResolveCodePage(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
      return AnsiCodePage();
    case 1252:
    case 932:
    case CP_UTF8:
      return codePage;
    default:
      return 0;
  }
}

bool IsKnownCodePage(UINT codePage) { return ResolveCodePage(codePage) != 0; }

bool IsLeadByteIn(UINT codePage, BYTE byte) { return ResolveCodePage(codePage) == 932 && IsCp932Lead(byte); }

bool CodePageToWide(UINT codePage, std::string_view in, std::u16string& out, bool strict) {
  // The machine's page is asked for only when the text needs it: nearly every text is
  // ASCII, and asking costs a look at the machine.
  if (IsAnsiAlias(codePage) && IsAscii(in)) {
    out.assign(in.begin(), in.end());
    return true;
  }
  switch (ResolveCodePage(codePage)) {
    case 1252:
      out.clear();
      out.reserve(in.size());
      for (char ch : in) {
        unsigned b = static_cast<uint8_t>(ch);
        out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
      }
      return true;
    case 932:
      return DecodeCp932(in, out, strict);
    case CP_UTF8:
      if (Utf8ToUtf16(in, out)) return true;
      if (strict) return false;
      out = ToUtf16(in);
      return true;
    default:
      return false;
  }
}

bool WideToCodePage(UINT codePage, std::u16string_view in, std::string& out, bool* usedDefault,
                    std::string_view defaultChar, bool strict) {
  if (usedDefault) *usedDefault = false;
  if (IsAnsiAlias(codePage) && IsAscii(in)) {
    out.assign(in.begin(), in.end());
    return true;
  }
  UINT cp = ResolveCodePage(codePage);
  if (cp == CP_UTF8) {
    if (Utf16ToUtf8(in, out)) return true;
    if (strict) return false;
    out = ToUtf8(in);
    return true;
  }
  if (cp == 0) return false;
  const Cp932Tables* t = nullptr;
  if (cp == 932) {
    t = &Cp932();
    if (!t->ok) return false;
  }
  if (defaultChar.empty()) defaultChar = "?";
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char16_t c = in[i];
    int code = -1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      ++i;  // a pair is one character, and neither page has any beyond the BMP
    } else if (cp == 1252) {
      code = Cp1252Encode(c);
    } else {
      code = t->encode[c];
      if (code == 0 && c != 0) code = -1;
    }
    if (code < 0) {
      out.append(defaultChar);
      if (usedDefault) *usedDefault = true;
    } else if (code > 0xFF) {
      out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    } else {
      out.push_back(static_cast<char>(code));
    }
  }
  return true;
}

bool AnsiToWide(std::string_view in, std::u16string& out) { return CodePageToWide(CP_ACP, in, out); }

bool WideToAnsi(std::u16string_view in, std::string& out, bool* usedDefault) {
  return WideToCodePage(CP_ACP, in, out, usedDefault);
}

std::u16string AnsiToWide(std::string_view in) {
  std::u16string out;
  AnsiToWide(in, out);
  return out;
}

std::string WideToAnsi(std::u16string_view in) {
  std::string out;
  WideToAnsi(in, out);
  return out;
}

}  // namespace zunt::win

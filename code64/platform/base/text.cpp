/*
 * Converts between UTF-16 and UTF-8 and folds case for comparing names. Both directions run
 * through one converter each, whose strict flag decides whether bad input stops the conversion or
 * becomes U+FFFD. Case folding maps one UTF-16 unit to one unit and ignores locale, so lengths
 * never change and both comparisons can walk their inputs by index.
 */
#include "base/text.h"

namespace zunt::win {

size_t WideLength(const WCHAR* s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

std::u16string_view WideView(const WCHAR* s) { return s ? std::u16string_view(s, WideLength(s)) : std::u16string_view(); }

namespace {

// Writes one code point in one to four bytes, lead byte first, six bits in each following byte.
// U+20AC becomes E2 82 AC. The caller must already have replaced surrogates.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool ConvertToUtf8(std::u16string_view in, std::string& out, bool strict) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    // A high surrogate counts only with a low one right after it. D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600, and the extra increment skips the second unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A strict failure leaves the part converted so far in the output, so callers must go by the
      // result.
      if (strict) return false;
      c = 0xFFFD;
    }
    AppendUtf8(c, out);
  }
  return true;
}

bool ConvertToUtf16(std::string_view in, std::u16string& out, bool strict) {
  out.clear();
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    char32_t cp;
    size_t extra;
    if (b < 0x80) {
      cp = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      extra = 3;
    } else {
      // A stray continuation byte, or a lead byte of F8 and above, cannot start a sequence.
      if (strict) return false;
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    // The whole sequence must fit in the input before its continuation bytes are read.
    bool ok = i + extra < in.size() || extra == 0;
    for (size_t k = 1; ok && k <= extra; ++k) {
      unsigned char cb = static_cast<unsigned char>(in[i + k]);
      if ((cb & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (cb & 0x3F);
    }
    // Smallest code point allowed for each count of continuation bytes. It rejects overlong forms:
    // C0 AF decodes to 0x2F, below 0x80.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      if (strict) return false;
      out.push_back(u'\uFFFD');
      // Only the lead byte is skipped, so decoding resumes at the next byte. E2 82 41 yields two
      // U+FFFD and then 'A', without losing the letter.
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace

bool Utf16ToUtf8(std::u16string_view in, std::string& out) { return ConvertToUtf8(in, out, true); }
bool Utf8ToUtf16(std::string_view in, std::u16string& out) { return ConvertToUtf16(in, out, true); }
std::string ToUtf8(std::u16string_view in) {
  std::string out;
  ConvertToUtf8(in, out, false);
  return out;
}
std::u16string ToUtf16(std::string_view in) {
  std::u16string out;
  ConvertToUtf16(in, out, false);
  return out;
}

char16_t UpcaseChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  // F7 is the division sign, which has no upper case although it sits among the letters.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs: upper at even code points, except the odd-based runs.
    bool oddBased = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddBased) return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
    // These have no partner next to them; the parity rule below would turn 0x131 into 0x130 and
    // 0x149 into 0x148.
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
  }
  // Final sigma (0x3C2) stays as it is, since subtracting 0x20 would give 0x3A2, which is no
  // letter.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);
  return c;
}

std::u16string Upcase(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = UpcaseChar(c);
  return out;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char16_t x = a[i], y = b[i];
    // Names compared are mostly the same text in the same case: only characters that
    // differ are folded.
    if (x == y) continue;
    // Two ASCII units match only if they differ in bit 0x20 alone and are letters. The range test
    // keeps '[' and '{' apart, which also differ by just 0x20.
    if ((x | y) < 0x80) {
      const char16_t lower = x | 0x20;
      if ((x ^ y) != 0x20 || lower < u'a' || lower > u'z') return false;
    } else if (UpcaseChar(x) != UpcaseChar(y)) {
      return false;
    }
  }
  return true;
}

int CompareIgnoreCase(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    char16_t x = UpcaseChar(a[i]), y = UpcaseChar(b[i]);
    // Order follows the upcased unit's number, so '_' (0x5F) sorts after every ASCII letter.
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace zunt::win

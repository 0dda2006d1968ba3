// The printf engine. It never writes past its limit however large a width or precision
// is, and it has no %n: a format from a resource or a file cannot make it store anything.
#include "strings/format.h"

#include "base/text.h"
#include "strings/codepage.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zunt::win {
namespace {

// Collects up to `limit` characters and notes whether anything did not fit.
class Sink {
 public:
  // out_ is the caller's string, held by reference, and its size is the running count of what was
  // kept. Clearing it first makes the rule out_.size() <= limit_ true from the start, and every
  // append below keeps it true.
  Sink(std::u16string& out, size_t limit) : out_(out), limit_(limit) { out_.clear(); }
  void Put(char16_t c) {
    if (out_.size() < limit_) out_.push_back(c);
    else full_ = true;
  }
  void Put(std::u16string_view s) {
    // This cannot wrap below zero, because out_ never grows past limit_.
    size_t room = limit_ - out_.size();
    if (s.size() > room) {
      full_ = true;
      s = s.substr(0, room);
    }
    out_.append(s);
  }
  void Repeat(char16_t c, size_t count) {
    size_t room = limit_ - out_.size();
    if (count > room) {
      full_ = true;
      count = room;
    }
    out_.append(count, c);
  }
  bool Complete() const { return !full_; }

 private:
  std::u16string& out_;
  size_t limit_;
  // Once set it stays set, so a single dropped character anywhere makes the whole result
  // incomplete.
  bool full_ = false;
};

enum class Size { Default, Short, Long, LongLong, Wide };

struct Spec {
  bool left = false, zero = false, plus = false, space = false, alternate = false;
  int width = 0;
  int precision = -1;  // -1: none
  Size size = Size::Default;
};

// Reads a decimal number, saturating instead of overflowing.
int ReadNumber(const WCHAR*& p) {
  // The wider type holds INT_MAX * 10 + 9, so clamping after each digit is enough. With no digits
  // the result is 0, which is how "%.s" gets precision 0, and p is left on the first character
  // that is not a digit.
  long long n = 0;
  while (*p >= u'0' && *p <= u'9') {
    n = n * 10 + (*p - u'0');
    if (n > INT_MAX) n = INT_MAX;
    ++p;
  }
  return static_cast<int>(n);
}

// Fills with spaces only. Zero filling is done in PutInteger, so the '0' flag has no effect on
// strings and characters. Text longer than the width is never shortened here.
void Pad(Sink& sink, const Spec& spec, std::u16string_view body) {
  size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
  size_t fill = width > body.size() ? width - body.size() : 0;
  if (!spec.left) sink.Repeat(u' ', fill);
  sink.Put(body);
  if (spec.left) sink.Repeat(u' ', fill);
}

// The sign comes apart from the magnitude, so one digit loop serves signed and unsigned values of
// every size.
void PutInteger(Sink& sink, const Spec& spec, uint64_t magnitude, bool negative, unsigned base, bool upper,
                char16_t conversion) {
  const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::u16string digits;
  // Digits come out lowest first, hence the insert at the front. A zero magnitude yields no digits
  // at all; the minimum of 1 below is what turns it into "0".
  for (uint64_t v = magnitude; v != 0; v /= base) digits.insert(digits.begin(), static_cast<char16_t>(digitSet[v % base]));
  // Precision is the least number of digits; a zero with precision 0 prints nothing.
  size_t minDigits = spec.precision >= 0 ? static_cast<size_t>(spec.precision) : 1;
  if (spec.precision > 1024) minDigits = 1024;  // the sink cuts anything longer anyway
  if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), u'0');

  std::u16string prefix;
  if (negative) prefix = u"-";
  else if ((conversion == u'd' || conversion == u'i') && spec.plus) prefix = u"+";
  else if ((conversion == u'd' || conversion == u'i') && spec.space) prefix = u" ";
  // A zero gets no base prefix. The test also guarantees that digits is not empty when digits[0]
  // is read. In octal, 8 becomes "010", while "%#.3o" already has a leading zero from the
  // precision and gets no second one.
  if (spec.alternate && magnitude != 0) {
    if (base == 16) prefix += upper ? u"0X" : u"0x";
    else if (base == 8 && digits[0] != u'0') digits.insert(digits.begin(), u'0');
  }

  size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
  size_t length = prefix.size() + digits.size();
  // The zeros go between prefix and digits: "%06d" of -42 has length 3, so it writes "-", three
  // zeros, then "42", giving "-00042". Left alignment or an explicit precision turns this off and
  // the field is filled with spaces.
  if (spec.zero && !spec.left && spec.precision < 0 && width > length) {
    sink.Put(prefix);
    sink.Repeat(u'0', width - length);
    sink.Put(digits);
    return;
  }
  Pad(sink, spec, prefix + digits);
}

std::u16string NarrowText(const char* s, int precision) {
  size_t n = 0;
  // Precision counts bytes of the narrow text, as the CRT does.
  while (s[n] && (precision < 0 || n < static_cast<size_t>(precision))) ++n;
  return AnsiToWide(std::string_view(s, n));
}

std::u16string WideText(const WCHAR* s, int precision) {
  size_t n = 0;
  while (s[n] && (precision < 0 || n < static_cast<size_t>(precision))) ++n;
  return std::u16string(s, n);
}

}  // namespace

bool FormatWide(const WCHAR* format, va_list args, PlainStrings plain, size_t limit, std::u16string& out) {
  Sink sink(out, limit);
  va_list ap;
  // Arguments are read from a copy, so the caller's list keeps its position and stays the caller's
  // to end.
  va_copy(ap, args);
  // There is no step in the loop header because each branch moves p past what it has used.
  for (const WCHAR* p = format; *p;) {
    if (*p != u'%') {
      sink.Put(*p++);
      continue;
    }
    ++p;
    Spec spec;
    // Flags may come in any order and may repeat. A '0' here is a flag, so a width can only begin
    // with 1 to 9.
    for (;; ++p) {
      if (*p == u'-') spec.left = true;
      else if (*p == u'0') spec.zero = true;
      else if (*p == u'+') spec.plus = true;
      else if (*p == u' ') spec.space = true;
      else if (*p == u'#') spec.alternate = true;
      else break;
    }
    // The order of the va_arg calls is part of the contract: width first, then precision, then the
    // value. A width of -8 means left-aligned in 8 columns, and INT_MIN is mapped to INT_MAX
    // because negating it would overflow.
    if (*p == u'*') {
      int w = va_arg(ap, int);
      if (w < 0) {
        spec.left = true;
        w = w == INT_MIN ? INT_MAX : -w;
      }
      spec.width = w;
      ++p;
    } else {
      spec.width = ReadNumber(p);
    }
    if (*p == u'.') {
      ++p;
      if (*p == u'*') {
        int prec = va_arg(ap, int);
        // A negative '*' precision counts as none given, so the whole string or the default digits
        // are printed.
        spec.precision = prec < 0 ? -1 : prec;
        ++p;
      } else {
        spec.precision = ReadNumber(p);
      }
    }
    // Longer prefixes must be tested before their own beginnings: I64 and I32 before a bare I, and
    // ll before l. Otherwise the rest of the prefix would be taken for the conversion.
    if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      spec.size = Size::LongLong;
      p += 3;
    } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
      spec.size = Size::Long;
      p += 3;
    } else if (p[0] == u'I') {
      spec.size = Size::LongLong;  // size_t / ptrdiff_t on x64
      ++p;
    } else if (p[0] == u'l' && p[1] == u'l') {
      spec.size = Size::LongLong;
      p += 2;
    } else if (p[0] == u'l') {
      spec.size = Size::Long;
      ++p;
    } else if (p[0] == u'h') {
      spec.size = Size::Short;
      ++p;
    } else if (p[0] == u'w') {
      spec.size = Size::Wide;
      ++p;
    }

    const char16_t conversion = *p;
    // The format ended inside a specification. Nothing is printed for it, and stopping here keeps
    // p from moving past the terminator.
    if (!conversion) break;
    ++p;
    switch (conversion) {
      case u'd':
      case u'i': {
        int64_t v;
        // A short is passed through "..." as an int, so it is read as an int and then narrowed:
        // 40000 with %hd prints -25536.
        if (spec.size == Size::LongLong) v = va_arg(ap, long long);
        else if (spec.size == Size::Short) v = static_cast<int16_t>(va_arg(ap, int));
        else v = va_arg(ap, int32_t);  // `long` of Windows code is 32 bits
        // Negating in unsigned arithmetic gives the right magnitude even for the smallest int64_t,
        // whose negation does not fit the signed type.
        uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        PutInteger(sink, spec, magnitude, v < 0, 10, false, conversion);
        break;
      }
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        uint64_t v;
        if (spec.size == Size::LongLong) v = va_arg(ap, unsigned long long);
        else if (spec.size == Size::Short) v = static_cast<uint16_t>(va_arg(ap, unsigned));
        else v = va_arg(ap, uint32_t);
        unsigned base = conversion == u'u' ? 10 : conversion == u'o' ? 8 : 16;
        PutInteger(sink, spec, v, false, base, conversion == u'X', conversion);
        break;
      }
      case u'p': {
        Spec pointer = spec;
        // Gives 16 upper-case digits without a prefix, so 0x1234 prints as 0000000000001234. As a
        // precision is now set, the '0' flag no longer matters.
        pointer.precision = 16;
        pointer.alternate = false;
        PutInteger(sink, pointer, reinterpret_cast<uintptr_t>(va_arg(ap, void*)), false, 16, true, conversion);
        break;
      }
      case u'c':
      case u'C': {
        int v = va_arg(ap, int);
        // l and w force wide, h forces narrow. Otherwise the lower-case letter follows `plain` and
        // the capital takes the opposite: %c is wide and %C narrow for the W functions, and the
        // reverse for the A functions. The string case below uses the same rule.
        bool wide = spec.size == Size::Long || spec.size == Size::Wide ||
                    (spec.size != Size::Short && ((conversion == u'c') == (plain == PlainStrings::Wide)));
        std::u16string text;
        if (wide) {
          // A zero character is kept and counted like any other, so the output can contain a
          // terminator before its end.
          text.push_back(static_cast<char16_t>(v));
        } else {
          char byte = static_cast<char>(v);
          text = AnsiToWide(std::string_view(&byte, 1));
        }
        Pad(sink, spec, text);
        break;
      }
      case u's':
      case u'S': {
        bool wide = spec.size == Size::Long || spec.size == Size::Wide ||
                    (spec.size != Size::Short && ((conversion == u's') == (plain == PlainStrings::Wide)));
        std::u16string text;
        if (wide) {
          const WCHAR* s = va_arg(ap, const WCHAR*);
          // The precision applies to the substitute text as well: a null pointer with "%.3s"
          // prints "(nu".
          text = s ? WideText(s, spec.precision) : WideText(u"(null)", spec.precision);
        } else {
          const char* s = va_arg(ap, const char*);
          text = NarrowText(s ? s : "(null)", spec.precision);
        }
        Pad(sink, spec, text);
        break;
      }
      default:
        // ZUNT-DEPARTURE: no %n (a format from a resource or a file must not store
        // anything); '%%' and any unknown conversion (%n among them) print the character.
        sink.Put(conversion);
        break;
    }
  }
  va_end(ap);
  return sink.Complete();
}

}  // namespace zunt::win

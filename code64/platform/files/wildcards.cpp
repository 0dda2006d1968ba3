/*
 * Matches names by turning the pattern into elements that already know their neighbours, then
 * testing element and name positions recursively. Compile settles from the following character
 * which form a star or dot takes, so Matcher looks at one element at a time. Results are
 * remembered per position pair, which keeps patterns with several stars from retrying the same
 * tails.
 */
#include "files/wildcards.h"

#include "base/text.h"

#include <vector>

namespace zunt::win {
namespace {

enum class Token { Literal, Star, DosStar, DosQm, DosDot };
struct Element {
  Token token;
  char16_t c;
};

std::vector<Element> Compile(std::u16string_view p) {
  std::vector<Element> out;
  for (size_t i = 0; i < p.size(); ++i) {
    char16_t c = p[i];
    bool last = i + 1 == p.size();
    char16_t next = last ? 0 : p[i + 1];
    if (c == u'?') out.push_back({Token::DosQm, 0});
    else if (c == u'*') out.push_back({next == u'.' ? Token::DosStar : Token::Star, 0});
    else if (c == u'.' && (last || next == u'?' || next == u'*')) out.push_back({Token::DosDot, 0});
    else out.push_back({Token::Literal, UpcaseChar(c)});
  }
  return out;
}

class Matcher {
 public:
  Matcher(std::vector<Element> pattern, std::u16string name)
      : p_(std::move(pattern)), n_(std::move(name)), memo_((p_.size() + 1) * (n_.size() + 1), -1) {
    lastDot_ = n_.find_last_of(u'.');
  }
  // Answers whether elements from i on match the name from j on; -1 in the table marks a pair not
  // yet tried. Compute only moves on to i + 1, so it can't come back to the pair being worked out.
  bool Match(size_t i, size_t j) {
    int8_t& m = memo_[i * (n_.size() + 1) + j];
    if (m < 0) m = Compute(i, j) ? 1 : 0;
    return m == 1;
  }

 private:
  bool Compute(size_t i, size_t j) {
    if (i == p_.size()) return j == n_.size();
    const Element& e = p_[i];
    bool end = j == n_.size();
    switch (e.token) {
      case Token::Literal:
        return !end && UpcaseChar(n_[j]) == e.c && Match(i + 1, j + 1);
      case Token::Star:
        for (size_t k = j; k <= n_.size(); ++k)
          if (Match(i + 1, k)) return true;
        return false;
      case Token::DosStar: {
        // Consumes characters up to, but not past, the name's last '.'.
        size_t limit = lastDot_ == std::u16string::npos ? n_.size() : (lastDot_ >= j ? lastDot_ : j);
        for (size_t k = j; k <= limit; ++k)
          if (Match(i + 1, k)) return true;
        return false;
      }
      case Token::DosQm:
        if (end || n_[j] == u'.') return Match(i + 1, j);
        return Match(i + 1, j + 1);
      case Token::DosDot:
        if (end) return Match(i + 1, j);
        return n_[j] == u'.' && Match(i + 1, j + 1);
    }
    return false;
  }

  std::vector<Element> p_;
  std::u16string n_;
  std::vector<int8_t> memo_;
  size_t lastDot_;
};

}  // namespace

bool WildcardMatch(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*" || pattern == u"*.*") return true;
  Matcher m(Compile(pattern), std::u16string(name));
  return m.Match(0, 0);
}

}  // namespace zunt::win

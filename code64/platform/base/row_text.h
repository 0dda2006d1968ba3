// Internal: a text kept inside a row of a constant table instead of pointed to, so the
// table holds no address. A library's table of addresses is written by the loader at
// every process's start (each page of it a fault); a table of row texts stays in the
// read-only data, untouched until read.
#pragma once

#include <cstddef>
#include <string_view>

namespace zunt::win {

template <typename Char, std::size_t Capacity>
struct RowText {
  Char chars[Capacity]{};

  // From a literal; one longer than the row has room for fails the build.
  template <std::size_t N>
  consteval RowText(const Char (&text)[N]) {
    static_assert(N <= Capacity, "the text is longer than the row's room for it");
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }

  constexpr const Char* c_str() const { return chars; }
  constexpr std::basic_string_view<Char> view() const { return chars; }
};

}  // namespace zunt::win

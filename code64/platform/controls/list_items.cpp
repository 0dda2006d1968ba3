// List items.
#include "controls/list_items.h"

#include "base/text.h"

#include <algorithm>

namespace zunt::win::ctl {

// Stores, searches and reads back list rows whose LPARAM is either a string pointer or a raw
// value, as hasStrings decides. A position of -1 appends, or in a sorted list of strings goes by
// case-insensitive order, after equal entries. Other positions outside 0 to Count() are refused
// with -1, as are bad indexes when reading.
int ItemList::Insert(INT_PTR at, LPARAM value) {
  ListItem item;
  if (hasStrings) item.text = value ? WideString(reinterpret_cast<LPCWSTR>(value)) : u"";
  else item.data = static_cast<ULONG_PTR>(value);
  if (sorted && hasStrings && at == -1) {
    const auto it = std::upper_bound(items.begin(), items.end(), item, [](const ListItem& a, const ListItem& b) {
      return CompareIgnoreCase(a.text, b.text) < 0;
    });
    const int index = static_cast<int>(it - items.begin());
    items.insert(it, std::move(item));
    return index;
  }
  if (at == -1) at = Count();
  if (at < 0 || at > Count()) return -1;
  items.insert(items.begin() + at, std::move(item));
  return static_cast<int>(at);
}

int ItemList::Find(INT_PTR after, LPARAM value, bool exact) const {
  const int n = Count();
  if (n == 0) return -1;
  const int start = Valid(after) ? static_cast<int>(after) + 1 : 0;
  for (int k = 0; k < n; ++k) {
    // The modulo wraps the search: with n = 5 and after = 3, start is 4 and the order is 4, 0, 1,
    // 2, 3, so the row at after is tried last.
    const int i = (start + k) % n;
    if (!hasStrings) {
      if (items[i].data == static_cast<ULONG_PTR>(value)) return i;
      continue;
    }
    const std::u16string_view wanted = value ? WideView(reinterpret_cast<LPCWSTR>(value)) : std::u16string_view{};
    const std::u16string_view text = items[i].text;
    if (exact ? EqualsIgnoreCase(text, wanted)
              : (text.size() >= wanted.size() && EqualsIgnoreCase(text.substr(0, wanted.size()), wanted)))
      return i;
  }
  return -1;
}

LRESULT ItemList::Text(INT_PTR index, LPWSTR buffer) const {
  if (!Valid(index) || !buffer) return -1;
  if (!hasStrings) {
    *reinterpret_cast<ULONG_PTR*>(buffer) = items[index].data;
    // Without strings the buffer receives a ULONG_PTR, so it must have room for that many bytes.
    return sizeof(ULONG_PTR);
  }
  const std::u16string& text = items[index].text;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return static_cast<LRESULT>(text.size());
}

LRESULT ItemList::TextLength(INT_PTR index) const {
  if (!Valid(index)) return -1;
  return hasStrings ? static_cast<LRESULT>(items[index].text.size()) : static_cast<LRESULT>(sizeof(ULONG_PTR));
}

}  // namespace zunt::win::ctl

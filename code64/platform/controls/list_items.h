// Internal: the items of a list box or a combo box's list: text (when the list has
// strings), item data, selection, heights; sorted insertion as Windows compares.
#pragma once

#include "controls/wincontrols.h"

#include <string>
#include <vector>

namespace zunt::win::ctl {

struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
  UINT height = 0;  // owner-drawn lists of variable height
};

struct ItemList {
  std::vector<ListItem> items;
  bool hasStrings = true;  // without strings, the "string" is the item data
  bool sorted = false;

  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(INT_PTR index) const { return index >= 0 && index < Count(); }
  // The index the item went to, or -1 (LB_ERR) for a bad position.
  int Insert(INT_PTR at, LPARAM value);
  int Add(LPARAM value) { return Insert(-1, value); }
  // -1 when nothing matches; the search starts after `after` and wraps.
  int Find(INT_PTR after, LPARAM value, bool exact) const;
  // Copies an item's text into a caller's buffer (no size given, as Windows has it).
  LRESULT Text(INT_PTR index, LPWSTR buffer) const;
  LRESULT TextLength(INT_PTR index) const;
};

}  // namespace zunt::win::ctl

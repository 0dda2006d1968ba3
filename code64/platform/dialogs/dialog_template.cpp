// Dialog templates: both layouts, bounds-checked.
#include "dialogs/dialog_template.h"

#include <cstring>

namespace zunt::win::dlg {
namespace {

// Reads a dialog template in either binary layout into a DialogTemplate record, and writes a
// record back in the plain layout. ParseDialogTemplate takes its fields through a Cursor, whose
// position never passes the end. A read that does not fit clears `ok`, which stays cleared, so
// callers can read several fields and test once. WriteDialogTemplate builds its bytes in the same
// field order, so the order must stay the same in both.
class Cursor {
 public:
  Cursor(const BYTE* data, size_t size) : base_(data), size_(size) {}
  bool ok = true;
  template <typename T>
  T Get() {
    T v{};
    // The position never exceeds the size, so this subtraction cannot wrap. Moving to the end on
    // failure makes later reads fail too and return zero.
    if (size_ - at_ < sizeof v) {
      ok = false;
      at_ = size_;
      return v;
    }
    std::memcpy(&v, base_ + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  std::u16string Text() {
    std::u16string s;
    for (;;) {
      const WORD c = Get<WORD>();
      if (!ok || c == 0) return s;
      s += static_cast<char16_t>(c);
    }
  }
  // sz_Or_Ord: 0 (none), 0xFFFF and an ordinal, or a string.
  std::u16string NameOrOrdinal(WORD* ordinal) {
    *ordinal = 0;
    // The first word may already be a string's first character, so the position is kept and Text
    // reads from there again.
    const size_t start = at_;
    const WORD first = Get<WORD>();
    if (!ok) return {};
    if (first == 0) return {};
    if (first == 0xFFFF) {
      *ordinal = Get<WORD>();
      return {};
    }
    at_ = start;
    return Text();
  }
  size_t Offset() const { return at_; }
  void Align(size_t n) {
    // Rounds up relative to the template's start, not the memory address: with n = 4, 26 becomes
    // 28 and 28 stays.
    at_ = (at_ + n - 1) / n * n;
    if (at_ > size_) {
      ok = false;
      at_ = size_;
    }
  }
  std::vector<BYTE> Bytes(size_t n) {
    if (size_ - at_ < n) {
      ok = false;
      return {};
    }
    std::vector<BYTE> out(base_ + at_, base_ + at_ + n);
    at_ += n;
    return out;
  }

 private:
  const BYTE* base_;
  size_t size_;
  size_t at_ = 0;
};

// Maps 0x80 to 0x85 onto the table, so 0x82 gives index 2, "Static"; other atoms leave `name`
// untouched.
bool ClassOfAtom(WORD atom, std::u16string& name) {
  static constexpr const char16_t* kNames[] = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar", u"ComboBox"};
  if (atom < 0x80 || atom > 0x85) return false;
  name = kNames[atom - 0x80];
  return true;
}

}  // namespace

// Clears `out` first, and may leave it partly filled on failure; `used` is written only on
// success.
bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplate& out, size_t* used) {
  out = DialogTemplate{};
  if (!data) return false;
  Cursor c(data, size);
  const WORD version = c.Get<WORD>(), signature = c.Get<WORD>();
  out.extended = version == 1 && signature == 0xFFFF;
  WORD count = 0;
  if (out.extended) {
    out.helpId = c.Get<DWORD>();
    out.exStyle = c.Get<DWORD>();
    out.style = c.Get<DWORD>();
  } else {
    // The plain layout has no version and signature: those four bytes are its style, so reading
    // restarts from the beginning.
    Cursor again(data, size);
    out.style = again.Get<DWORD>();
    out.exStyle = again.Get<DWORD>();
    c = again;
  }
  count = c.Get<WORD>();
  out.x = c.Get<short>();
  out.y = c.Get<short>();
  out.cx = c.Get<short>();
  out.cy = c.Get<short>();
  WORD ordinal = 0;
  out.menu = c.NameOrOrdinal(&ordinal);
  out.className = c.NameOrOrdinal(&ordinal);
  if (ordinal) return false;  // a dialog class by atom is not supported
  out.caption = c.Text();
  if (out.style & DS_SETFONT) {
    out.points = c.Get<WORD>();
    if (out.extended) {
      out.weight = c.Get<WORD>();
      out.italic = c.Get<BYTE>();
      out.charset = c.Get<BYTE>();
    }
    out.face = c.Text();
  }
  if (!c.ok) return false;
  for (WORD i = 0; i < count; ++i) {
    // Items start on four-byte boundaries counted from the template's start; the padding before
    // the first one is skipped here too.
    c.Align(4);
    TemplateItem item;
    if (out.extended) {
      item.helpId = c.Get<DWORD>();
      item.exStyle = c.Get<DWORD>();
      item.style = c.Get<DWORD>();
    } else {
      item.style = c.Get<DWORD>();
      item.exStyle = c.Get<DWORD>();
    }
    item.x = c.Get<short>();
    item.y = c.Get<short>();
    item.cx = c.Get<short>();
    item.cy = c.Get<short>();
    item.id = out.extended ? c.Get<DWORD>() : c.Get<WORD>();
    item.className = c.NameOrOrdinal(&ordinal);
    if (ordinal && !ClassOfAtom(ordinal, item.className)) return false;
    // With neither a name nor an ordinal there is no class to create the control from.
    if (!ordinal && item.className.empty()) return false;
    item.text = c.NameOrOrdinal(&ordinal);
    if (ordinal) item.text = std::u16string{u'\xFFFF', static_cast<char16_t>(ordinal)};
    const WORD extra = c.Get<WORD>();
    item.creationData = c.Bytes(extra);
    // Testing every item keeps incomplete ones out of the list and stops a large count from
    // running on past the end.
    if (!c.ok) return false;
    out.items.push_back(std::move(item));
  }
  if (used) *used = c.Offset();
  return c.ok;
}

// An empty menu or class name becomes a single zero word, which NameOrOrdinal reads as none.
std::vector<BYTE> WriteDialogTemplate(const DialogTemplate& dialog) {
  std::vector<BYTE> out;
  auto put = [&](const void* p, size_t n) {
    const size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, p, n);
  };
  auto word = [&](WORD v) { put(&v, 2); };
  auto text = [&](const std::u16string& s) {
    for (char16_t c : s) word(c);
    word(0);
  };
  const DLGTEMPLATE head{dialog.style, dialog.exStyle, static_cast<WORD>(dialog.items.size()), dialog.x, dialog.y,
                        dialog.cx, dialog.cy};
  put(&head, sizeof head);
  text(dialog.menu);
  text(dialog.className);
  text(dialog.caption);
  if (dialog.style & DS_SETFONT) {
    word(dialog.points);
    text(dialog.face);
  }
  for (const TemplateItem& item : dialog.items) {
    while (out.size() % 4) out.push_back(0);
    const DLGITEMTEMPLATE it{item.style, item.exStyle, item.x, item.y, item.cx, item.cy, static_cast<WORD>(item.id)};
    put(&it, sizeof it);
    text(item.className);
    text(item.text);
    word(0);
  }
  return out;
}

}  // namespace zunt::win::dlg

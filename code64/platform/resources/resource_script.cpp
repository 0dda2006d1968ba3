// The resource script compiler: dialogs, bitmaps, icons and cursors of a module.
#include "resources/resource_script.h"

#include "base/row_text.h"
#include "base/text.h"
#include "gdi/dib.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace zunt::win::res {
namespace {

// Names kept in the rows (no addresses in the table, see base/row_text.h).
struct StyleName {
  RowText<char, 24> name;
  // ORed into the result, or masked out after NOT. A name whose value is 0, such as WS_OVERLAPPED,
  // is accepted but changes no bit.
  DWORD value;
};

// The names a template may use: window, dialog and control styles.
constexpr StyleName kStyles[] = {
    {"WS_OVERLAPPED", 0x00000000}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000},
    {"WS_MINIMIZE", 0x20000000}, {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000}, {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
    {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", 0x4}, {"WS_EX_TRANSPARENT", 0x20},
    {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_CONTEXTHELP", 0x400}, {"WS_EX_STATICEDGE", 0x20000},
    {"WS_EX_CONTROLPARENT", 0x10000},
    {"DS_SETFONT", 0x40}, {"DS_MODALFRAME", 0x80}, {"DS_3DLOOK", 0x4}, {"DS_FIXEDSYS", 0x8},
    {"DS_NOFAILCREATE", 0x10}, {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800}, {"DS_CENTERMOUSE", 0x1000},
    {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x48},
    {"BS_PUSHBUTTON", 0x0}, {"BS_DEFPUSHBUTTON", 0x1}, {"BS_CHECKBOX", 0x2}, {"BS_AUTOCHECKBOX", 0x3},
    {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5}, {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7},
    {"BS_AUTORADIOBUTTON", 0x9}, {"BS_OWNERDRAW", 0xB}, {"BS_LEFTTEXT", 0x20}, {"BS_ICON", 0x40},
    {"BS_BITMAP", 0x80}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200}, {"BS_CENTER", 0x300}, {"BS_TOP", 0x400},
    {"BS_BOTTOM", 0x800}, {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000}, {"BS_MULTILINE", 0x2000},
    {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
    {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4}, {"ES_UPPERCASE", 0x8},
    {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
    {"ES_NOHIDESEL", 0x100}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000}, {"ES_NUMBER", 0x2000},
    {"SS_LEFT", 0x0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", 0x2}, {"SS_ICON", 0x3}, {"SS_BLACKRECT", 0x4},
    {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6}, {"SS_BLACKFRAME", 0x7}, {"SS_GRAYFRAME", 0x8},
    {"SS_WHITEFRAME", 0x9}, {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_OWNERDRAW", 0xD},
    {"SS_BITMAP", 0xE}, {"SS_ETCHEDHORZ", 0x10}, {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12},
    {"SS_REALSIZECONTROL", 0x40}, {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200},
    {"SS_RIGHTJUST", 0x400}, {"SS_REALSIZEIMAGE", 0x800}, {"SS_SUNKEN", 0x1000}, {"SS_ENDELLIPSIS", 0x4000},
    {"SS_PATHELLIPSIS", 0x8000}, {"SS_WORDELLIPSIS", 0xC000},
    {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_NOREDRAW", 0x4}, {"LBS_MULTIPLESEL", 0x8},
    {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40},
    {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_MULTICOLUMN", 0x200},
    {"LBS_WANTKEYBOARDINPUT", 0x400}, {"LBS_EXTENDEDSEL", 0x800}, {"LBS_DISABLENOSCROLL", 0x1000},
    {"LBS_NOSEL", 0x4000},
    {"CBS_SIMPLE", 0x1}, {"CBS_DROPDOWN", 0x2}, {"CBS_DROPDOWNLIST", 0x3}, {"CBS_OWNERDRAWFIXED", 0x10},
    {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40}, {"CBS_SORT", 0x100}, {"CBS_HASSTRINGS", 0x200},
    {"CBS_NOINTEGRALHEIGHT", 0x400}, {"CBS_DISABLENOSCROLL", 0x800},
    {"SBS_HORZ", 0x0}, {"SBS_VERT", 0x1}, {"SBS_TOPALIGN", 0x2}, {"SBS_LEFTALIGN", 0x2},
    {"SBS_BOTTOMALIGN", 0x4}, {"SBS_RIGHTALIGN", 0x4},
    {"TBS_AUTOTICKS", 0x1}, {"TBS_VERT", 0x2}, {"TBS_HORZ", 0x0}, {"TBS_TOP", 0x4}, {"TBS_BOTTOM", 0x0},
    {"TBS_LEFT", 0x4}, {"TBS_RIGHT", 0x0}, {"TBS_BOTH", 0x8}, {"TBS_NOTICKS", 0x10},
    {"TBS_ENABLESELRANGE", 0x20}, {"TBS_FIXEDLENGTH", 0x40}, {"TBS_NOTHUMB", 0x80}, {"TBS_TOOLTIPS", 0x100},
    {"TCS_TABS", 0x0}, {"TCS_SINGLELINE", 0x0}, {"TCS_BUTTONS", 0x100}, {"TCS_MULTILINE", 0x200},
    {"TCS_FIXEDWIDTH", 0x400}, {"TCS_OWNERDRAWFIXED", 0x2000}, {"TCS_TOOLTIPS", 0x4000},
    {"TCS_FOCUSNEVER", 0x8000},
    {"TVS_HASBUTTONS", 0x1}, {"TVS_HASLINES", 0x2}, {"TVS_LINESATROOT", 0x4}, {"TVS_EDITLABELS", 0x8},
    {"TVS_DISABLEDRAGDROP", 0x10}, {"TVS_SHOWSELALWAYS", 0x20}, {"TVS_CHECKBOXES", 0x100},
    {"TVS_TRACKSELECT", 0x200}, {"TVS_FULLROWSELECT", 0x1000},
    {"LVS_ICON", 0x0}, {"LVS_REPORT", 0x1}, {"LVS_SMALLICON", 0x2}, {"LVS_LIST", 0x3}, {"LVS_SINGLESEL", 0x4},
    {"LVS_SHOWSELALWAYS", 0x8}, {"LVS_SORTASCENDING", 0x10}, {"LVS_SORTDESCENDING", 0x20},
    {"LVS_NOLABELWRAP", 0x80}, {"LVS_OWNERDRAWFIXED", 0x400}, {"LVS_NOCOLUMNHEADER", 0x4000},
    {"LVS_NOSORTHEADER", 0x8000},
};

// The standard classes that a template names by atom.
struct ClassAtom {
  RowText<char, 12> name;
  // Goes into the control's record after a 0xFFFF word, in place of the class name.
  WORD atom;
};
constexpr ClassAtom kClassAtoms[] = {
    {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82}, {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};

// Works on the view alone and copies nothing. The carriage return is dropped only at the back,
// which is where CRLF script lines leave it once they are split at the line feed.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Folds only a to z, so bytes outside ASCII must match exactly. The sizes are compared first
// because this form of std::equal reads as many characters from b as a has.
bool EqualsAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
         });
}

// Reads decimal or 0x numbers with an optional minus, and fails if anything is left over or the
// value doesn't fit T. The digits go through an unsigned 64-bit value, so a second sign is refused
// and the range checks can't overflow. For a signed T, "-0x10" gives -16. For an unsigned T the
// only negative number taken is -1, which becomes 0xFFFF in a WORD and 0xFFFFFFFF in a DWORD. The
// value is left alone on failure.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" stays in base 10, where parsing stops at the x and the number is refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  uint64_t raw = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), raw, base);
  if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return false;
  if (raw > 0xFFFFFFFFu) return false;
  const int64_t signedValue = negative ? -static_cast<int64_t>(raw) : static_cast<int64_t>(raw);
  if constexpr (std::is_signed_v<T>) {
    if (signedValue < std::numeric_limits<T>::min() || signedValue > std::numeric_limits<T>::max()) return false;
  } else {
    if (negative && raw != 0) {
      // -1 as an id: all bits set, as a resource compiler stores IDC_STATIC.
      if (raw != 1) return false;
      value = std::numeric_limits<T>::max();
      return true;
    }
    if (raw > std::numeric_limits<T>::max()) return false;
  }
  value = static_cast<T>(signedValue);
  return true;
}

// Splits at commas outside quotes.
std::vector<std::string_view> Fields(std::string_view text) {
  // The views point into the caller's text, which must outlive them. There is one field more than
  // there are separating commas, so empty text gives one empty field and a trailing comma adds an
  // empty last one.
  std::vector<std::string_view> out;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A doubled quote inside a string flips the state twice, so it needs no special case here;
    // Unquote turns it into one quote later.
    if (text[i] == '"') quoted = !quoted;
    else if (text[i] == ',' && !quoted) {
      out.push_back(Trim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(Trim(text.substr(start)));
  return out;
}

// "text" with "" for a quote inside.
bool Unquote(std::string_view field, std::u16string& out) {
  if (field.size() < 2 || field.front() != '"' || field.back() != '"') return false;
  std::string text;
  for (size_t i = 1; i + 1 < field.size(); ++i) {
    if (field[i] == '"') {
      // The bound keeps the closing quote from counting as the second half of a pair. The field
      // "a""b" yields a"b, while a lone quote in the middle makes the whole field fail.
      if (i + 2 < field.size() && field[i + 1] == '"') ++i;
      else return false;
    }
    text += field[i];
  }
  return Utf8ToUtf16(text, out);
}

// Chooses between an ordinal and a name for a script key. "101" becomes id 101; "0", "70000" and
// "0x10" are not usable as a WORD id in plain digits and become names. Names are upper-cased as in
// IdOf, so both sides build the same key for ResourceSet::Find.
ResourceId NameOf(std::string_view text) {
  ResourceId id;
  WORD number = 0;
  if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      ParseNumber(text, number) && number != 0) {
    id.id = number;
    return id;
  }
  id.name = Upcase(ToUtf16(text));
  return id;
}

// Builds a binary resource by appending values in memory byte order, which on Windows is the
// little-endian order that the resource formats use.
class Writer {
 public:
  std::vector<BYTE> bytes;
  void Word(WORD v) { Put(&v, 2); }
  void Dword(DWORD v) { Put(&v, 4); }
  void Short(int16_t v) { Put(&v, 2); }
  void Byte(BYTE v) { bytes.push_back(v); }
  void Text(const std::u16string& s) {
    for (char16_t c : s) Word(c);
    Word(0);
  }
  // sz_Or_Ord: an atom as 0xFFFF and its value, else the zero-terminated name.
  void NameOrOrdinal(WORD ordinal, const std::u16string& s) {
    // Zero means that there is no ordinal. With an empty string as well, the result is a single
    // zero word, the format's way of saying "nothing here".
    if (ordinal) {
      Word(0xFFFF);
      Word(ordinal);
    } else {
      Text(s);
    }
  }
  // Pads relative to the start of the buffer, so the template has to be the first thing written to
  // this Writer.
  void AlignDword() {
    while (bytes.size() % 4) bytes.push_back(0);
  }

 private:
  void Put(const void* p, size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
};

struct DialogControl {
  std::u16string text;
  // When nonzero it is written instead of the text; ParseControl fills one or the other.
  WORD textOrdinal = 0;
  DWORD id = 0;
  // When nonzero it takes precedence over className, which stays filled in too.
  WORD classAtom = 0;
  std::u16string className;
  DWORD style = 0, exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
  DWORD style = 0, exStyle = 0, helpId = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  // Both have to be true before finishDialog compiles the dialog; a script that leaves out either
  // line gets a refusal instead of a dialog with zero size or style.
  bool hasRect = false, hasStyle = false;
  std::u16string caption, className;
  bool hasFont = false;
  WORD points = 0;
  std::u16string face;
  std::vector<DialogControl> controls;
};

// Takes exactly four numbers. The position may be negative but the size may not, so
// "-5,10,200,100" passes and "0,0,-1,10" fails.
bool ParseRect(std::string_view text, int16_t& x, int16_t& y, int16_t& cx, int16_t& cy) {
  const auto f = Fields(text);
  return f.size() == 4 && ParseNumber(f[0], x) && ParseNumber(f[1], y) && ParseNumber(f[2], cx) &&
         ParseNumber(f[3], cy) && cx >= 0 && cy >= 0;
}

// The fields are text, id, class, style, x, y, cx, cy and an optional extended style. For example,
// "OK",1,BUTTON,BS_DEFPUSHBUTTON,10,20,50,14 gives class atom 0x80 and style 0x50000001. An empty
// text must still be written as a pair of quotes, since an empty first field fails in Unquote. The
// caller drops the control on failure, so it may be left half filled.
bool ParseControl(std::string_view text, DialogControl& c) {
  const auto f = Fields(text);
  if (f.size() != 8 && f.size() != 9) return false;
  // The text is quoted, or a resource id (a picture's) stored as an ordinal.
  WORD ordinal = 0;
  if (!f[0].empty() && f[0][0] != '"') {
    if (!ParseNumber(f[0], ordinal) || ordinal == 0) return false;
    c.textOrdinal = ordinal;
  } else if (!Unquote(f[0], c.text)) {
    return false;
  }
  if (!ParseNumber(f[1], c.id)) return false;
  std::string_view cls = f[2];
  if (cls.size() >= 2 && cls.front() == '"') {
    if (!Unquote(cls, c.className)) return false;
  } else {
    c.className = ToUtf16(cls);
  }
  if (c.className.empty()) return false;
  // A class outside the table keeps atom 0 and is written by name, which is how custom and common
  // control classes get through.
  for (const auto& [name, atom] : kClassAtoms)
    if (EqualsAscii(ToUtf8(c.className), name.view())) c.classAtom = atom;
  DWORD style = 0;
  if (!ParseStyle(f[3], style)) return false;
  // ParseStyle starts from 0 and has already finished, so a NOT in the field can't reach the two
  // bits added here. That is why the visible bit needs its own look at the text below.
  c.style = style | 0x40000000 | 0x10000000;  // WS_CHILD | WS_VISIBLE, as a resource compiler adds
  if (f[3].find("NOT WS_VISIBLE") != std::string_view::npos) c.style &= ~0x10000000u;
  // ParseRect splits at commas again, so the four fields are joined back into one string. That
  // temporary lives until the call returns, which is as long as the views into it are used.
  if (!ParseRect(std::string(f[4]) + "," + std::string(f[5]) + "," + std::string(f[6]) + "," + std::string(f[7]), c.x,
                 c.y, c.cx, c.cy))
    return false;
  if (f.size() == 9 && !ParseStyle(f[8], c.exStyle)) return false;
  return true;
}

// Writes the extended dialog template (DLGTEMPLATEEX), which the leading words 1 and 0xFFFF tell
// apart from the old form. Readers walk it by position, so the order and width of each write
// matter.
std::vector<BYTE> CompileDialog(const Dialog& d) {
  Writer w;
  DWORD style = d.style;
  if (d.hasFont) style |= 0x40;  // DS_SETFONT
  w.Word(1);
  w.Word(0xFFFF);
  w.Dword(d.helpId);
  w.Dword(d.exStyle);
  w.Dword(style);
  w.Word(static_cast<WORD>(d.controls.size()));
  w.Short(d.x);
  w.Short(d.y);
  w.Short(d.cx);
  w.Short(d.cy);
  w.Word(0);  // no menu
  w.Text(d.className);
  w.Text(d.caption);
  // Tests the final style and not hasFont, because a reader expects the font fields whenever this
  // bit is set, also when it came from DS_SETFONT or DS_SHELLFONT in the Style line. Without a
  // Font line they hold size 0 and an empty face.
  if (style & 0x40) {
    w.Word(d.points);
    w.Word(400);  // weight
    w.Byte(0);    // italic
    w.Byte(1);    // DEFAULT_CHARSET
    w.Text(d.face);
  }
  for (const DialogControl& c : d.controls) {
    // Each control record has to begin on a 4-byte boundary, and the strings before it can end on
    // a 2-byte one.
    w.AlignDword();
    w.Dword(0);  // help id
    w.Dword(c.exStyle);
    w.Dword(c.style);
    w.Short(c.x);
    w.Short(c.y);
    w.Short(c.cx);
    w.Short(c.cy);
    w.Dword(c.id);
    w.NameOrOrdinal(c.classAtom, c.className);
    w.NameOrOrdinal(c.textOrdinal, c.text);
    w.Word(0);  // no creation data
  }
  // The vector is a member of the local writer, so it would be copied without the move.
  return std::move(w.bytes);
}

// ICO and CUR files: a directory of images, each a DIB with its AND mask (PNG images are
// refused). Returns the images and, for cursors, their hot spots.
struct IconImage {
  BYTE width, height, colors;
  // The directory entry uses the same two words differently: planes and bit count in an icon file,
  // the hot spot in a cursor file.
  WORD planesOrHotX, bitCountOrHotY;
  std::span<const BYTE> data;
};

// Walks the 6-byte header and the 16-byte directory entries, and fails as a whole if one image is
// unusable. Images found before the failure stay in the vector, so the caller must ignore it on
// false. The spans point into the file and are valid only as long as its bytes are.
bool ParseIconFile(std::span<const BYTE> file, bool cursor, std::vector<IconImage>& images) {
  if (file.size() < 6) return false;
  WORD reserved, type, count;
  std::memcpy(&reserved, file.data(), 2);
  std::memcpy(&type, file.data() + 2, 2);
  std::memcpy(&count, file.data() + 4, 2);
  if (reserved != 0 || type != (cursor ? 2 : 1) || count == 0 || count > 64) return false;
  if (file.size() < 6 + size_t{count} * 16) return false;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* e = file.data() + 6 + i * 16;
    IconImage image{e[0], e[1], e[2], 0, 0, {}};
    std::memcpy(&image.planesOrHotX, e + 4, 2);
    std::memcpy(&image.bitCountOrHotY, e + 6, 2);
    DWORD size, offset;
    std::memcpy(&size, e + 8, 4);
    std::memcpy(&offset, e + 12, 4);
    // The offset is checked first, so the subtraction after it can't wrap. The minimum size lets
    // the header be copied below, and again in CompileResourceScript.
    if (offset > file.size() || size > file.size() - offset || size < sizeof(BITMAPINFOHEADER)) return false;
    image.data = file.subspan(offset, size);
    // The image is a DIB of twice the height: colour rows, then the AND mask.
    BITMAPINFOHEADER header;
    std::memcpy(&header, image.data.data(), sizeof header);
    // A PNG image fails here, as its signature bytes read as a different biSize. An odd height
    // can't be split into colour rows and a mask of equal height.
    if (header.biSize != sizeof header || header.biHeight <= 0 || (header.biHeight & 1)) return false;
    // The halved height goes into a copy because the file is read-only and the stored resource
    // must keep the doubled one. A 32-pixel image carries 64 in its header and is parsed as 32
    // rows, so that what follows the colour bits can be measured against the mask.
    std::vector<BYTE> probe(image.data.begin(), image.data.end());
    header.biHeight /= 2;
    header.biClrUsed = header.biClrUsed;
    std::memcpy(probe.data(), &header, sizeof header);
    gdi::DibView dib;
    if (!gdi::ParsePackedDib(probe.data(), probe.size(), dib) || dib.compression != BI_RGB) return false;
    const size_t maskBytes = raster::StrideFor(raster::Format::Bpp1, dib.width) * static_cast<size_t>(dib.height);
    const size_t used = static_cast<size_t>(dib.bits - probe.data()) + dib.bitsSize;
    if (probe.size() - used < maskBytes) return false;
    images.push_back(image);
  }
  return true;
}

}  // namespace

// Turns a Win32 resource argument into a lookup key: an integer resource becomes its id, "#123"
// becomes id 123, and other text becomes an upper-cased name. "#", "#0", "#70000" and "#12a" don't
// give a valid id and are treated as names.
ResourceId IdOf(LPCWSTR text) {
  ResourceId id;
  if (IS_INTRESOURCE(text)) {
    id.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(text));
    return id;
  }
  std::u16string_view s = WideView(text);
  if (s.size() > 1 && s[0] == u'#') {
    unsigned value = 0;
    bool digits = true;
    for (char16_t c : s.substr(1)) {
      // Testing the value before each multiplication keeps it at 655359 or less, so a long run of
      // digits can't overflow it.
      if (c < u'0' || c > u'9' || value > 0xFFFF) digits = false;
      else value = value * 10 + (c - u'0');
    }
    if (digits && value > 0 && value <= 0xFFFF) {
      id.id = static_cast<WORD>(value);
      return id;
    }
  }
  id.name = Upcase(s);
  return id;
}

// Compares keys exactly, so names must come through IdOf or be upper-cased in the same way. The
// pointer belongs to the set; null means not found.
const Resource* ResourceSet::Find(const ResourceId& type, const ResourceId& name) const {
  const auto it = resources.find({type, name});
  return it == resources.end() ? nullptr : it->second.get();
}

// Evaluates the names and numbers between the bars from left to right, so NOT clears only bits set
// before it. "WS_CAPTION | NOT WS_BORDER" gives 0x00C00000 and then 0x00400000. Empty text, an
// unknown name or a bar with nothing after it fails, and the style may then hold a partial value.
bool ParseStyle(std::string_view text, DWORD& style) {
  style = 0;
  text = Trim(text);
  if (text.empty()) return false;
  for (bool more = true; more;) {
    const size_t bar = text.find('|');
    std::string_view token = Trim(text.substr(0, bar));
    more = bar != std::string_view::npos;
    text = more ? text.substr(bar + 1) : std::string_view{};
    if (token.empty()) return false;
    bool clear = false;
    if (token.size() > 4 && EqualsAscii(token.substr(0, 4), "NOT ")) {
      clear = true;
      token = Trim(token.substr(4));
    }
    DWORD value = 0;
    if (!token.empty() && ((token[0] >= '0' && token[0] <= '9'))) {
      if (!ParseNumber(token, value)) return false;
    } else {
      const auto it = std::find_if(std::begin(kStyles), std::end(kStyles),
                                   [&](const StyleName& s) { return EqualsAscii(s.name.view(), token); });
      if (it == std::end(kStyles)) return false;
      value = it->value;
    }
    if (clear) style &= ~value;
    else style |= value;
  }
  return true;
}

// Reads a 12-byte header (tag, total size, count) and then, for each file, a name length, the
// name, a data length and the data. A 5-byte name with 100 bytes of data takes 113 bytes, so the
// next entry starts at 125. The map's spans point into the archive, which must outlive them. A
// repeated name keeps the last data, and on failure the entries read so far remain.
bool ParseFileArchive(std::span<const BYTE> archive, std::map<std::string, std::span<const BYTE>>& files) {
  files.clear();
  if (archive.size() < 12 || std::memcmp(archive.data(), "ZRF1", 4) != 0) return false;
  DWORD total, count;
  std::memcpy(&total, archive.data() + 4, 4);
  std::memcpy(&count, archive.data() + 8, 4);
  if (total < 12 || total > archive.size()) return false;
  // The total counts the header too. Cutting the span to it keeps entries from running into bytes
  // that follow the archive.
  archive = archive.first(total);
  size_t at = 12;
  auto take = [&](size_t n, std::span<const BYTE>& out) {
    // The position never passes the end, so this subtraction can't wrap, and a huge length from
    // the data is refused without being added to anything.
    if (archive.size() - at < n) return false;
    out = archive.subspan(at, n);
    at += n;
    return true;
  };
  for (DWORD i = 0; i < count; ++i) {
    std::span<const BYTE> length, name, dataLength, data;
    if (!take(4, length)) return false;
    DWORD n;
    std::memcpy(&n, length.data(), 4);
    if (!take(n, name) || !take(4, dataLength)) return false;
    std::memcpy(&n, dataLength.data(), 4);
    if (!take(n, data)) return false;
    files[std::string(reinterpret_cast<const char*>(name.data()), name.size())] = data;
  }
  return true;
}

// Reads the script line by line, collecting a dialog or menu until its section ends and compiling
// bitmaps, icons and cursors at once. Errors don't stop the run: each adds a message to the
// refused list. A bad line costs the whole dialog or menu, but only its own entry in the other
// sections.
ResourceSet CompileResourceScript(std::string_view script, const std::map<std::string, std::span<const BYTE>>& files) {
  ResourceSet set;
  enum class Section { Other, Dialog, Menu, Bitmaps, Icons, Cursors } section = Section::Other;
  Dialog dialog;
  // A menu: its popups, each with its entries {text, command id}.
  struct MenuPopup {
    std::u16string text;
    std::vector<std::pair<std::u16string, WORD>> entries;
  };
  std::vector<MenuPopup> menu;
  bool menuBad = false;
  // Shared by dialogs and menus. This works because the open section is finished before a new
  // header sets the name.
  ResourceId dialogName;
  bool dialogBad = false;
  // Run on through the whole script, because the images of all groups share one id space per type.
  // Icons and cursors count separately, as their images are stored under different types.
  WORD nextIcon = 1, nextCursor = 1;
  size_t lineNumber = 0;

  auto refuse = [&](const std::string& why) { set.refused.push_back("line " + std::to_string(lineNumber) + ": " + why); };
  auto add = [&](ResourceId type, ResourceId name, std::vector<BYTE> data) {
    auto r = std::make_unique<Resource>();
    r->type = type;
    r->name = name;
    r->data = std::move(data);
    // A second resource with the same type and name replaces the first.
    set.resources[{type, name}] = std::move(r);
  };
  auto finishDialog = [&] {
    // Relies on the section still being the old one, so it has to run before the section changes.
    // The same holds for finishMenu.
    if (section != Section::Dialog) return;
    if (!dialogBad && (!dialog.hasRect || !dialog.hasStyle)) {
      refuse("dialog without Style or Rect");
      dialogBad = true;
    }
    if (!dialogBad) add(ResourceId{5, {}}, dialogName, CompileDialog(dialog));
  };
  // RT_MENU: the template header, then each popup (MF_POPUP, MF_END on the last) with its
  // entries (MF_END on the last of each).
  auto finishMenu = [&] {
    if (section != Section::Menu || menuBad) return;
    if (menu.empty()) {
      refuse("menu without a Popup");
      return;
    }
    Writer w;
    w.Word(0);
    w.Word(0);
    for (size_t p = 0; p < menu.size(); ++p) {
      // With two popups the flags are 0x10 and then 0x90; a single popup gets 0x90 straight away.
      // A popup has no id word, so its text follows the flags directly.
      w.Word(static_cast<WORD>(0x10 | (p + 1 == menu.size() ? 0x80 : 0)));
      for (char16_t c : menu[p].text) w.Word(c);
      w.Word(0);
      const auto& entries = menu[p].entries;
      for (size_t i = 0; i < entries.size(); ++i) {
        w.Word(static_cast<WORD>(i + 1 == entries.size() ? 0x80 : 0));
        w.Word(entries[i].second);
        for (char16_t c : entries[i].first) w.Word(c);
        w.Word(0);
      }
      // A popup without entries still ends its level.
      if (entries.empty()) {
        w.Word(0x80);
        w.Word(0);
        w.Word(0);
      }
    }
    add(ResourceId{4, {}}, dialogName, std::move(w.bytes));
  };
  auto fileOf = [&](std::string_view path, std::span<const BYTE>& out) {
    const auto it = files.find(std::string(path));
    if (it == files.end()) return false;
    out = it->second;
    return true;
  };

  while (!script.empty()) {
    ++lineNumber;
    const size_t end = script.find('\n');
    std::string_view line = script.substr(0, end);
    script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
    line = Trim(line);
    // Comment lines are skipped in every section, so a key can't begin with # or ;.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      finishDialog();
      finishMenu();
      section = Section::Other;
      // A header without its closing bracket still ends the section before it, and the lines after
      // it are ignored up to the next header. Leaving here also keeps a lone "[" from making the
      // length below wrap.
      if (line.back() != ']') continue;
      const std::string_view head = Trim(line.substr(1, line.size() - 2));
      if (head.size() > 7 && EqualsAscii(head.substr(0, 7), "Dialog ")) {
        section = Section::Dialog;
        dialog = Dialog{};
        dialogBad = false;
        dialogName = NameOf(Trim(head.substr(7)));
      } else if (head.size() > 5 && EqualsAscii(head.substr(0, 5), "Menu ")) {
        section = Section::Menu;
        menu.clear();
        menuBad = false;
        dialogName = NameOf(Trim(head.substr(5)));
      } else if (EqualsAscii(head, "Bitmaps")) {
        section = Section::Bitmaps;
      } else if (EqualsAscii(head, "Icons")) {
        section = Section::Icons;
      } else if (EqualsAscii(head, "Cursors")) {
        section = Section::Cursors;
      }
      continue;
    }
    if (section == Section::Other) continue;
    // Splits at the first equals sign, so a value such as a caption may contain more of them.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      refuse("no key");
      if (section == Section::Dialog) dialogBad = true;
      if (section == Section::Menu) menuBad = true;
      continue;
    }
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (section == Section::Dialog) {
      // After the first bad line the rest of the section's keys are passed over, so one mistake
      // doesn't bring a message for each of them.
      if (dialogBad) continue;
      bool ok = true;
      // A repeated key overwrites the earlier value, while each Control line adds a control.
      // Captions, class names and font faces are taken as they stand, without the quotes that a
      // control's text needs.
      if (EqualsAscii(key, "Style")) ok = dialog.hasStyle = ParseStyle(value, dialog.style);
      else if (EqualsAscii(key, "ExStyle")) ok = ParseStyle(value, dialog.exStyle);
      else if (EqualsAscii(key, "HelpId")) ok = ParseNumber(value, dialog.helpId);
      else if (EqualsAscii(key, "Rect")) ok = dialog.hasRect = ParseRect(value, dialog.x, dialog.y, dialog.cx, dialog.cy);
      else if (EqualsAscii(key, "Caption")) ok = Utf8ToUtf16(value, dialog.caption);
      else if (EqualsAscii(key, "Class")) ok = Utf8ToUtf16(value, dialog.className);
      else if (EqualsAscii(key, "Font")) {
        const auto f = Fields(value);
        ok = dialog.hasFont = f.size() == 2 && ParseNumber(f[0], dialog.points) && !f[1].empty() &&
                              Utf8ToUtf16(f[1], dialog.face);
      } else if (EqualsAscii(key, "Control")) {
        DialogControl c;
        // The template stores the number of controls in a WORD, so the limit keeps it from
        // wrapping.
        ok = ParseControl(value, c) && dialog.controls.size() < 0xFFFF;
        if (ok) dialog.controls.push_back(std::move(c));
      } else {
        ok = false;
      }
      if (!ok) {
        refuse("bad dialog line " + std::string(key));
        dialogBad = true;
      }
      continue;
    }
    if (section == Section::Menu) {
      if (menuBad) continue;
      bool ok = true;
      if (EqualsAscii(key, "Popup")) {
        menu.emplace_back();
        ok = Utf8ToUtf16(value, menu.back().text);
      } else if (EqualsAscii(key, "Item")) {
        // Item=text,id: the text is everything before the last comma.
        const size_t comma = value.rfind(',');
        DWORD id = 0;
        std::u16string text;
        ok = !menu.empty() && comma != std::string_view::npos && ParseNumber(Trim(value.substr(comma + 1)), id) &&
             id > 0 && id <= 0xFFFF && Utf8ToUtf16(Trim(value.substr(0, comma)), text);
        if (ok) menu.back().entries.emplace_back(std::move(text), static_cast<WORD>(id));
      } else {
        ok = false;
      }
      if (!ok) {
        refuse("bad menu line " + std::string(key));
        menuBad = true;
      }
      continue;
    }
    // In the three remaining sections the key is the resource's name and the value is the path of
    // an embedded file, which must match a key of the file map exactly.
    const ResourceId name = NameOf(key);
    std::span<const BYTE> file;
    if (!fileOf(value, file)) {
      refuse("no embedded file " + std::string(value));
      continue;
    }
    if (section == Section::Bitmaps) {
      gdi::DibView dib;
      if (!gdi::ParseBmpFile(file.data(), file.size(), dib)) {
        refuse("not a bitmap: " + std::string(value));
        continue;
      }
      // RT_BITMAP holds the file without its file header.
      add(ResourceId{2, {}}, name,
          std::vector<BYTE>(file.begin() + sizeof(BITMAPFILEHEADER), file.end()));
      continue;
    }
    const bool cursor = section == Section::Cursors;
    std::vector<IconImage> images;
    if (!ParseIconFile(file, cursor, images)) {
      refuse(std::string(cursor ? "not a cursor: " : "not an icon: ") + std::string(value));
      continue;
    }
    // The images become separate resources, and the group is a directory that refers to them by
    // id. Its entries are 14 bytes for both kinds, but the first eight are laid out differently
    // for cursors.
    Writer group;
    group.Word(0);
    group.Word(cursor ? 2 : 1);
    group.Word(static_cast<WORD>(images.size()));
    for (const IconImage& image : images) {
      WORD& next = cursor ? nextCursor : nextIcon;
      const WORD id = next++;
      BITMAPINFOHEADER header;
      std::memcpy(&header, image.data.data(), sizeof header);
      std::vector<BYTE> data;
      // A cursor resource starts with its hot spot, two words ahead of the DIB, since the group
      // entry has no place for it.
      if (cursor) {
        Writer hot;
        hot.Word(image.planesOrHotX);
        hot.Word(image.bitCountOrHotY);
        data = std::move(hot.bytes);
      }
      data.insert(data.end(), image.data.begin(), image.data.end());
      if (cursor) {
        group.Word(static_cast<WORD>(header.biWidth));
        // The header still has the doubled height here, so a 32-pixel cursor is listed with 64, as
        // cursor groups expect.
        group.Word(static_cast<WORD>(header.biHeight));
        group.Word(1);
        group.Word(header.biBitCount);
      } else {
        group.Byte(image.width);
        group.Byte(image.height);
        group.Byte(image.colors);
        group.Byte(0);
        group.Word(1);
        group.Word(header.biBitCount);
      }
      // Counts the hot spot's 4 bytes for a cursor. It has to be written before the data is moved
      // away below.
      group.Dword(static_cast<DWORD>(data.size()));
      group.Word(id);
      add(ResourceId{static_cast<WORD>(cursor ? 1 : 3), {}}, ResourceId{id, {}}, std::move(data));
    }
    // A group's type is its image type plus 11: 1 and 12 for cursors, 3 and 14 for icons.
    add(ResourceId{static_cast<WORD>(cursor ? 12 : 14), {}}, name, std::move(group.bytes));
  }
  // The last section has no header after it to close it. At most one of the two calls does
  // anything, depending on the section still open.
  finishDialog();
  finishMenu();
  return set;
}

}  // namespace zunt::win::res

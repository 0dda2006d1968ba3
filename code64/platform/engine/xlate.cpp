// Colour translation objects: trivial, a table, or from one palette's colours to another's.
#include "engine/engine_objects.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace zunt::engine {

namespace {

struct Rgb {
  int r, g, b;
};

// Counts the zero bits below the lowest set bit, so 0xF800 gives 11. An empty mask gives 0, as the
// loop tests for it first.
int Shift(FLONG mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}
// Measures the run of ones that starts at the lowest set bit, so 0xF800 gives 5. Ones above a gap
// in the mask are not counted.
int Bits(FLONG mask) {
  mask >>= Shift(mask);
  int n = 0;
  while (mask & 1) {
    mask >>= 1;
    ++n;
  }
  return n;
}
int Expand(ULONG v, FLONG mask) {
  int bits = Bits(mask);
  if (!bits) return 0;
  ULONG x = (v & mask) >> Shift(mask);
  // Narrow fields are scaled so that a full field becomes 255: with 5 bits, 31 gives 255 and 16
  // gives 4080 / 31 = 131. Wider fields lose their low bits.
  return bits >= 8 ? static_cast<int>(x >> (bits - 8)) : static_cast<int>(x * 255 / ((1u << bits) - 1));
}
ULONG Compress(int c, FLONG mask) {
  int bits = Bits(mask);
  if (!bits) return 0;
  // Drops low bits without rounding, which still brings back what Expand made of a 5-bit field:
  // 131 >> 3 is 16 again. The component must lie in 0 to 255.
  ULONG x = bits >= 8 ? static_cast<ULONG>(c) << (bits - 8) : static_cast<ULONG>(c) >> (8 - bits);
  return (x << Shift(mask)) & mask;
}

Rgb ToRgb(const PaletteInfo& p, ULONG v) {
  switch (p.mode) {
    case PAL_INDEXED: {
      // An index past the end of the palette reads as black.
      ULONG c = v < p.colors.size() ? p.colors[v] : 0;
      return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
    }
    case PAL_BITFIELDS: return {Expand(v, p.red), Expand(v, p.green), Expand(v, p.blue)};
    case PAL_BGR: return {static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)};
    default:  // PAL_RGB
      return {static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF)};
  }
}

ULONG FromRgb(const PaletteInfo& p, Rgb c) {
  switch (p.mode) {
    case PAL_INDEXED: {
      ULONG best = 0;
      long bestD = LONG_MAX;
      for (size_t i = 0; i < p.colors.size(); ++i) {
        Rgb e = ToRgb(p, static_cast<ULONG>(i));
        long d = long{e.r - c.r} * (e.r - c.r) + long{e.g - c.g} * (e.g - c.g) + long{e.b - c.b} * (e.b - c.b);
        // The strict comparison keeps the lowest index among equally near colours. For grey 128
        // against black and white, the sums are 49152 and 48387, so white wins. An empty palette
        // gives index 0.
        if (d < bestD) {
          bestD = d;
          best = static_cast<ULONG>(i);
        }
      }
      return best;
    }
    case PAL_BITFIELDS: return Compress(c.r, p.red) | Compress(c.g, p.green) | Compress(c.b, p.blue);
    case PAL_BGR: return static_cast<ULONG>(c.b | (c.g << 8) | (c.r << 16));
    default: return static_cast<ULONG>(c.r | (c.g << 8) | (c.b << 16));
  }
}

ULONG NextXlateUniq() {
  // Atomic, so objects created on several threads at once draw different numbers; the first is 1.
  static std::atomic<ULONG> next{1};
  return next++;
}

// Callers hold only a pointer to xo, and ObjectOfXlate casts it back to this struct. That needs xo
// to stay the first member.
struct XlateObject {
  XLATEOBJ xo{};
  std::vector<ULONG> table;
  PaletteInfo source, dest;
};

class XlateImpl final : public Xlate {
 public:
  XLATEOBJ* Get() override { return &object_.xo; }
  XlateObject object_;
};

XlateObject* ObjectOfXlate(XLATEOBJ* xo) { return reinterpret_cast<XlateObject*>(xo); }

}  // namespace

std::unique_ptr<Xlate> Xlate::Identity() {
  auto x = std::make_unique<XlateImpl>();
  x->object_.xo.iUniq = NextXlateUniq();
  x->object_.xo.flXlate = XO_TRIVIAL;
  return x;
}

std::unique_ptr<Xlate> Xlate::Table(std::span<const ULONG> entries) {
  auto x = std::make_unique<XlateImpl>();
  XlateObject& o = x->object_;
  o.table.assign(entries.begin(), entries.end());
  o.xo.iUniq = NextXlateUniq();
  o.xo.flXlate = XO_TABLE;
  o.xo.iSrcType = PAL_INDEXED;
  o.xo.cEntries = static_cast<ULONG>(o.table.size());
  // Points into the object's own table, which must not be resized or replaced afterwards.
  o.xo.pulXlate = o.table.data();
  o.source.mode = PAL_INDEXED;
  return x;
}

std::unique_ptr<Xlate> Xlate::Between(const PaletteInfo& source, const PaletteInfo& dest) {
  auto x = std::make_unique<XlateImpl>();
  XlateObject& o = x->object_;
  o.source = source;
  o.dest = dest;
  o.xo.iUniq = NextXlateUniq();
  o.xo.iSrcType = static_cast<USHORT>(source.mode);
  o.xo.iDstType = static_cast<USHORT>(dest.mode);
  // An indexed source has few values, so each is converted once here and Translate only looks it
  // up. This holds even when both palettes are equal.
  if (source.mode == PAL_INDEXED) {
    for (ULONG i = 0; i < source.colors.size(); ++i) o.table.push_back(FromRgb(dest, ToRgb(source, i)));
    o.xo.flXlate = XO_TABLE;
    o.xo.cEntries = static_cast<ULONG>(o.table.size());
    // Taken after the loop, since push_back may move the storage.
    o.xo.pulXlate = o.table.data();
  } else if (source.mode == dest.mode && source.red == dest.red && source.green == dest.green &&
             source.blue == dest.blue) {
    // Same layout on both sides, so values pass unchanged. When the layouts differ, neither flag
    // is set and Translate converts each value through Rgb.
    o.xo.flXlate = XO_TRIVIAL;
  }
  if (dest.mode == PAL_INDEXED && dest.colors.size() == 2) o.xo.flXlate |= XO_TO_MONO;
  return x;
}

// Gives the source colour with red in the low byte. On false, rgb is left untouched; that includes
// objects from Table, which have a source mode but no colours.
bool SourceColor(XLATEOBJ* xlo, ULONG value, ULONG& rgb) {
  if (!xlo || (xlo->flXlate & XO_TRIVIAL)) return false;
  const PaletteInfo& p = ObjectOfXlate(xlo)->source;
  if (!p.mode || (p.mode == PAL_INDEXED && p.colors.empty())) return false;
  Rgb c = ToRgb(p, value);
  rgb = static_cast<ULONG>(c.r | (c.g << 8) | (c.b << 16));
  return true;
}

bool DestinationWhite(XLATEOBJ* xlo, ULONG& value) {
  if (!xlo || (xlo->flXlate & XO_TRIVIAL)) return false;
  const PaletteInfo& p = ObjectOfXlate(xlo)->dest;
  if (p.mode != PAL_INDEXED || p.colors.empty()) return false;
  // The palette may lack pure white, so this is the index of the nearest entry.
  value = FromRgb(p, {255, 255, 255});
  return true;
}

bool IsTrivial(XLATEOBJ* xlo) { return !xlo || (xlo->flXlate & XO_TRIVIAL); }

ULONG Translate(XLATEOBJ* xlo, ULONG value) {
  if (IsTrivial(xlo)) return value;
  // An index past the table translates to 0 instead of reading beyond it.
  if (xlo->flXlate & XO_TABLE) return value < xlo->cEntries ? xlo->pulXlate[value] : 0;
  XlateObject* o = ObjectOfXlate(xlo);
  return FromRgb(o->dest, ToRgb(o->source, value));
}

}  // namespace zunt::engine

using namespace zunt::engine;

WINAPI_EXPORT ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  Record("XLATEOBJ_iXlate");
  return Translate(pxlo, iColor);
}

WINAPI_EXPORT ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  Record("XLATEOBJ_cGetPalette");
  if (!pxlo || (iPal != XO_SRCPALETTE && iPal != XO_DESTPALETTE)) return 0;
  const PaletteInfo& p = iPal == XO_SRCPALETTE ? ObjectOfXlate(pxlo)->source : ObjectOfXlate(pxlo)->dest;
  // A bitfields palette has its three masks as entries, in the order red, green, blue.
  std::vector<ULONG> entries = p.mode == PAL_BITFIELDS ? std::vector<ULONG>{p.red, p.green, p.blue} : p.colors;
  // Without a buffer the call only reports the number of entries, and cPal is ignored.
  if (!pPal) return static_cast<ULONG>(entries.size());
  ULONG n = std::min<ULONG>(cPal, static_cast<ULONG>(entries.size()));
  std::copy_n(entries.begin(), n, pPal);
  return n;
}

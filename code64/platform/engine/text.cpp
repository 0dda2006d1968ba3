// Fonts, strings and the engine's text drawing: FONTOBJ over FreeType (the raster core's
// glyphs), its notional-to-device transform and IFIMETRICS, STROBJ positions in batches,
// and EngTextOut.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "base/errors.h"
#include "engine/engine_objects.h"
#include "raster/drawing_libraries.h"
#include "raster/font.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace zunt::engine {

namespace lib = zunt::raster::lib;

namespace {

// The driver sees only pointers into this object. The glyph buffers belong to the font and are
// reused from one FONTOBJ_cGetGlyphs call to the next.
struct FontObject {
  // Must stay the first member: ObjectOfFont casts the driver's FONTOBJ pointer straight to the
  // whole object.
  FONTOBJ fo{};
  XformObject xform;
  std::unique_ptr<raster::Font> font;
  double em = 0;
  std::vector<uint64_t> ifi;  // IFIMETRICS and its names, 8-byte aligned
  GLYPHDATA glyph{};
  std::vector<uint64_t> bits;  // the GLYPHBITS of the last glyph
  // Kept here so that the path handed to the driver stays alive after the call, until the next
  // outline replaces it.
  std::unique_ptr<Path> outline;
  // Glyphs for which FONTOBJ_cGetGlyphs reports failure; EngTextOut does not look at this list.
  std::vector<HGLYPH> failing;
};

// Valid only for a FONTOBJ that lies inside a FontObject, as those from Font::Open do.
FontObject* ObjectOfFont(FONTOBJ* fo) { return reinterpret_cast<FontObject*>(fo); }

ULONG NextFontUniq() {
  static std::atomic<ULONG> next{1};
  return next++;
}

// Saturates instead of wrapping: an unsigned 40000 becomes 32767, where a plain cast would give
// -25536.
FWORD Clamp16(long v) { return static_cast<FWORD>(std::max(-32768L, std::min(32767L, v))); }

// Lays out one block with the IFIMETRICS followed by three terminated names. Overrides win over
// the face's own values, and fields whose font table is absent stay zero or take a default.
void BuildMetrics(FontObject& o, const Font::Overrides& ov) {
  FT_Face face = o.font->Face();
  auto* os2 = static_cast<TT_OS2*>(lib::FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* post = static_cast<TT_Postscript*>(lib::FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  std::u16string family = ov.family, face16 = ov.face;
  auto widen = [](const char* s) {
    std::u16string w;
    // Going through unsigned char keeps a byte such as 0xE9 at U+00E9; a signed char would be
    // sign-extended to U+FFE9.
    for (; s && *s; ++s) w.push_back(static_cast<unsigned char>(*s));
    return w;
  };
  if (family.empty()) family = widen(face->family_name);
  std::u16string style = widen(face->style_name);
  // A plain style adds nothing to the face name: family Sans with style Bold becomes Sans Bold,
  // while Sans with Book stays Sans.
  if (face16.empty()) face16 = family + (style == u"Book" || style == u"Regular" ? u"" : u" " + style);
  const size_t namesAt = sizeof(IFIMETRICS);
  // The 3 counts the terminators. Names of 4, 4 and 9 characters take 20 WCHARs, or 40 bytes,
  // after the structure.
  const size_t bytes = namesAt + (family.size() + style.size() + face16.size() + 3) * sizeof(WCHAR);
  // Sized in full and zeroed before pointers into it are taken, since a later reallocation would
  // leave them dangling.
  o.ifi.assign((bytes + 7) / 8, 0);
  auto* ifi = reinterpret_cast<IFIMETRICS*>(o.ifi.data());
  auto* names = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(ifi) + namesAt);
  size_t at = 0;
  // Copies a name with its terminator and returns its byte offset from the start of the structure.
  // After a family name of 4 characters the style name begins 10 bytes further on.
  auto put = [&](const std::u16string& s) {
    PTRDIFF offset = static_cast<PTRDIFF>(namesAt + at * sizeof(WCHAR));
    std::memcpy(names + at, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
    at += s.size() + 1;
    return offset;
  };
  ifi->cjThis = static_cast<ULONG>(bytes);
  ifi->dpwszFamilyName = put(family);
  ifi->dpwszStyleName = put(style);
  ifi->dpwszFaceName = put(face16);
  ifi->dpwszUniqueName = ifi->dpwszFaceName;
  // A negative override means none was given, because 0 is itself a valid character set; fsType
  // below follows the same rule.
  ifi->jWinCharSet = static_cast<BYTE>(ov.charset >= 0 ? ov.charset : ANSI_CHARSET);
  const bool fixed = FT_IS_FIXED_WIDTH(face);
  ifi->jWinPitchAndFamily = static_cast<BYTE>((fixed ? FIXED_PITCH : VARIABLE_PITCH) | (fixed ? FF_MODERN : FF_SWISS));
  ifi->usWinWeight = os2 ? os2->usWeightClass : FW_NORMAL;
  ifi->flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_RETURNS_OUTLINES |
                FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED | (fixed ? FM_INFO_CONSTANT_WIDTH : 0);
  ifi->fsSelection = static_cast<USHORT>(((face->style_flags & FT_STYLE_FLAG_ITALIC) ? FM_SEL_ITALIC : 0) |
                                         ((face->style_flags & FT_STYLE_FLAG_BOLD) ? FM_SEL_BOLD : 0));
  // Regular is reported only when neither italic nor bold is set.
  if (!ifi->fsSelection) ifi->fsSelection = FM_SEL_REGULAR;
  ifi->fsType = static_cast<USHORT>(ov.fsType >= 0 ? ov.fsType : (os2 ? os2->fsType : 0));
  ifi->fwdUnitsPerEm = Clamp16(face->units_per_EM);
  if (os2) {
    ifi->fwdWinAscender = Clamp16(os2->usWinAscent);
    ifi->fwdWinDescender = Clamp16(os2->usWinDescent);
    ifi->fwdTypoAscender = os2->sTypoAscender;
    ifi->fwdTypoDescender = os2->sTypoDescender;
    ifi->fwdTypoLineGap = os2->sTypoLineGap;
    ifi->fwdAveCharWidth = os2->xAvgCharWidth;
    ifi->fwdCapHeight = os2->sCapHeight;
    ifi->fwdXHeight = os2->sxHeight;
    ifi->fwdSubscriptXSize = os2->ySubscriptXSize;
    ifi->fwdSubscriptYSize = os2->ySubscriptYSize;
    ifi->fwdSubscriptXOffset = os2->ySubscriptXOffset;
    ifi->fwdSubscriptYOffset = os2->ySubscriptYOffset;
    ifi->fwdSuperscriptXSize = os2->ySuperscriptXSize;
    ifi->fwdSuperscriptYSize = os2->ySuperscriptYSize;
    ifi->fwdSuperscriptXOffset = os2->ySuperscriptXOffset;
    ifi->fwdSuperscriptYOffset = os2->ySuperscriptYOffset;
    ifi->fwdStrikeoutSize = os2->yStrikeoutSize;
    ifi->fwdStrikeoutPosition = os2->yStrikeoutPosition;
    std::memcpy(ifi->achVendId, os2->achVendID, 4);
    std::memcpy(&ifi->panose, os2->panose, sizeof(PANOSE));
    ifi->wcFirstChar = os2->usFirstCharIndex;
    ifi->wcLastChar = os2->usLastCharIndex;
  }
  ifi->fwdMacAscender = face->ascender;
  ifi->fwdMacDescender = face->descender;
  // The descender is negative below the baseline, so it is added: height 2500, ascender 1900 and
  // descender -500 leave a gap of 100.
  ifi->fwdMacLineGap = Clamp16(face->height - face->ascender + face->descender);
  ifi->fwdMaxCharInc = face->max_advance_width;
  if (post) {
    ifi->fwdUnderscoreSize = post->underlineThickness;
    ifi->fwdUnderscorePosition = post->underlinePosition;
  }
  ifi->chFirstChar = 0x20;
  ifi->chLastChar = 0xFF;
  ifi->chDefaultChar = '.';
  ifi->chBreakChar = ' ';
  ifi->wcDefaultChar = u'.';
  ifi->wcBreakChar = u' ';
  ifi->ptlBaseline = {1, 0};
  ifi->ptlAspect = {1, 1};
  ifi->ptlCaret = {0, 1};
  // Font units have y upward, so the top of the box is yMax and the bottom is yMin.
  ifi->rclFontBox = {static_cast<LONG>(face->bbox.xMin), static_cast<LONG>(face->bbox.yMax),
                    static_cast<LONG>(face->bbox.xMax), static_cast<LONG>(face->bbox.yMin)};
}

// Owns the FontObject by value, so pointers from Get and from the FONTOBJ functions last no longer
// than the Font.
class FontImpl final : public Font {
 public:
  FONTOBJ* Get() override { return &object_.fo; }
  HGLYPH GlyphOf(char32_t c) override { return object_.font->GlyphIndex(c); }
  void FailGlyph(HGLYPH glyph) override { object_.failing.push_back(glyph); }
  FontObject object_;
};

// Holds the whole string with its positions computed up front; enumeration just moves a cursor
// over them.
struct TextObject {
  // First member for the same reason as the FONTOBJ: ObjectOfText casts from it.
  STROBJ so{};
  std::vector<GLYPHPOS> positions;
  std::vector<GLYPHPOS> handed;  // a batch as the driver sees it
  std::u16string text;
  // The largest number of glyphs in one enumeration step; 0 hands out the remainder at once.
  ULONG batch = 0;
  // Index of the first glyph not yet enumerated.
  size_t next = 0;
  bool given = false;
};

class TextImpl final : public Text {
 public:
  STROBJ* Get() override { return &object_.so; }
  TextObject object_;
};

TextObject* ObjectOfText(STROBJ* so) { return reinterpret_cast<TextObject*>(so); }

}  // namespace

// Returns null if the file is not found, the size is not positive, or the font cannot be opened,
// sized or transformed.
std::unique_ptr<Font> Font::Open(const std::string& fileName, double emPixels, const Overrides& overrides) {
  std::string path = raster::SystemFontPath(fileName);
  // Written as a negated comparison so that NaN is refused as well.
  if (path.empty() || !(emPixels > 0)) return nullptr;
  auto f = std::make_unique<FontImpl>();
  FontObject& o = f->object_;
  o.font = raster::Font::Open(path);
  if (!o.font || !o.font->SetEmPixels(emPixels)) return nullptr;
  o.em = emPixels;
  const double scale = emPixels / o.font->UnitsPerEm();
  // Notional units (y down) to device pixels: the notional x axis goes along the
  // baseline, turned counter-clockwise by the rotation, the y axis a quarter turn on;
  // mirrored glyphs have their x axis the other way.
  const double turn = overrides.rotation * 3.14159265358979323846 / 180;
  const double c = std::cos(turn) * scale, s = std::sin(turn) * scale, flip = overrides.mirrored ? -1 : 1;
  // Clears rounding residue: the cosine of 90 degrees comes out near 6e-17 and would otherwise
  // leave a tiny term where the matrix should hold zero.
  auto tidy = [](double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; };
  // At 90 degrees this is {0, -scale, scale, 0}: the notional x axis maps to (0, -scale), which is
  // up on a device with y down.
  o.xform.m = {static_cast<FLOATL>(tidy(flip * c)), static_cast<FLOATL>(tidy(-flip * s)),
               static_cast<FLOATL>(tidy(s)), static_cast<FLOATL>(tidy(c)), 0, 0};
  // The y terms are negated because the matrix takes notional y down while font outlines have y
  // up. An upright, unmirrored font skips this and relies on the em size alone.
  if ((overrides.rotation != 0 || overrides.mirrored) &&
      !o.font->SetTransform(o.xform.m.eM11, -o.xform.m.eM21, o.xform.m.eM12, -o.xform.m.eM22))
    return nullptr;
  o.fo.iUniq = NextFontUniq();
  o.fo.flFontType = FO_TYPE_TRUETYPE | (overrides.simulations & (FO_SIM_BOLD | FO_SIM_ITALIC));
  o.fo.sizLogResPpi = {600, 600};
  // Pixels at 600 dpi to points: an em of 100 pixels gives 100 * 72 / 600 = 12.
  o.fo.ulStyleSize = static_cast<ULONG>(std::lround(emPixels * 72 / 600));
  o.fo.cxMax = static_cast<ULONG>(std::ceil(o.font->Face()->max_advance_width * scale));
  BuildMetrics(o, overrides);
  return f;
}

std::unique_ptr<Font> Font::Open(const std::string& fileName, double emPixels) {
  return Open(fileName, emPixels, Overrides());
}

std::unique_ptr<Text> Text::Create(Font& font, std::u16string_view text, POINTL origin, bool positionsGiven,
                                   ULONG batch) {
  Options options;
  options.positionsGiven = positionsGiven;
  options.batch = batch;
  return Create(font, text, origin, options);
}

// Walks the string once with a fractional pen, recording a rounded device position per glyph and
// growing the background box as it goes.
std::unique_ptr<Text> Text::Create(Font& font, std::u16string_view text, POINTL origin, const Options& options) {
  auto t = std::make_unique<TextImpl>();
  TextObject& o = t->object_;
  o.text.assign(text.begin(), text.end());
  o.batch = options.batch;
  o.given = options.positionsGiven;
  // The cast requires a Font made by Font::Open, since FontImpl is the class that holds the
  // object.
  FontObject& f = static_cast<FontImpl&>(font).object_;
  const double sign = options.reversed ? -1 : 1;
  double x = origin.x, y = origin.y;
  FT_Face face = f.font->Face();
  const double scale = f.em / face->units_per_EM;
  const LONG ascent = static_cast<LONG>(std::ceil(face->ascender * scale));
  // The descender is negative, so it is negated before rounding up: -500 of 2048 units at an em of
  // 100 gives 24.4, hence 25.
  const LONG descent = static_cast<LONG>(std::ceil(-face->descender * scale));
  RECTL box{origin.x, origin.y, origin.x, origin.y};
  for (size_t i = 0; i < o.text.size(); ++i) {
    const char16_t c = o.text[i];
    GLYPHPOS g{};
    g.hg = options.glyphIndex ? c : f.font->GlyphIndex(c);
    // An explicit offset from the origin replaces the pen position. Glyphs beyond the end of the
    // list carry on from where the pen stands.
    if (i < options.at.size()) x = origin.x + options.at[i].x, y = origin.y + options.at[i].y;
    // Rounds the running sum, not the advance: steps of 10.4 from 0 land on 10, 21 and 31, so the
    // error does not build up.
    g.ptl = {static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
    raster::GlyphBitmap bm;
    const bool drawn = f.font->RenderGlyph(g.hg, bm);
    // A fixed increment takes precedence and applies even to a glyph that did not render.
    // Otherwise vertical text steps one em, and horizontal text moves only if there is an advance
    // to use.
    if (options.charInc) (options.vertical ? y : x) += sign * options.charInc;
    else if (options.vertical) y += sign * f.em;
    else if (drawn) x += sign * bm.advanceX, y += sign * bm.advanceY;
    // Covers both the glyph's origin and the pen after it, so the last advance is included and
    // reversed text extends the box to the left.
    box.left = std::min({box.left, g.ptl.x, static_cast<LONG>(std::lround(x))});
    box.right = std::max({box.right, g.ptl.x, static_cast<LONG>(std::lround(x))});
    box.top = std::min({box.top, g.ptl.y, static_cast<LONG>(std::lround(y))});
    box.bottom = std::max({box.bottom, g.ptl.y, static_cast<LONG>(std::lround(y))});
    o.positions.push_back(g);
  }
  o.so.cGlyphs = static_cast<ULONG>(o.positions.size());
  // Default placement goes together with a null pgp below; STROBJ_bEnum tests this flag to decide
  // whether positions may be withheld.
  o.so.flAccel = (options.vertical ? SO_VERTICAL : SO_HORIZONTAL) |
                 (options.positionsGiven ? 0 : SO_FLAG_DEFAULT_PLACEMENT) | (options.reversed ? SO_REVERSED : 0) |
                 (options.glyphIndex ? SO_GLYPHINDEX_TEXTOUT : 0);
  o.so.ulCharInc = static_cast<ULONG>(options.charInc);
  o.so.pwszOrg = o.text.data();
  // Taken after the loop, because push_back may move the array. The object stays at its heap
  // address when the unique_ptr is returned, so the pointers hold.
  o.so.pgp = options.positionsGiven ? o.positions.data() : nullptr;
  // Glyph origins lie on the baseline, so the box is widened by ascent and descent: a baseline at
  // 100 with 93 and 25 spans 7 to 125.
  o.so.rclBkGround = {box.left, box.top - ascent, box.right, box.bottom + descent};
  return t;
}

}  // namespace zunt::engine

using namespace zunt::engine;
namespace raster = zunt::raster;

WINAPI_EXPORT XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  Record("FONTOBJ_pxoGetXform");
  return pfo ? &ObjectOfFont(pfo)->xform.xo : nullptr;
}

// Returns the block built when the font was opened, not a fresh copy; it belongs to the font.
WINAPI_EXPORT IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* pfo) {
  Record("FONTOBJ_pifi");
  return pfo ? reinterpret_cast<IFIMETRICS*>(ObjectOfFont(pfo)->ifi.data()) : nullptr;
}

// Delivers one glyph, phg[0], however large cGlyph is, and returns 1 for it or 0 on failure. The
// data lies in the font's buffers, so the caller must finish with it before asking for the next
// glyph.
WINAPI_EXPORT ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  Record("FONTOBJ_cGetGlyphs");
  if (!pfo || !phg || !ppvGlyph || cGlyph == 0 || (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ)) return 0;
  FontObject& o = *ObjectOfFont(pfo);
  if (std::find(o.failing.begin(), o.failing.end(), phg[0]) != o.failing.end()) return 0;
  raster::GlyphBitmap bm;
  // Needed in outline mode too, since the advance and the ink box come from the rendered bitmap.
  if (!o.font->RenderGlyph(phg[0], bm)) return 0;
  GLYPHDATA& gd = o.glyph;
  gd = {};
  gd.hg = phg[0];
  // FIX has 4 fraction bits: an advance of 10.4 becomes 166.4, stored as 166.
  gd.fxD = static_cast<FIX>(std::lround(bm.advanceX * 16));
  gd.fxA = 0;
  gd.fxAB = gd.fxD;
  // Bitmap rows count downward while the ink extents count upward. A top of -20 and a height of 25
  // give 320 and -80 in sixteenths.
  gd.fxInkTop = LTOFX(-bm.top);
  gd.fxInkBottom = LTOFX(-(bm.top + bm.height));
  gd.rclInk = {bm.left, bm.top, bm.left + bm.width, bm.top + bm.height};
  // The same advance with 32 fraction bits, so its fraction survives where fxD rounds to a
  // sixteenth.
  gd.ptqD.x.QuadPart = static_cast<LONGLONG>(std::llround(bm.advanceX * 4294967296.0));
  if (iMode == FO_GLYPHBITS) {
    // At least one byte of bits is reserved, so a blank glyph such as a space still gets a
    // complete GLYPHBITS.
    const size_t bytes = offsetof(GLYPHBITS, aj) + std::max<size_t>(bm.bits.size(), 1);
    o.bits.assign((bytes + 7) / 8, 0);
    auto* gb = reinterpret_cast<GLYPHBITS*>(o.bits.data());
    gb->ptlOrigin = {bm.left, bm.top};
    gb->sizlBitmap = {bm.width, bm.height};
    if (!bm.bits.empty()) std::memcpy(gb->aj, bm.bits.data(), bm.bits.size());
    gd.gdf.pgb = gb;
  } else {
    raster::Path outline;
    if (!o.font->GlyphOutline(phg[0], outline)) return 0;
    // Replaces the previous outline and thereby ends the life of the path handed out before it.
    o.outline = Path::Create();
    auto fx = [](double v) { return static_cast<FIX>(std::lround(v * 16)); };
    for (const auto& e : outline.Elements()) {
      switch (e.op) {
        case raster::Path::Op::Move: o.outline->MoveTo({fx(e.x[0]), fx(e.y[0])}); break;
        case raster::Path::Op::Line: o.outline->LineTo({fx(e.x[0]), fx(e.y[0])}); break;
        case raster::Path::Op::Bezier:
          o.outline->BezierTo({fx(e.x[0]), fx(e.y[0])}, {fx(e.x[1]), fx(e.y[1])}, {fx(e.x[2]), fx(e.y[2])});
          break;
        case raster::Path::Op::Close: o.outline->CloseFigure(); break;
      }
    }
    gd.gdf.ppo = o.outline->Get();
  }
  *ppvGlyph = &gd;
  return 1;
}

// Rewinds the cursor, so a string can be enumerated again from its first glyph.
WINAPI_EXPORT VOID WINAPI STROBJ_vEnumStart(STROBJ* pstro) {
  Record("STROBJ_vEnumStart");
  if (pstro) ObjectOfText(pstro)->next = 0;
}

// Ten glyphs in batches of 4 come as 4 and 4 with TRUE, then 2 with FALSE. FALSE therefore still
// brings glyphs, which the caller must use before it stops.
WINAPI_EXPORT BOOL WINAPI STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
  Record("STROBJ_bEnum");
  if (!pstro || !pc || !ppgpos) return FALSE;
  TextObject& o = *ObjectOfText(pstro);
  // The min keeps the unsigned subtraction from wrapping should the cursor lie past the end.
  const size_t left = o.positions.size() - std::min(o.next, o.positions.size());
  // With explicit positions the batch size is ignored, as pgp already exposes the whole array.
  const size_t take = (o.given || !o.batch) ? left : std::min<size_t>(o.batch, left);
  *pc = static_cast<ULONG>(take);
  *ppgpos = take ? o.positions.data() + o.next : nullptr;
  if (take && (o.so.flAccel & SO_FLAG_DEFAULT_PLACEMENT) && o.so.ulCharInc) {
    // A fixed pitch: the driver steps from the batch's first position; GDI sets no other.
    o.handed.assign(o.positions.begin() + static_cast<std::ptrdiff_t>(o.next),
                    o.positions.begin() + static_cast<std::ptrdiff_t>(o.next + take));
    // Changes just the copy: EngTextOut reads the real positions from the original array. The
    // glyph handles in the copy stay valid.
    for (size_t i = 1; i < take; ++i) o.handed[i].ptl = {-0x3FFFFFFF, 0x3FFFFFFF};
    *ppgpos = o.handed.data();
  }
  o.next += take;
  return o.next < o.positions.size();
}

// Paints in a fixed order: the opaque rectangle, the glyphs over it, then the extra rectangles. It
// reads the positions directly, so the enumeration cursor neither matters nor moves.
WINAPI_EXPORT BOOL WINAPI EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                     RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                     MIX mix) {
  Record("EngTextOut");
  raster::Surface dst = PixelsOf(pso);
  if (!dst.bits || !pstro || !pfo || !pboFore) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECTL all{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  // Fills a rectangle through the clip with the brush. The ROP is placed in both bytes of the
  // ROP4, so 0xF0 gives 0xF0F0 and the result does not depend on a mask.
  auto fill = [&](const RECTL& r, BRUSHOBJ* brush, uint8_t rop3) {
    raster::Blit b;
    b.dest = ToRect(r);
    b.rop4 = (static_cast<uint32_t>(rop3) << 8) | rop3;
    raster::Bitmap tile;
    if (!RasterPattern(brush, pso, pptlOrg, b.pattern, tile)) return false;
    raster::BitBlt(dst, b, ClipRects(pco, all));
    return true;
  };
  if (prclOpaque && pboOpaque && !fill(*prclOpaque, pboOpaque, 0xF0)) return FALSE;

  FontObject& font = *ObjectOfFont(pfo);
  TextObject& text = *ObjectOfText(pstro);
  // The low byte of the mix is the foreground one; the background byte is not used.
  const uint8_t fore = Rop3OfMix(mix & 0xFF);
  for (const GLYPHPOS& g : text.positions) {
    raster::GlyphBitmap bm;
    // A glyph without ink, or one that cannot be rendered, is skipped and does not fail the call.
    if (!font.font->RenderGlyph(g.hg, bm) || bm.width == 0 || bm.height == 0) continue;
    // Must stay alive until the BitBlt below, because the blit keeps a pointer to its view.
    raster::Bitmap mask(raster::Format::Bpp1, bm.width, bm.height);
    const size_t rowBytes = (static_cast<size_t>(bm.width) + 7) / 8;
    // Copied by row because glyph rows are packed to whole bytes, 2 for a width of 10, while the
    // mask bitmap has its own row spacing.
    for (int32_t y = 0; y < bm.height; ++y) std::memcpy(mask.View().Row(y), bm.bits.data() + y * rowBytes, rowBytes);
    raster::Blit b;
    b.dest = {g.ptl.x + bm.left, g.ptl.y + bm.top, g.ptl.x + bm.left + bm.width, g.ptl.y + bm.top + bm.height};
    b.mask = &mask.View();
    b.rop4 = (0xAAu << 8) | fore;  // the glyph's pixels take the brush with the mix; others stay
    raster::Bitmap tile;
    // A failure here ends the call with the background and earlier glyphs already on the surface.
    if (!RasterPattern(pboFore, pso, pptlOrg, b.pattern, tile)) return FALSE;
    raster::BitBlt(dst, b, ClipRects(pco, all));
  }
  // Underlines and strike-outs: rectangles up to an empty one.
  for (RECTL* r = prclExtra; r && !(r->left == 0 && r->top == 0 && r->right == 0 && r->bottom == 0); ++r)
    if (!fill(*r, pboFore, fore)) return FALSE;
  return TRUE;
}

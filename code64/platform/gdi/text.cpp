// Text through FreeType with the DejaVu faces: metrics, extents, TextOutW, ExtTextOutW and
// DrawTextW with the flags the dialogs use.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "base/errors.h"
#include "base/text.h"
#include "gdi/painter.h"
#include "gdi/text_record.h"
#include "raster/font.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zunt::win::gdi {
namespace {

thread_local TextRecording* tRecording = nullptr;

// A face at a size (turned by an escapement in tenths of a degree), with the advances it
// has measured.
struct SizedFont {
  std::unique_ptr<raster::Font> font;
  int ascent = 0, descent = 0, em = 0;
  int escapement = 0;  // 0 to 3599
  std::map<char32_t, int> advances;
};

struct FontCache {
  std::mutex lock;
  std::map<std::tuple<std::string, int, int>, std::unique_ptr<SizedFont>> fonts;
};
FontCache& Fonts() {
  static auto* cache = new FontCache;
  return *cache;
}

// The DejaVu file standing for a logical font: sans for the dialog faces, mono for fixed
// pitch, bold by weight.
std::string FileFor(const LOGFONTW& lf) {
  const std::u16string face = Upcase(WideView(lf.lfFaceName));
  const bool bold = lf.lfWeight >= FW_BOLD;
  if (face.find(u"COURIER") != std::u16string::npos || face.find(u"MONO") != std::u16string::npos ||
      (lf.lfPitchAndFamily & 3) == 1)
    return bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
  return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
}

double Radians(int tenths) { return tenths * 3.14159265358979323846 / 1800.0; }

// The font of a DC's selected font object; `turned` gives it at its escapement (for
// drawing), otherwise upright (for every measure, which Windows takes along the baseline).
SizedFont* FontOf(HANDLE handle, bool turned = false) {
  auto object = FindObject(handle, OBJ_FONT);
  LOGFONTW lf{};
  if (object) lf = static_cast<const FontObject&>(*object).logFont;
  if (lf.lfHeight == 0) lf.lfHeight = -11;
  if (lf.lfHeight == INT32_MIN) return nullptr;
  const int escapement = turned ? static_cast<int>(((lf.lfEscapement % 3600) + 3600) % 3600) : 0;
  const std::string file = FileFor(lf);
  FontCache& cache = Fonts();
  std::lock_guard guard(cache.lock);
  auto& slot = cache.fonts[{file, static_cast<int>(lf.lfHeight), escapement}];
  if (!slot) {
    auto sized = std::make_unique<SizedFont>();
    sized->font = raster::Font::Open(raster::SystemFontPath(file));
    if (!sized->font) return nullptr;
    FT_Face face = sized->font->Face();
    const double unitsPerEm = sized->font->UnitsPerEm();
    const double cell = static_cast<double>(face->ascender - face->descender);
    // A negative height is the em; a positive one the whole cell.
    const double em = lf.lfHeight < 0 ? -static_cast<double>(lf.lfHeight) : lf.lfHeight * unitsPerEm / cell;
    if (em > 16384) return nullptr;
    sized->em = static_cast<int>(em + 0.5);
    sized->escapement = escapement;
    const double scale = em / unitsPerEm, a = Radians(escapement);
    // The baseline turned counter-clockwise on the screen (device y points down).
    if (!(escapement ? sized->font->SetTransform(scale * std::cos(a), -scale * std::sin(a), -scale * std::sin(a),
                                                 -scale * std::cos(a))
                     : sized->font->SetEmPixels(em)))
      return nullptr;
    sized->ascent = static_cast<int>(face->ascender * scale + 0.5);
    sized->descent = static_cast<int>(-face->descender * scale + 0.5);
    slot = std::move(sized);
  }
  return slot.get();
}

int Advance(SizedFont& f, char32_t c) {
  const auto it = f.advances.find(c);
  if (it != f.advances.end()) return it->second;
  raster::GlyphBitmap glyph;
  int advance = 0;
  if (f.font->RenderGlyph(f.font->GlyphIndex(c), glyph)) advance = static_cast<int>(glyph.advanceX + 0.5);
  f.advances[c] = advance;
  return advance;
}

int Width(SizedFont& f, std::u16string_view text) {
  std::lock_guard guard(Fonts().lock);
  int width = 0;
  for (char16_t c : text) width += Advance(f, c);
  return width;
}

// The texts drawn into one window and its children while ZuntReadDrawnText repaints it.
struct DrawnTextRecord {
  std::mutex lock;
  HWND window = nullptr;
  std::u16string lines;
};

DrawnTextRecord& DrawnText() {
  static DrawnTextRecord record;
  return record;
}

void RecordDrawn(const DcObject& dc, std::u16string_view text) {
  DrawnTextRecord& record = DrawnText();
  std::lock_guard guard(record.lock);
  if (!record.window || !dc.window || text.empty()) return;
  if (dc.window != record.window && !IsChild(record.window, dc.window)) return;
  record.lines.append(text);
  record.lines.push_back(u'\n');
}

// Draws a run whose cell has its top-left at device (x, y), before turning: `upright`
// gives the advances, `turned` the glyphs along the turned baseline. Inside an open path
// the glyphs' outlines go into the path instead.
void Draw(Painter& p, SizedFont& upright, SizedFont& turned, LONG x, LONG y, std::u16string_view text,
          const INT* dx) {
  std::lock_guard guard(Fonts().lock);
  const double a = Radians(turned.escapement);
  const double along[2] = {std::cos(a), -std::sin(a)};  // the baseline's direction
  const double down[2] = {std::sin(a), std::cos(a)};    // from the cell's top to its baseline
  double penX = x + upright.ascent * down[0], penY = y + upright.ascent * down[1];
  const bool recording = p.dc->pathState == DcObject::PathState::Open;
  if (!recording) RecordDrawn(*p.dc, text);
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t index = turned.font->GlyphIndex(text[i]);
    if (recording) {
      raster::Path outline;
      if (turned.font->GlyphOutline(index, outline)) {
        raster::Path placed;
        for (auto e : outline.Elements()) {
          for (int k = 0; k < 3; ++k) e.x[k] += penX, e.y[k] += penY;
          if (e.op == raster::Path::Op::Move) placed.MoveTo(e.x[0], e.y[0]);
          else if (e.op == raster::Path::Op::Line) placed.LineTo(e.x[0], e.y[0]);
          else if (e.op == raster::Path::Op::Bezier) placed.BezierTo(e.x[0], e.y[0], e.x[1], e.y[1], e.x[2], e.y[2]);
          else placed.Close();
        }
        AddToOpenPath(*p.dc, placed);
      }
    } else {
      raster::GlyphBitmap glyph;
      if (turned.font->RenderGlyph(index, glyph)) {
        const int rowBytes = (glyph.width + 7) / 8;
        const LONG ox = std::lround(penX), oy = std::lround(penY);
        for (int gy = 0; gy < glyph.height; ++gy)
          for (int gx = 0; gx < glyph.width; ++gx)
            if (glyph.bits[static_cast<size_t>(gy * rowBytes + gx / 8)] & (0x80 >> (gx % 8)))
              p.Plot(ox + glyph.left + gx, oy + glyph.top + gy, p.dc->textColor);
      }
    }
    const double step = dx ? dx[i] : Advance(upright, text[i]);
    penX += step * along[0];
    penY += step * along[1];
  }
}

// The text without its prefix marks ("&&" stays one "&").
std::u16string WithoutPrefixes(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    else if (text[i] == u'&') continue;
    out += text[i];
  }
  return out;
}

}  // namespace
}  // namespace zunt::win::gdi

using namespace zunt::win;
using namespace zunt::win::gdi;

BOOL WINAPI GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics) {
  auto d = FindDc(dc);
  if (!d || !metrics) return FALSE;
  SizedFont* f = FontOf(d->font);
  if (!f) return FALSE;
  *metrics = TEXTMETRICW{};
  metrics->tmAscent = f->ascent;
  metrics->tmDescent = f->descent;
  metrics->tmHeight = f->ascent + f->descent;
  metrics->tmInternalLeading = std::max(0, metrics->tmHeight - f->em);
  // Windows' average: the width of the lower-case alphabet over 26.
  metrics->tmAveCharWidth = (Width(*f, u"abcdefghijklmnopqrstuvwxyz") + 13) / 26;
  metrics->tmMaxCharWidth = Width(*f, u"W");
  metrics->tmWeight = FW_NORMAL;
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xFFFC;
  metrics->tmDefaultChar = 0x1F;
  metrics->tmBreakChar = 0x20;
  metrics->tmCharSet = DEFAULT_CHARSET;
  metrics->tmDigitizedAspectX = metrics->tmDigitizedAspectY = 96;
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  auto d = FindDc(dc);
  if (!d || !size || count < 0 || (!text && count)) return FALSE;
  SizedFont* f = FontOf(d->font);
  if (!f) return FALSE;
  size->cx = Width(*f, std::u16string_view(text, static_cast<size_t>(count)));
  size->cy = f->ascent + f->descent;
  return TRUE;
}

BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  Painter p(dc);
  if (!p.Ok()) return FALSE;
  SizedFont* f = FontOf(p.dc->font);
  SizedFont* turned = FontOf(p.dc->font, true);
  if (!f || !turned) return FALSE;
  if (rect && (options & ETO_OPAQUE)) p.Fill(p.ToDevice(*rect), p.dc->bkColor);
  if (rect && (options & ETO_CLIPPED)) p.Restrict(p.ToDevice(*rect));
  const std::u16string_view run(text ? text : u"", text ? count : 0);
  // The run's advance: the caller's spacing when given, the font's otherwise.
  LONG width = 0;
  if (dx) {
    for (size_t i = 0; i < run.size(); ++i) width += dx[i];
  } else {
    width = Width(*f, run);
  }
  // The reference point (the given one, or the current position) placed on the text by
  // the alignment; the cell's top-left, before turning, is where the run starts.
  const UINT align = p.dc->textAlign;
  const bool updateCp = align & TA_UPDATECP;
  const POINT reference = updateCp ? p.dc->position : POINT{x, y};
  double back = 0, up = 0;  // along the baseline, and from the cell's top
  if ((align & TA_CENTER) == TA_CENTER) back = width / 2.0;
  else if (align & TA_RIGHT) back = width;
  if ((align & TA_BASELINE) == TA_BASELINE) up = f->ascent;
  else if (align & TA_BOTTOM) up = f->ascent + f->descent;
  const double a = Radians(turned->escapement);
  const double along[2] = {std::cos(a), -std::sin(a)}, down[2] = {std::sin(a), std::cos(a)};
  const LONG left = std::lround(reference.x + p.dc->origin.x - back * along[0] - up * down[0]);
  const LONG top = std::lround(reference.y + p.dc->origin.y - back * along[1] - up * down[1]);
  if (tRecording && tRecording->dc() == dc && turned->escapement == 0 && !run.empty()) {
    // Where the run lies in logical units, and the rectangle it is clipped to (the DC's
    // own bounds when none is given).
    const LONG runLeft = left - p.dc->origin.x, runTop = top - p.dc->origin.y;
    const RECT clip = rect && (options & ETO_CLIPPED) ? *rect : RECT{runLeft, runTop, LONG{1} << 28, runTop + f->ascent + f->descent};
    tRecording->Add({std::u16string(run), clip, DT_SINGLELINE | DT_NOPREFIX,
                     {runLeft + width - clip.left, f->ascent + f->descent}, f->ascent + f->descent});
  }
  if (updateCp) {
    // Left-aligned text leaves the position after it, right-aligned before it; centred
    // text leaves it where it was.
    const double step = (align & TA_CENTER) == TA_CENTER ? 0 : (align & TA_RIGHT) ? -width : width;
    p.dc->position.x = std::lround(reference.x + step * along[0]);
    p.dc->position.y = std::lround(reference.y + step * along[1]);
  }
  // Stand-in (not Windows): the opaque background box is drawn for upright text only.
  if (p.dc->bkMode == OPAQUE && !(options & ETO_OPAQUE) && turned->escapement == 0 &&
      p.dc->pathState != DcObject::PathState::Open)
    p.Fill({left, top, left + width, top + f->ascent + f->descent}, p.dc->bkColor);
  Draw(p, *f, *turned, left, top, run, dx);
  return TRUE;
}

BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  if (count < 0) return FALSE;
  return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  auto d = FindDc(dc);
  if (!d || !rect || !text) return 0;
  SizedFont* f = FontOf(d->font);
  if (!f) return 0;
  if (tRecording && tRecording->dc() == dc && !(format & DT_CALCRECT)) {
    PlacedText drawn{std::u16string(text, count < 0 ? WideLength(text) : static_cast<size_t>(count)), *rect, format,
                    {}, f->ascent + f->descent};
    RECT calc{rect->left, rect->top, rect->right, rect->top};
    DrawTextW(dc, text, count, &calc, (format & ~DT_END_ELLIPSIS) | DT_CALCRECT);
    drawn.needed = {calc.right - calc.left, calc.bottom - calc.top};
    tRecording->Add(std::move(drawn));
  }
  std::u16string all(text, count < 0 ? WideLength(text) : static_cast<size_t>(count));
  if (format & DT_EXPANDTABS) {
    std::u16string expanded;
    for (char16_t c : all) expanded += c == u'\t' ? std::u16string(8, u' ') : std::u16string(1, c);
    all = expanded;
  }
  if (!(format & DT_NOPREFIX)) all = WithoutPrefixes(all);
  const int lineHeight = f->ascent + f->descent;
  const int width = rect->right - rect->left;
  // Lines: at line breaks, and at blanks when a word would pass the right edge.
  std::vector<std::u16string> lines;
  if (format & DT_SINGLELINE) {
    lines.push_back(all);
  } else {
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find(u'\n', start);
      if (end == std::u16string::npos) end = all.size();
      std::u16string line = all.substr(start, end - start);
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      if (format & DT_WORDBREAK) {
        while (Width(*f, line) > width) {
          size_t cut = line.size();
          while (cut > 0 && Width(*f, std::u16string_view(line).substr(0, cut)) > width) {
            const size_t blank = line.rfind(u' ', cut - 1);
            if (blank == std::u16string::npos || blank == 0) break;
            cut = blank;
          }
          if (cut == line.size() || cut == 0) break;
          lines.push_back(line.substr(0, cut));
          line = line.substr(cut + 1);
        }
      }
      lines.push_back(line);
      start = end + 1;
    }
  }
  if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE) && Width(*f, lines[0]) > width) {
    std::u16string& line = lines[0];
    while (!line.empty() && Width(*f, line + u"...") > width) line.pop_back();
    line += u"...";
  }
  int textWidth = 0;
  for (const std::u16string& line : lines) textWidth = std::max(textWidth, Width(*f, line));
  const int height = lineHeight * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    rect->right = rect->left + textWidth;
    rect->bottom = rect->top + height;
    return height;
  }
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  Painter p(dc);
  if (!p.Ok()) return height;
  if (!(format & DT_NOCLIP)) p.Restrict(p.ToDevice(*rect));
  for (const std::u16string& line : lines) {
    const int w = Width(*f, line);
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (width - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    const LONG left = x + p.dc->origin.x, top = y + p.dc->origin.y;
    if (p.dc->bkMode == OPAQUE) p.Fill({left, top, left + w, top + lineHeight}, p.dc->bkColor);
    Draw(p, *f, *f, left, top, line, nullptr);
    y += lineHeight;
  }
  return height;
}

BOOL WINAPI GetCharABCWidthsW(HDC dc, UINT first, UINT last, LPABC widths) {
  auto d = FindDc(dc);
  SizedFont* f = d ? FontOf(d->font) : nullptr;
  if (!f || !widths || last < first || last > 0x10FFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard guard(Fonts().lock);
  for (UINT c = first; c <= last; ++c) {
    // A: from the pen to the first inked column; B: the inked width; C: the rest of the
    // advance (negative where the ink overhangs it).
    raster::GlyphBitmap glyph;
    ABC abc{0, 0, 0};
    if (f->font->RenderGlyph(f->font->GlyphIndex(c), glyph)) {
      const int advance = Advance(*f, c);
      if (glyph.width > 0) {
        abc.abcA = glyph.left;
        abc.abcB = static_cast<UINT>(glyph.width);
        abc.abcC = advance - glyph.left - glyph.width;
      } else {
        abc.abcC = advance;
      }
    }
    widths[c - first] = abc;
  }
  return TRUE;
}

namespace zunt::win::gdi {

void StartDrawnText(HWND window) {
  DrawnTextRecord& record = DrawnText();
  std::lock_guard guard(record.lock);
  record.window = window;
  record.lines.clear();
}

std::u16string TakeDrawnText() {
  DrawnTextRecord& record = DrawnText();
  std::lock_guard guard(record.lock);
  record.window = nullptr;
  return std::move(record.lines);
}

TextRecording::TextRecording(HDC dc) : dc_(dc), outer_(tRecording) { tRecording = this; }

TextRecording::~TextRecording() { tRecording = outer_; }

}  // namespace zunt::win::gdi

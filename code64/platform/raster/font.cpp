// FreeType behind the glyph interface. One library instance per font keeps fonts free of
// shared state between threads.
#include "raster/font.h"

#include "raster/drawing_libraries.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace zunt::raster {

namespace {

// Opens a scalable face, sizes it, and turns its glyphs into 1-bit bitmaps or Path elements.
// SetTransform splits the caller's matrix between the face's character size and FreeType's own
// matrix, and both glyph calls load through that state, so a glyph comes out under the transform
// set last. Outlines reach the Path through callbacks that FT_Outline_Decompose drives, with
// OutlineSink carrying the path between them. Loading a glyph overwrites the face's one glyph
// slot, so calls on the same Font must not overlap.
constexpr const char* kDefaultFontDir = "/usr/share/fonts/truetype/dejavu";

// FreeType gives outline points in 1/64 pixel with y up: a vector of (96, 128) becomes (1.5,
// -2.0).
struct OutlineSink {
  Path* path;
  bool open = false;
  static double X(const FT_Vector* v) { return v->x / 64.0; }
  static double Y(const FT_Vector* v) { return -v->y / 64.0; }  // y down
};

// FreeType reports where a contour starts but not where it ends, so each new start closes the
// contour before it; GlyphOutline closes the last one. A nonzero return from a callback would stop
// the decomposition.
int MoveTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  if (s->open) s->path->Close();
  s->path->MoveTo(OutlineSink::X(to), OutlineSink::Y(to));
  s->open = true;
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  static_cast<OutlineSink*>(user)->path->LineTo(OutlineSink::X(to), OutlineSink::Y(to));
  return 0;
}
// Quadratic segments become the equivalent cubic; the caller needs only one curve kind.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  // The callback is not told the segment's start, which is the end point of the last element:
  // index 2 for a Bezier, 0 otherwise. It is copied out because BezierTo may reallocate the
  // elements.
  auto* s = static_cast<OutlineSink*>(user);
  const auto& els = s->path->Elements();
  double x0 = 0, y0 = 0;
  if (!els.empty()) {
    const auto& e = els.back();
    int i = e.op == Path::Op::Bezier ? 2 : 0;
    x0 = e.x[i];
    y0 = e.y[i];
  }
  double cx = OutlineSink::X(control), cy = OutlineSink::Y(control), x = OutlineSink::X(to), y = OutlineSink::Y(to);
  // Each cubic control point lies two thirds of the way from its end to the quadratic one: for 0,
  // 3, 6 on one axis they are 2 and 4.
  s->path->BezierTo(x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x), y + 2.0 / 3 * (cy - y), x,
                    y);
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<OutlineSink*>(user)->path->BezierTo(OutlineSink::X(c1), OutlineSink::Y(c1), OutlineSink::X(c2),
                                                  OutlineSink::Y(c2), OutlineSink::X(to), OutlineSink::Y(to));
  return 0;
}

}  // namespace

std::string SystemFontPath(std::string_view fileName) {
  // Only a bare file name is accepted, so the result lies directly in the font folder.
  if (fileName.empty() || fileName.find('/') != std::string_view::npos) return {};
  const char* dir = std::getenv("ZUNT_FONT_DIR");
  std::string path = std::string(dir && *dir ? dir : kDefaultFontDir) + "/" + std::string(fileName);
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return path;
}

std::unique_ptr<Font> Font::Open(const std::string& hostPath) {
  FT_Library library = nullptr;
  if (lib::FT_Init_FreeType(&library) != 0) return nullptr;
  FT_Face face = nullptr;
  // A face with bitmaps only opens without error but cannot be scaled, so it is refused too. The
  // face goes before the library, which owns it.
  if (lib::FT_New_Face(library, hostPath.c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face)) {
    if (face) lib::FT_Done_Face(face);
    lib::FT_Done_FreeType(library);
    return nullptr;
  }
  std::unique_ptr<Font> font(new Font());
  font->face_ = face;
  font->SetEmPixels(16);
  return font;
}

Font::~Font() {
  if (!face_) return;
  // The Font keeps no library handle of its own; it must be read from the glyph slot before
  // FT_Done_Face frees that slot.
  FT_Library library = face_->glyph->library;
  lib::FT_Done_Face(face_);
  lib::FT_Done_FreeType(library);
}

bool Font::SetTransform(double xx, double xy, double yx, double yy) {
  double det = xx * yy - xy * yx;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  const double em = face_->units_per_EM;
  FT_Matrix m{};
  if (xy == 0 && yx == 0) {
    // A plain scale sizes the face itself, so hinting works at the real pixel size; the
    // matrix keeps only the mirroring. FreeType's y points up, the device's down.
    double sx = std::fabs(xx) * em, sy = std::fabs(yy) * em;
    // Sizes are passed in 1/64 pixel, so they must be at least 1 and fit 31 bits. With 2048 units
    // per em and xx = 1/128, sx is 16 and 1024 is passed; at 72 dpi a point is a pixel.
    if (sx * 64 > 0x7FFFFFFF || sy * 64 > 0x7FFFFFFF || sx * 64 < 1 || sy * 64 < 1) return false;
    if (lib::FT_Set_Char_Size(face_, std::lround(sx * 64), std::lround(sy * 64), 72, 72) != 0) return false;
    // 0x10000 is 1.0 in 16.16 fixed point. Upright text has a negative yy, so that is the case
    // that keeps +1.
    m.xx = xx < 0 ? -0x10000 : 0x10000;
    m.yy = yy > 0 ? -0x10000 : 0x10000;
  } else {
    // Rotation or shear: the face at 64 pixels per em and the rest in the matrix.
    constexpr double kBase = 64.0;
    if (lib::FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(kBase * 64), 72, 72) != 0) return false;
    // The face already brings an em to 64 pixels, so the matrix supplies the remainder: with 2048
    // units per em and xx = 1/128, the entry is 32/128 = 0.25, and 64 * 0.25 gives 16 pixels.
    double scale = em / kBase;
    auto fixed = [&](double v) { return static_cast<FT_Fixed>(std::lround(v * scale * 65536.0)); };
    m.xx = fixed(xx);
    m.xy = fixed(xy);
    m.yx = fixed(-yx);
    m.yy = fixed(-yy);
  }
  lib::FT_Set_Transform(face_, &m, nullptr);
  return true;
}

bool Font::SetEmPixels(double pixels) {
  double em = face_->units_per_EM;
  return SetTransform(pixels / em, 0, 0, -pixels / em);
}

uint32_t Font::GlyphIndex(char32_t c) const { return lib::FT_Get_Char_Index(face_, c); }

uint16_t Font::UnitsPerEm() const { return face_->units_per_EM; }

bool Font::RenderGlyph(uint32_t glyph, GlyphBitmap& out) {
  if (lib::FT_Load_Glyph(face_, glyph, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return false;
  if (lib::FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO) != 0) return false;
  const FT_GlyphSlot slot = face_->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  out.left = slot->bitmap_left;
  out.top = -slot->bitmap_top;
  out.width = static_cast<int32_t>(bm.width);
  out.height = static_cast<int32_t>(bm.rows);
  out.advanceX = slot->advance.x / 64.0;
  out.advanceY = -slot->advance.y / 64.0;
  size_t rowBytes = (static_cast<size_t>(out.width) + 7) / 8;
  out.bits.assign(rowBytes * bm.rows, 0);
  for (unsigned y = 0; y < bm.rows; ++y) {
    // FreeType's pitch is signed and may be wider than a packed row, so rows are copied one at a
    // time.
    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    std::memcpy(out.bits.data() + y * rowBytes, src, rowBytes);
    // Bits past the width are 0.
    if (out.width % 8) out.bits[y * rowBytes + rowBytes - 1] &= static_cast<uint8_t>(0xFF00 >> (out.width % 8));
  }
  return true;
}

bool Font::GlyphOutline(uint32_t glyph, Path& out) {
  if (lib::FT_Load_Glyph(face_, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return false;
  if (face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveTo;
  funcs.line_to = LineTo;
  funcs.conic_to = ConicTo;
  funcs.cubic_to = CubicTo;
  OutlineSink sink{&out};
  // Elements are appended to whatever the path already holds, and a failure midway leaves those
  // added so far.
  if (lib::FT_Outline_Decompose(&face_->glyph->outline, &funcs, &sink) != 0) return false;
  if (sink.open) out.Close();
  return true;
}

}  // namespace zunt::raster

// Glyphs through FreeType: 1-bit glyph bitmaps and outlines of a scalable font under a
// notional-to-device transform. The fonts are the system's DejaVu faces.
#pragma once

#include "raster/path_mask.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FT_FaceRec_;

namespace zunt::raster {

// The host path of a font file in the system's DejaVu folder ("DejaVuSans.ttf"); empty
// when it is not there. ZUNT_FONT_DIR overrides the folder.
std::string SystemFontPath(std::string_view fileName);

struct GlyphBitmap {
  // Position of the top-left pixel relative to the glyph origin on the baseline, y down.
  int32_t left = 0, top = 0;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bits;  // rows of (width + 7) / 8 bytes, most significant bit first
  double advanceX = 0, advanceY = 0;  // device pixels, y down
};

class Font {
 public:
  // Null when the file cannot be read as a scalable font.
  static std::unique_ptr<Font> Open(const std::string& hostPath);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Notional units to device pixels, y down: device = (xx*x + xy*y, yx*x + yy*y) with y of
  // the notional space pointing up. False for a singular transform.
  bool SetTransform(double xx, double xy, double yx, double yy);
  // The usual case: an em of `pixels` device pixels, unrotated.
  bool SetEmPixels(double pixels);

  uint32_t GlyphIndex(char32_t c) const;
  bool RenderGlyph(uint32_t glyph, GlyphBitmap& out);
  // The outline in device pixels from the glyph origin (y down), closed contours.
  bool GlyphOutline(uint32_t glyph, Path& out);

  uint16_t UnitsPerEm() const;
  // The face for metric tables (OS/2, hhea, post) a caller reads itself.
  FT_FaceRec_* Face() const { return face_; }

 private:
  Font() = default;
  FT_FaceRec_* face_ = nullptr;
};

}  // namespace zunt::raster

// libpng behind WritePng. Errors come back through setjmp, so nothing with a destructor
// lives between setjmp and the libpng calls.
#include "raster/png_writer.h"

#include "raster/drawing_libraries.h"

#include <cstdio>
#include <png.h>
#include <vector>

namespace zunt::raster {

namespace {

bool WriteRows(FILE* file, const Surface& s, std::vector<png_bytep>& rows) {
  png_structp png = lib::png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = lib::png_create_info_struct(png);
  if (!info) {
    lib::png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(*lib::png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
    lib::png_destroy_write_struct(&png, &info);
    return false;
  }
  lib::png_init_io(png, file);
  lib::png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  lib::png_write_info(png, info);
  lib::png_write_image(png, rows.data());
  lib::png_write_end(png, nullptr);
  lib::png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const Surface& s, const std::string& hostPath) {
  if (!s.bits || s.width <= 0 || s.height <= 0) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(s.width) * 3 * static_cast<size_t>(s.height));
  std::vector<png_bytep> rows(static_cast<size_t>(s.height));
  for (int32_t y = 0; y < s.height; ++y) {
    uint8_t* out = rgb.data() + static_cast<size_t>(y) * s.width * 3;
    rows[static_cast<size_t>(y)] = out;
    for (int32_t x = 0; x < s.width; ++x) {
      Rgb c = PixelToRgb(s, ReadPixel(s, x, y));
      out[3 * x] = c.r;
      out[3 * x + 1] = c.g;
      out[3 * x + 2] = c.b;
    }
  }
  FILE* file = std::fopen(hostPath.c_str(), "wb");
  if (!file) return false;
  bool ok = WriteRows(file, s, rows);
  ok = (std::fclose(file) == 0) && ok;
  if (!ok) std::remove(hostPath.c_str());
  return ok;
}

}  // namespace zunt::raster

// PNG files read back through libpng's simplified interface.
#include "raster/png_reader.h"

#include "raster/drawing_libraries.h"

#include <cstring>
#include <png.h>

namespace zunt::raster {

// Reads the header, checks the size, and only then allocates the bitmap that libpng decodes into;
// failures go through one lambda that records the reason, frees libpng's state and returns an
// empty Bitmap.
Bitmap ReadPng(const std::string& path, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    lib::png_image_free(&image);
    return Bitmap();
  };
  if (!lib::png_image_begin_read_from_file(&image, path.c_str())) return fail(image.message);
  if (image.width == 0 || image.height == 0 || image.width > (1u << 16) || image.height > (1u << 16))
    return fail("a picture of " + std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels");
  // Blue comes first, the byte order of Bpp24 rows.
  image.format = PNG_FORMAT_BGR;
  Bitmap bitmap(Format::Bpp24, static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height));
  const Surface& s = bitmap.View();
  // The output format has no alpha, so transparent pixels are blended onto white.
  png_color white{255, 255, 255};
  if (!lib::png_image_finish_read(&image, &white, s.bits, static_cast<png_int_32>(s.stride), nullptr))
    return fail(image.message);
  return bitmap;
}

}  // namespace zunt::raster

// PNG output read back with libpng.
#include "raster/png_writer.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <png.h>

namespace zunt::raster {
namespace {

TEST(RasterPng, WritesPaletteColoursAsRgb) {
  Bitmap b(Format::Bpp4, 3, 2, {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}});
  WritePixel(b.View(), 1, 0, 1);
  WritePixel(b.View(), 2, 1, 2);
  std::string path = (std::filesystem::temp_directory_path() / ("raster_png_" + std::to_string(getpid()) + ".png")).string();
  ASSERT_TRUE(WritePng(b.View(), path));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  std::remove(path.c_str());
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 9), (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin() + 15, rgb.end()), (std::vector<uint8_t>{0, 0, 255}));
}

TEST(RasterPng, UnwritablePathFails) {
  Bitmap b(Format::Bpp8, 1, 1);
  EXPECT_FALSE(WritePng(b.View(), "/nonexistent/dir/x.png"));
  EXPECT_FALSE(WritePng(Bitmap().View(), "/tmp/never.png"));
}

}  // namespace
}  // namespace zunt::raster

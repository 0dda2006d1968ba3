// PNG output read back with libpng.
#include "raster/png_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace zunt::raster {
namespace {

TEST(RasterPng, WritesPaletteColoursAsRgb) {
  Bitmap b(Format::Bpp4, 3, 2, {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}});
  WritePixel(b.View(), 1, 0, 1);
  WritePixel(b.View(), 2, 1, 2);
  // The process id keeps test processes that run at the same time from sharing a file.
  std::string path = (std::filesystem::temp_directory_path() / ("raster_png_" + std::to_string(getpid()) + ".png")).string();
  ASSERT_TRUE(WritePng(b.View(), path));

  png_image image{};
  // libpng checks the version before it reads anything, so it is set first. Reading the header
  // then fills in the size.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  // The output format has to be chosen before the buffer is sized, because PNG_IMAGE_SIZE depends
  // on the number of channels.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  // The file goes before the comparisons, which work on the decoded copy.
  std::remove(path.c_str());
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  // The first row is black, red, black in 9 bytes. The last pixel, blue, takes bytes 15 to 17 of
  // 18.
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 9), (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin() + 15, rgb.end()), (std::vector<uint8_t>{0, 0, 255}));
}

std::string TempPng(const char* name) {
  return (std::filesystem::temp_directory_path() / (name + std::to_string(getpid()) + ".png")).string();
}

// A picture written by rows in strips is the file the whole picture gives; a writer that
// stops short of the last row or fails leaves no file.
TEST(RasterPng, RowsWrittenInStripsMakeTheWholePicture) {
  Bitmap whole(Format::Bpp24, 5, 7);
  // The colour depends on both coordinates, so a row that is lost, repeated or swapped changes the
  // file. The products stay below 256 and do not spill into the next channel.
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 5; ++x) WritePixel(whole.View(), x, y, static_cast<uint32_t>(x * 40 << 16 | y * 30 << 8 | (x ^ y)));
  const std::string wholePath = TempPng("raster_png_whole_"), rowsPath = TempPng("raster_png_rows_");
  ASSERT_TRUE(WritePng(whole.View(), wholePath));
  PngRowWriter writer;
  ASSERT_TRUE(writer.Open(rowsPath, 5, 7));
  // Seven rows in steps of three give strips of 3, 3 and 1, so a short last strip is covered.
  for (int32_t top = 0; top < 7; top += 3) {
    // The strip is a view on the same pixels with the stride unchanged. It starts afresh from the
    // whole picture each time, because Row counts from the current bits pointer.
    Surface strip = whole.View();
    strip.bits = strip.Row(top);
    strip.height = std::min(3, 7 - top);
    ASSERT_TRUE(writer.Rows(strip));
  }
  // Finish has to succeed before the file is read back for the comparison.
  ASSERT_TRUE(writer.Finish());
  auto bytes = [](const std::string& path) {
    std::vector<char> out(std::filesystem::file_size(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
  };
  EXPECT_EQ(bytes(rowsPath), bytes(wholePath));
  std::remove(wholePath.c_str());
  std::remove(rowsPath.c_str());

  {
    // The inner scope ends the writer's life before the check that no file is left. Only 3 of the
    // 7 announced rows are given to it.
    PngRowWriter shortOfRows;
    ASSERT_TRUE(shortOfRows.Open(rowsPath, 5, 7));
    Surface strip = whole.View();
    strip.height = 3;
    ASSERT_TRUE(shortOfRows.Rows(strip));
    EXPECT_FALSE(shortOfRows.Finish());
  }
  EXPECT_FALSE(std::filesystem::exists(rowsPath));
  PngRowWriter nowhere;
  EXPECT_FALSE(nowhere.Open("/nonexistent/dir/x.png", 5, 7));
}

TEST(RasterPng, UnwritablePathFails) {
  Bitmap b(Format::Bpp8, 1, 1);
  EXPECT_FALSE(WritePng(b.View(), "/nonexistent/dir/x.png"));
  // A default Bitmap has no pixels to write and is refused as well.
  EXPECT_FALSE(WritePng(Bitmap().View(), "/tmp/never.png"));
}

}  // namespace
}  // namespace zunt::raster

// The ZUNT stream decoder and the renderer on any bytes: they read job files they did not
// write.
#include "render.h"
#include "zunt_decode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zuntdecode::Options options;
  options.keepRecordBytes = true;
  zuntdecode::Decoded d = zuntdecode::Decode(data, size, options);
  // Every record it accepted has a size that is a multiple of 4 and lies in its page.
  for (const zuntdecode::Page& page : d.pages)
    for (const zuntdecode::Record& r : page.records)
      if (r.size % 4 != 0 || r.bytes.size() != r.size || r.offset + r.size > page.recordBytes) std::abort();
  if (d.summary.empty()) std::abort();
  // The renderer draws every page it can size, at the page's own resolution or scaled
  // down, in pictures of a bounded size. The bound is small (a quarter megapixel, an A0
  // page at 10 dpi): a picture is laid white whole before anything is drawn, and at
  // several megapixels that fill was nearly all of an input's time, while the drawing
  // code is the same at any size.
  zuntrender::Options render;
  render.dpi = size % 2 ? 0 : 10;
  render.maxPixels = std::uint64_t{1} << 18;
  std::size_t pages = 0;
  zuntrender::Render(data, size, render, [&](int number, zuntrender::RenderedPage& page) {
    if (static_cast<std::size_t>(number) != ++pages) std::abort();
    if (page.picture.Valid() && page.picture.View().format != zunt::raster::Format::Bpp24) std::abort();
  });
  if (pages != d.pages.size()) std::abort();
  return 0;
}

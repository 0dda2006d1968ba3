// The ZUNT stream decoder and the renderer on any bytes: they read job files they did not
// write. The whole job in memory and the same job read in small pieces (as a job file is
// read, images over 1 KB streamed) must give the same dump.
#include "render.h"
#include "zunt_decode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

class PieceSource final : public zuntdecode::ByteSource {
 public:
  PieceSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool Read(std::uint64_t pos, std::size_t n, std::uint8_t* out) override {
    if (pos > size_ || n > size_ - pos) return false;
    if (n) std::memcpy(out, data_ + pos, n);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

class DumpText final : public zuntdecode::Listener {
 public:
  void Dump(std::string_view text) override { dump.append(text); }
  std::string dump;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zuntdecode::Options options;
  options.keepRecordBytes = true;
  zuntdecode::Decoded d = zuntdecode::Decode(data, size, options);
  // Every record it accepted has a size that is a multiple of 4 and lies in its page.
  for (const zuntdecode::Page& page : d.pages)
    for (const zuntdecode::Record& r : page.records)
      if (r.size % 4 != 0 || r.bytes.size() != r.size || r.offset + r.size > page.recordBytes) std::abort();
  if (d.summary.empty()) std::abort();
  PieceSource source(data, size);
  zuntdecode::Options pieces;
  pieces.readPiece = 64;
  pieces.heldImageBytes = 1024;
  DumpText streamed;
  zuntdecode::DecodeStream(source, pieces, streamed);
  if (streamed.dump != d.dump) std::abort();
  // The renderer draws every page it can size, at the page's own resolution or scaled
  // down, in pictures of a bounded size, in strips of 32 rows. The bound is small (a
  // quarter megapixel, an A0 page at 10 dpi): a picture is laid white whole before
  // anything is drawn, and at several megapixels that fill was nearly all of an input's
  // time, while the drawing code is the same at any size.
  zuntrender::Options render;
  render.dpi = size % 2 ? 0 : 10;
  render.maxPixels = std::uint64_t{1} << 18;
  render.stripBytes = 1;
  render.heldImageBytes = 1024;
  std::size_t pages = 0;
  zuntrender::Render(data, size, render, [&](int number, zuntrender::RenderedPage& page) {
    if (static_cast<std::size_t>(number) != ++pages) std::abort();
    if (page.picture.Valid() && page.picture.View().format != zunt::raster::Format::Bpp24) std::abort();
  });
  if (pages != d.pages.size()) std::abort();
  return 0;
}

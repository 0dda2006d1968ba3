// Draws a job's ZUNT stream back into pictures, one a page, as the printer would print
// it: the records are read through the stream decoder and played on the raster core.
// Where the printer is left open the renderer chooses: the standard ROP3 with the pen or
// brush colour as source; a clip record replaces the clip in force; path modes 3 and 4
// fill, then stroke with the pen colour; character records are drawn in a stand-in
// font and framed, and counted in the page's notes. It trusts nothing in its input.
// Also: the comparison of two pictures and a PNG reader, for `zunthost render` and
// `zunthost compare`.
#pragma once

#include "zunt_decode.h"

#include "raster/png_reader.h"
#include "raster/surface.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zuntrender {

struct Options {
  int dpi = 0;  // the pictures' resolution (0: each page's own, or a whole fraction of it
                // when the picture would be larger than `maxPixels`)
  // A page whose picture would hold more pixels at the resolution asked for is not drawn
  // (an error names it).
  std::uint64_t maxPixels = std::uint64_t{1} << 28;
  // A picture is drawn in strips of at most this many bytes (whole 32-row tiles, one at
  // least), each a pass over the page's records, so a page of any size costs a strip.
  std::uint64_t stripBytes = 16u << 20;
  std::size_t readPiece = 4u << 20;  // a job file is read in pieces of this size
  std::uint32_t heldImageBytes = zuntdecode::kHeldRecordBytes;  // larger images drawn a few rows at a time
};

struct RenderedPage {
  zunt::raster::Bitmap picture;  // 24 bits, white where nothing was drawn; none when the
                                 // page could not be drawn (an error says why)
  int dpi = 0;
  std::vector<std::string> notes;  // what the renderer chose for this page
};

// Called with each page (numbered from 1) as soon as it is drawn, and for a page that
// cannot be drawn; its picture is gone when the call returns.
using PageSink = std::function<void(int number, RenderedPage& page)>;

// Where the pictures go as they are drawn: a page begun, its rows from the top in strips,
// the page ended (or a page that cannot be drawn: an error says why).
class PageWriter {
 public:
  virtual ~PageWriter() = default;
  // False: the page is dropped (the writer says why).
  virtual bool Begin(int number, std::int32_t width, std::int32_t height, int dpi) = 0;
  // The picture's rows [top, top + strip.height), 24 bits.
  virtual bool Rows(const zunt::raster::Surface& strip, std::int32_t top) = 0;
  virtual void End(int number, int dpi, const std::vector<std::string>& notes) = 0;
  virtual void NotDrawn(int /*number*/) {}
};

// Draws the job's pages one at a time as the job is read, each in strips handed to
// `writer`, so that neither the job nor a page's picture is ever held whole. A page larger
// than any paper the family takes (36 inches by 15 metres) is not drawn. Returns the
// decoder's faults and the renderer's own.
std::vector<std::string> Render(zuntdecode::ByteSource& source, const Options& options, PageWriter& writer);

// The same, each page's picture joined whole and handed to `sink` before the next is
// drawn (for pictures of a bounded size: the tests and the fuzz target).
std::vector<std::string> Render(const std::uint8_t* data, std::size_t size, const Options& options,
                                const PageSink& sink);

// Two pictures compared: a pixel differs when no pixel of the other picture within one
// pixel of it is within `tolerance` levels in each of red, green and blue; tested both ways.
struct Comparison {
  std::uint64_t pixels = 0;     // of the larger picture
  std::uint64_t differing = 0;  // pixels that differ either way
  double Share() const { return pixels ? static_cast<double>(differing) / static_cast<double>(pixels) : 0; }
  zunt::raster::Bitmap difference;  // A faded to grey, differing pixels red
};
Comparison Compare(const zunt::raster::Surface& a, const zunt::raster::Surface& b, int tolerance = 32);

// A PNG file read into a 24-bit bitmap; invalid (with `error` set) when it cannot be read.
using zunt::raster::ReadPng;

}  // namespace zuntrender

// A surface written as an 8-bit RGB PNG file, for a person to look at.
#pragma once

#include "raster/surface.h"

#include <string>

namespace zunt::raster {

// Writes to a host path; false when the file cannot be written.
bool WritePng(const Surface& s, const std::string& hostPath);

// A picture written row by row as its parts are drawn, so that it is never held whole:
// Open, Rows for every row from the top in order, Finish. A writer that fails (or is
// dropped before Finish) removes its file.
class PngRowWriter {
 public:
  PngRowWriter() = default;
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;
  bool Open(const std::string& hostPath, int32_t width, int32_t height);
  // The surface's rows, next in the picture (any format; only its first `width` pixels).
  bool Rows(const Surface& s);
  bool Finish();

 private:
  void Drop();
  struct State;
  State* state_ = nullptr;
};

}  // namespace zunt::raster

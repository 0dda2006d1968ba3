// libpng behind WritePng. Errors come back through setjmp, so nothing with a destructor
// lives between setjmp and the libpng calls.
#include "raster/png_writer.h"

#include "raster/drawing_libraries.h"

#include <cstdio>
#include <png.h>
#include <string>
#include <vector>

namespace zunt::raster {

namespace {

// Encodes surfaces as RGB PNG files, either whole or a row at a time, and removes a file it has
// begun when writing or closing it fails. WritePng converts the whole surface first and passes row
// pointers to WriteRows, which owns only the libpng structures. PngRowWriter keeps its file,
// libpng handles and a single row buffer in State from Open through Rows to Finish. Drop is its
// common way out and copes with a State that is only partly built.
bool WriteRows(FILE* file, const Surface& s, std::vector<png_bytep>& rows) {
  png_structp png = lib::png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = lib::png_create_info_struct(png);
  if (!info) {
    lib::png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // A libpng error returns here a second time with a nonzero value. The write calls below do not
  // reassign png or info, so both still hold what must be freed.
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
  // The product is taken in size_t because it can pass the 32-bit range: 30,000 x 30,000 pixels
  // need 2,700,000,000 bytes.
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
  // The file is closed whether or not the rows were written, and buffered data can still fail to
  // reach the disk at this point, so the close counts towards the result.
  ok = (std::fclose(file) == 0) && ok;
  if (!ok) std::remove(hostPath.c_str());
  return ok;
}

struct PngRowWriter::State {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string path;
  int32_t width = 0, height = 0, written = 0;
  std::vector<uint8_t> rgb;
};

namespace {

// Each libpng call in a function of its own that sets the jump point and holds nothing
// with a destructor.
bool StartImage(png_structp png, png_infop info, FILE* file, int32_t width, int32_t height) {
  if (setjmp(*lib::png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) return false;
  lib::png_init_io(png, file);
  lib::png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                    PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  lib::png_write_info(png, info);
  return true;
}

bool WriteOneRow(png_structp png, png_bytep row) {
  // The jump point is set anew for each call, because the one from an earlier function died when
  // that function returned.
  if (setjmp(*lib::png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) return false;
  lib::png_write_row(png, row);
  return true;
}

bool EndImage(png_structp png) {
  if (setjmp(*lib::png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) return false;
  lib::png_write_end(png, nullptr);
  return true;
}

}  // namespace

PngRowWriter::~PngRowWriter() { Drop(); }

void PngRowWriter::Drop() {
  if (!state_) return;
  if (state_->png) lib::png_destroy_write_struct(&state_->png, state_->info ? &state_->info : nullptr);
  // A file still open here means the picture was not finished, so what was written is removed.
  if (state_->file) {
    std::fclose(state_->file);
    std::remove(state_->path.c_str());
  }
  delete state_;
  state_ = nullptr;
}

bool PngRowWriter::Open(const std::string& hostPath, int32_t width, int32_t height) {
  // Opening again abandons a picture in progress, along with its file.
  Drop();
  if (width <= 0 || height <= 0) return false;
  state_ = new State;
  state_->path = hostPath;
  state_->width = width;
  state_->height = height;
  state_->file = std::fopen(hostPath.c_str(), "wb");
  if (state_->file) state_->png = lib::png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (state_->png) state_->info = lib::png_create_info_struct(state_->png);
  // Each step above runs only if the one before it worked, so a null info stands for a failure of
  // any of them.
  if (!state_->info || !StartImage(state_->png, state_->info, state_->file, width, height)) {
    Drop();
    return false;
  }
  state_->rgb.resize(static_cast<size_t>(width) * 3);
  return true;
}

bool PngRowWriter::Rows(const Surface& s) {
  if (!state_ || s.width < state_->width) return false;
  for (int32_t y = 0; y < s.height; ++y) {
    // Rows beyond the picture's height are ignored without an error: with 90 of 100 written, a
    // surface of 20 rows adds 10.
    if (state_->written == state_->height) break;
    uint8_t* out = state_->rgb.data();
    if (s.format == Format::Bpp24) {
      const uint8_t* in = s.Row(y);
      // Bpp24 pixels are stored blue first and PNG wants red first, so the outer bytes swap; this
      // skips the per-pixel conversion the other formats need.
      for (int32_t x = 0; x < state_->width; ++x) out[3 * x] = in[3 * x + 2], out[3 * x + 1] = in[3 * x + 1], out[3 * x + 2] = in[3 * x];
    } else {
      for (int32_t x = 0; x < state_->width; ++x) {
        const Rgb c = PixelToRgb(s, ReadPixel(s, x, y));
        out[3 * x] = c.r, out[3 * x + 1] = c.g, out[3 * x + 2] = c.b;
      }
    }
    if (!WriteOneRow(state_->png, out)) {
      // Once state_ is gone, later calls to Rows and Finish return false until Open succeeds
      // again.
      Drop();
      return false;
    }
    ++state_->written;
  }
  return true;
}

bool PngRowWriter::Finish() {
  // A picture short of rows is a failure; the count is tested first, so EndImage runs only on a
  // complete one.
  if (!state_ || state_->written != state_->height || !EndImage(state_->png)) {
    Drop();
    return false;
  }
  lib::png_destroy_write_struct(&state_->png, &state_->info);
  const bool closed = std::fclose(state_->file) == 0;
  state_->file = nullptr;
  if (!closed) std::remove(state_->path.c_str());
  delete state_;
  state_ = nullptr;
  return closed;
}

}  // namespace zunt::raster

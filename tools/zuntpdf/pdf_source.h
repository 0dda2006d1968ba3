// A PDF document read with MuPDF and turned, page by page, into what an application hands
// GDI: the print-job harness's display list (paths in FIX, line attributes, clips as
// regions, glyph-index text in the system's faces, pictures, masked blits). A page that
// uses transparency (alpha, blend modes, soft masks) goes as one picture MuPDF draws, and
// says so. MuPDF's exceptions end inside this unit: every call into it is caught here, and
// nothing of it is running while the harness plays a page.
#pragma once

#include "harness.h"

#include "raster/surface.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zuntpdf {

// Where a page lands: the printable area of `width` x `height` device pixels at `dpi`,
// whose top-left corner lies `offsetX`, `offsetY` pixels from the paper's. The PDF page's
// corner goes on the paper's corner, turned a quarter to the left when the page is
// landscape and the paper is not; `fit` scales it (below 1 when it is larger than the paper).
struct Placement {
  double dpi = 300;
  double fit = 1;
  int width = 0, height = 0;
  double offsetX = 0, offsetY = 0;
};

struct SourcePage {
  zunt::harness::Page page;
  bool asImage = false;  // the page went as one picture
  std::vector<std::string> notes;
};

class PdfSource {
 public:
  // Null, with `error` set, when the file cannot be opened as a document.
  static std::unique_ptr<PdfSource> Open(const std::string& path, std::string* error);
  // The same for a document's bytes (copied).
  static std::unique_ptr<PdfSource> Open(std::span<const std::uint8_t> bytes, std::string* error);
  ~PdfSource();
  PdfSource(const PdfSource&) = delete;
  PdfSource& operator=(const PdfSource&) = delete;

  int PageCount() const { return pages_; }
  // The page's size in points (after its own rotation); false when it cannot be loaded.
  bool PageSize(int index, double& width, double& height, std::string* error);
  // Page `index` (from 0) as the application's drawing; none, with `error`, when MuPDF
  // cannot load or run it.
  std::optional<SourcePage> Page(int index, const Placement& placement, std::string* error);
  // Page `index` drawn by MuPDF alone at the same placement, without antialiasing: the
  // reference the printed pages are compared with.
  zunt::raster::Bitmap Reference(int index, const Placement& placement, std::string* error);

 private:
  PdfSource() = default;
  static std::unique_ptr<PdfSource> OpenWith(const std::string& path, std::span<const std::uint8_t> bytes,
                                             std::string* error);
  struct State;
  State* state_ = nullptr;
  int pages_ = 0;
};

}  // namespace zuntpdf

// `zunthost render` and `zunthost compare`: a job file drawn back into one picture a page
// by the stream renderer, and two pictures compared.
#include "render.h"

#include "commands.h"
#include "host_common.h"
#include "job_bytes.h"

#include "host/host_paths.h"
#include "raster/png_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zunthost {

namespace {

// Each page's picture written as a PNG file row by row as its strips are drawn, and named
// on standard output when it is whole.
class PngPages final : public zuntrender::PageWriter {
 public:
  PngPages(std::string outDir, std::string stem) : outDir_(std::move(outDir)), stem_(std::move(stem)) {}
  // One writer and one set of page fields serve all pages, so a page must be ended before the next
  // begins. Failures leave as HostError, so the result is true whenever the call returns.
  bool Begin(int number, std::int32_t width, std::int32_t height, int) override {
    ++pages_;
    // Page 3 of a job with the stem "test-page-7" becomes "test-page-7-page-3.png" in the output
    // folder. The name is kept for the messages of Rows and End.
    file_ = (std::filesystem::path(outDir_) / (stem_ + "-page-" + std::to_string(number) + ".png")).string();
    width_ = width, height_ = height;
    if (!png_.Open(file_, width, height)) throw HostError("render: cannot write " + file_);
    return true;
  }
  // The position argument is ignored: strips go to the file in the order they arrive, so they must
  // come in page order.
  bool Rows(const zunt::raster::Surface& strip, std::int32_t) override {
    if (!png_.Rows(strip)) throw HostError("render: cannot write " + file_);
    return true;
  }
  void End(int number, int dpi, const std::vector<std::string>& notes) override {
    if (!png_.Finish()) throw HostError("render: cannot write " + file_);
    std::printf("Page %d: %s (%d x %d pixels at %d dpi)\n", number, file_.c_str(), width_, height_, dpi);
    for (const std::string& note : notes) std::printf("  %s\n", note.c_str());
    // Flushed page by page, so that a finished page is reported at once even into a pipe, and
    // before a later page can throw.
    std::fflush(stdout);
  }
  // A page that could not be drawn still counts, which keeps RenderJobFile from claiming that the
  // job holds no page.
  void NotDrawn(int) override { ++pages_; }
  int Pages() const { return pages_; }

 private:
  std::string outDir_, stem_, file_;
  std::int32_t width_ = 0, height_ = 0;
  zunt::raster::PngRowWriter png_;
  int pages_ = 0;
};

}  // namespace

void RenderJobFile(const std::string& path, const std::string& outDir, int dpi) {
  JobFile job(path, "render");
  zuntrender::Options options;
  options.dpi = dpi;
  if (!zunt::win::MakeHostFolders(outDir)) throw HostError("render: cannot make the folder " + outDir);
  PngPages pages(outDir, std::filesystem::path(path).stem().string());
  const std::vector<std::string> errors = zuntrender::Render(job, options, pages);
  // Faults do not undo anything: they are listed first, and the pictures already written stay on
  // disk although the function then throws.
  for (const std::string& error : errors) std::printf("fault: %s\n", error.c_str());
  if (!pages.Pages()) throw HostError("render: " + path + " holds no page");
  if (!errors.empty()) throw HostError("render: the job file does not decode cleanly");
}

// Returns 2 when the share of differing pixels is above `maxPercent`, otherwise 0. A share equal
// to the limit passes, and a negative limit switches the check off. Unreadable input or an
// unwritable difference picture throws instead.
int ComparePictures(const std::string& a, const std::string& b, const std::string& diffPath, double maxPercent) {
  std::string error;
  const zunt::raster::Bitmap first = zuntrender::ReadPng(a, &error);
  if (!first.Valid()) throw HostError("compare: " + error);
  const zunt::raster::Bitmap second = zuntrender::ReadPng(b, &error);
  if (!second.Valid()) throw HostError("compare: " + error);
  const zuntrender::Comparison c = zuntrender::Compare(first.View(), second.View());
  std::string diff = diffPath;
  if (diff.empty()) {
    const std::filesystem::path p(a);
    // Without a path given, the picture lands beside the first input: "out/a.png" gives
    // "out/a-diff.png".
    diff = (p.parent_path() / (p.stem().string() + "-diff.png")).string();
  }
  if (!c.difference.Valid() || !zunt::raster::WritePng(c.difference.View(), diff))
    throw HostError("compare: cannot write " + diff);
  // Different sizes are only reported here; the result still depends on the share alone.
  if (first.View().width != second.View().width || first.View().height != second.View().height)
    std::printf("Sizes differ: %d x %d and %d x %d\n", first.View().width, first.View().height, second.View().width,
                second.View().height);
  std::printf("Differing pixels: %.4f%% (%llu of %llu; over 32 levels from every pixel of the other within 1 pixel)\n",
              100 * c.Share(), static_cast<unsigned long long>(c.differing), static_cast<unsigned long long>(c.pixels));
  std::printf("Difference picture: %s\n", diff.c_str());
  return maxPercent >= 0 && 100 * c.Share() > maxPercent ? 2 : 0;
}

}  // namespace zunthost

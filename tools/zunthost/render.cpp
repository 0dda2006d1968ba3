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
#include <vector>

namespace zunthost {

void RenderJobFile(const std::string& path, const std::string& outDir, int dpi) {
  const JobBytes bytes(path, "render");
  zuntrender::Options options;
  options.dpi = dpi;
  if (!zunt::win::MakeHostFolders(outDir)) throw HostError("render: cannot make the folder " + outDir);
  const std::string stem = std::filesystem::path(path).stem().string();
  int pages = 0;
  // Each page's picture is written as soon as it is drawn.
  const std::vector<std::string> errors =
      zuntrender::Render(bytes.Data(), bytes.Size(), options, [&](int number, zuntrender::RenderedPage& page) {
        ++pages;
        if (!page.picture.Valid()) return;
        const std::string file =
            (std::filesystem::path(outDir) / (stem + "-page-" + std::to_string(number) + ".png")).string();
        if (!zunt::raster::WritePng(page.picture.View(), file)) throw HostError("render: cannot write " + file);
        std::printf("Page %d: %s (%d x %d pixels at %d dpi)\n", number, file.c_str(), page.picture.View().width,
                    page.picture.View().height, page.dpi);
        for (const std::string& note : page.notes) std::printf("  %s\n", note.c_str());
        std::fflush(stdout);
      });
  for (const std::string& error : errors) std::printf("fault: %s\n", error.c_str());
  if (!pages) throw HostError("render: " + path + " holds no page");
  if (!errors.empty()) throw HostError("render: the job file does not decode cleanly");
}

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
    diff = (p.parent_path() / (p.stem().string() + "-diff.png")).string();
  }
  if (!c.difference.Valid() || !zunt::raster::WritePng(c.difference.View(), diff))
    throw HostError("compare: cannot write " + diff);
  if (first.View().width != second.View().width || first.View().height != second.View().height)
    std::printf("Sizes differ: %d x %d and %d x %d\n", first.View().width, first.View().height, second.View().width,
                second.View().height);
  std::printf("Differing pixels: %.4f%% (%llu of %llu; over 32 levels from every pixel of the other within 1 pixel)\n",
              100 * c.Share(), static_cast<unsigned long long>(c.differing), static_cast<unsigned long long>(c.pixels));
  std::printf("Difference picture: %s\n", diff.c_str());
  return maxPercent >= 0 && 100 * c.Share() > maxPercent ? 2 : 0;
}

}  // namespace zunthost

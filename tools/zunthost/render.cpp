// `zunthost render` and `zunthost compare`: a job file drawn back into one picture a page
// by the stream renderer, and two pictures compared.
#include "render.h"

#include "commands.h"
#include "host_common.h"

#include "host/host_file.h"
#include "host/host_paths.h"
#include "raster/png_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <vector>

namespace zunthost {

namespace {

// A job file mapped for reading, so that the renderer reads its records where they lie (a
// copy of a large job costs a fault on every page of it); its bytes read whole where it
// cannot be mapped. The descriptor is the host layer's, closed once the file is mapped.
class JobBytes {
 public:
  explicit JobBytes(const std::string& path) {
    const zunt::win::UniqueFd fd = zunt::win::OpenHostFileForReading(path);
    struct stat st {};
    if (fd.Valid() && fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* at = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd.Get(), 0);
      if (at != MAP_FAILED) {
        mapped_ = static_cast<const std::uint8_t*>(at);
        size_ = static_cast<std::size_t>(st.st_size);
      }
    }
    if (!mapped_) {
      read_ = ReadHostFile(path, "render");
      size_ = read_.size();
    }
  }
  ~JobBytes() {
    if (mapped_) munmap(const_cast<std::uint8_t*>(mapped_), size_);
  }
  JobBytes(const JobBytes&) = delete;
  JobBytes& operator=(const JobBytes&) = delete;
  const std::uint8_t* Data() const { return mapped_ ? mapped_ : read_.data(); }
  std::size_t Size() const { return size_; }

 private:
  const std::uint8_t* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::vector<std::uint8_t> read_;
};

}  // namespace

void RenderJobFile(const std::string& path, const std::string& outDir, int dpi) {
  const JobBytes bytes(path);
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

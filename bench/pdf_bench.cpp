// The sample PDF printed as a user prints it, timed whole, beside Ghostscript turning the
// same document into a colour raster page description at the same resolution, in one run:
// `zuntpdf print --discard` in vector and in raster mode (each a process: MuPDF reads the
// document, the harness plays the pages through the graphics library, the spooler takes
// the job and prints it to the null device, as Ghostscript's output goes to /dev/null),
// `zunthost render` of both jobs, and `gs -sDEVICE=pxlcolor`.
// Figures are medians of a few rounds, as milliseconds a page and as ratios; the raster
// page also beside memcpy of its 24-bit bytes. Usage: bench_pdf [ROUNDS].
#include "bench_machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr int kPages = 2;
constexpr int kDpi = 300;

// Runs a shell command with its output kept; the output, or an exit when it fails.
std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) std::exit(1);
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  const int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_pdf: `%s` failed:\n%s\n", command.c_str(), out.c_str());
    std::exit(1);
  }
  return out;
}

// The median wall time of `rounds` runs of a command, in milliseconds.
double Median(const std::string& command, int rounds) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    Run(command);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

std::string After(const std::string& out, const std::string& label, const std::string& end) {
  const std::size_t at = out.find(label);
  if (at == std::string::npos) return {};
  const std::size_t start = at + label.size();
  return out.substr(start, out.find(end, start) - start);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::filesystem::path machine = zunt::bench::MakeBenchMachine("pdf");
  const std::string host = "'" ZUNT_BENCH_ZUNTHOST "'", pdf = "'" ZUNT_BENCH_ZUNTPDF "'";
  const std::string sample = "'" ZUNT_BENCH_SAMPLE_PDF "'";
  const std::string scratch = (machine / "bench-out").string();
  Run(host + " install");
  const std::string dpi = " --dpi " + std::to_string(kDpi);
  const std::string vectorJob = After(Run(pdf + " print " + sample + dpi), "Job file: ", " (");
  const std::string rasterJob = After(Run(pdf + " print " + sample + dpi + " --raster"), "Job file: ", " (");

  const double vector = Median(pdf + " print " + sample + dpi + " --discard", rounds) / kPages;
  const double raster = Median(pdf + " print " + sample + dpi + " --raster --discard", rounds) / kPages;
  const double gs = Median("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pxlcolor -r" + std::to_string(kDpi) +
                               " -sOutputFile=/dev/null " + sample,
                           rounds) /
                    kPages;
  const double renderVector = Median(host + " render '" + vectorJob + "' --out '" + scratch + "'", rounds) / kPages;
  const double renderRaster = Median(host + " render '" + rasterJob + "' --out '" + scratch + "'", rounds) / kPages;

  // memcpy of an A4 page's 24-bit bytes at the same resolution (the printable area).
  const std::size_t pageBytes = std::size_t{2362} * 3390 * 3;
  std::vector<char> from(pageBytes, 1), to(pageBytes);
  std::vector<double> copies;
  for (int i = 0; i < 21; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), pageBytes);
    copies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    from[i] = to[pageBytes - 1 - i];
  }
  std::sort(copies.begin(), copies.end());
  const double memcpyMs = copies[copies.size() / 2];

  std::printf("The sample PDF (2 A4 pages, page 2 as one picture) at %d dpi, medians of %d rounds, whole processes\n",
              kDpi, rounds);
  std::printf("%-52s %9.1f ms a page\n", "zuntpdf print, vector", vector);
  std::printf("%-52s %9.1f ms a page\n", "zuntpdf print, raster", raster);
  std::printf("%-52s %9.1f ms a page\n", "gs -sDEVICE=pxlcolor", gs);
  std::printf("%-52s %9.1f ms a page\n", "zunthost render of the vector job", renderVector);
  std::printf("%-52s %9.1f ms a page\n", "zunthost render of the raster job", renderRaster);
  std::printf("%-52s %9.2fx  (aim: <= 1x)\n", "vector page vs Ghostscript's", vector / gs);
  std::printf("%-52s %9.2fx  (aim: <= 2x)\n", "raster page vs Ghostscript's", raster / gs);
  std::printf("%-52s %9.1fx  (memcpy of the page's 24-bit bytes: %.2f ms)\n", "raster page vs memcpy of its bytes",
              raster / memcpyMs, memcpyMs);
  return 0;
}

// The sample PDF printed as a user prints it, timed whole, beside Ghostscript turning the
// same document into a colour raster page description at the same resolution, in one run:
// `zuntpdf print --discard` in vector and in raster mode (each a process: MuPDF reads the
// document, the harness plays the pages through the graphics library, the spooler takes
// the job into its spool file and prints it to the null device), `zunthost render` of
// both jobs, and `gs -sDEVICE=pxlcolor` writing its output into a file of the same disk,
// removed again (as the spooler writes and removes its spool file: both sides write all
// their output once).
// Figures are medians of a few rounds, as milliseconds a page and as ratios, of wall time
// and of processor time (user and system, which the load of other programs on the machine
// does not stretch); the raster page also beside memcpy of its 24-bit bytes.
// Usage: bench_pdf [ROUNDS].
#include "bench_machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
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

// Processor time (user and system) of the finished children so far, in milliseconds.
double ChildrenCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Timing {
  double wall = 0, cpu = 0;  // medians, in milliseconds a page
};

// The median wall and processor times of `rounds` runs of each command, a page; the
// commands run in turn within a round, so that all see the same load of the machine.
std::vector<Timing> MeasureInTurn(const std::vector<std::string>& commands, int rounds, int pages) {
  std::vector<std::vector<double>> wall(commands.size()), cpu(commands.size());
  for (int round = 0; round < rounds; ++round)
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const double cpuBefore = ChildrenCpuMs();
      const auto start = std::chrono::steady_clock::now();
      Run(commands[i]);
      wall[i].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      cpu[i].push_back(ChildrenCpuMs() - cpuBefore);
    }
  std::vector<Timing> medians;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    std::sort(wall[i].begin(), wall[i].end());
    std::sort(cpu[i].begin(), cpu[i].end());
    medians.push_back({wall[i][wall[i].size() / 2] / pages, cpu[i][cpu[i].size() / 2] / pages});
  }
  return medians;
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

  const std::string gsOut = "'" + (machine / "gs-out.pxl").string() + "'";
  const std::string gs = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pxlcolor -r" + std::to_string(kDpi);
  const std::vector<Timing> t = MeasureInTurn(
      {pdf + " print " + sample + dpi + " --discard", pdf + " print " + sample + dpi + " --raster --discard",
       gs + " -sOutputFile=" + gsOut + " " + sample + " && rm -f " + gsOut,
       // For reference: Ghostscript's output thrown away unwritten.
       gs + " -sOutputFile=/dev/null " + sample,
       host + " render '" + vectorJob + "' --out '" + scratch + "'",
       host + " render '" + rasterJob + "' --out '" + scratch + "'"},
      rounds, kPages);
  const Timing &vector = t[0], &raster = t[1], &gsFile = t[2], &gsNull = t[3], &renderVector = t[4],
               &renderRaster = t[5];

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
  std::printf("%-52s %9s %9s\n", "", "wall", "processor");
  auto row = [](const char* what, const Timing& t) {
    std::printf("%-52s %6.1f ms %6.1f ms a page\n", what, t.wall, t.cpu);
  };
  row("zuntpdf print, vector", vector);
  row("zuntpdf print, raster", raster);
  row("gs -sDEVICE=pxlcolor, into a file", gsFile);
  row("gs -sDEVICE=pxlcolor, to /dev/null (nothing written)", gsNull);
  row("zunthost render of the vector job", renderVector);
  row("zunthost render of the raster job", renderRaster);
  std::printf("%-52s %8.2fx %8.2fx  (aim: <= 1x)\n", "vector page vs Ghostscript's", vector.wall / gsFile.wall,
              vector.cpu / gsFile.cpu);
  std::printf("%-52s %8.2fx %8.2fx  (aim: <= 2x)\n", "raster page vs Ghostscript's", raster.wall / gsFile.wall,
              raster.cpu / gsFile.cpu);
  std::printf("%-52s %8.2fx %8.2fx  (Ghostscript writing nothing)\n", "vector page vs Ghostscript's to /dev/null",
              vector.wall / gsNull.wall, vector.cpu / gsNull.cpu);
  std::printf("%-52s %8.2fx %8.2fx  (Ghostscript writing nothing)\n", "raster page vs Ghostscript's to /dev/null",
              raster.wall / gsNull.wall, raster.cpu / gsNull.cpu);
  std::printf("%-52s %8.1fx  (memcpy of the page's 24-bit bytes: %.2f ms)\n", "raster page vs memcpy of its bytes",
              raster.wall / memcpyMs, memcpyMs);
  return 0;
}

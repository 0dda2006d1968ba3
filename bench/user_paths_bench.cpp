// The paths a user's processes take, each row a ratio of two sides measured in turn in one
// run (so both see the same load of the machine), as medians of wall time and of processor
// time (user and system):
// - a page through the spooler as an application spools it (StartPagePrinter, 4 KB by
//   WritePrinter, EndPagePrinter; 200 pages a document, to the null device), the machine
//   on the disk beside the same on tmpfs;
// - a page of `zunthost print --pages 200`, whole processes, on the disk beside tmpfs:
//   (200 pages - 2 pages) / 198, so that start-up and install cost nothing;
// - `zunthost help` beside /bin/true, each started directly (no shell): what a process of
//   the host program costs to start; with, for the record, a program that starts on the
//   C++ runtime alone beside /bin/true (what no program of the project can start below).
// Usage: bench_user_paths [ROUNDS].
#include "base/machine.h"
#include "winspool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Timing {
  double wall = 0, cpu = 0;  // milliseconds
};

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// Runs the program with its arguments, its output thrown away, and gives its own times;
// an exit when it fails.
Timing RunProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_user_paths: %s %s failed\n", argv[0].c_str(), argv.size() > 1 ? argv[1].c_str() : "");
    std::exit(1);
  }
  return {wall, Ms(usage.ru_utime) + Ms(usage.ru_stime)};
}

Timing ThisProcessTime() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {0, Ms(usage.ru_utime) + Ms(usage.ru_stime)};
}

// The median times of each side over `rounds` rounds, the sides in turn in a round.
std::vector<Timing> MeasureInTurn(const std::vector<std::function<Timing()>>& sides, int rounds) {
  std::vector<std::vector<double>> wall(sides.size()), cpu(sides.size());
  for (int round = 0; round < rounds; ++round)
    for (std::size_t i = 0; i < sides.size(); ++i) {
      const Timing t = sides[i]();
      wall[i].push_back(t.wall);
      cpu[i].push_back(t.cpu);
    }
  std::vector<Timing> medians;
  for (std::size_t i = 0; i < sides.size(); ++i) medians.push_back({MedianOf(wall[i]), MedianOf(cpu[i])});
  return medians;
}

// A machine folder of this run under `parent` with the sample printer, removed at the end.
struct BenchMachine {
  std::filesystem::path folder;
  BenchMachine(const std::filesystem::path& parent, const char* name)
      : folder(parent / ("zunt-user-paths-" + std::string(name) + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder);
    Use();
    for (const char* step : {"create", "install"}) RunProcess({ZUNT_BENCH_ZUNTHOST, step});
  }
  ~BenchMachine() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  void Use() const { setenv("ZUNT_MACHINE", folder.c_str(), 1); }
};

// 200 pages of 4 KB spooled by this process to the null device on the machine.
Timing SpoolDocument(const BenchMachine& machine) {
  machine.Use();
  static char page[4096] = {'p'};
  const Timing before = ThisProcessTime();
  const auto start = std::chrono::steady_clock::now();
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(u"ZUNT Sample"), &printer, nullptr)) std::exit(1);
  std::u16string output = u"NUL";
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Bench"), output.data(), nullptr};
  if (!StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc))) std::exit(1);
  for (int n = 0; n < 200; ++n) {
    DWORD written = 0;
    if (!StartPagePrinter(printer) || !WritePrinter(printer, page, sizeof page, &written) || !EndPagePrinter(printer))
      std::exit(1);
  }
  if (!EndDocPrinter(printer)) std::exit(1);
  ClosePrinter(printer);
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return {wall / 200, (ThisProcessTime().cpu - before.cpu) / 200};
}

void Row(const char* what, const Timing& a, const Timing& b, const char* aim) {
  std::printf("%-58s %7.2fx %7.2fx  %s\n", what, a.wall / b.wall, a.cpu / b.cpu, aim);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const BenchMachine disk(std::filesystem::temp_directory_path(), "disk");
  const BenchMachine memory("/dev/shm", "tmpfs");

  std::printf("The user's paths, medians of %d rounds: ratios of wall and of processor time\n", rounds);
  std::printf("%-58s %8s %8s\n", "", "wall", "processor");

  const std::vector<Timing> spooled =
      MeasureInTurn({[&] { return SpoolDocument(disk); }, [&] { return SpoolDocument(memory); }}, rounds * 3);
  std::printf("  a spooled page on disk: %.4f ms wall, %.4f ms processor; on tmpfs: %.4f ms, %.4f ms\n",
              spooled[0].wall, spooled[0].cpu, spooled[1].wall, spooled[1].cpu);
  Row("a page through the spooler: machine on disk vs on tmpfs", spooled[0], spooled[1], "(aim: <= 2x)");

  auto print = [](const BenchMachine& m, const char* pages) {
    return [&m, pages] {
      m.Use();
      return RunProcess({ZUNT_BENCH_ZUNTHOST, "print", "--pages", pages});
    };
  };
  const std::vector<Timing> printed =
      MeasureInTurn({print(disk, "200"), print(disk, "2"), print(memory, "200"), print(memory, "2")}, rounds);
  auto perPage = [](const Timing& many, const Timing& few) {
    return Timing{(many.wall - few.wall) / 198, (many.cpu - few.cpu) / 198};
  };
  const Timing pageOnDisk = perPage(printed[0], printed[1]), pageInMemory = perPage(printed[2], printed[3]);
  std::printf("  a test page on disk: %.2f ms wall, %.2f ms processor; on tmpfs: %.2f ms, %.2f ms\n", pageOnDisk.wall,
              pageOnDisk.cpu, pageInMemory.wall, pageInMemory.cpu);
  Row("zunthost print, a page: machine on disk vs on tmpfs", pageOnDisk, pageInMemory, "(aim: <= 2x)");

  disk.Use();
  const std::vector<Timing> started = MeasureInTurn({[] { return RunProcess({ZUNT_BENCH_ZUNTHOST, "help"}); },
                                                     [] { return RunProcess({"/bin/true"}); },
                                                     [] { return RunProcess({ZUNT_BENCH_CXX_PROGRAM}); }},
                                                    rounds * 5);
  std::printf("  zunthost help: %.2f ms wall, %.2f ms processor; /bin/true: %.2f ms, %.2f ms;"
              " the C++ runtime alone: %.2f ms, %.2f ms\n",
              started[0].wall, started[0].cpu, started[1].wall, started[1].cpu, started[2].wall, started[2].cpu);
  Row("zunthost help vs /bin/true", started[0], started[1], "(aim: <= 2x)");
  Row("a program on the C++ runtime alone vs /bin/true", started[2], started[1], "(no aim: the floor)");
  return 0;
}

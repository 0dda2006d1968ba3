// The paths a user's processes take, timed whole as processes, each row a ratio of two
// sides measured in turn in one run (so both see the same load of the machine), as medians
// of wall time and of processor time (user and system):
// - a page of `zunthost print --pages 200` with the machine on the disk beside the same on
//   tmpfs: (200 pages - 2 pages) / 198, so that start-up and install cost nothing;
// - `zunthost help` beside /bin/true: what a process of the host program costs to start.
// Usage: bench_user_paths [ROUNDS].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs a shell command with its output kept; the output, or an exit when it fails.
std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) std::exit(1);
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  const int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_user_paths: `%s` failed:\n%s\n", command.c_str(), out.c_str());
    std::exit(1);
  }
  return out;
}

double ChildrenCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Timing {
  double wall = 0, cpu = 0;  // medians, milliseconds
};

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The median times of each command over `rounds` rounds, the commands in turn in a round.
std::vector<Timing> MeasureInTurn(const std::vector<std::string>& commands, int rounds) {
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
  for (std::size_t i = 0; i < commands.size(); ++i) medians.push_back({MedianOf(wall[i]), MedianOf(cpu[i])});
  return medians;
}

// A machine folder of this run under `parent`, removed at the end.
struct BenchMachine {
  std::filesystem::path folder;
  explicit BenchMachine(const std::filesystem::path& parent, const char* name)
      : folder(parent / ("zunt-user-paths-" + std::string(name) + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder);
  }
  ~BenchMachine() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string Host(const std::string& args) const {
    return "ZUNT_MACHINE='" + folder.string() + "' '" ZUNT_BENCH_ZUNTHOST "' " + args;
  }
};

void Row(const char* what, const Timing& a, const Timing& b, const char* aim) {
  std::printf("%-58s %7.2fx %7.2fx  %s\n", what, a.wall / b.wall, a.cpu / b.cpu, aim);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const BenchMachine disk(std::filesystem::temp_directory_path(), "disk");
  const BenchMachine memory("/dev/shm", "tmpfs");
  for (const BenchMachine* m : {&disk, &memory}) Run(m->Host("install"));

  std::printf("The user's paths, whole processes, medians of %d rounds: ratios of wall and of processor time\n",
              rounds);
  std::printf("%-58s %8s %8s\n", "", "wall", "processor");

  const std::vector<Timing> print =
      MeasureInTurn({disk.Host("print --pages 200"), disk.Host("print --pages 2"), memory.Host("print --pages 200"),
                     memory.Host("print --pages 2")},
                    rounds);
  auto perPage = [](const Timing& many, const Timing& few) {
    return Timing{(many.wall - few.wall) / 198, (many.cpu - few.cpu) / 198};
  };
  const Timing pageOnDisk = perPage(print[0], print[1]), pageInMemory = perPage(print[2], print[3]);
  std::printf("  a page on disk: %.3f ms wall, %.3f ms processor; on tmpfs: %.3f ms, %.3f ms\n", pageOnDisk.wall,
              pageOnDisk.cpu, pageInMemory.wall, pageInMemory.cpu);
  Row("zunthost print, a page: machine on disk vs on tmpfs", pageOnDisk, pageInMemory, "(aim: <= 2x)");

  const std::vector<Timing> start = MeasureInTurn({disk.Host("help >/dev/null"), "/bin/true"}, rounds * 3);
  std::printf("  zunthost help: %.2f ms wall, %.2f ms processor; /bin/true: %.2f ms, %.2f ms\n", start[0].wall,
              start[0].cpu, start[1].wall, start[1].cpu);
  Row("zunthost help vs /bin/true", start[0], start[1], "(aim: <= 2x)");
  return 0;
}

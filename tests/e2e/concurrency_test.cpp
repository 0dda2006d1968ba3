// The host program run as several users and programs run it at once on one machine, and
// killed half-way: prints that keep each job apart, installs that never leave the driver
// folder short of a file, and a load of everything together.
//
// ZUNT_LOAD_ROUNDS sets the rounds of the load test (1 by default; bench/load.sh runs more).
#include "run_host.h"
#include "support/machine_fixture.h"
#include "zunt_decode.h"

#include "base/machine.h"
#include "base/text.h"
#include "windows.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zunt::test {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What is wrong with a print's job file: empty when it decodes cleanly with `pages`
// pages and is named after the job the run reports.
std::string JobFault(const HostResult& r, int pages) {
  if (r.code != 0) return "the print failed: " + r.out;
  const std::string job = OutputAfter(r.out, " as job ", " into ");
  const std::string file = JobFileOf(r.out);
  if (job.empty() || file.empty()) return "no job named in: " + r.out;
  if (fs::path(file).filename() != "test-page-" + job + ".zunt") return "job " + job + " is in " + file;
  const std::string text = Bytes(file);
  const auto decoded = zuntdecode::Decode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (!decoded.ok()) return file + " does not decode: " + decoded.summary;
  if (decoded.pages.size() != static_cast<std::size_t>(pages))
    return file + " holds " + std::to_string(decoded.pages.size()) + " pages, not " + std::to_string(pages);
  return {};
}

// Runs each command line of zunthost at once (each in its own process), answers in order.
std::vector<HostResult> RunHostsAtOnce(const std::vector<std::string>& commands) {
  std::vector<std::future<HostResult>> running;
  for (const std::string& c : commands) running.push_back(std::async(std::launch::async, [c] { return RunHost(c); }));
  std::vector<HostResult> results;
  for (auto& r : running) results.push_back(r.get());
  return results;
}

// The files the package's manifest puts into the driver directory, by Windows name, with
// the host file each comes from.
std::map<std::string, std::string> ManifestFiles() {
  std::map<std::string, std::string> files;
  std::ifstream manifest(PackageDir() + "/manifest.ini");
  std::string line, section;
  while (std::getline(manifest, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      section = line;
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (section == "[Files]") files[line.substr(0, eq)] = PackageDir() + "/" + line.substr(eq + 1);
    if (section == "[Modules]") files[line.substr(0, eq)] = ModuleDir() + "/" + line.substr(eq + 1);
  }
  return files;
}

// Whether an installed file is the package's: byte for byte, but for an INI file, which
// the driver writes its own marks into, every line of the package's.
bool AsPackaged(const std::string& name, const std::string& installed, const std::string& packaged) {
  if (fs::path(name).extension() != ".ini") return installed == packaged;
  std::istringstream lines(packaged);
  std::string line;
  while (std::getline(lines, line))
    if (installed.find(line) == std::string::npos) return false;
  return !packaged.empty();
}

// What is wrong with the driver folder: every file of the package there, as the package
// has it, and nothing an install keeps for itself left over.
std::vector<std::string> DriverFolderFaults() {
  std::vector<std::string> faults;
  win::MappedPath folder;
  if (win::MapWindowsPath(win::DriverDirectory(), folder) != ERROR_SUCCESS || !folder.exists)
    return {"no driver directory"};
  for (const auto& [name, source] : ManifestFiles()) {
    win::MappedPath installed;
    if (win::MapWindowsPath(win::DriverDirectory() + u"\\" + win::ToUtf16(name), installed) != ERROR_SUCCESS ||
        !installed.exists)
      faults.push_back(name + " is missing");
    else if (!AsPackaged(name, Bytes(installed.host), Bytes(source)))
      faults.push_back(name + " is not the package's");
  }
  for (const auto& entry : fs::directory_iterator(folder.host))
    if (entry.path().filename().string().find(".zunthost-") != std::string::npos)
      faults.push_back("left over: " + entry.path().filename().string());
  return faults;
}

class ConcurrencyTest : public MachineTest {};

// Eight prints at once, of one to three pages: each job file is its own and holds its
// own pages.
TEST_F(ConcurrencyTest, PrintsAtOnceKeepEachJobApart) {
  ASSERT_EQ(RunHost("install").code, 0);
  std::vector<std::string> commands;
  for (int i = 0; i < 8; ++i) commands.push_back("print --pages " + std::to_string(1 + i % 3));
  const std::vector<HostResult> results = RunHostsAtOnce(commands);
  std::set<std::string> files;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(JobFault(results[i], 1 + i % 3), "") << commands[i];
    files.insert(JobFileOf(results[i].out));
  }
  EXPECT_EQ(files.size(), 8u);
  // Nothing but the eight jobs is left in the job folder.
  EXPECT_EQ(FilesUnder(MachineRoot() + "/drives/c/Jobs").size(), 8u);
}

// Six installs of three printers of the one driver at once: one of each name is added,
// the other is refused as the printer exists, the driver folder stays whole, and each
// printer prints.
TEST_F(ConcurrencyTest, InstallsAtOnceLeaveTheDriverFolderWhole) {
  ASSERT_EQ(RunHost("install").code, 0);
  std::vector<std::string> commands;
  for (int i = 0; i < 6; ++i) commands.push_back("install --name 'Plotter " + std::to_string(1 + i % 3) + "'");
  const std::vector<HostResult> results = RunHostsAtOnce(commands);
  for (int n = 0; n < 3; ++n) {
    const HostResult& a = results[n];
    const HostResult& b = results[n + 3];
    EXPECT_EQ((a.code == 0) + (b.code == 0), 1) << a.out << b.out;
    EXPECT_NE((a.code == 0 ? b : a).out.find("already exists"), std::string::npos) << a.out << b.out;
  }
  EXPECT_EQ(DriverFolderFaults(), std::vector<std::string>{});
  for (const char* printer : {"ZUNT Sample", "Plotter 1", "Plotter 2", "Plotter 3"})
    EXPECT_EQ(JobFault(RunHost(std::string("print '") + printer + "'"), 1), "") << printer;
}

// An install killed at moments spread over its run, over a printer of the same driver:
// the next install finishes or undoes what it left, the driver folder is whole after it,
// and the first printer prints throughout.
TEST_F(ConcurrencyTest, AKilledInstallIsFinishedOrUndoneByTheNext) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string journal = MachineRoot() + "/zunthost/install.journal";
  int left = 0;
  // The files the journal names when the kill comes (the package has sixteen; at sixteen
  // the printer is being added).
  const int killAt[] = {0, 5, 11, 16};
  for (int round = 0; round < 4; ++round) {
    const std::string name = "Killed " + std::to_string(round);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      execl(ZUNTHOST_PATH, ZUNTHOST_PATH, "install", "--name", name.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Killed once its journal names killAt[round] files (0: as soon as it starts the
    // journal), or when it ended before the look saw as many.
    for (int looks = 0; looks < 20000; ++looks) {
      std::string text = Bytes(journal);
      std::size_t files = 0;
      for (std::size_t at = text.find("\nfile\t"); at != std::string::npos; at = text.find("\nfile\t", at + 1)) ++files;
      if (!text.empty() && files >= static_cast<std::size_t>(killAt[round])) break;
      if (waitpid(child, nullptr, WNOHANG) == child) break;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    left += fs::exists(journal);
    // Whatever was killed, the first printer prints.
    EXPECT_EQ(JobFault(RunHost("print"), 1), "") << "round " << round;
    const HostResult next = RunHost("install --name 'Next " + std::to_string(round) + "'");
    EXPECT_EQ(next.code, 0) << next.out;
    EXPECT_FALSE(fs::exists(journal)) << "round " << round;
    EXPECT_EQ(DriverFolderFaults(), std::vector<std::string>{}) << "round " << round;
  }
  // The kills met installs half-way, not only finished ones.
  EXPECT_GT(left, 0);
}

// The moment a kill can meet between keeping a file's old copy (a second link to it) and
// renaming the new one over it: the next install undoes the run and leaves no backup.
TEST_F(ConcurrencyTest, AKillBetweenKeepingAndReplacingAFileLeavesNoBackup) {
  ASSERT_EQ(RunHost("install").code, 0);
  win::MappedPath target;
  ASSERT_EQ(win::MapWindowsPath(win::DriverDirectory() + u"\\zunt510.zpd", target), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_TRUE(target.exists);
  const std::string backup = target.host + ".zunthost-old-99999", staged = target.host + ".zunthost-new-99999";
  fs::create_hard_link(target.host, backup);
  std::ofstream(staged, std::ios::binary) << "new";
  std::ofstream(MachineRoot() + "/zunthost/install.journal", std::ios::binary)
      << "printer\tKilled\nfile\t" << target.host << "\t" << backup << "\t" << staged << "\n";
  const HostResult next = RunHost("install --name Next");
  ASSERT_EQ(next.code, 0) << next.out;
  EXPECT_NE(next.out.find("undid the install of \"Killed\""), std::string::npos) << next.out;
  EXPECT_EQ(DriverFolderFaults(), std::vector<std::string>{});
}

// The presets the settings INIs of the machine list, by name: the files each entry of
// that name names (host paths; empty where the file is missing).
std::map<std::string, std::vector<std::string>> ListedPresets(const std::string& machineRoot) {
  std::map<std::string, std::vector<std::string>> listed;
  for (const std::string& file : FilesUnder(machineRoot + "/drives")) {
    if (fs::path(file).extension() != ".ini") continue;
    std::map<std::string, std::string> keys;
    std::istringstream text(Bytes(file));
    std::string line;
    while (std::getline(text, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t eq = line.find('=');
      if (line.rfind("PresetList", 0) == 0 && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    for (const auto& [key, value] : keys) {
      if (key.size() < 5 || key.compare(key.size() - 4, 4, "Name") != 0 || value.empty()) continue;
      const std::string entry = key.substr(0, key.size() - 4);
      win::MappedPath mapped;
      const auto path = keys.find(entry);
      const bool found = path != keys.end() && !path->second.empty() &&
                         win::MapWindowsPath(win::ToUtf16(path->second), mapped) == ERROR_SUCCESS && mapped.exists;
      listed[value].push_back(found ? mapped.host : std::string());
    }
  }
  return listed;
}

// The load of a busy machine: eight prints, three settings writers, four sheets saving
// presets and two installs at once, each round on a fresh machine. Every job decodes with
// its own pages, every preset is listed once with its file, the driver folder is whole.
TEST_F(ConcurrencyTest, ABusyMachineLosesNothing) {
  const char* roundsText = std::getenv("ZUNT_LOAD_ROUNDS");
  const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 1;
  for (int round = 0; round < rounds; ++round) {
    const std::string machine = round == 0 ? MachineRoot() : CreateFreshMachine();
    ASSERT_EQ(RunHost("install").code, 0);
    std::vector<std::string> commands, presets;
    for (int i = 0; i < 8; ++i) commands.push_back("print --pages " + std::to_string(1 + i % 2));
    for (int i = 0; i < 3; ++i)
      commands.push_back("settings set 16 kind=1 text=Writer" + std::to_string(i) + " font=Arial size=72");
    // A preset saved through the save dialog of the paper page, then OK.
    for (int i = 0; i < 4; ++i) {
      presets.push_back("Load " + std::to_string(i));
      const std::string script = machine + "/preset-" + std::to_string(i) + ".txt";
      std::ofstream(script) << "page 1002\nclick 2038\ntype 2452 " << presets.back() << "\nok\nok\n";
      commands.push_back("sheet --out '" + machine + "/pictures-" + std::to_string(i) + "' --script '" + script + "'");
    }
    for (int i = 0; i < 2; ++i) commands.push_back("install --name 'Plotter " + std::to_string(i) + "'");
    const std::vector<HostResult> results = RunHostsAtOnce(commands);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(JobFault(results[i], 1 + i % 2), "") << "round " << round << ": " << commands[i];
    for (std::size_t i = 8; i < results.size(); ++i)
      EXPECT_EQ(results[i].code, 0) << "round " << round << ": " << commands[i] << "\n" << results[i].out;
    EXPECT_EQ(DriverFolderFaults(), std::vector<std::string>{}) << "round " << round;
    const auto listed = ListedPresets(machine);
    for (const std::string& name : presets) {
      const auto found = listed.find(name);
      ASSERT_NE(found, listed.end()) << "round " << round << ": " << name << " is not listed";
      EXPECT_EQ(found->second.size(), 1u) << "round " << round << ": " << name;
      EXPECT_FALSE(found->second.front().empty()) << "round " << round << ": " << name << " has no file";
    }
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace zunt::test

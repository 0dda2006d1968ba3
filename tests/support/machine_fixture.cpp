/*
 * Gives each test a machine folder of its own and reads files from it or from the host. The
 * process helpers run a test's code in forked children, to show what other processes do to the
 * same machine: one alone, several at once, or one killed part-way. Children inherit ZUNT_MACHINE,
 * so they work on the machine of the test that forked them.
 */
#include "support/machine_fixture.h"

#include "base/machine.h"
#include "windows.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace zunt::test {

std::string CreateFreshMachine() {
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "machine";
  // Parameterized tests have slashes in their names, which would otherwise become nested folders.
  for (auto& c : name)
    if (c == '/') c = '_';
  // The process id keeps test binaries running side by side apart, and the counter separates
  // machines made within one process. A process id can come round again, so a leftover folder of
  // the same name is removed first.
  std::filesystem::path dir = std::filesystem::path(ZUNT_TEST_MACHINES_DIR) /
                              (name + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  setenv("ZUNT_MACHINE", dir.c_str(), 1);
  // A module path already in the environment wins over the built one.
  if (!getenv("ZUNT_MODULE_PATH")) setenv("ZUNT_MODULE_PATH", ZUNT_TEST_MODULE_DIR, 1);
  EXPECT_TRUE(ZuntMachineCreate(dir.c_str()));
  return dir.string();
}

MachineTest::~MachineTest() {
  // The root is empty when SetUp did not get as far as creating a machine.
  if (machineRoot_.empty() || HasFailure() || getenv("ZUNT_KEEP_TEST_MACHINES")) return;
  // The overload with an error code is used because an exception must not leave a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(machineRoot_, ignored);
}

std::string PackageDir() { return ZUNT_TEST_PACKAGE_DIR; }
std::string ModuleDir() { return ZUNT_TEST_MODULE_DIR; }

std::string ReadTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string SampleDescriptionText() { return ReadTestFile(PackageDir() + "/zunt510.zpd"); }

std::vector<std::uint8_t> ReadMachineFile(const std::u16string& windowsPath) {
  std::vector<std::uint8_t> bytes;
  HANDLE file = CreateFileW(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  std::uint8_t chunk[65536];
  // A successful read of zero bytes is the end of the file. A failed read ends the loop too, and
  // the bytes read so far are returned.
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read) bytes.insert(bytes.end(), chunk, chunk + read);
  CloseHandle(file);
  return bytes;
}

std::string ReadMachineText(const std::u16string& windowsPath) {
  const std::vector<std::uint8_t> bytes = ReadMachineFile(windowsPath);
  return std::string(bytes.begin(), bytes.end());
}

int ExitCodeInChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    // _exit skips the exit handlers and stream flushing the child inherited, so the test program's
    // own clean-up and buffered output do not happen twice.
    if (pid == 0) _exit(body());
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<int> ExitCodesOfChildrenAtOnce(int count, const std::function<int(int)>& body) {
  // Slots start at -1 and keep it when a fork fails or a child dies from a signal.
  std::vector<int> codes(static_cast<std::size_t>(count), -1);
  // The pipe is the starting gate: each child blocks on reading one byte, and the parent writes
  // one byte per child after the last fork.
  int go[2];
  if (pipe(go) != 0) return codes;
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      // A child holding its own write end would never see end of file. With it closed, a child
      // that gets no byte reads 0 and exits with 125.
      close(go[1]);
      char byte = 0;
      if (read(go[0], &byte, 1) != 1) _exit(125);
      _exit(body(i));
    }
    children.push_back(pid);
  }
  close(go[0]);
  for (pid_t pid : children)
    if (pid > 0 && write(go[1], "g", 1) != 1) break;
  // Closing before the waits releases children still without a byte; otherwise waitpid could block
  // for good.
  close(go[1]);
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    if (children[i] > 0 && waitpid(children[i], &status, 0) == children[i] && WIFEXITED(status))
      codes[i] = WEXITSTATUS(status);
  }
  return codes;
}

bool KillChildAfterReady(const std::function<void(const std::function<void()>& ready)>& body,
                         unsigned delayMicroseconds) {
  int ready[2];
  if (pipe(ready) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    body([&] { (void)!write(ready[1], "r", 1); });
    _exit(0);
  }
  // With the parent's write end closed, the read below returns 0 if the child ends without calling
  // `ready`, instead of hanging.
  close(ready[1]);
  char byte = 0;
  const bool started = pid > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  if (pid <= 0) return false;
  if (started) usleep(delayMicroseconds);
  // The child has not been waited for, so its process id is still its own even if it has already
  // ended.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child whose body finished before the kill exited normally, which gives false.
  return started && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace zunt::test

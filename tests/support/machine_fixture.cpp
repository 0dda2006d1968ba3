#include "support/machine_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/machine.h"

namespace zunt::test {

std::string CreateFreshMachine() {
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "machine";
  for (auto& c : name)
    if (c == '/') c = '_';
  std::filesystem::path dir = std::filesystem::path(ZUNT_TEST_MACHINES_DIR) /
                              (name + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  setenv("ZUNT_MACHINE", dir.c_str(), 1);
  if (!getenv("ZUNT_MODULE_PATH")) setenv("ZUNT_MODULE_PATH", ZUNT_TEST_MODULE_DIR, 1);
  EXPECT_TRUE(ZuntMachineCreate(dir.c_str()));
  return dir.string();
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

int ExitCodeInChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zunt::test

// The failure trace: with ZUNT_TRACE_FAILURES set, every error a call of the stand-in sets
// is written as one line naming the call; without it, nothing is.
#include "support/machine_fixture.h"

#include "windows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zunt::test {
namespace {

class FailureTraceTest : public MachineTest {
 protected:
  // Runs failing calls in a child process with the setting given (null: unset), its
  // standard error sent to a file; returns what the trace file and standard error got.
  std::pair<std::string, std::string> TraceOf(const char* setting) {
    const std::string traceFile = MachineRoot() + "/trace.log";
    const std::string errFile = MachineRoot() + "/stderr.log";
    pid_t pid = fork();
    if (pid == 0) {
      const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, STDERR_FILENO);
      if (!setting) unsetenv("ZUNT_TRACE_FAILURES");
      else setenv("ZUNT_TRACE_FAILURES", std::string(setting) == "file" ? traceFile.c_str() : setting, 1);
      HANDLE h = CreateFileW(u"C:\\Windows\\missing.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      const bool failed = h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND;
      DeleteFileW(u"C:\\NoFolder\\x.txt");
      SetLastError(ERROR_ACCESS_DENIED);  // the caller's own error is no failed call
      _exit(failed ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto read = [](const std::string& path) {
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    };
    return {read(traceFile), read(errFile)};
  }
};

TEST_F(FailureTraceTest, EachFailedCallIsOneLineWithItsNameAndError) {
  auto [file, err] = TraceOf("1");
  EXPECT_TRUE(file.empty());
  EXPECT_NE(err.find("zunt: CreateFileW: error 2 (pid "), std::string::npos) << err;
  EXPECT_NE(err.find("zunt: DeleteFileW: error 3 (pid "), std::string::npos) << err;
  EXPECT_EQ(err.find("error 5"), std::string::npos) << err;

  std::tie(file, err) = TraceOf("file");
  EXPECT_TRUE(err.empty()) << err;
  EXPECT_NE(file.find("zunt: CreateFileW: error 2 (pid "), std::string::npos) << file;
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2);

  for (const char* off : {static_cast<const char*>(nullptr), "0"}) {
    std::remove((MachineRoot() + "/trace.log").c_str());
    std::tie(file, err) = TraceOf(off);
    EXPECT_TRUE(file.empty() && err.empty()) << err;
  }
}

}  // namespace
}  // namespace zunt::test

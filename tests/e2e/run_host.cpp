#include "run_host.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace zunt::test {

namespace {

HostResult RunCommand(const std::string& command) {
  HostResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> chunk;
  while (size_t n = fread(chunk.data(), 1, chunk.size(), pipe)) r.out.append(chunk.data(), n);
  int status = pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace

HostResult RunProgram(const std::string& commandLine) { return RunCommand(commandLine + " 2>&1"); }

HostResult RunHost(const std::string& args) {
  return RunCommand(std::string("'") + ZUNTHOST_PATH + "' " + args + " 2>&1");
}

HostResult RunHostAsNewUser(const std::string& args) {
  return RunCommand(std::string("env -u ZUNT_MODULE_PATH '") + ZUNTHOST_PATH + "' " + args + " 2>&1");
}

}  // namespace zunt::test

// The built host program run as a user runs it, for the end-to-end tests.
#pragma once

#include <string>

namespace zunt::test {

struct HostResult {
  int code = -1;
  std::string out;
};

// Runs zunthost with the arguments (shell-quoted by the caller); stderr joins stdout.
HostResult RunHost(const std::string& args);
// Any command line (shell-quoted by the caller); stderr joins stdout.
HostResult RunProgram(const std::string& commandLine);
// The same without ZUNT_MODULE_PATH, which the test runner sets and a new user has not.
HostResult RunHostAsNewUser(const std::string& args);

}  // namespace zunt::test

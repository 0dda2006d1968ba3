// The built host program run as a user runs it, for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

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

// The text after `label` in a program's output, up to `end` (empty when the label is missing).
std::string OutputAfter(const std::string& out, const std::string& label, const std::string& end);
// The host path of the job file a print command names ("Job file: <path> (...").
inline std::string JobFileOf(const std::string& out) { return OutputAfter(out, "Job file: ", " ("); }
// Files under a host folder (none when it is missing).
std::vector<std::string> FilesUnder(const std::string& folder);
// The installed printer's spool library (zuntspl.dll under the machine's drives) replaced
// by the built one whose writes come up short; false when the installed one is not found.
bool UseShortWritingSpoolLibrary(const std::string& machineRoot, const std::string& moduleDir);

}  // namespace zunt::test

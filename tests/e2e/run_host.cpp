/*
 * Runs command lines through the shell and gathers output and exit code, then picks text out of
 * that output and finds or swaps files in the machine's folder tree. The run functions differ only
 * in the command line they build for one shared helper.
 */
#include "run_host.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

namespace zunt::test {

namespace {

HostResult RunCommand(const std::string& command) {
  // The code stays -1 when the pipe cannot be opened, and is -1 again when the shell ends by a
  // signal.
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

std::string OutputAfter(const std::string& out, const std::string& label, const std::string& end) {
  const std::size_t at = out.find(label);
  if (at == std::string::npos) return {};
  const std::size_t start = at + label.size();
  // With "Job file: /a (2" the label ends at 10 and " (" is at 12, giving "/a"; without an end
  // mark the rest of the output is returned.
  return out.substr(start, out.find(end, start) - start);
}

std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  // A missing folder sets ec, so the loop never starts and the list stays empty.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file()) files.push_back(it->path().string());
  return files;
}

bool UseShortWritingSpoolLibrary(const std::string& machineRoot, const std::string& moduleDir) {
  std::filesystem::path library;
  for (const std::string& file : FilesUnder(machineRoot + "/drives"))
    if (std::filesystem::path(file).filename() == "zuntspl.dll") library = file;
  if (library.empty()) return false;
  std::error_code ec;
  std::filesystem::remove(library, ec);  // the installed file may be a link to the build's own
  // copy_file without options refuses an existing target, so the removal must come first.
  return std::filesystem::copy_file(moduleDir + "/zuntsplshort.so", library, ec);
}

}  // namespace zunt::test

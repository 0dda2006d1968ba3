// Helpers of the INI tests: a profile file in the machine's Windows folder, set and read
// as raw bytes.
#pragma once

#include "support/machine_fixture.h"

#include "base/machine.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace zunt::test {

class ProfileTest : public MachineTest {
 protected:
  static constexpr const char16_t* kFile = u"test.ini";  // a bare name: C:\Windows\test.ini

  std::string HostPath() const { return MachineRoot() + "/drives/c/Windows/test.ini"; }
  void SetText(const std::string& bytes) const {
    std::ofstream(HostPath(), std::ios::binary | std::ios::trunc) << bytes;
  }
  void Remove() const { std::remove(HostPath().c_str()); }
  bool Exists() const {
    struct stat st {};
    return stat(HostPath().c_str(), &st) == 0;
  }
  std::string Text() const { return ReadAll(HostPath()); }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

}  // namespace zunt::test

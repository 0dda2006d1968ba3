// Each test runs on a fresh simulated machine: a new folder under the build tree, set as
// ZUNT_MACHINE for this process and the processes it starts.
#pragma once

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::test {

// Creates a fresh machine for the running test and points ZUNT_MACHINE at it.
std::string CreateFreshMachine();

// Folder of the driver package of the sample model in the source tree.
std::string PackageDir();
// Folder of the built loadable modules.
std::string ModuleDir();

// The bytes of a file of the source or build tree; empty when it cannot be read.
std::string ReadTestFile(const std::string& path);
// The sample model's description as the package ships it (zunt510.zpd).
std::string SampleDescriptionText();
// The bytes of a file of the simulated machine, read as a program of it reads them
// (through the stand-in's file calls); empty when it cannot be opened.
std::vector<std::uint8_t> ReadMachineFile(const std::u16string& windowsPath);
// The same bytes as text, for the settings INI and settings files tests compare.
std::string ReadMachineText(const std::u16string& windowsPath);

// Runs `body` in a forked child, which exits with its answer; returns the child's exit
// code, or -1 when it did not exit normally. For changes another process makes.
int ExitCodeInChild(const std::function<int()>& body);
// Runs `body(i)` for i = 0 .. count - 1, each in a forked child; the children start
// together once all are forked, so their work overlaps. The exit codes in order (-1 for a
// child that did not exit normally).
std::vector<int> ExitCodesOfChildrenAtOnce(int count, const std::function<int(int)>& body);
// Runs `body` in a forked child and kills it (SIGKILL) `delayMicroseconds` after the
// child called `ready` (the callback it is given), as a user ends a program or the
// machine loses power half-way through. True when the kill found the child running.
bool KillChildAfterReady(const std::function<void(const std::function<void()>& ready)>& body,
                         unsigned delayMicroseconds);

// The machine of a test that passed is removed when the fixture goes; a failed test's
// machine stays for a look, and every machine stays when ZUNT_KEEP_TEST_MACHINES is set.
class MachineTest : public ::testing::Test {
 protected:
  ~MachineTest() override;
  void SetUp() override { machineRoot_ = CreateFreshMachine(); }
  const std::string& MachineRoot() const { return machineRoot_; }

 private:
  std::string machineRoot_;
};

}  // namespace zunt::test

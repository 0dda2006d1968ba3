// A fresh machine with the sample printer installed, and an application that keeps its
// device mode in a file and shows the printer's preferences to a person running a script.
#pragma once

#include "run_host.h"
#include "support/machine_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {

class SheetMachineTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_EQ(RunHost("install").code, 0);
  }
  std::string DevmodeFile() const { return MachineRoot() + "/app.devmode"; }
  // The preferences shown on the application's device mode, the script run on them.
  HostResult Sheet(const std::string& script) {
    const std::string path = MachineRoot() + "/script.txt";
    std::ofstream(path, std::ios::binary) << script;
    return RunHost("sheet --out '" + MachineRoot() + "/pictures' --script '" + path + "' --devmode '" + DevmodeFile() +
                   "'");
  }
};

}  // namespace zunt::test

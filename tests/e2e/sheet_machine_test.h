// A fresh machine with the sample printer installed, and an application that shows the
// printer's preferences to a person running a script, keeping its device mode in a file or not.
#pragma once

#include "run_host.h"
#include "support/machine_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {

// The paper size list as a person goes through it with the keys: dropped, to its end (the
// ten free sizes) and up past them to the custom size.
inline std::string ChooseCustomSize() {
  std::string script = "page 1002\nclick 2017\nkey end\n";
  for (int i = 0; i < 10; ++i) script += "key up\n";
  return script;
}

class SheetMachineTest : public MachineTest {
 protected:
  // `appDevmode`: the application keeps its device mode in DevmodeFile(), so each sheet
  // starts from the last one's OK; without it each starts from the printer's settings.
  explicit SheetMachineTest(bool appDevmode = true) : appDevmode_(appDevmode) {}
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_EQ(RunHost("install").code, 0);
  }
  std::string DevmodeFile() const { return MachineRoot() + "/app.devmode"; }
  // The preferences shown (on the application's device mode, where it keeps one), the
  // script run on them.
  HostResult Sheet(const std::string& script) {
    const std::string path = MachineRoot() + "/script.txt";
    std::ofstream(path, std::ios::binary) << script;
    return RunHost("sheet --out '" + MachineRoot() + "/pictures' --script '" + path + "'" +
                   (appDevmode_ ? " --devmode '" + DevmodeFile() + "'" : std::string()));
  }
  // The printer's preferences as the printers folder opens them (the user's default
  // settings, kept with the printer), the script run on them.
  HostResult DefaultsSheet(const std::string& script) {
    const std::string path = MachineRoot() + "/script.txt";
    std::ofstream(path, std::ios::binary) << script;
    return RunHost("sheet --defaults --out '" + MachineRoot() + "/pictures' --script '" + path + "'");
  }
  // The printer's properties (its device sheet) shown, the script run on them.
  HostResult DeviceSheet(const std::string& script) {
    const std::string path = MachineRoot() + "/script.txt";
    std::ofstream(path, std::ios::binary) << script;
    return RunHost("sheet --device --out '" + MachineRoot() + "/pictures' --script '" + path + "'");
  }
  // The lines the n-th `look` of a sheet's report shows (from 0), each ending in "\n".
  static std::string Look(const std::string& out, int n) {
    std::size_t at = 0;
    for (int i = 0; i <= n; ++i) {
      at = out.find(" shows:\n", at);
      if (at == std::string::npos) return {};
      at += 8;
    }
    std::string lines;
    for (std::size_t end; out.compare(at, 4, "    ") == 0; at = end + 1) {
      end = out.find('\n', at);
      lines += out.substr(at + 4, end - at - 3);
    }
    return lines;
  }

 private:
  bool appDevmode_;
};

}  // namespace zunt::test

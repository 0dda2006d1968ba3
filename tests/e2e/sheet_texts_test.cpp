// Every page of a US and a German printer's sheets and the dialogs of its preferences, as
// the host program draws them: no text is cut, those the driver sets while the page runs (list rows, values shown in
// statics, list headings, the texts it draws on its own buttons) included.
#include "run_host.h"
#include "support/machine_fixture.h"

#include "base/machine.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace zunt::test {
namespace {

class SheetTextsTest : public MachineTest {};

// The dialogs a person opens from the printing preferences (but the lock's, the user codes',
// the toner saving's and the service and disk-limit functions'), each cancelled or closed;
// the header and footer's is measured folded as it opens and again unfolded, its longest
// place and text source shown.
constexpr const char* kDialogs = R"(page 1002
click 2018
cancel
click 2038
cancel
page 1003
click 2094
click 2505
choose 3182 #4
choose 3186 #2
picture header-footer-unfolded
cancel
click 2088
click 2090
cancel
click 2091
cancel
click 2092
cancel
click 2407
cancel
page 1042
click 2071
click 2716
cancel
click 2073
click 2721
cancel
click 2722
click 2723
cancel
click 2724
click 2725
cancel
page 1006
click 2136
click 2282
cancel
cancel
page 1005
click 2110
cancel
click 2111
cancel
click 2112
click 2113
cancel
click 2108
ok
click 2135
cancel
click 2118
ok
cancel
)";

TEST_F(SheetTextsTest, EveryPageAndDialogOfTheUsAndGermanSheetsShowsItsTextsWhole) {
  struct Printer {
    const char* name;
    const char* lcid;
    const char* install;
  };
  const Printer printers[] = {{"US", "1033", ""}, {"DE", "1031", " --language gm"}};
  for (const Printer& p : printers) {
    ASSERT_TRUE(win::SetMachineSetting("lcid", p.lcid));
    const HostResult r = RunHost(std::string("install --name ") + p.name + p.install);
    ASSERT_EQ(r.code, 0) << r.out;
  }
  for (const Printer& p : printers) {
    for (const std::string sheet : {"", " --device"}) {
      SCOPED_TRACE(p.name + sheet);
      const std::string out = MachineRoot() + "/pictures-" + p.name + (sheet.empty() ? "" : "-device");
      std::string script;
      if (sheet.empty()) {
        script = " --script '" + MachineRoot() + "/dialogs.script'";
        std::ofstream(MachineRoot() + "/dialogs.script", std::ios::binary) << kDialogs;
      }
      const HostResult r = RunHost(std::string("sheet ") + p.name + sheet + " --out '" + out + "'" + script);
      ASSERT_EQ(r.code, 0) << r.out;
      std::istringstream lines(r.out);
      std::string cuts;
      int pages = 0, dialogs = 0;
      for (std::string line; std::getline(lines, line);) {
        pages += line.rfind("  page ", 0) == 0;
        dialogs += line.rfind("  dialog ", 0) == 0;
        if (line.find("cut text on ") != std::string::npos) cuts += line + "\n";
      }
      EXPECT_GT(pages, sheet.empty() ? 5 : 1) << r.out;
      EXPECT_EQ(dialogs, sheet.empty() ? 19 : 0) << r.out;
      EXPECT_EQ(cuts, "");
      if (sheet.empty()) {
        EXPECT_NE(r.out.find("  picture \"header-footer-unfolded\" in "), std::string::npos) << r.out;
      }
    }
  }
}

}  // namespace
}  // namespace zunt::test

// A printer's language picked at its install, and the locale's paper and unit it starts
// with: a German printer on a German machine beside a US one on a US machine, each kept in
// its own language and defaults after the other is installed.
#include "run_host.h"
#include "support/machine_fixture.h"

#include "base/machine.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class LanguageInstallTest : public MachineTest {
 protected:
  // The printer's device mode as an application gets it.
  std::vector<unsigned char> Devmode(const std::string& printer) {
    const std::string file = MachineRoot() + "/" + printer + ".devmode";
    const HostResult r = RunHost("settings --printer " + printer + " devmode '" + file + "'");
    EXPECT_EQ(r.code, 0) << r.out;
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Where the item table puts an item in the device mode.
  unsigned ItemOffset(const std::string& name) {
    const HostResult items = RunHost("items");
    const std::size_t row = items.out.find("\t" + name + "\t");
    unsigned section = 0, offset = 0, size = 0;
    if (row == std::string::npos ||
        std::sscanf(items.out.c_str() + row + name.size() + 2, "%u\t%u\t%u", &section, &offset, &size) != 3 || size != 1)
      ADD_FAILURE() << "no one-byte item " << name;
    return offset;
  }
  // The first page's title of the printer's printing-preferences sheet.
  std::string FirstPageTitle(const std::string& printer) {
    const HostResult r = RunHost("sheet " + printer + " --out '" + MachineRoot() + "/pictures-" + printer + "'");
    EXPECT_EQ(r.code, 0) << r.out;
    const std::size_t at = r.out.find("  page 1001 \"");
    if (at == std::string::npos) return r.out;
    const std::size_t start = at + 13;
    return r.out.substr(start, r.out.find('"', start) - start);
  }
};

TEST_F(LanguageInstallTest, EachPrinterKeepsItsLanguageAndItsLocalesPaperAndUnit) {
  constexpr std::size_t kPaperAt = 78;  // DEVMODEW dmPaperSize
  const unsigned unitAt = ItemOffset("zdmDspUnit");
  struct Case {
    const char* printer;
    const char* lcid;
    const char* language;
    int paper, unit;
    const char* title;
  };
  const Case cases[] = {
      {"DE", "1031", " --language gm", 9, 0, "Voreinstellungen"},  // A4, millimetres
      {"US", "1033", "", 1, 1, "Presets"},                           // Letter, inches
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(win::SetMachineSetting("lcid", c.lcid));
    const HostResult r = RunHost(std::string("install --name ") + c.printer + c.language);
    ASSERT_EQ(r.code, 0) << r.out;
  }
  // The printers share one driver, whose help file is the last install's; each keeps its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    const std::vector<unsigned char> devmode = Devmode(c.printer);
    ASSERT_GT(devmode.size(), std::size_t{unitAt});
    EXPECT_EQ(devmode[kPaperAt] | devmode[kPaperAt + 1] << 8, c.paper);
    EXPECT_EQ(devmode[unitAt], c.unit);
    EXPECT_EQ(FirstPageTitle(c.printer), c.title);
  }

  // A language the package has no help file for, or no language code at all: refused, and
  // nothing installed.
  for (const char* language : {"fr", "g/", "gm.hlp", "deu"}) {
    const HostResult r = RunHost(std::string("install --name X --language '") + language + "'");
    EXPECT_EQ(r.code, 1) << language;
    EXPECT_NE(r.out.find("zunthost: "), std::string::npos) << r.out;
  }
  EXPECT_EQ(("\n" + RunHost("list").out).find("\nX\t"), std::string::npos);
}

}  // namespace
}  // namespace zunt::test

// The office printer's sheets as its users see them, in US English and in German: a person
// goes through every page of the printing preferences and of the printer's properties and
// opens each dialog the office model offers there; every page and dialog is drawn, under
// its own title in the printer's language, and none shows a text cut.
#include "run_host.h"
#include "support/machine_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

struct Drawn {
  int page;  // a page of the sheet; 0 for a dialog
  const char* us;
  const char* gm;
};

struct SheetRun {
  bool device;  // the printer's properties, else the printing preferences
  std::string script;
  std::vector<Drawn> drawn;
};

const std::vector<SheetRun>& Runs() {
  static const std::vector<SheetRun> runs = {
      {false,
       "page 1001\npage 1002\nclick 2018\ncancel\n"
       "page 1003\nclick 2091\ncancel\nclick 2092\ncancel\nclick 2407\ncancel\n"
       "page 1004\n"
       "page 1042\nclick 2071\nclick 2716\ncancel\nclick 2073\nclick 2721\ncancel\nclick 2722\nclick 2723\ncancel\n"
       "click 2724\nclick 2725\ncancel\n"
       "page 1006\nclick 2136\nclick 2282\ncancel\ncancel\n"
       "page 1005\nclick 2110\ncancel\nclick 2111\ncancel\nclick 2112\nclick 2113\ncancel\nclick 2108\nok\n"
       "click 2118\nok\nclick 2115\ncancel\nclick 2119\ncancel\n"
       "page 1001\nclick 2002\nclick 2142\ncancel\nclick 8\ncancel\n",
       {{1001, "Presets", "Voreinstellungen"},
        {1002, "Paper", "Papier"},
        {1003, "Layout", "Layout"},
        {1004, "Finishing", "Endverarbeitung"},
        {1042, "Covers", "Deckblätter"},
        {1006, "Quality", "Qualität"},
        {1005, "Other", "Sonstiges"},
        {0, "Manage presets", "Voreinstellungen verwalten"},
        {0, "Stored custom sizes", "Gespeicherte Formate"},
        {0, "Text watermark", "Textwasserzeichen"},
        {0, "Image watermark", "Bildwasserzeichen"},
        {0, "Overlay", "Overlay"},
        {0, "Front cover", "Titelblatt"},
        {0, "Mark sheets", "Trennblätter"},
        {0, "Back cover", "Rückblatt"},
        {0, "Reverse cover", "Umschlagrückseite"},
        {0, "Colour quality", "Farbqualität"},
        {0, "Colour balance", "Farbbalance"},
        {0, "Print method", "Druckmethode"},
        {0, "Printer login", "Druckeranmeldung"},
        {0, "Chapters", "Kapitel"},
        {0, "Settings summary", "Einstellungsübersicht"},
        {0, "About", "Info"},
        {0, "Save preset", "Voreinstellung speichern"},
        {0, "Store or read printer settings", "Druckereinstellungen speichern oder laden"},
        {0, "Import presets", "Voreinstellungen importieren"}}},
      {true,
       "page 4019\npage 1010\npage 1011\npage 1009\ncancel\n",
       {{4019, "Advanced", "Erweitert"},
        {1010, "Trays", "Papierzufuhr"},
        {1011, "Options", "Optionen"},
        {1009, "Fonts", "Schriftarten"}}},
  };
  return runs;
}

class OfficeSheetsTest : public MachineTest {};

TEST_F(OfficeSheetsTest, EveryPageAndDialogIsDrawnWholeInBothLanguages) {
  ASSERT_EQ(RunHost("install --model OX3045").code, 0);
  ASSERT_EQ(RunHost("install --model OX3045 --name Buero --language gm").code, 0);
  struct Language {
    const char* printer;
    bool german;
  };
  for (const Language language : {Language{"'ZUNT Office'", false}, Language{"Buero", true}}) {
    for (std::size_t n = 0; n < Runs().size(); ++n) {
      const SheetRun& run = Runs()[n];
      SCOPED_TRACE(std::string(language.printer) + (run.device ? " properties" : " preferences"));
      const std::string script = MachineRoot() + "/script.txt";
      std::ofstream(script, std::ios::binary | std::ios::trunc) << run.script;
      const std::string out = MachineRoot() + "/pictures-" + std::to_string(n) + (language.german ? "-gm" : "-us");
      const HostResult r = RunHost(std::string("sheet ") + language.printer + (run.device ? " --device" : "") +
                                   " --out '" + out + "' --script '" + script + "'");
      ASSERT_EQ(r.code, 0) << r.out;
      EXPECT_EQ(r.out.find("cut text on "), std::string::npos) << r.out;
      for (const Drawn& d : run.drawn) {
        const std::string title = language.german ? d.gm : d.us;
        const std::string line = d.page ? "  page " + std::to_string(d.page) + " \"" + title + "\": "
                                        : "  dialog \"" + title + "\": ";
        const std::size_t at = r.out.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << r.out;
        if (at == std::string::npos) continue;
        // The picture is there.
        const std::size_t from = at + line.size();
        EXPECT_TRUE(std::filesystem::exists(r.out.substr(from, r.out.find('\n', from) - from))) << line;
      }
    }
  }
}

// The office model's default media is the printer's own choice ("Auto"), not plain paper:
// its device mode still comes back from OK without a change as it went in, and the media
// the sheet shows is the one the application's device mode names.
TEST_F(OfficeSheetsTest, OkWithoutAChangeGivesTheDefaultsBack) {
  ASSERT_EQ(RunHost("install --model OX3045").code, 0);
  const std::string devmode = MachineRoot() + "/office.devmode", script = MachineRoot() + "/ok.txt";
  std::ofstream(script, std::ios::binary | std::ios::trunc) << "page 1002\npage 1004\nok\n";
  for (int run = 0; run < 2; ++run) {
    const HostResult r = RunHost("sheet 'ZUNT Office' --devmode '" + devmode + "' --out '" + MachineRoot() +
                                 "/ok' --script '" + script + "'");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("OK: 0 changed members of the output device mode\n"), std::string::npos) << run << r.out;
  }
}

}  // namespace
}  // namespace zunt::test

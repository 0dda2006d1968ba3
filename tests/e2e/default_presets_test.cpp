// The sample package's default presets as a new user meets them: `zunthost install` on a
// fresh machine lists them under the names of the printer's language, and the device mode a
// chosen preset gives prints with the preset's feed, output and media in the job header,
// none of them moved by the option rules.
#include "package_copy.h"
#include "run_host.h"
#include "support/machine_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zunt::test {
namespace {

class DefaultPresetsTest : public MachineTest {};

struct PresetCase {
  int number;  // counted from 1, as the settings interface counts them
  const char* name;
  const char* tray;    // the TRAY word of the job header
  const char* outbin;  // the OUTBIN word; null: the printer's default output, no line
  const char* media;   // the MEDIATYPE word
};

constexpr PresetCase kUsPresets[] = {
    {1, "Standard", "ALL", nullptr, "PLAIN"},
    {2, "CAD drawing", "ROLL1", "UPPER", "PLAIN"},
    {3, "Poster photo", "ROLL2", "LOWER", "GLOSSYPHOTO"},
    {4, "Check plot draft", "ROLL1", "UPPER", "RECYCLED"},
    {5, "Tracing paper", "ROLL1", "UPPER", "TRANSLUCENT"},
};

TEST_F(DefaultPresetsTest, AFreshPrinterListsThemAndEachPrintsAsItSays) {
  ASSERT_EQ(RunHost("install").code, 0);
  for (const PresetCase& c : kUsPresets) {
    SCOPED_TRACE(c.name);
    const std::string n = std::to_string(c.number);
    const HostResult listed = RunHostAsNewUser("settings get 56 number=" + n);
    ASSERT_EQ(listed.code, 0) << listed.out;
    EXPECT_NE(listed.out.find("  name \"" + std::string(c.name) + "\"\n"), std::string::npos) << listed.out;

    const std::string kept = MachineRoot() + "/preset-" + n + ".devmode";
    const HostResult chosen = RunHostAsNewUser("settings set 56 " + n + " --devmode '" + kept + "'");
    ASSERT_EQ(chosen.code, 0) << chosen.out;
    EXPECT_NE(chosen.out.find("set status 56 to " + n + ": 0\n"), std::string::npos) << chosen.out;

    const HostResult printed = RunHost("print --devmode '" + kept + "'");
    ASSERT_EQ(printed.code, 0) << printed.out;
    const HostResult decoded = RunHost("decode '" + JobFileOf(printed.out) + "'");
    ASSERT_EQ(decoded.code, 0) << decoded.out;
    EXPECT_NE(decoded.out.find("@PJL SET TRAY = " + std::string(c.tray) + " \n"), std::string::npos) << decoded.out;
    EXPECT_NE(decoded.out.find("@PJL SET MEDIATYPE = " + std::string(c.media) + " \n"), std::string::npos)
        << decoded.out;
    if (c.outbin)
      EXPECT_NE(decoded.out.find("@PJL SET OUTBIN = " + std::string(c.outbin) + " \n"), std::string::npos)
          << decoded.out;
    else
      EXPECT_EQ(decoded.out.find("@PJL SET OUTBIN"), std::string::npos) << decoded.out;
  }
  // The list holds those five and no more.
  const HostResult beyond = RunHostAsNewUser("settings get 56 number=6");
  EXPECT_NE(beyond.out.find("status 56: -1\n"), std::string::npos) << beyond.out;
}

// The office model reads its own model INI: beside the wide-format printer it lists the
// presets an office user works with, each printing as it says. Free sizes are the user's
// list in the printers' language, shared by every printer of the driver: the first printer
// installed seeds it, here the office one with the sizes its bypass takes.
struct OfficePresetCase {
  int number;
  const char* name;
  const char* german;
  std::vector<std::string> lines;  // job header lines the preset gives
};

TEST_F(DefaultPresetsTest, TheOfficePrinterListsItsOwnPresetsAndFreeSizes) {
  ASSERT_EQ(RunHost("install --model OX3045").code, 0);
  ASSERT_EQ(RunHost("install").code, 0);
  const HostResult papers = RunHost("capabilities 'ZUNT Office'");
  for (const char* size : {"SRA3 320 x 450 mm", "Letter tab 9 x 11 in", "Banner 320 x 1200 mm"})
    EXPECT_NE(papers.out.find(size), std::string::npos) << size << "\n" << papers.out;
  EXPECT_EQ(papers.out.find("Banner 36 x 120 in"), std::string::npos) << papers.out;
  ASSERT_EQ(RunHost("install --model OX3045 --name Buero --language gm").code, 0);
  const OfficePresetCase cases[] = {
      {1, "Standard", "Standard", {"TRAY = ALL", "MEDIATYPE = AUTO", "DUPLEX = OFF"}},
      {2, "Two-sided", "Beidseitig", {"DUPLEX = ON", "BINDING = LONGEDGE"}},
      {3, "Eco: two-sided, 2 pages per sheet", "Öko: beidseitig, 2 Seiten pro Blatt",
       {"DUPLEX = ON", "MEDIATYPE = RECYCLED", "NUP = 2IN1P1"}},
      {4, "Booklet", "Broschüre", {"DUPLEX = ON", "BINDING = BOOKLETLEFT"}},
      {5, "Handouts", "Handzettel", {"OUTBIN = FINISHERSHIFT", "DUPLEX = ON"}},
      {6, "Confidential", "Vertraulich", {"OUTBIN = MAILBOX1", "COPYGUARD = ON"}},
      {7, "Thick paper from the bypass", "Dickes Papier vom Bypass", {"TRAY = BYPASS", "MEDIATYPE = THICK"}},
  };
  for (const OfficePresetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string n = std::to_string(c.number);
    const HostResult listed = RunHostAsNewUser("settings --printer 'ZUNT Office' get 56 number=" + n);
    ASSERT_EQ(listed.code, 0) << listed.out;
    EXPECT_NE(listed.out.find("  name \"" + std::string(c.name) + "\"\n"), std::string::npos) << listed.out;
    const HostResult german = RunHostAsNewUser("settings --printer Buero get 56 number=" + n);
    EXPECT_NE(german.out.find("  name \"" + std::string(c.german) + "\"\n"), std::string::npos) << german.out;

    const std::string kept = MachineRoot() + "/office-" + n + ".devmode";
    const HostResult chosen =
        RunHostAsNewUser("settings --printer 'ZUNT Office' set 56 " + n + " --devmode '" + kept + "'");
    ASSERT_EQ(chosen.code, 0) << chosen.out;
    EXPECT_NE(chosen.out.find("set status 56 to " + n + ": 0\n"), std::string::npos) << chosen.out;
    const HostResult printed = RunHost("print 'ZUNT Office' --devmode '" + kept + "'");
    ASSERT_EQ(printed.code, 0) << printed.out;
    const HostResult decoded = RunHost("decode '" + JobFileOf(printed.out) + "'");
    for (const std::string& line : c.lines)
      EXPECT_NE(decoded.out.find("@PJL SET " + line + " \n"), std::string::npos) << line << "\n" << decoded.out;
  }
  EXPECT_NE(RunHostAsNewUser("settings --printer 'ZUNT Office' get 56 number=8").out.find("status 56: -1\n"),
            std::string::npos);
  // The wide-format printer keeps its own list.
  const HostResult sample = RunHostAsNewUser("settings get 56 number=2");
  EXPECT_NE(sample.out.find("  name \"CAD drawing\"\n"), std::string::npos) << sample.out;
}

// A German printer (its help file names the language) lists the same presets under their
// German names.
TEST_F(DefaultPresetsTest, AGermanPrinterListsThemInGerman) {
  const std::filesystem::path package = CopyGermanPackage(std::filesystem::path(MachineRoot()) / "german-package");
  ASSERT_EQ(RunHost("install --package '" + package.string() + "'").code, 0);

  const char* const names[] = {"Standard", "CAD-Zeichnung", "Posterfoto", "Kontrollplot Entwurf", "Transparentpapier"};
  for (int n = 1; n <= 5; ++n) {
    const HostResult listed = RunHostAsNewUser("settings get 56 number=" + std::to_string(n));
    ASSERT_EQ(listed.code, 0) << listed.out;
    EXPECT_NE(listed.out.find("  name \"" + std::string(names[n - 1]) + "\"\n"), std::string::npos) << listed.out;
  }
}

}  // namespace
}  // namespace zunt::test

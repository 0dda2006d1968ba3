// The sample package's default presets as a new user meets them: `zunthost install` on a
// fresh machine lists them under the names of the printer's language, and the device mode a
// chosen preset gives prints with the preset's feed, output and media in the job header,
// none of them moved by the option rules.
#include "package_copy.h"
#include "run_host.h"
#include "support/machine_fixture.h"

#include <filesystem>
#include <string>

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

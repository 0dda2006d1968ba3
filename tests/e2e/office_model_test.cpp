// The family's A3 office model, installed beside the wide-format sample from the same
// package: an application sets duplex, stapling, punching, copy protection, the output
// and a stored job through the settings interface, prints with the device mode it took,
// and every setting reaches the job header in the printer's words.
#include "run_host.h"
#include "support/machine_fixture.h"
#include "zunt_decode.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace zunt::test {
namespace {

class OfficeModelTest : public MachineTest {};

zuntdecode::Decoded DecodeJobOf(const std::string& out) {
  std::ifstream in(JobFileOf(out), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  return zuntdecode::Decode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST_F(OfficeModelTest, BothModelsInstallAndTheOfficeOneIsChosenByItsKey) {
  HostResult office = RunHost("install --model OX3045");
  ASSERT_EQ(office.code, 0) << office.out;
  EXPECT_NE(office.out.find("Installed \"ZUNT Office\" (driver \"TAVIK Vornel OX 3045 ZUNT\")"), std::string::npos)
      << office.out;
  HostResult sample = RunHost("install");
  ASSERT_EQ(sample.code, 0) << sample.out;
  EXPECT_NE(sample.out.find("Installed \"ZUNT Sample\" (driver \"TAVIK Vornel TX 510 ZUNT\")"), std::string::npos)
      << sample.out;
  const HostResult shown = RunHost("show 'ZUNT Office'");
  EXPECT_NE(shown.out.find("zunt3045.zpd"), std::string::npos) << shown.out;
  // The office model's papers are A3-class and smaller, with envelopes; the wide-format
  // one keeps its own.
  const HostResult papers = RunHost("capabilities 'ZUNT Office'");
  ASSERT_EQ(papers.code, 0) << papers.out;
  for (const char* name : {"A3", "A5", "JIS B5", "Executive", "Envelope DL", "Envelope Com10"})
    EXPECT_NE(papers.out.find(name), std::string::npos) << name << "\n" << papers.out;
  EXPECT_EQ(papers.out.find("\n    267  A0"), std::string::npos) << papers.out;
  EXPECT_NE(RunHost("capabilities").out.find("\n    267  A0"), std::string::npos);

  HostResult unknown = RunHost("install --model NOSUCH --name Other");
  EXPECT_EQ(unknown.code, 1);
  EXPECT_NE(unknown.out.find("the package has no model \"NOSUCH\""), std::string::npos) << unknown.out;
}

TEST_F(OfficeModelTest, AFinishedStoredJobCarriesEverySettingInItsHeader) {
  ASSERT_EQ(RunHost("install --model OX3045").code, 0);
  // The printer as it ships: no finishing words at all.
  const HostResult plain = RunHostAsNewUser("print 'ZUNT Office'");
  ASSERT_EQ(plain.code, 0) << plain.out;
  const auto bare = DecodeJobOf(plain.out);
  for (const char* word : {"STAPLE", "PUNCH", "COPYGUARD", "PRINTMETHOD", "BINDING"})
    EXPECT_EQ(bare.dump.find(word), std::string::npos) << word << "\n" << bare.dump;
  EXPECT_NE(bare.dump.find("@PJL SET DUPLEX = OFF"), std::string::npos) << bare.dump;

  const std::string kept = MachineRoot() + "/office.devmode";
  // Duplex bound at the left, one staple top left, two holes at the left, copy guard, the
  // finisher's shift tray (stored output 3), and the job kept in the printer under an owner
  // and a name.
  const HostResult set = RunHostAsNewUser(
      "settings --printer 'ZUNT Office' set 15 type=3 switch=1 set 20 type=33 switch=1 set 21 type=1 switch=1 "
      "set 55 mode=1 set 4 3 set 10 method=3 flags=29 user-id=alice stored-password=1234 owner=Ann "
      "document=Report --devmode " + kept);
  ASSERT_EQ(set.code, 0) << set.out;
  for (const char* done : {"set status 15: 0", "set status 20: 0", "set status 21: 0", "set status 55: 0",
                           "set status 4 to 3: 0", "set status 10: 0"})
    EXPECT_NE(set.out.find(done), std::string::npos) << done << "\n" << set.out;

  const HostResult printed = RunHostAsNewUser("print 'ZUNT Office' --devmode " + kept);
  ASSERT_EQ(printed.code, 0) << printed.out;
  const auto decoded = DecodeJobOf(printed.out);
  EXPECT_TRUE(decoded.ok()) << decoded.dump;
  for (const char* line : {"@PJL SET DUPLEX = ON", "@PJL SET BINDING = LONGEDGE", "@PJL SET STAPLE = LEFTTOP",
                           "@PJL SET PUNCH = LEFT2", "@PJL SET COPYGUARD = ON", "@PJL SET OUTBIN = FINISHERSHIFT",
                           "@PJL SET PRINTMETHOD = STORED", "@PJL SET USERID = alice",
                           "@PJL SET OWNERNAME = \"Ann\"", "@PJL SET DOCUMENTNAME = \"Report\"",
                           "@PJL SET STOREDPASSWORD = 1234", "@PJL SET APLPAGESIZE = LETTER"})
    EXPECT_NE(decoded.dump.find(line), std::string::npos) << line << "\n" << decoded.dump;
  ASSERT_EQ(decoded.pages.size(), 1u);
  EXPECT_GT(decoded.pages[0].width, 4900);  // Letter, the US machine's paper: 5,100 dots at 600 dpi
  EXPECT_LT(decoded.pages[0].width, 5100);
}

// "Print text in black" is the printer's own way and sends nothing; a person who clears it
// on the Quality page gets a job that asks for text in its colours.
TEST_F(OfficeModelTest, TextInColourReachesTheJobFromTheQualityPage) {
  ASSERT_EQ(RunHost("install --model OX3045").code, 0);
  const HostResult plain = RunHostAsNewUser("print 'ZUNT Office'");
  ASSERT_EQ(plain.code, 0) << plain.out;
  const auto bare = DecodeJobOf(plain.out);
  EXPECT_EQ(bare.dump.find("BLACKTEXT"), std::string::npos) << bare.dump;

  const std::string kept = MachineRoot() + "/office.devmode", script = MachineRoot() + "/black.txt";
  std::ofstream(script, std::ios::binary | std::ios::trunc) << "page 1006\nclick 2130\nok\n";
  const HostResult sheet = RunHostAsNewUser("sheet 'ZUNT Office' --devmode '" + kept + "' --out '" + MachineRoot() +
                                            "/black' --script '" + script + "'");
  ASSERT_EQ(sheet.code, 0) << sheet.out;
  EXPECT_NE(sheet.out.find("zdmCharBlack (item 135): 1 -> 0"), std::string::npos) << sheet.out;
  const HostResult printed = RunHostAsNewUser("print 'ZUNT Office' --devmode '" + kept + "'");
  ASSERT_EQ(printed.code, 0) << printed.out;
  const auto decoded = DecodeJobOf(printed.out);
  EXPECT_TRUE(decoded.ok()) << decoded.dump;
  EXPECT_NE(decoded.dump.find("@PJL SET BLACKTEXT=OFF"), std::string::npos) << decoded.dump;
}

// The Finishing page a person of the office printer sees is its own: two-sided printing with
// its binding, stapling and punching with their kinds named in words, in US English and in
// German, with none of the wide-format model's controls (roll cutting, folding and its
// picture, the plotter's output picture) and no text cut; what the person chooses there
// reaches the job in the printer's words. The wide-format printer's page keeps its own.
TEST_F(OfficeModelTest, TheFinishingPageSetsDuplexStapleAndPunchForTheJob) {
  ASSERT_EQ(RunHost("install --model OX3045").code, 0);
  ASSERT_EQ(RunHost("install --model OX3045 --name Buero --language gm").code, 0);
  struct Run {
    const char* printer;
    const char* binding;
    const char* staple;
    const char* punch;
  };
  for (const Run& run : {Run{"'ZUNT Office'", "Top binding", "Two staples, left edge", "Two holes, top edge"},
                         Run{"Buero", "Bindung oben", "Zwei Heftklammern links", "Zwei Löcher oben"}}) {
    SCOPED_TRACE(run.printer);
    const std::string kept = MachineRoot() + "/finishing.devmode", script = MachineRoot() + "/finishing.txt";
    std::filesystem::remove(kept);
    std::ofstream(script, std::ios::binary | std::ios::trunc)
        << "page 1004\nclick 2889\nchoose 2891 " << run.binding << "\nclick 2099\nchoose 2100 " << run.staple
        << "\nclick 2101\nchoose 2102 " << run.punch << "\nlook 2891\nlook 2100\nlook 2102\nok\n";
    const HostResult sheet = RunHostAsNewUser("sheet " + std::string(run.printer) + " --devmode '" + kept +
                                              "' --out '" + MachineRoot() + "/finishing' --script '" + script + "'");
    ASSERT_EQ(sheet.code, 0) << sheet.out;
    EXPECT_EQ(sheet.out.find("cut text"), std::string::npos) << sheet.out;
    for (const std::string shown : {"control 2891 on page 1004 shows:\n    " + std::string(run.binding) + "\n",
                                    "control 2100 on page 1004 shows:\n    " + std::string(run.staple) + "\n",
                                    "control 2102 on page 1004 shows:\n    " + std::string(run.punch) + "\n"})
      EXPECT_NE(sheet.out.find(shown), std::string::npos) << shown << "\n" << sheet.out;
    for (const char* change : {"zdmFuncSelectDuplex (item 58): 0 -> 1", "zdmDuplexType (item 94): 3 -> 1",
                               "zdmStapleType (item 121): 33 -> 49", "zdmPunchType (item 120): 1 -> 2"})
      EXPECT_NE(sheet.out.find(change), std::string::npos) << change << "\n" << sheet.out;

    const HostResult printed = RunHostAsNewUser("print " + std::string(run.printer) + " --devmode '" + kept + "'");
    ASSERT_EQ(printed.code, 0) << printed.out;
    const auto decoded = DecodeJobOf(printed.out);
    EXPECT_TRUE(decoded.ok()) << decoded.dump;
    for (const char* line : {"@PJL SET DUPLEX = ON", "@PJL SET BINDING = SHORTEDGE", "@PJL SET STAPLE = LEFT2PORT",
                             "@PJL SET PUNCH = TOP2"})
      EXPECT_NE(decoded.dump.find(line), std::string::npos) << line << "\n" << decoded.dump;
  }

  // The wide-format controls are not on the office printer's page; the office ones are not
  // on the wide-format printer's, which keeps its cutting and folding.
  ASSERT_EQ(RunHost("install").code, 0);
  struct Look {
    const char* printer;
    int control;
    bool shown;
  };
  for (const Look& look : {Look{"'ZUNT Office'", 2067, false}, Look{"'ZUNT Office'", 2103, false},
                           Look{"'ZUNT Office'", 2104, false}, Look{"'ZUNT Office'", 2896, false},
                           Look{"'ZUNT Office'", 2105, false}, Look{"'ZUNT Office'", 2107, false},
                           Look{"'ZUNT Office'", 2888, true}, Look{"'ZUNT Office'", 2892, true},
                           Look{"'ZUNT Office'", 2894, true}, Look{"'ZUNT Sample'", 2888, false},
                           Look{"'ZUNT Sample'", 2099, false}, Look{"'ZUNT Sample'", 2101, false},
                           Look{"'ZUNT Sample'", 2103, true}, Look{"'ZUNT Sample'", 2896, true},
                           Look{"'ZUNT Sample'", 2107, true}, Look{"'ZUNT Sample'", 2067, true}}) {
    SCOPED_TRACE(std::string(look.printer) + " " + std::to_string(look.control));
    const std::string script = MachineRoot() + "/look.txt";
    std::ofstream(script, std::ios::binary | std::ios::trunc) << "page 1004\nlook " << look.control << "\n";
    const HostResult r = RunHostAsNewUser("sheet " + std::string(look.printer) + " --out '" + MachineRoot() +
                                          "/look' --script '" + script + "'");
    EXPECT_EQ(r.out.find("control " + std::to_string(look.control) + " on page 1004 is hidden") == std::string::npos,
              look.shown)
        << r.out;
  }
}

// Finishing the paper cannot take is refused through the interface, and an envelope does
// not go through the duplex unit.
TEST_F(OfficeModelTest, FinishingThePaperCannotTakeIsRefused) {
  ASSERT_EQ(RunHost("install --model OX3045").code, 0);
  const HostResult envelope = RunHostAsNewUser(
      "settings --printer 'ZUNT Office' set 7 paper=27 set 20 type=33 switch=1 set 15 type=3 switch=1");
  ASSERT_EQ(envelope.code, 0) << envelope.out;
  EXPECT_NE(envelope.out.find("set status 7: 0"), std::string::npos) << envelope.out;
  EXPECT_NE(envelope.out.find("set status 20: -1"), std::string::npos) << envelope.out;
  EXPECT_NE(envelope.out.find("set status 15: -1"), std::string::npos) << envelope.out;
}

}  // namespace
}  // namespace zunt::test

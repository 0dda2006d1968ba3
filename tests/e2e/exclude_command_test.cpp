// `zunthost exclude` as a new user tries it from the README: the sample base, then an
// update the rules refuse and one they follow with another command.
#include "run_host.h"
#include "support/machine_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

// Runs the host's exclude command on small PJL bases and checks the exit status and the printed
// text. Each run names its own base file and passes its updates on the command line, so every
// scenario states its whole starting point. Status 0 goes with a base taken as given, 2 with
// anything refused, moved, left out or not checked, and 1 with a malformed or absent file.
class ExcludeCommandTest : public MachineTest {
 protected:
    static std::string SampleBase() { return std::string(ZUNT_SOURCE_DIR) + "/samples/base.pjl"; }
};

TEST_F(ExcludeCommandTest, VerdictsAndExitStatus) {
    ASSERT_EQ(RunHost("install").code, 0);
    const HostResult plain = RunHostAsNewUser("exclude '" + SampleBase() + "'");
    EXPECT_EQ(plain.code, 0) << plain.out;
    EXPECT_NE(plain.out.find("base: taken as given"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("normalised base:\n  @PJL SET APLPAGESIZE = A1 \n"), std::string::npos) << plain.out;

    // The updates act in turn on one running base: the first TRAY = MANUAL is accepted, FILM then
    // moves TRAY back to ALL, and the same TRAY update is refused the second time. TRAY's values
    // are those under FILM, so MANUAL is not among them.
    const HostResult refused = RunHostAsNewUser("exclude '" + SampleBase() +
                                       "' --update 'TRAY = MANUAL' --update 'MEDIATYPE = FILM' --update 'TRAY = MANUAL' "
                                       "--update 'NUP = 2IN1P1' --update 'ECONOMODE = ON' --values TRAY");
    EXPECT_EQ(refused.code, 2) << refused.out;
    // Each text is searched for separately, so their order is not checked. The newline after
    // "accepted" tells a plain acceptance from one that moved other commands.
    for (const char* expected : {"update TRAY = MANUAL: accepted\n", "update MEDIATYPE = FILM: accepted; the rules moved:\n  @PJL SET TRAY = ALL \n",
                                 "update TRAY = MANUAL: refused: the rules keep TRAY = ALL\n",
                                 "update NUP = 2IN1P1: accepted\n",
                                 "update ECONOMODE = ON: not checked: the base does not set ECONOMODE\n",
                                 "TRAY may take now: ALL ROLL1 ROLL2\n", "  @PJL SET NUP = 2IN1P1 \n"})
        EXPECT_NE(refused.out.find(expected), std::string::npos) << expected << "\n" << refused.out;

    // A base line never vanishes unreported: moved lines and lines left out are named.
    const std::string dir = MachineRoot();
    // Binary mode keeps the CR LF pairs exactly as written. The unnamed stream closes at the end
    // of the statement, so the file is complete before the host reads it.
    std::ofstream(dir + "/resolution.pjl", std::ios::binary)
        << "@PJL SET APLPAGESIZE = A4 \r\n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n@PJL SET PAPER = A4 \r\n"
           "@PJL SET TRAY = ALL \r\n@PJL SET SRCRESOLUTIONW = 300 \r\n@PJL SET DSTRESOLUTIONH = 600 \r\n"
           "@PJL SET COPIES = 5000 \r\n";
    // COPIES = 5000 is dropped while the base loads, so the later COPIES update finds no line to
    // change and is reported as not checked.
    const HostResult moved = RunHostAsNewUser("exclude '" + dir + "/resolution.pjl' --update 'COPIES = -3'");
    EXPECT_EQ(moved.code, 2) << moved.out;
    for (const char* expected : {"base: the rules changed these lines:\n  @PJL SET DSTRESOLUTIONH = 300 \n"
                                 "  COPIES: left out (not a value the printer takes)\n",
                                 "update COPIES = -3: not checked: the base does not set COPIES\n",
                                 "  @PJL SET SRCRESOLUTIONW = 300 \n  @PJL SET DSTRESOLUTIONH = 300 \n"})
        EXPECT_NE(moved.out.find(expected), std::string::npos) << expected << "\n" << moved.out;
    // Here the base does hold COPIES, so the numbers are refused instead, and the second refusal
    // still names 2.
    const HostResult copies = RunHostAsNewUser("exclude '" + SampleBase() + "' --update 'COPIES = -3' --update 'COPIES = 5000'");
    EXPECT_EQ(copies.code, 2) << copies.out;
    for (const char* expected : {"update COPIES = -3: refused: the rules keep COPIES = 2\n",
                                 "update COPIES = 5000: refused: the rules keep COPIES = 2\n", "  @PJL SET COPIES = 2 \n"})
        EXPECT_NE(copies.out.find(expected), std::string::npos) << expected << "\n" << copies.out;

    // A base without its tray, and one with a malformed line.
    std::ofstream(dir + "/notray.pjl", std::ios::binary) << "@PJL SET APLPAGESIZE = A4 \r\n@PJL SET PAPER = A4 \r\n";
    const HostResult missing = RunHostAsNewUser("exclude '" + dir + "/notray.pjl'");
    EXPECT_EQ(missing.code, 2) << missing.out;
    EXPECT_NE(missing.out.find("base: refused: missing APLPAGELAYOUT, TRAY"), std::string::npos) << missing.out;
    // PAPER=A4 lacks the blanks around the equals sign. That is an error of form with status 1,
    // while the absent commands above gave 2.
    std::ofstream(dir + "/broken.pjl", std::ios::binary) << "@PJL SET APLPAGESIZE = A4 \r\n@PJL SET PAPER=A4\r\n";
    const HostResult broken = RunHostAsNewUser("exclude '" + dir + "/broken.pjl'");
    EXPECT_EQ(broken.code, 1) << broken.out;
    EXPECT_NE(broken.out.find("base: refused: line 2 "), std::string::npos) << broken.out;
    EXPECT_EQ(RunHostAsNewUser("exclude '" + dir + "/none.pjl'").code, 1);
}

}  // namespace
}  // namespace zunt::test

// The PJL command exclusion of zuntexc.dll as an outside application drives it: the
// library is loaded by name and reached only through its exports, on the sample printer
// of a fresh machine installed by the host program. This program includes only the public
// header of the interface and the stand-in's Windows headers.
#include "outside_app.h"
#include "zunt/api/zuntexc_exclusion.h"

#include "windows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kPrinter[] = "ZUNT Sample";

std::string Line(const std::string& name, const std::string& value) {
    return "@PJL SET " + name + " = " + value + " \r\n";
}

const std::string kFourLines =
    Line("APLPAGESIZE", "A4") + Line("APLPAGELAYOUT", "PORTRAIT") + Line("PAPER", "A4") + Line("TRAY", "ALL");

// Every line the library writes has the one form, and so reads back.
bool AllLinesInEmittedForm(const std::string& text) {
    static const std::regex line(R"(@PJL SET [^ \t\r\n]+ = [^ \t\r\n]* \r\n)");
    return std::regex_match(text, std::regex(R"((@PJL SET [^ \t\r\n]+ = [^ \t\r\n]* \r\n)*)")) &&
           (text.empty() || std::regex_search(text, line));
}

class ExclusionApiTest : public zunt::e2e::OutsideAppTest {
 protected:
    ExclusionApiTest() : OutsideAppTest("e2e-exc-") {}
    void SetUp() override {
        OutsideAppTest::SetUp();
        if (HasFatalFailure()) return;
        getExclusive_ = Export<PFN_ExcGetExclusive>("ExcGetExclusive");
        freeExclusive_ = Export<PFN_ExcFreeExclusive>("ExcFreeExclusive");
        setBase_ = Export<PFN_ExcSetCommandBase>("ExcSetCommandBase");
        update_ = Export<PFN_ExcUpdateCommand>("ExcUpdateCommand");
        getChange_ = Export<PFN_ExcGetCommandChange>("ExcGetCommandChange");
        getBase_ = Export<PFN_ExcGetCommandBase>("ExcGetCommandBase");
        getValue_ = Export<PFN_ExcGetCommandValue>("ExcGetCommandValue");
        handle_ = getExclusive_(kPrinter);
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override {
        if (freeExclusive_) freeExclusive_(handle_);
        OutsideAppTest::TearDown();
    }

    int SetBase(const char* text, int* length = nullptr) {
        int n = -99;
        const int result = setBase_(handle_, text, &n);
        if (length) *length = n;
        return result;
    }
    int Update(const std::string& line, int* length = nullptr) {
        int n = -99;
        const int result = update_(handle_, line.c_str(), &n);
        if (length) *length = n;
        return result;
    }
    // A text read with the size query first, as applications do.
    std::string Read(PFN_ExcGetCommandChange call) {
        int length = -1;
        EXPECT_GE(call(handle_, 0, nullptr, &length), 0);
        if (length <= 0) return {};
        std::vector<char> text(static_cast<std::size_t>(length));
        EXPECT_EQ(call(handle_, length, text.data(), &length), 0);
        return std::string(text.data(), static_cast<std::size_t>(length) - 1);
    }
    std::string Base() { return Read(getBase_); }
    std::string Change() { return Read(getChange_); }
    std::vector<std::string> Values(const char* name, int acceptable) {
        int length = -1;
        const int sized = getValue_(handle_, name, acceptable, 0, nullptr, &length);
        EXPECT_EQ(sized, length > 0 ? 1 : 0);
        std::vector<std::string> words;
        if (length <= 0) return words;
        std::vector<char> list(static_cast<std::size_t>(length));
        EXPECT_EQ(getValue_(handle_, name, acceptable, length, list.data(), &length), 0);
        EXPECT_EQ(list.back(), '\0');
        for (const char* at = list.data(); *at; at += std::strlen(at) + 1) words.emplace_back(at);
        return words;
    }

    PFN_ExcGetExclusive getExclusive_ = nullptr;
    PFN_ExcFreeExclusive freeExclusive_ = nullptr;
    PFN_ExcSetCommandBase setBase_ = nullptr;
    PFN_ExcUpdateCommand update_ = nullptr;
    PFN_ExcGetCommandChange getChange_ = nullptr;
    PFN_ExcGetCommandBase getBase_ = nullptr;
    PFN_ExcGetCommandValue getValue_ = nullptr;
    ExcHandle* handle_ = nullptr;
};

TEST_F(ExclusionApiTest, Bases) {
    const std::string name272(272, 'N');
    struct Case {
        const char* what;
        std::string text;
        int result;
        std::string base;  // the stored base afterwards
    } cases[] = {
        {"the four lines", kFourLines, 0, kFourLines},
        {"without TRAY", Line("APLPAGESIZE", "A4") + Line("APLPAGELAYOUT", "PORTRAIT") + Line("PAPER", "A4"), -2, ""},
        {"a TRAY word without a row", Line("APLPAGESIZE", "A4") + Line("APLPAGELAYOUT", "PORTRAIT") +
                                          Line("PAPER", "A4") + Line("TRAY", "DRAWER9"), -2, ""},
        {"empty", "", -2, ""},
        {"no blank before =", "@PJL SET PAPER=A4\r\n" + kFourLines, -1, ""},
        {"lower case", "@pjl SET PAPER = A4\r\n" + kFourLines, -1, ""},
        {"no final CR LF", kFourLines + "@PJL SET COPIES = 2", -1, ""},
        {"a lone LF", kFourLines + "@PJL SET COPIES = 2\n", -1, ""},
        {"a 272-byte name", kFourLines + Line(name272, "1"), -1, ""},
        {"a tab before =", kFourLines + "@PJL SET COPIES\t= 2\r\n", 0, kFourLines + Line("COPIES", "2")},
        {"unknown and printer-value lines", Line("ECONOMODE", "ON") + kFourLines + Line("MEMORYSIZE", "512"), 0,
         kFourLines},
        {"COLLATE OFF", kFourLines + Line("COLLATE", "OFF"), 0, kFourLines + Line("COLLATE", "OFF")},
    };
    for (const Case& c : cases) {
        int length = -99;
        EXPECT_EQ(SetBase(c.text.c_str(), &length), c.result) << c.what;
        EXPECT_EQ(length, 0) << c.what;
        EXPECT_EQ(Base(), c.base) << c.what;
    }
    EXPECT_EQ(SetBase(nullptr), -2);
    EXPECT_EQ(Base(), "");
    EXPECT_EQ(setBase_(nullptr, kFourLines.c_str(), nullptr), -1);

    // COLLATE OFF stays OFF whatever zdmSortType holds: SORT leaves 1 in it, OFF keeps it.
    ASSERT_EQ(SetBase((kFourLines + Line("COLLATE", "OFF")).c_str()), 0);
    EXPECT_EQ(Update(Line("COLLATE", "SORT")), 0);
    EXPECT_EQ(Update(Line("COLLATE", "OFF")), 0);
    EXPECT_EQ(Base(), kFourLines + Line("COLLATE", "OFF"));
}

TEST_F(ExclusionApiTest, Updates) {
    ASSERT_EQ(SetBase((kFourLines + Line("MEDIATYPE", "FILM")).c_str()), 0) << Change();
    int length = -99;
    // A command the base does not hold, and a variable the table lacks: no change.
    EXPECT_EQ(Update(Line("COPIES", "2"), &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(Update(Line("ECONOMODE", "ON"), &length), 0);
    EXPECT_EQ(Update("@PJL SET TRAY=MANUAL\r\n"), -1);
    EXPECT_EQ(update_(handle_, nullptr, &length), 0);
    EXPECT_EQ(update_(nullptr, Line("TRAY", "ALL").c_str(), &length), -1);

    // Refused: film never feeds from the sheet feed, so the base's tray stands.
    EXPECT_EQ(Update(Line("TRAY", "MANUAL"), &length), 1);
    const std::string refused = Line("TRAY", "ALL");
    EXPECT_EQ(length, static_cast<int>(refused.size() + 1));
    // The size query and a null buffer of any size answer 1 with the length, and keep it.
    int needed = -1;
    EXPECT_EQ(getChange_(handle_, 0, nullptr, &needed), 1);
    EXPECT_EQ(needed, length);
    EXPECT_EQ(getChange_(handle_, 4096, nullptr, &needed), 1);
    char small[8];
    EXPECT_EQ(getChange_(handle_, sizeof small, small, &needed), 1);
    EXPECT_EQ(Change(), refused);
    // Read once.
    EXPECT_EQ(getChange_(handle_, 0, nullptr, &needed), 0);
    EXPECT_EQ(needed, 0);
    EXPECT_EQ(Base(), kFourLines + Line("MEDIATYPE", "FILM"));

    // Accepted, and the rule moves another command: only that command's line.
    ASSERT_EQ(SetBase((kFourLines + Line("MEDIATYPE", "PLAIN")).c_str()), 0);
    EXPECT_EQ(Update(Line("TRAY", "MANUAL")), 0);
    EXPECT_EQ(Update(Line("MEDIATYPE", "FILM")), 1);
    EXPECT_EQ(Change(), Line("TRAY", "ALL"));
    EXPECT_EQ(Base(), kFourLines + Line("MEDIATYPE", "FILM"));
    // A later update discards changes not read.
    EXPECT_EQ(Update(Line("TRAY", "MANUAL")), 1);
    EXPECT_EQ(Update(Line("APLPAGELAYOUT", "LANDSCAPE")), 0);
    EXPECT_EQ(Change(), "");
}

// Every MEDIATYPE word the driver's own job header sends is one the service takes.
TEST_F(ExclusionApiTest, EveryMediumOfThePrinterIsAWordTheServiceTakes) {
    for (const char* word : {"PLAINORRECYCLED", "AUTO", "PLAIN", "RECYCLED", "FILM", "TRANSLUCENT", "COATED",
                             "HEAVYCOATED", "GLOSSYPHOTO", "SEMIGLOSSPHOTO", "VELLUM"}) {
        EXPECT_EQ(SetBase((kFourLines + Line("MEDIATYPE", word)).c_str()), 0) << word << ": " << Change();
        EXPECT_EQ(Base(), kFourLines + Line("MEDIATYPE", word)) << word;
    }
}

// A command the application sent is either in the normalised base with the value the
// printer holds, or reported: moved by the rules (its new value) or left out (an empty
// value: the printer has no word for what the command asked or now holds).
TEST_F(ExclusionApiTest, NoCommandOfTheBaseVanishesUnreported) {
    const std::string src300 = kFourLines + Line("SRCRESOLUTIONW", "300");
    struct Case {
        const char* what;
        std::string text;
        int result;
        std::string change;
        std::string base;
    } cases[] = {
        // 300 dpi sets a balance macro the rules put back: the value itself stands.
        {"300 dpi", src300, 0, "", src300},
        {"300 dpi, destination 600", src300 + Line("DSTRESOLUTIONH", "600"), 1, Line("DSTRESOLUTIONH", "300"),
         src300 + Line("DSTRESOLUTIONH", "300")},
        {"copies above the maximum", kFourLines + Line("COPIES", "5000"), 1, Line("COPIES", ""), kFourLines},
        {"negative copies", kFourLines + Line("COPIES", "-3"), 1, Line("COPIES", ""), kFourLines},
        {"an unknown medium, twice", kFourLines + Line("MEDIATYPE", "BOGUS") + Line("MEDIATYPE", "BOGUS"), 1,
         Line("MEDIATYPE", ""), kFourLines},
        {"copies at the maximum", kFourLines + Line("COPIES", "999"), 0, "", kFourLines + Line("COPIES", "999")},
    };
    for (const Case& c : cases) {
        int length = -99;
        EXPECT_EQ(SetBase(c.text.c_str(), &length), c.result) << c.what;
        EXPECT_EQ(length, c.change.empty() ? 0 : static_cast<int>(c.change.size() + 1)) << c.what;
        EXPECT_EQ(Change(), c.change) << c.what;
        EXPECT_EQ(Base(), c.base) << c.what;
        EXPECT_TRUE(AllLinesInEmittedForm(c.change)) << c.what;
    }
}

// Numbers outside the option's bounds are refused as unknown words are: the base's value
// stands and comes back as a signed decimal.
TEST_F(ExclusionApiTest, NumbersOutsideTheOptionsBoundsAreRefused) {
    const std::string base = kFourLines + Line("COPIES", "2");
    ASSERT_EQ(SetBase(base.c_str()), 0) << Change();
    for (const char* refused : {"5000", "1000", "0", "-3", "4294967295"}) {
        EXPECT_EQ(Update(Line("COPIES", refused)), 1) << refused;
        EXPECT_EQ(Change(), Line("COPIES", "2")) << refused;
        EXPECT_EQ(Base(), base) << refused;
    }
    EXPECT_EQ(Update(Line("COPIES", "999")), 0);
    EXPECT_EQ(Base(), kFourLines + Line("COPIES", "999"));
}

TEST_F(ExclusionApiTest, ValueLists) {
    const std::string base = kFourLines + Line("COPIES", "1") + Line("SCALETYPE", "OFF") + Line("PAPERSCALEH", "100") +
                             Line("MEDIATYPE", "FILM");
    ASSERT_EQ(SetBase(base.c_str()), 0) << Change();
    const std::vector<std::string> papers = Values("PAPER", 0);
    EXPECT_EQ(std::count(papers.begin(), papers.end(), "CUSTOM"), 1);
    EXPECT_EQ(papers.front(), "SAME");
    EXPECT_EQ(Values("COPIES", 0), (std::vector<std::string>{"1", "999", "10"}));
    EXPECT_EQ(Values("USERCODE", 0), std::vector<std::string>{});    // a printer value, no command
    EXPECT_EQ(Values("NO-SUCH", 0), std::vector<std::string>{});
    EXPECT_EQ(Values("MARGINODD", 1), std::vector<std::string>{});    // not in the base
    EXPECT_EQ(Values("PAPERSCALEH", 0), (std::vector<std::string>{"10", "400", "10"}));
    EXPECT_EQ(Values("PAPERSCALEH", 1), std::vector<std::string>{});  // only under PAPERSCALE

    // The acceptable trays leave out the sheet feed that the medium refuses; the trial
    // changes nothing of the handle.
    const std::string before = Base();
    const std::vector<std::string> trays = Values("TRAY", 1);
    EXPECT_EQ(std::count(trays.begin(), trays.end(), "MANUAL"), 0);
    EXPECT_EQ(std::count(trays.begin(), trays.end(), "ALL"), 1);
    EXPECT_EQ(Base(), before);
    EXPECT_EQ(Update(Line("COPIES", "1")), 0);

    ASSERT_EQ(Update(Line("SCALETYPE", "PAPERSCALE")), 0);
    EXPECT_FALSE(Values("PAPERSCALEH", 1).empty());
    int length = -1;
    EXPECT_EQ(getValue_(nullptr, "PAPER", 0, 0, nullptr, &length), -1);
}

TEST_F(ExclusionApiTest, NormalisedBasesLoadAgainUnchangedAndEveryLineReadsBack) {
    const std::string bases[] = {
        kFourLines,
        "  @PJLSET COLLATE =SORT\r\n@PJL SET OUTBIN\t= UPPER\r\n" + kFourLines + Line("COPIES", "3") +
            Line("NUP", "4IN1P2") + Line("NUPENCLOSURE", "CHAINSTITCH") + Line("DSTRESOLUTIONW", "600") +
            Line("MARGINODD", "600") + Line("MARGINEVEN", "120") + Line("SRCRESOLUTIONW", "600"),
        kFourLines + Line("SRCRESOLUTIONW", "300") + Line("DSTRESOLUTIONW", "300") + Line("MARGINODD", "600") +
            Line("MEDIATYPE", "FILM"),
    };
    for (const std::string& text : bases) {
        const int first = SetBase(text.c_str());
        ASSERT_GE(first, 0) << text;
        const std::string normalised = Base();
        EXPECT_TRUE(AllLinesInEmittedForm(normalised)) << normalised;
        EXPECT_TRUE(AllLinesInEmittedForm(Change())) << text;
        EXPECT_EQ(SetBase(normalised.c_str()), 0) << normalised;
        EXPECT_EQ(Base(), normalised);
    }
    // MARGINODD goes through dots at the destination resolution and back.
    ASSERT_EQ(SetBase(bases[2].c_str()), 0) << Change();
    EXPECT_NE(Base().find(Line("MARGINODD", "600")), std::string::npos) << Base();
    ASSERT_EQ(SetBase(bases[1].c_str()), 0) << Change();
    EXPECT_NE(Base().find(Line("MARGINODD", "600")), std::string::npos) << Base();
    EXPECT_NE(Base().find(Line("COLLATE", "SORT")), std::string::npos) << Base();
    EXPECT_EQ(Update(Line("MARGINODD", "300")), 0);
    EXPECT_TRUE(AllLinesInEmittedForm(Base()));
}

// Two threads on one handle is the caller's mistake, but it must cost waiting, not the
// library's memory: each export holds the handle for its whole call, and a free waits for
// the call in progress while later calls find the handle gone.
TEST_F(ExclusionApiTest, TwoThreadsOnOneHandleTakeTurns) {
    const auto printerOption = Export<PFN_ExcGetPrinterOption>("ExcGetPrinterOption");
    const auto printerValue = Export<PFN_ExcGetPrinterValue>("ExcGetPrinterValue");
    const auto watermarks = Export<PFN_ExcGetWaterMarkList>("ExcGetWaterMarkList");
    const std::string bases[] = {kFourLines + Line("MEDIATYPE", "PLAIN") + Line("COPIES", "2"),
                                 kFourLines + Line("COLLATE", "SORT") + Line("NUP", "4IN1P1")};
    auto work = [&](int which, int rounds) {
        char text[4096];
        int length = 0;
        for (int i = 0; i < rounds; ++i) {
            // Every answer is one of the convention's; what matters is that none touches
            // memory the other thread freed.
            EXPECT_GE(setBase_(handle_, bases[which].c_str(), &length), -1);
            EXPECT_GE(update_(handle_, Line("TRAY", which ? "MANUAL" : "ROLL1").c_str(), &length), -1);
            EXPECT_GE(getChange_(handle_, sizeof text, text, &length), -1);
            EXPECT_GE(getBase_(handle_, sizeof text, text, &length), -1);
            EXPECT_GE(getValue_(handle_, "TRAY", 1, sizeof text, text, &length), -1);
            EXPECT_GE(printerOption(handle_, "OUTBIN", sizeof text, text, &length), -1);
            EXPECT_GE(printerValue(handle_, "ROLLPAPER1", sizeof text, text, &length), -1);
            EXPECT_GE(watermarks(handle_, which, sizeof text, text, &length), -1);
        }
    };
    std::thread other(work, 1, 60);
    work(0, 60);
    other.join();
    // The handle still works as a fresh one after the race.
    EXPECT_TRUE(AllLinesInEmittedForm(Base())) << Base();
    EXPECT_EQ(SetBase(kFourLines.c_str()), 0);
    EXPECT_EQ(Base(), kFourLines);

    // A free while the other thread is inside a call: the call ends first, and every
    // later call fails instead of reading the freed handle.
    std::thread user([&] {
        for (int i = 0; i < 40; ++i) {
            const int result = setBase_(handle_, bases[0].c_str(), nullptr);
            EXPECT_TRUE(result == 0 || result == 1 || result == -1) << result;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    freeExclusive_(handle_);
    user.join();
    EXPECT_EQ(setBase_(handle_, bases[0].c_str(), nullptr), -1);
    EXPECT_EQ(getBase_(handle_, 0, nullptr, nullptr), -1);
    handle_ = nullptr;
}

}  // namespace

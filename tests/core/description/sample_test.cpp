// The sample model's description and the torture files: each compiles to the dump
// kept beside it (reviewed by hand). Set ZUNT_UPDATE_GOLDEN=1 to rewrite the dumps.
#include "compile_helpers.h"
#include "support/machine_fixture.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace zunt::desc {
namespace {


std::string SamplePath() { return zunt::test::PackageDir() + "/zunt510.zpd"; }
// ZUNT_DESCRIPTION_TEST_DATA is a macro the build has to define as a string naming the data
// directory, without a trailing slash, since one is added here.
std::string DataPath(const std::string& name) { return std::string(ZUNT_DESCRIPTION_TEST_DATA) + "/" + name; }

// The pages of the property-sheet template that the sample's rules name.
struct TemplatePages {
    // The table is set up over this array before the constructor body fills in the rows, so it
    // serves as a view of them. The 4 passed to it must follow the array's length.
    PageRecord rows[4] = {};
    PageTable table{4, rows};
    TemplatePages() {
        rows[0].pageId = 1;
        rows[0].name = "ZUD_IDD_BASIC";
        rows[1].pageId = 2;
        rows[1].name = "ZUD_IDD_FINISH";
        rows[2].pageId = 3;
        rows[2].name = "ZUD_IDD_DIALOG_FREESIZE";
        rows[3].pageId = 4;
        rows[3].name = "ZUD_IDD_PRINTQUALITY";
    }
};

// Compiles the source with the template pages at hand and compares the dump text with the golden
// file. The ASSERT and SKIP macros return from this function only, so a test that adds statements
// after the call would still run them.
void ExpectGolden(const std::string& source, const std::string& golden) {
    TemplatePages pages;
    std::ostringstream dump;
    ASSERT_TRUE(DescCheckText(zunt::test::ReadTestFile(source), dump, &pages.table));
    // Only the variable's presence counts, so a value of 0 rewrites the dumps too. The compile has
    // already succeeded here, so a failed one never overwrites a golden.
    if (std::getenv("ZUNT_UPDATE_GOLDEN")) {
        // Binary mode keeps the dump's line ends as they are. The temporary stream closes at the
        // end of the statement.
        std::ofstream(golden, std::ios::binary) << dump.str();
        GTEST_SKIP() << "rewrote " << golden;
    }
    std::string expected = zunt::test::ReadTestFile(golden);
    // Without this check an empty golden would match an empty dump and the test would pass without
    // comparing anything.
    ASSERT_FALSE(expected.empty()) << golden;
    EXPECT_EQ(dump.str(), expected);
}

TEST(DescSample, EveryStatementOfThePackageDescriptionIsTaken) {
    auto compiled = test::Compile(zunt::test::ReadTestFile(SamplePath()));
    ASSERT_TRUE(compiled.builder);
    // These failures are not fatal, so one run lists every refused statement with its line and
    // reason.
    for (const auto& d : compiled.refused) ADD_FAILURE() << "line " << d.line << " *" << d.keyword << ": " << d.reason;
    EXPECT_EQ(compiled->fileVersion, u"8.61");
    // Names that resolve to nothing would leave zeros behind.
    for (const auto& node : compiled->options) EXPECT_NE(node->uiNumber, 0);
    for (const auto& record : compiled->exclusives) EXPECT_NE(record.uiNumber, 0);
    const JudgeRecord* res600 = compiled->FindJudge(1);
    ASSERT_TRUE(res600);
    EXPECT_EQ(test::Cells(res600->program), "{1,14}{2,600}{3,1}{3,10}");
}

TEST(DescSample, DumpMatchesTheReviewedGolden) { ExpectGolden(SamplePath(), DataPath("zunt510.dump")); }

TEST(DescSample, TortureFileKeepsExactlyWhatItShould) { ExpectGolden(DataPath("torture.zpd"), DataPath("torture.dump")); }

TEST(DescSample, RefusedStatementsAreRefused) { ExpectGolden(DataPath("refused.zpd"), DataPath("refused.dump")); }

TEST(DescSample, FileVersionVariants) {
    struct Case {
        const char* file;
        const char16_t* probe;
    };
    const Case cases[] = {
        {"fileversion-first.zpd", u"8.61"},
        {"fileversion-long.zpd", u"8.61-build-123"},
        {"fileversion-none.zpd", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The text goes straight to the probe here, so the file needs no mapped Windows path.
        std::string text = zunt::test::ReadTestFile(DataPath(c.file));
        EXPECT_EQ(DescReadFileVersionText(text), c.probe);
    }
}

}  // namespace
}  // namespace zunt::desc

// The single-value statuses: their gates, set, verify and get, and the resolution status.
#include "settings_api_fixture.h"

#include <array>
#include <utility>

namespace zunt::e2e {
namespace {

class SingleValueTest : public SettingsApiTest {
 protected:
    // A sister model with page separation fixed off that declares the options the sample
    // lacks: colour matching with its kind, the job-complete notice and the proof print.
    static void SisterOptions(std::string& text);
};

void SingleValueTest::SisterOptions(std::string& text) {
    // Page separation (cutting the roll after each page) is not offered on this model:
    // fixed off.
    ReplaceOnce(text,
                "*OpenUI *ZUD_PageSeparation: Boolean\n*ZUD_PageSeparation True: \"@PJL SET CUTMODE=PAGE<0D 0A>\"\n"
                "*ZUD_PageSeparation False: \"\"\n*DefaultZUD_PageSeparation: False\n*CloseUI\n",
                "*OpenUI *ZUD_PageSeparation: Numeric\n*NumericValue: \"1 0 0 0 1 1 1 1\"\n*CloseUI\n");
    ReplaceOnce(text, "*% ---------------------------------------------------------------- Rules\n",
                "*OpenUI *ZUD_ColorMatching: Boolean\n*DefaultZUD_ColorMatching: False\n*CloseUI\n"
                "*OpenUI *ZUD_ICMType: PickOne\n"
                "*ZUD_ICMType: IDList { IDS_ICMTYPE_HOST IDS_ICMTYPE_DRIVER IDS_ICMTYPE_PRINTER }\n"
                "*DefaultZUD_ICMType: IDS_ICMTYPE_DRIVER\n*CloseUI\n"
                "*OpenUI *ZUD_JobCompleteNotice: Boolean\n*DefaultZUD_JobCompleteNotice: False\n*CloseUI\n"
                "*OpenUI *ZUD_ActionProof: Boolean\n*DefaultZUD_ActionProof: False\n*CloseUI\n\n"
                "*% ---------------------------------------------------------------- Rules\n");
}

// Each member as the sample printer offers it: whether its get answers (its gate holds)
// and whether the value it holds can be set back (its option is offered).
struct Member {
    std::uint32_t status;
    bool gets;
    bool sets;
};

TEST_F(SingleValueTest, EveryMemberOnTheSample) {
    ZuntDrvHandle h = Open();
    const Member members[] = {
        {22, true, false}, {23, true, false}, {24, true, false}, {25, true, false}, {27, true, false},
        {29, true, false}, {30, true, false}, {31, true, false}, {32, true, false}, {33, true, false},
        {38, true, true}, {45, true, false}, {48, true, false}, {49, true, true},
        {52, false, false},  // capability 80: no job-complete notice
        {53, false, false},  // capability 81
        {57, false, false},  // capability 87: no preview
        {72, true, false}, {73, false, false},  // API function bit 0x200 not set
        {74, true, false}, {75, true, false}, {76, true, false}, {77, true, false}, {78, true, false},
        {257, true, true},
        {265, false, false}, {266, false, false}, {268, false, false},  // capabilities 276, 277, 280
    };
    for (const Member& m : members) {
        SCOPED_TRACE(m.status);
        EXPECT_EQ(api_.GetStatus(h, m.status, nullptr, 0), m.gets ? 32 : -1);
        StatusValueRecord record{0, 0xA5A5A5A5, {}};
        const std::int32_t got = api_.GetStatus(h, m.status, &record, 0);
        EXPECT_EQ(got, m.gets ? 32 : -1);
        if (!m.gets) {
            EXPECT_EQ(record.value, 0xA5A5A5A5u);  // the record is not looked at
            EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorGeneral);
            continue;
        }
        EXPECT_NE(record.value, 0xA5A5A5A5u);
        for (std::uint8_t byte : record.reserved) EXPECT_EQ(byte, 0);
        const std::int32_t set = api_.SetStatus(h, m.status, &record, nullptr, 0);
        if (m.status == 75) {
            EXPECT_EQ(set, -1);  // no set handler
            EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorGeneral);
            continue;
        }
        EXPECT_EQ(set, m.sets ? 0 : -1);
        if (!m.sets && m.status == 48) {
            // The EMF spool switch is looked for before the rules: not shown, code 2.
            EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorUnsupported);
        } else if (!m.sets) {
            EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorRefused);
        }
    }
    api_.Disable(h);
}

TEST_F(SingleValueTest, PageSeparationFollowsTheFunctionBit) {
    SetModelValue(u"ZUNTAPIFunc1", u"512");
    ZuntDrvHandle h = Open();
    EXPECT_EQ(api_.GetStatus(h, 73, nullptr, 0), 32);
    // Only 0 and 1 exist; they are written without a rule check.
    EXPECT_EQ(Set(h, 73, 2), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorRefused);
    EXPECT_EQ(Set(h, 73, 1), 0);
    EXPECT_EQ(Value(h, 73), 1);
    EXPECT_EQ(Set(h, 73, 0), 0);
    EXPECT_EQ(Value(h, 73), 0);
    api_.Disable(h);
}

TEST_F(SingleValueTest, PageSeparationThatTheModelForbidsIsUndoneAfterTheSet) {
    UseDescription(SisterOptions);
    ZuntDrvHandle h = Open();
    EXPECT_EQ(api_.GetStatus(h, 73, nullptr, 0), -1);  // API function bit 0x200 not set
    EXPECT_EQ(Set(h, 73, 0), -1);
    api_.Disable(h);

    SetModelValue(u"ZUNTAPIFunc1", u"512");
    h = Open();
    // The handler writes 1 without a rule check, but the device mode is checked after
    // every set: this model's option allows only 0, so 1 comes back as 0 and the verify
    // refuses the set, which leaves the device mode as it was.
    const auto before = Devmode(h);
    EXPECT_EQ(Set(h, 73, 1), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorRefused);
    EXPECT_EQ(Value(h, 73), 0);
    const auto after = Devmode(h);
    EXPECT_EQ(after, before) << Differences(after, before);
    EXPECT_EQ(Set(h, 73, 0), 0);
    api_.Disable(h);
}

TEST_F(SingleValueTest, TheColourMatchingKindNeedsColourMatchingOn) {
    UseDescription(SisterOptions);
    ZuntDrvHandle h = Open();
    EXPECT_EQ(List(h, 277), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(Value(h, 265), 0);
    EXPECT_EQ(Value(h, 266), 1);
    // Capability 277 answers, but with item 130 at 0 the kind cannot be set.
    EXPECT_EQ(Set(h, 266, 2), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorRefused);
    EXPECT_EQ(Value(h, 266), 1);
    ASSERT_EQ(Set(h, 265, 1), 0);
    EXPECT_EQ(Set(h, 266, 2), 0);
    EXPECT_EQ(Value(h, 266), 2);
    EXPECT_EQ(Set(h, 266, 5), -1);  // not a value of the option
    api_.Disable(h);
}

TEST_F(SingleValueTest, JobCompleteNoticeAnswersWhereTheModelOffersIt) {
    UseDescription(SisterOptions);
    ZuntDrvHandle h = Open();
    EXPECT_EQ(api_.GetStatus(h, 52, nullptr, 0), 32);
    EXPECT_EQ(Set(h, 52, 1), 0);
    EXPECT_EQ(Value(h, 52), 1);
    api_.Disable(h);
}

TEST_F(SingleValueTest, ProofPrintRewritesOnlyItsBitOfTheStoredActionWord) {
    UseDescription(SisterOptions);
    // The actions stored before: secure print and save (bits 0 and 8).
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinterW, u"zdmAction", u"257", SettingsIni().c_str()));
    ZuntDrvHandle h = Open();
    ASSERT_EQ(Value(h, 31), 1);
    ASSERT_EQ(Value(h, 77), 1);
    ASSERT_EQ(Value(h, 30), 0);
    ASSERT_EQ(Set(h, 30, 1), 0);
    EXPECT_EQ(ReadSetting(u"zdmAction"), u"259");  // 0x103
    ASSERT_EQ(Set(h, 30, 0), 0);
    EXPECT_EQ(ReadSetting(u"zdmAction"), u"257");  // 0x101
    EXPECT_EQ(Value(h, 31), 1);
    api_.Disable(h);
}

TEST_F(SingleValueTest, ResolutionAsAListOfCodes) {
    ZuntDrvHandle h = Open();
    // On an A4 sheet every offered resolution holds (on larger ones the rules take 1200 dpi
    // down to what the page store holds).
    StatusPaperRecord a4{1, 9, 0, 0, 0, {}};
    ASSERT_EQ(api_.SetStatus(h, 7, &a4, nullptr, 0), 0) << api_.GetLastError(h);
    const auto codes = List(h, 54);
    ASSERT_GE(codes.size(), 2u);
    for (std::uint32_t code : codes) {
        SCOPED_TRACE(code);
        std::array<std::uint8_t, 64> changed{};
        ASSERT_EQ(Set(h, 34, code, changed.data()), 0);
        EXPECT_EQ(Value(h, 34), code);
    }
    // On larger sheets 1200 dpi (code 4) goes down to what the page store holds: an A1
    // sheet to 600 dpi (code 3), an A0 sheet to 300 dpi (code 1).
    for (const auto& [paper, held] : {std::pair{268u, 3u}, std::pair{267u, 1u}}) {
        SCOPED_TRACE(paper);
        StatusPaperRecord sheet{1, paper, 0, 0, 0, {}};
        ASSERT_EQ(api_.SetStatus(h, 7, &sheet, nullptr, 0), 0) << api_.GetLastError(h);
        Set(h, 34, 4);
        EXPECT_EQ(Value(h, 34), held);
    }
    // A code outside the resolution table: code 100.
    EXPECT_EQ(Set(h, 34, 0xFFFF), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorGeneral);
    EXPECT_EQ(api_.GetStatus(h, 34, nullptr, 0), 32);
    api_.Disable(h);
}

TEST_F(SingleValueTest, ResolutionAsANumber) {
    // A sister model whose resolution is a number of dots per inch.
    UseDescription([](std::string& text) {
        ReplaceOnce(text,
                    "*OpenUI *ZUD_Resolution: PickOne\n*ZUD_Resolution IDS_RESO_600DPI: \"\"\n"
                    "*ZUD_Resolution IDS_RESO_300DPI: \"\"\n*ZUD_Resolution IDS_RESO_1200DPI: \"\"\n"
                    "*DefaultZUD_Resolution: IDS_RESO_600DPI\n",
                    "*OpenUI *ZUD_Resolution: Numeric\n*NumericValue: \"600 300 600 300 1 1\"\n");
    });
    ZuntDrvHandle h = Open();
    const std::int64_t value = Value(h, 34);
    EXPECT_GE(value, 0);
    EXPECT_EQ(api_.GetStatus(h, 34, nullptr, 0), 32);
    api_.Disable(h);
}

TEST_F(SingleValueTest, ResolutionAsANumberOfZero) {
    // A resolution option that allows only 0: the check of every default build and
    // merge puts the destination resolution to 0, and no resolution can be named.
    UseDescription([](std::string& text) {
        ReplaceOnce(text,
                    "*OpenUI *ZUD_Resolution: PickOne\n*ZUD_Resolution IDS_RESO_600DPI: \"\"\n"
                    "*ZUD_Resolution IDS_RESO_300DPI: \"\"\n*ZUD_Resolution IDS_RESO_1200DPI: \"\"\n"
                    "*DefaultZUD_Resolution: IDS_RESO_600DPI\n",
                    "*OpenUI *ZUD_Resolution: Numeric\n*NumericValue: \"1 0 0 0 1 1 1 1\"\n");
    });
    ZuntDrvHandle h = Open();
    EXPECT_EQ(api_.GetStatus(h, 34, nullptr, 0), 32);
    StatusValueRecord record{0, 0xA5A5A5A5, {}};
    EXPECT_EQ(api_.GetStatus(h, 34, &record, 0), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorGeneral);
    EXPECT_EQ(record.value, 0xA5A5A5A5u);
    EXPECT_EQ(Set(h, 34, 3), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorGeneral);
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e

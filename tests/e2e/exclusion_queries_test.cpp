// The exclusion service's queries of zuntexc.dll as an outside application asks them: the
// library loaded by name, only its exports and public header, the sample printer of a
// fresh machine installed by the host program.
#include "outside_app.h"
#include "zunt/api/zuntdrv_api.h"
#include "zunt/api/zuntexc_exclusion.h"

#include "windows.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks the queries for options, values, watermarks, the settings INI path and the ANSI devmode.
// The fixture opens one handle per test for the first three, while the path and devmode queries
// take a printer name. The queries share one convention: a null buffer yields 1 and the needed
// length, a second call with a buffer that large yields 0, nothing to list is 0 with length 0, and
// a refusal is -1. A derived fixture writes its own stamps into the INI to steer the watermark
// list.
constexpr char kPrinter[] = "ZUNT Sample";

class ExclusionQueriesApiTest : public zunt::e2e::OutsideAppTest {
 protected:
    ExclusionQueriesApiTest() : OutsideAppTest("e2e-excq-") {}
    void SetUp() override {
        OutsideAppTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the exports would be looked up after a failed setup.
        if (HasFatalFailure()) return;
        getExclusive_ = Export<PFN_ExcGetExclusive>("ExcGetExclusive");
        freeExclusive_ = Export<PFN_ExcFreeExclusive>("ExcFreeExclusive");
        option_ = Export<PFN_ExcGetPrinterOption>("ExcGetPrinterOption");
        value_ = Export<PFN_ExcGetPrinterValue>("ExcGetPrinterValue");
        watermarks_ = Export<PFN_ExcGetWaterMarkList>("ExcGetWaterMarkList");
        iniName_ = Export<PFN_ExcGetIniFileName>("ExcGetIniFileName");
        devmode_ = Export<PFN_ExcGetDriverDevmode>("ExcGetDriverDevmode");
        handle_ = getExclusive_(kPrinter);
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a failed SetUp, when this pointer may still be
        // null. The handle is released before the base class tears down.
        if (freeExclusive_) freeExclusive_(handle_);
        OutsideAppTest::TearDown();
    }
    std::vector<std::string> Words(const char* name) {
        int length = -1;
        const int sized = option_(handle_, name, 0, nullptr, &length);
        // An empty list is already complete at the size query, so it answers 0 and not 1.
        EXPECT_EQ(sized, length > 0 ? 1 : 0);
        // The extra zero byte ends the walk below after the last word even if the list carries no
        // closing empty word.
        std::vector<char> list(static_cast<std::size_t>(length) + 1);
        EXPECT_EQ(option_(handle_, name, length, list.data(), &length), 0);
        std::vector<std::string> words;
        // Each step skips a word and its NUL, so UPPER moves the pointer by 6 bytes.
        for (const char* at = list.data(); length > 0 && *at; at += std::strlen(at) + 1) words.emplace_back(at);
        return words;
    }

    ExcHandle* handle_ = nullptr;
    PFN_ExcGetExclusive getExclusive_ = nullptr;
    PFN_ExcFreeExclusive freeExclusive_ = nullptr;
    PFN_ExcGetPrinterOption option_ = nullptr;
    PFN_ExcGetPrinterValue value_ = nullptr;
    PFN_ExcGetWaterMarkList watermarks_ = nullptr;
    PFN_ExcGetIniFileName iniName_ = nullptr;
    PFN_ExcGetDriverDevmode devmode_ = nullptr;
};

TEST_F(ExclusionQueriesApiTest, OptionsValuesAndWatermarksOnAFreshPrinter) {
    EXPECT_TRUE(Words("APLPAGESIZE").empty());
    const std::vector<std::string> bins = Words("OUTBIN");
    EXPECT_EQ(std::count(bins.begin(), bins.end(), "UPPER"), 1);
    EXPECT_EQ(std::count(bins.begin(), bins.end(), "LOWER"), 1);
    // Starting from -1 shows that the call itself wrote the 0.
    int length = -1;
    EXPECT_EQ(value_(handle_, "USERCODE", 0, nullptr, &length), 0);  // no user code
    EXPECT_EQ(length, 0);
    // The installation copied the model's default stamps: three text ones, no image one.
    length = -1;
    ASSERT_EQ(watermarks_(handle_, kExcTextWatermarks, 0, nullptr, &length), 1);
    ASSERT_GT(length, 0);
    std::vector<char> text(static_cast<std::size_t>(length));
    ASSERT_EQ(watermarks_(handle_, kExcTextWatermarks, length, text.data(), &length), 0);
    // Built from the whole range, because a C string would end at the first NUL and hide the later
    // stamps.
    const std::string stamps(text.begin(), text.end());
    for (const char* name : {"\"DRAFT\"", "\"CONFIDENTIAL\"", "\"NOT FOR CONSTRUCTION\""})
        EXPECT_NE(stamps.find(name), std::string::npos) << name << "\n" << stamps;
    length = -1;
    EXPECT_EQ(watermarks_(handle_, kExcImageWatermarks, 0, nullptr, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(option_(nullptr, "OUTBIN", 0, nullptr, &length), -1);
    // The address of a local int is a non-null pointer that was never handed out as a handle, and
    // it must be answered with -1.
    EXPECT_EQ(watermarks_(reinterpret_cast<ExcHandle*>(&length), 0, 0, nullptr, &length), -1);  // not a handle
}

TEST_F(ExclusionQueriesApiTest, SettingsIniOfTheMachine) {
    int length = -1;
    EXPECT_EQ(iniName_(kPrinter, 0, nullptr, &length), 1);
    std::vector<char> path(static_cast<std::size_t>(length));
    EXPECT_EQ(iniName_(kPrinter, length, path.data(), &length), 0);
    EXPECT_STREQ(path.data(), "C:\\_zunt\\zuntuser.ini");
    EXPECT_EQ(iniName_("No Such Printer", 0, nullptr, &length), -1);
    EXPECT_EQ(iniName_(std::string(300, 'x').c_str(), 0, nullptr, &length), -1);
}

TEST_F(ExclusionQueriesApiTest, AnsiDevmodeMatchesTheWideOneField) {
    int length = -1;
    // A null buffer makes this a size query even with 4096 given as its size, and all three flag
    // values answer it. With a real buffer, flag 2 is refused below while flag 1 fills the record.
    for (int flags : {1, 2, 0}) {
        length = -1;
        EXPECT_EQ(devmode_(kPrinter, flags, 4096, nullptr, &length), 1) << flags;
        EXPECT_EQ(length, kExcAnsiDevmodeSize);
    }
    std::vector<std::uint8_t> ansi(kExcAnsiDevmodeSize);
    EXPECT_EQ(devmode_(kPrinter, 2, kExcAnsiDevmodeSize, ansi.data(), &length), -1);
    ASSERT_EQ(devmode_(kPrinter, 1, kExcAnsiDevmodeSize, ansi.data(), &length), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(ansi.data()), kPrinter);

    // The wide record of the settings interface, rebuilt the same way.
    auto check = Export<PFN_ZUNTDrvCheckAPIVer>("ZUNTDrvCheckAPIVer");
    auto init = Export<PFN_ZUNTDrvInit>("ZUNTDrvInit");
    auto enable = Export<PFN_ZUNTDrvEnable>("ZUNTDrvEnable");
    auto disable = Export<PFN_ZUNTDrvDisable>("ZUNTDrvDisable");
    auto get = Export<PFN_ZUNTDrvGetDevmode>("ZUNTDrvGetDevmode");
    // The version check and the init come before enable, which yields the handle that get needs.
    // The record lands in the test's own vector, so it can be compared after disable.
    check(kPrinter);
    const ZuntDrvInitRecord record{0, kZuntDrvApiVersionMax};
    init(1, &record);
    const ZuntDrvHandle h = enable(kPrinter);
    ASSERT_NE(h, 0);
    std::vector<std::uint8_t> wide(kZuntDrvDevmodeSize);
    ASSERT_EQ(get(h, 1, wide.data()), kZuntDrvDevmodeSize);
    disable(h);
    // The device name takes 32 bytes in the ANSI record and 64 in the wide one, so the same field
    // lies at 32 + i and 64 + i. The 38 bytes end where the form name begins, at 70 and 102.
    for (std::size_t i = 0; i < 38; ++i) {
        if (i == 4 || i == 5) continue;  // dmSize, compared below
        EXPECT_EQ(ansi[32 + i], wide[64 + i]) << "dmSpecVersion + " << i;
    }
    // Both names, device and form, have 32 characters and are 32 bytes shorter in ANSI, hence 64
    // in total. The size is put together from its low and high byte.
    EXPECT_EQ(ansi[36] | ansi[37] << 8, (wide[68] | wide[69] << 8) - 64);  // dmSize
    // Past the form name the offsets are 70 + 32 = 102 and 102 + 64 = 166, and the comparison runs
    // to the end of the wide record.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kZuntDrvDevmodeSize) - 166; ++i)
        ASSERT_EQ(ansi[102 + i], wide[166 + i]) << "dmLogPixels + " << i;

    // A printer of 40 characters is named in 31 bytes.
    const std::string longName(40, 'L');
    ASSERT_EQ(zunt::e2e::RunHost("install --package '" + std::string(ZUNT_TEST_PACKAGE_DIR) + "' --name '" + longName + "'"), 0);
    ASSERT_EQ(devmode_(longName.c_str(), 1, kExcAnsiDevmodeSize, ansi.data(), &length), 0);
    // The 32-byte name field keeps 31 characters and the closing NUL. The buffer is reused from
    // above, and reading up to the first NUL ignores whatever follows.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ansi.data())), longName.substr(0, 31));
}

}  // namespace

namespace {

// Text watermarks stored by a user, as an application lists them: the PJL blocks, one a
// stamp, each ended by a NUL.
class WatermarkListApiTest : public ExclusionQueriesApiTest {
 protected:
    // The handle is opened before any stamp is written, so these tests also need the list to
    // reflect the INI as it stands when the query is made.
    void SetUp() override {
        ExclusionQueriesApiTest::SetUp();
        // The user's stamps replace the model's defaults the installation stored.
        DeleteFileW(u"C:\\_zunt\\zuntuser.ini");
    }
    static void Write(const char16_t* section, const char16_t* key, const char16_t* value) {
        // The result is ignored because the directory may already exist; it must be there, since
        // writing a profile string does not create it.
        CreateDirectoryW(u"C:\\_zunt", nullptr);
        ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, u"C:\\_zunt\\zuntuser.ini"));
    }
    std::vector<std::string> TextBlocks() {
        int length = -1;
        if (watermarks_(handle_, 0, 0, nullptr, &length) != 1 || length <= 0) return {};
        std::vector<char> text(static_cast<std::size_t>(length));
        EXPECT_EQ(watermarks_(handle_, 0, length, text.data(), &length), 0);
        std::vector<std::string> blocks;
        // The walk stops at the end of the buffer or at an empty block, whichever comes first.
        for (const char* at = text.data(); at < text.data() + length && *at; at += std::strlen(at) + 1)
            blocks.emplace_back(at);
        return blocks;
    }
};

TEST_F(WatermarkListApiTest, AMissingStampIsPassedOverNotRepeated) {
    Write(u"Stamp0us", u"zdmWmKind", u"1");
    Write(u"Stamp0us", u"wdmWmChar", u"DRAFT");
    Write(u"Stamp2us", u"zdmWmKind", u"1");
    Write(u"Stamp2us", u"wdmWmChar", u"COPY");
    // A count of 3 covers the indexes 0 to 2. Section 1 was never written, so two blocks are
    // expected, in index order, and DRAFT must not appear again in place of the gap.
    Write(u"us", u"StampCount", u"3");
    const std::vector<std::string> blocks = TextBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_NE(blocks[0].find("DRAFT"), std::string::npos);
    EXPECT_NE(blocks[1].find("COPY"), std::string::npos);
}

// The settings INI that every user may write, with a count of two thousand million stamps
// (the fuzzing corpus keeps the same file): the list ends with the one stamp stored.
TEST_F(WatermarkListApiTest, AHugeStampCountEndsWithTheStampsStored) {
    // The number still fits a signed 32-bit integer, so it reads as a valid count. The stamp below
    // has a kind but no text, and still counts as one block.
    Write(u"us", u"StampCount", u"2000000000");
    Write(u"Stamp0us", u"zdmWmKind", u"1");
    EXPECT_EQ(TextBlocks().size(), 1u);
}

}  // namespace

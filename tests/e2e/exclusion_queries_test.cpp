// The exclusion service's queries of zuntexc.dll as an outside application asks them: the
// library loaded by name, only its exports and public header, the sample printer of a
// fresh machine installed by the host program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/machine.h"  // ZuntMachineCreate: the stand-in's own administration call
#include "windows.h"
#include "zunt/api/zuntdrv_api.h"
#include "zunt/api/zuntexc_exclusion.h"

namespace {

constexpr char kPrinter[] = "ZUNT Sample";

class ExclusionQueriesApiTest : public ::testing::Test {
 protected:
    void SetUp() override {
        static int counter = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        machine_ = std::filesystem::path(ZUNT_TEST_MACHINES_DIR) /
                   (std::string("e2e-excq-") + info->name() + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(machine_);
        std::filesystem::create_directories(machine_);
        setenv("ZUNT_MACHINE", machine_.c_str(), 1);
        ASSERT_TRUE(ZuntMachineCreate(machine_.c_str()));
        ASSERT_EQ(Host("install --package '" + std::string(ZUNT_TEST_PACKAGE_DIR) + "'"), 0);
        module_ = LoadLibraryW(u"zuntexc.dll");
        ASSERT_NE(module_, nullptr);
        auto get = [&](const char* name) {
            void* p = reinterpret_cast<void*>(GetProcAddress(module_, name));
            EXPECT_NE(p, nullptr) << name;
            return p;
        };
        getExclusive_ = reinterpret_cast<PFN_ExcGetExclusive>(get("ExcGetExclusive"));
        freeExclusive_ = reinterpret_cast<PFN_ExcFreeExclusive>(get("ExcFreeExclusive"));
        option_ = reinterpret_cast<PFN_ExcGetPrinterOption>(get("ExcGetPrinterOption"));
        value_ = reinterpret_cast<PFN_ExcGetPrinterValue>(get("ExcGetPrinterValue"));
        watermarks_ = reinterpret_cast<PFN_ExcGetWaterMarkList>(get("ExcGetWaterMarkList"));
        iniName_ = reinterpret_cast<PFN_ExcGetIniFileName>(get("ExcGetIniFileName"));
        devmode_ = reinterpret_cast<PFN_ExcGetDriverDevmode>(get("ExcGetDriverDevmode"));
        handle_ = getExclusive_(kPrinter);
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override {
        if (freeExclusive_) freeExclusive_(handle_);
        if (module_) FreeLibrary(module_);
        std::filesystem::remove_all(machine_);
    }
    static int Host(const std::string& args) {
        return std::system(("'" + std::string(ZUNTHOST_PATH) + "' " + args + " >/dev/null 2>&1").c_str());
    }
    std::vector<std::string> Words(const char* name) {
        int length = -1;
        const int sized = option_(handle_, name, 0, nullptr, &length);
        EXPECT_EQ(sized, length > 0 ? 1 : 0);
        std::vector<char> list(static_cast<std::size_t>(length) + 1);
        EXPECT_EQ(option_(handle_, name, length, list.data(), &length), 0);
        std::vector<std::string> words;
        for (const char* at = list.data(); length > 0 && *at; at += std::strlen(at) + 1) words.emplace_back(at);
        return words;
    }

    std::filesystem::path machine_;
    HMODULE module_ = nullptr;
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
    int length = -1;
    EXPECT_EQ(value_(handle_, "USERCODE", 0, nullptr, &length), 0);  // no user code
    EXPECT_EQ(length, 0);
    for (int selector : {0, 1}) {
        length = -1;
        EXPECT_EQ(watermarks_(handle_, selector, 0, nullptr, &length), 0);  // no stamps
        EXPECT_EQ(length, 0);
    }
    EXPECT_EQ(option_(nullptr, "OUTBIN", 0, nullptr, &length), -1);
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
    auto check = reinterpret_cast<PFN_ZUNTDrvCheckAPIVer>(reinterpret_cast<void*>(GetProcAddress(module_, "ZUNTDrvCheckAPIVer")));
    auto init = reinterpret_cast<PFN_ZUNTDrvInit>(reinterpret_cast<void*>(GetProcAddress(module_, "ZUNTDrvInit")));
    auto enable = reinterpret_cast<PFN_ZUNTDrvEnable>(reinterpret_cast<void*>(GetProcAddress(module_, "ZUNTDrvEnable")));
    auto disable = reinterpret_cast<PFN_ZUNTDrvDisable>(reinterpret_cast<void*>(GetProcAddress(module_, "ZUNTDrvDisable")));
    auto get = reinterpret_cast<PFN_ZUNTDrvGetDevmode>(reinterpret_cast<void*>(GetProcAddress(module_, "ZUNTDrvGetDevmode")));
    check(kPrinter);
    const ZuntDrvInitRecord record{0, kZuntDrvApiVersionMax};
    init(1, &record);
    const ZuntDrvHandle h = enable(kPrinter);
    ASSERT_NE(h, 0);
    std::vector<std::uint8_t> wide(kZuntDrvDevmodeSize);
    ASSERT_EQ(get(h, 1, wide.data()), kZuntDrvDevmodeSize);
    disable(h);
    for (std::size_t i = 0; i < 38; ++i) {
        if (i == 4 || i == 5) continue;  // dmSize, compared below
        EXPECT_EQ(ansi[32 + i], wide[64 + i]) << "dmSpecVersion + " << i;
    }
    EXPECT_EQ(ansi[36] | ansi[37] << 8, (wide[68] | wide[69] << 8) - 64);  // dmSize
    for (std::size_t i = 0; i < static_cast<std::size_t>(kZuntDrvDevmodeSize) - 166; ++i)
        ASSERT_EQ(ansi[102 + i], wide[166 + i]) << "dmLogPixels + " << i;

    // A printer of 40 characters is named in 31 bytes.
    const std::string longName(40, 'L');
    ASSERT_EQ(Host("install --package '" + std::string(ZUNT_TEST_PACKAGE_DIR) + "' --name '" + longName + "'"), 0);
    ASSERT_EQ(devmode_(longName.c_str(), 1, kExcAnsiDevmodeSize, ansi.data(), &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ansi.data())), longName.substr(0, 31));
}

}  // namespace

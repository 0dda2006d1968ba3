// The device-mode calls and the quality copy.
#include "settings_api_fixture.h"

#include "base/machine.h"  // MapWindowsPath: where System32 lies on the host

#include <cstdlib>
#include <cstring>

namespace zunt::e2e {
namespace {

constexpr std::size_t kDmSupportNotification = 1020;  // the print-notification support bits

using SettingsDevmodeTest = SettingsApiTest;

TEST_F(SettingsDevmodeTest, TheFirstOfResetReloadAndRecomputeActs) {
    ZuntDrvHandle h = Open();
    // Reset and reload both drop a set that was never stored; recompute keeps it.
    ASSERT_EQ(Set(h, 9, 4), 0);
    EXPECT_EQ(DmShort(Devmode(h, kZuntDrvDevmodeRecompute), kDmCopies), 4);
    struct Case {
        std::int32_t flags, actsAs;
    } cases[] = {{3, 1}, {6, 2}, {1 | 4, 1}, {2 | 4 | 0x10, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(Set(h, 9, 4), 0);
        const auto combined = Devmode(h, c.flags);
        ASSERT_EQ(Set(h, 9, 4), 0);
        EXPECT_EQ(combined, Devmode(h, c.actsAs));
        EXPECT_NE(DmShort(combined, kDmCopies), 4);
    }
    // Flags without an action fail with code 1.
    for (std::int32_t flags : {0, 0x10, 0x20, 0x40, 8}) {
        EXPECT_EQ(api_.GetDevmode(h, flags, nullptr), -1) << flags;
        EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorNoAction) << flags;
    }
    // A null buffer answers the size and still rebuilds the context.
    ASSERT_EQ(Set(h, 9, 4), 0);
    EXPECT_EQ(api_.GetDevmode(h, kZuntDrvDevmodeReset, nullptr), kZuntDrvDevmodeSize);
    EXPECT_NE(Value(h, 9), 4);
    api_.Disable(h);
    EXPECT_EQ(api_.GetDevmode(h, 1, nullptr), -1);
    EXPECT_EQ(api_.GetDevmode(0, 1, nullptr), -1);
}

TEST_F(SettingsDevmodeTest, PrintNotificationsAreAskedFromVersionTen) {
    // A print-notification library that supports the job-error notice.
    win::MappedPath mapped;
    ASSERT_EQ(win::MapWindowsPath(u"C:\\Windows\\System32\\QLPNInf.dll", mapped), static_cast<DWORD>(ERROR_SUCCESS));
    const char* modules = std::getenv("ZUNT_MODULE_PATH");
    ASSERT_NE(modules, nullptr);
    std::filesystem::copy_file(std::string(modules) + "/zunttestpn.so", mapped.host,
                               std::filesystem::copy_options::overwrite_existing);
    for (auto [version, asked] : {std::pair{9, false}, std::pair{10, true}}) {
        SCOPED_TRACE(version);
        ZuntDrvHandle h = Open(version);
        EXPECT_EQ(Devmode(h, kZuntDrvDevmodeRecompute)[kDmSupportNotification] & 0x2, 0);
        const auto dm = Devmode(h, kZuntDrvDevmodeRecompute | kZuntDrvDevmodeNotification);
        EXPECT_EQ((dm[kDmSupportNotification] & 0x2) != 0, asked);
        api_.Disable(h);
    }
}

TEST_F(SettingsDevmodeTest, TheDefaultLockSkipsTheLocalePaper) {
    ASSERT_TRUE(ZuntMachineSetSetting("country", "49"));  // a metric country: A4
    ZuntDrvHandle h = Open();
    // Without the lock, a reset takes the paper of the locale (this model's variant).
    const std::int16_t localePaper = DmShort(Devmode(h, kZuntDrvDevmodeReset), kDmPaperSize);
    EXPECT_EQ(localePaper, 9);
    api_.Disable(h);

    // The administrator locks the defaults: the reset rebuilds the default data only. The
    // printer keeps its lock bits as one group value since its install (bit 0: the default).
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterW), &printer, &all));
    BYTE lock = 0;
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(printer, const_cast<LPWSTR>(u"zdmLock000InfoBit"), &type, &lock, 1, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    lock |= 1;
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"zdmLock000InfoBit"), REG_BINARY, &lock, 1),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(printer);
    h = Open();
    EXPECT_NE(DmShort(Devmode(h, kZuntDrvDevmodeReset), kDmPaperSize), localePaper);
    api_.Disable(h);
}

TEST_F(SettingsDevmodeTest, TheMergeOfACallersDeviceMode) {
    ZuntDrvHandle h = Open();
    auto dm = Devmode(h, kZuntDrvDevmodeReload);
    std::vector<std::uint8_t> out(kZuntDrvDevmodeSize);
    // Only flag 8 alone merges; a missing or refused input is code 5.
    EXPECT_EQ(api_.GetDevmodeEx(h, 8 | 0x10, out.data(), dm.data()), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorNoAction);
    EXPECT_EQ(api_.GetDevmodeEx(h, 8, out.data(), nullptr), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorMissingInput);
    for (auto [offset, value] : {std::pair{70, 0x7FFF}, std::pair{68, 4}, std::pair{68, 0xFFFF}}) {
        auto bad = dm;
        bad[offset] = static_cast<std::uint8_t>(value);
        bad[offset + 1] = static_cast<std::uint8_t>(value >> 8);
        EXPECT_EQ(api_.GetDevmodeEx(h, 8, out.data(), bad.data()), -1) << offset;
        EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorMissingInput) << offset;
    }
    // The caller's custom size survives, without DM_PAPERSIZE.
    constexpr std::uint32_t kPaperSize = 0x2, kPaperLength = 0x4, kPaperWidth = 0x8;
    auto custom = dm;
    const std::uint32_t fields = (DmFields(dm) | kPaperLength | kPaperWidth) & ~kPaperSize;
    std::memcpy(custom.data() + 72, &fields, 4);
    const std::int16_t user = 256, length = 9000, width = 5000;
    std::memcpy(custom.data() + kDmPaperSize, &user, 2);
    std::memcpy(custom.data() + kDmPaperLength, &length, 2);
    std::memcpy(custom.data() + kDmPaperWidth, &width, 2);
    ASSERT_EQ(api_.GetDevmodeEx(h, 8, out.data(), custom.data()), kZuntDrvDevmodeSize);
    EXPECT_EQ(DmShort(out, kDmPaperLength), length);
    EXPECT_EQ(DmShort(out, kDmPaperWidth), width);
    EXPECT_EQ(DmFields(out) & (kPaperSize | kPaperLength | kPaperWidth), kPaperLength | kPaperWidth);
    api_.Disable(h);
}

// An application that hands back the device mode it was given changes nothing: the
// defaults of the package obey its own rules, so no transaction moves a value on the merge
// (the resolution once dropped a step on each round).
TEST_F(SettingsDevmodeTest, ItsOwnDeviceModeMergesBackUnchanged) {
    constexpr std::size_t kDmPrintQuality = 90;
    ZuntDrvHandle h = Open();
    for (std::int32_t flags : {kZuntDrvDevmodeReset, kZuntDrvDevmodeReload, kZuntDrvDevmodeRecompute}) {
        SCOPED_TRACE(flags);
        const auto dm = Devmode(h, flags);
        EXPECT_EQ(DmShort(dm, kDmPrintQuality), 600);
        std::vector<std::uint8_t> out(kZuntDrvDevmodeSize);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(api_.GetDevmodeEx(h, kZuntDrvDevmodeMerge, out.data(), dm.data()), kZuntDrvDevmodeSize);
            EXPECT_TRUE(out == dm) << Differences(out, dm);
            const auto again = Devmode(h, kZuntDrvDevmodeRecompute);
            EXPECT_TRUE(again == dm) << Differences(again, dm);
        }
    }
    api_.Disable(h);
}

TEST_F(SettingsDevmodeTest, RestoringTheQualityCopyKeepsOtherChanges) {
    ZuntDrvHandle h = Open();
    const auto codes = List(h, 54);  // resolution codes
    ASSERT_GE(codes.size(), 2u);
    const std::int64_t resolution = Value(h, 34);
    ASSERT_GE(resolution, 0);
    const std::uint32_t other = codes[0] == resolution ? codes[1] : codes[0];
    EXPECT_EQ(api_.SaveQualityData(h), 1);
    // A quality item (the resolution) and a plain one (the copies) change.
    ASSERT_EQ(Set(h, 34, other), 0);
    ASSERT_EQ(Set(h, 9, 6), 0);
    ASSERT_EQ(Value(h, 34), other);
    EXPECT_EQ(api_.RestoreQualityData(h), 1);
    EXPECT_EQ(Value(h, 34), resolution);
    EXPECT_EQ(Value(h, 9), 6);
    EXPECT_EQ(api_.SaveQualityData(0), 0);
    EXPECT_EQ(api_.RestoreQualityData(0), 0);
    api_.Disable(h);
}

// A sister model whose image printing (a quality item) and output direction (not one)
// are options of their own.
TEST_F(SettingsDevmodeTest, RestoringTheQualityCopyPutsBackOnlyQualityItems) {
    UseDescription([](std::string& text) {
        ReplaceOnce(text, "*% ---------------------------------------------------------------- Rules\n",
                    "*OpenUI *ZUD_ImagePrint: Boolean\n*DefaultZUD_ImagePrint: False\n*CloseUI\n"
                    "*OpenUI *ZUD_OutputDirection: Boolean\n*DefaultZUD_OutputDirection: False\n*CloseUI\n\n"
                    "*% ---------------------------------------------------------------- Rules\n");
    });
    ZuntDrvHandle h = Open();
    ASSERT_EQ(Value(h, 49), 0);
    ASSERT_EQ(Value(h, 22), 0);
    EXPECT_EQ(api_.SaveQualityData(h), 1);
    ASSERT_EQ(Set(h, 49, 1), 0);
    ASSERT_EQ(Set(h, 22, 1), 0);
    EXPECT_EQ(api_.RestoreQualityData(h), 1);
    EXPECT_EQ(Value(h, 49), 0);
    EXPECT_EQ(Value(h, 22), 1);
    api_.Disable(h);
}

// A sister model with a staple switch that landscape pages disable.
TEST_F(SettingsDevmodeTest, ADisabledStapleSwitchKeepsTheStapleType) {
    UseDescription([](std::string& text) {
        ReplaceOnce(text, "*% ---------------------------------------------------------------- Rules\n",
                    "*OpenUI *ZUD_Staple: Boolean\n*DefaultZUD_Staple: False\n*CloseUI\n\n"
                    "*% ---------------------------------------------------------------- Rules\n"
                    "*Judge 90=StapleOffTurned: ZUD_Orientation == DMORIENT_LANDSCAPE\n");
        ReplaceOnce(text, "*Exclusive: {\n", "*Exclusive: {\n  ZUD_Staple NULL StapleOffTurned NULL NULL NULL NULL NULL\n");
    });
    constexpr std::size_t kStapleType = 542;  // zdmStapleType, u16
    const auto stapleType = [](const std::vector<std::uint8_t>& dm) {
        return static_cast<std::uint16_t>(dm[kStapleType] | dm[kStapleType + 1] << 8);
    };
    const auto merge = [&](ZuntDrvHandle h, std::uint16_t type) {
        auto in = Devmode(h, kZuntDrvDevmodeRecompute);
        in[kStapleType] = static_cast<std::uint8_t>(type);
        in[kStapleType + 1] = static_cast<std::uint8_t>(type >> 8);
        std::vector<std::uint8_t> out(kZuntDrvDevmodeSize);
        EXPECT_EQ(api_.GetDevmodeEx(h, 8, out.data(), in.data()), kZuntDrvDevmodeSize);
        return stapleType(out);
    };
    ZuntDrvHandle h = Open();
    // Portrait: the switch is enabled and the caller's staple type is taken.
    EXPECT_EQ(merge(h, 33), 33);
    // Landscape disables the switch: the type it held stays through the merge.
    ASSERT_EQ(Set(h, 6, DMORIENT_LANDSCAPE), 0);
    EXPECT_EQ(merge(h, 49), 33);
    EXPECT_EQ(stapleType(Devmode(h, kZuntDrvDevmodeRecompute)), 33);
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e

// An application asks the printer itself through the settings interface (the device mode
// reloaded with the device query, flag 0x10): the bidirectional library installed with the
// driver (tv4man64.dll in the driver directory) answers for the device set up in the
// machine's registry. An application's handle may not write printer data, so the answer
// lands in the device-information cache, where a second application finds it.
#include "settings_api_fixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace zunt::e2e {
namespace {

constexpr char16_t kDeviceKey[] = u"SOFTWARE\\TAVIK\\BidiDevice\\ZUNT Sample";
constexpr char16_t kCache[] = u"C:\\_zunt\\zuntdev.ini";

class DeviceQueryTest : public SettingsApiTest {
 protected:
    void SetUp() override {
        SettingsApiTest::SetUp();
        if (HasFatalFailure()) return;
        // The printer's "Enable bidirectional support", as its properties set it.
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterW), &printer, &all));
        DWORD needed = 0;
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        ASSERT_TRUE(GetPrinterW(printer, 2, buffer.data(), needed, &needed));
        reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
        ASSERT_TRUE(SetPrinterW(printer, 2, buffer.data(), 0));
        ClosePrinter(printer);
    }

    static void SetValue(const char16_t* name, DWORD type, const void* bytes, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDeviceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(bytes), size);
        RegCloseKey(key);
    }
    static void SetWords(const char16_t* name, const std::vector<std::uint32_t>& words) {
        SetValue(name, REG_BINARY, words.data(), static_cast<DWORD>(words.size() * 4));
    }
    static void SetModelName(const std::u16string& name) {
        SetValue(u"ModelName", REG_SZ, name.c_str(), static_cast<DWORD>((name.size() + 1) * sizeof(char16_t)));
    }
    // The two rolls and the sheet unit, with the roll option and the hard disk.
    static void SetAnsweringDevice() {
        SetModelName(u"TAVIK Vornel TX 510");
        SetWords(u"Class1", {51, 52, 60});
        SetWords(u"Class2", {35, 116, 3});
        SetWords(u"Class11", {256u << 20});
        SetValue(u"Class8", REG_BINARY, "SV 1.04", 8);
    }

    // A second application's view: the host program's output for these arguments.
    static std::string Host(const std::string& args) {
        const std::string command = std::string("'") + ZUNTHOST_PATH + "' " + args + " 2>&1";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        std::string out;
        char chunk[4096];
        while (pipe) {
            const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe.get());
            if (n == 0) break;
            out.append(chunk, n);
        }
        return out;
    }
    // The printer's settings INI as it lies on the machine's drive.
    std::string SettingsBytes() const {
        std::ifstream in(machine_ / "drives" / "c" / "_zunt" / "zuntuser.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The device mode reloaded with the device query; the handle's last error after it.
    std::int32_t QueryDevice(std::int32_t* lastError = nullptr) {
        ZuntDrvHandle h = Open();
        std::vector<std::uint8_t> devmode(kZuntDrvDevmodeSize);
        const std::int32_t got = api_.GetDevmode(h, kZuntDrvDevmodeReload | kZuntDrvDevmodeQueryDevice, devmode.data());
        if (lastError) *lastError = api_.GetLastError(h);
        api_.Disable(h);
        return got;
    }
};

// The device reports the sheet unit (tray 60) and no second roll: a second application
// offers the trays the device has, from the cache the first one's query left.
TEST_F(DeviceQueryTest, AnAnsweringDeviceChangesTheTraysASecondApplicationOffers) {
    EXPECT_EQ(Host("settings caps 2"), "capability 2: 4\n  7\n  287\n  288\n  4\n");
    const std::string printerData = Host("show 'ZUNT Sample'");
    SetAnsweringDevice();
    EXPECT_EQ(QueryDevice(), kZuntDrvDevmodeSize);
    EXPECT_EQ(ReadIni(kCache, kPrinterW, u"BidiFlag"), u"1");
    EXPECT_EQ(ReadIni(kCache, kPrinterW, u"BidiExFlag"), u"1");
    EXPECT_EQ(Host("settings caps 2"), "capability 2: 4\n  7\n  287\n  295\n  4\n");
    const std::string names = Host("settings caps 3");
    EXPECT_NE(names.find("\"Sheet feed\""), std::string::npos) << names;
    EXPECT_EQ(names.find("\"Roll 2\""), std::string::npos) << names;
    // The application may not write printer data: the printer's stored items stay.
    EXPECT_EQ(Host("show 'ZUNT Sample'"), printerData);
}

// A device that cannot be asked, or whose answer is refused, changes nothing stored: the
// trays offered, the printer's data and settings, and no cache.
TEST_F(DeviceQueryTest, ADeviceThatDoesNotAnswerOrIsRefusedLeavesTheStoredSettings) {
    const struct Case {
        const char* what;
        void (*arrange)();
        std::int32_t lastError;  // the bidirectional library's failure as the handle keeps it
    } cases[] = {
        {"no answer", [] { SetWords(u"Class1", {51, 52, 60}); }, 0},
        {"another model's answer", [] {
             SetAnsweringDevice();
             SetModelName(u"TAVIK Vornel TX 730");
         }, 0},
        {"a model name cut by the device", [] {
             SetAnsweringDevice();
             SetModelName(u"TAVIK Vornel TX 510 with a name longer than a device's");
         }, 0},
        {"a channel the device refuses", [] {
             SetAnsweringDevice();
             const DWORD outOfMemory = 14;
             SetValue(u"StartError", REG_DWORD, &outOfMemory, sizeof outOfMemory);
         }, 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kDeviceKey);
        const std::string trays = Host("settings caps 2");
        const std::string printerData = Host("show 'ZUNT Sample'");
        const std::string settings = SettingsBytes();
        EXPECT_FALSE(settings.empty());
        c.arrange();
        std::int32_t lastError = -1;
        EXPECT_EQ(QueryDevice(&lastError), kZuntDrvDevmodeSize);
        EXPECT_EQ(lastError, c.lastError);
        EXPECT_EQ(ReadIni(kCache, kPrinterW, u"BidiFlag"), u"<none>");
        EXPECT_EQ(Host("settings caps 2"), trays);
        EXPECT_EQ(Host("show 'ZUNT Sample'"), printerData);
        EXPECT_EQ(SettingsBytes(), settings);
    }
}

}  // namespace
}  // namespace zunt::e2e

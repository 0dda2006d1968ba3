// UI plug-ins of the sample printer, found as the maker's installer registers them (the
// registry's plug-in keys or ZUNTPLUG.ini in the driver directory) and loaded by the
// printer's interface library: a "UIControl" plug-in that takes the watermark over
// switches the driver's own off in the device mode an application gets; the `varno`
// plug-in assigned to the printer adds its page to the printer-properties sheet. A
// plug-in that is missing, refuses the interface version, lacks its entries or lies
// outside the driver's folders is left out, and the settings stay the driver's.
#include "interface_fixture.h"
#include "zunt/plugins/ui_plugin_interface.h"

#include "base/machine.h"  // MapWindowsPath: the built plug-ins copied into the machine
#include "ini/ini.h"
#include "propsheet/prsht.h"
#include "user/winuser.h"
#include "winspool.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace zunt::e2e {
namespace {

constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
constexpr char16_t kPluginKeys[] = u"Software\\TAVIK\\ZuntPlugins";
constexpr char16_t kTestKey[] = u"SOFTWARE\\TAVIK\\PluginTest";
// Where the stored device mode keeps the switches (items.tsv): the watermark (item 60) in
// the word at 436, bit 5; the plug-ins' take-overs (541, 542) in the word at 1016, bits 11
// and 12.
constexpr std::size_t kFuncSelectAt = 436;
constexpr std::uint32_t kWatermarkBit = 1u << 5;
constexpr std::size_t kFunc2SelectAt = 1016;
constexpr std::uint32_t kTakesCopyGuardBit = 1u << 11;
constexpr std::uint32_t kTakesWatermarkBit = 1u << 12;

std::uint32_t Word(const std::vector<BYTE>& dm, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, dm.data() + at, 4);
    return v;
}

// A registry key of HKLM with every key below it.
void DeleteTree(const std::u16string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    std::vector<std::u16string> below;
    for (DWORD i = 0;; ++i) {
        WCHAR sub[256] = {};
        DWORD chars = 256;
        if (RegEnumKeyExW(key, i, sub, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        below.emplace_back(sub, chars);
    }
    RegCloseKey(key);
    for (const auto& sub : below) DeleteTree(name + u"\\" + sub);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, name.c_str());
}

void SetString(HKEY key, const char16_t* name, const std::u16string& value) {
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
}
void SetDword(const char16_t* keyName, const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// The pages' titles of a printer-properties sheet opened by a person who looks at each.
std::vector<std::u16string> g_titles;
void CALLBACK LookAtPages(UINT kind, HWND window, LPVOID) {
    if (kind != ZUNT_MODAL_PROPSHEET) {
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        return;
    }
    for (int i = 0; SendMessageW(window, PSM_INDEXTOPAGE, static_cast<WPARAM>(i), 0); ++i) {
        SendMessageW(window, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
        HWND page = reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0));
        WCHAR title[128]{};
        if (page) GetWindowTextW(page, title, 128);
        g_titles.emplace_back(title);
    }
    PostMessageW(window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

class UiPlugins : public InterfaceTest {
 protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        ClearLog();
    }
    void TearDown() override {
        DeleteTree(kPluginKeys);
        DeleteTree(kTestKey);
        DeleteFileW((std::u16string(kDriverDir) + u"ZUNTPLUG.ini").c_str());
        for (const char16_t* name : {u"PluginIDCount", u"PluginID0", u"PluginID1"})
            DeletePrinterDataW(printer_, const_cast<LPWSTR>(name));
        InterfaceTest::TearDown();
    }
    // The built plug-in `module` copied to a Windows path of the machine.
    static void Place(const char* module, const std::u16string& windowsPath) {
        win::MappedPath mapped;
        ASSERT_EQ(win::MapWindowsPath(windowsPath, mapped), static_cast<DWORD>(ERROR_SUCCESS));
        std::filesystem::create_directories(std::filesystem::path(mapped.host).parent_path());
        std::filesystem::copy_file(std::string(std::getenv("ZUNT_MODULE_PATH")) + "/" + module, mapped.host,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // A plug-in of `kind` under the maker's registry key, its library at `path` unchanged.
    static void Register(const char16_t* kind, const char16_t* id, const std::u16string& path) {
        const std::u16string name = std::u16string(kPluginKeys) + u"\\" + kind + u"\\" + id;
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        SetString(key, u"Name", id);
        SetString(key, u"InstallPath", path);
        RegCloseKey(key);
    }
    // The plug-ins' call log, started empty.
    static void ClearLog() {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        SetString(key, u"TestLog", u"");
        RegCloseKey(key);
    }
    static std::u16string Log() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTestKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"(none)";
        char16_t text[1024] = {};
        DWORD type = 0, size = sizeof text - 2;
        RegQueryValueExW(key, u"TestLog", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(key);
        return text;
    }
    // The device mode an application gets from DocumentPropertiesW for `in` (no sheet).
    std::vector<BYTE> Merged(const std::vector<BYTE>& in) {
        std::vector<BYTE> out(kStoredSize);
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter),
                                      reinterpret_cast<PDEVMODEW>(out.data()),
                                      reinterpret_cast<PDEVMODEW>(const_cast<BYTE*>(in.data())),
                                      DM_IN_BUFFER | DM_OUT_BUFFER),
                  IDOK);
        return out;
    }
    // The printer's default with the driver's own watermark switched on.
    std::vector<BYTE> WithWatermark() {
        std::vector<BYTE> dm(kStoredSize);
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter),
                                      reinterpret_cast<PDEVMODEW>(dm.data()), nullptr, DM_OUT_BUFFER),
                  IDOK);
        const std::uint32_t word = Word(dm, kFuncSelectAt) | kWatermarkBit;
        std::memcpy(dm.data() + kFuncSelectAt, &word, 4);
        return dm;
    }
};

TEST_F(UiPlugins, AUiControlPluginTakesTheWatermarkOverAndTheDriversOwnGoesOff) {
    const std::vector<BYTE> in = WithWatermark();
    ASSERT_TRUE(Word(Merged(in), kFuncSelectAt) & kWatermarkBit);  // without a plug-in it stays on
    Place("zuntuictrl.so", std::u16string(kDriverDir) + u"zuntuictrl.dll");
    Register(u"UIControl", u"test.uictrl", std::u16string(kDriverDir) + u"zuntuictrl.dll");
    const struct {
        const char* what;
        DWORD takes;
        std::uint32_t func2;  // the take-over bits
        bool watermark;       // the driver's own stays on
    } rows[] = {
        {"takes nothing", 0, 0, true},
        {"takes the watermark", 2, kTakesWatermarkBit, false},
        {"takes both", 3, kTakesWatermarkBit | kTakesCopyGuardBit, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetDword(kTestKey, u"TestTakes", row.takes);
        ClearLog();
        const std::vector<BYTE> out = Merged(in);
        EXPECT_EQ(Word(out, kFunc2SelectAt) & (kTakesCopyGuardBit | kTakesWatermarkBit), row.func2);
        EXPECT_EQ((Word(out, kFuncSelectAt) & kWatermarkBit) != 0, row.watermark);
        // Bound at version 256, opened with the printer, asked for both functions, let go.
        EXPECT_NE(Log().find(u"uictrl:get256 uictrl:open uictrl:query1 uictrl:query2 uictrl:close uictrl:dispose"),
                  std::u16string::npos)
            << std::string(Log().begin(), Log().end());
    }
}

TEST_F(UiPlugins, APluginThatCannotBeUsedIsLeftOutAndTheSettingsStayTheDrivers) {
    const std::vector<BYTE> in = WithWatermark();
    SetDword(kTestKey, u"TestTakes", 3);
    Place("zuntuictrl.so", u"C:\\Plugins\\zuntuictrl.dll");
    Place("zuntuictrl.so", std::u16string(kDriverDir) + u"zuntuictrl.dll");
    Place("zuntvarno.so", std::u16string(kDriverDir) + u"zuntvarno.dll");
    const struct {
        const char* what;
        std::u16string path;
        DWORD refuse;
    } rows[] = {
        {"the library is missing", std::u16string(kDriverDir) + u"absent.dll", 0},
        {"outside the driver's folders", u"C:\\Plugins\\zuntuictrl.dll", 0},
        {"out of the driver's folders by ..", std::u16string(kDriverDir) + u"..\\..\\..\\..\\..\\..\\Plugins\\zuntuictrl.dll", 0},
        {"a relative path", u"zuntuictrl.dll", 0},
        {"no UIControl entries", std::u16string(kDriverDir) + u"zuntvarno.dll", 0},
        {"the interface version refused", std::u16string(kDriverDir) + u"zuntuictrl.dll", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DeleteTree(kPluginKeys);
        Register(u"UIControl", u"test.uictrl", row.path);
        SetDword(kTestKey, u"TestRefuseVersion", row.refuse);
        ClearLog();
        const std::vector<BYTE> out = Merged(in);
        EXPECT_EQ(Word(out, kFunc2SelectAt) & (kTakesCopyGuardBit | kTakesWatermarkBit), 0u);
        EXPECT_TRUE(Word(out, kFuncSelectAt) & kWatermarkBit);
        // Nothing of the plug-in ran beyond the refused version.
        EXPECT_EQ(Log().find(u"uictrl:open"), std::u16string::npos);
    }
}

TEST_F(UiPlugins, TheVarnoPluginAssignedToThePrinterAddsItsPageToThePrinterProperties) {
    Place("zuntvarno.so", std::u16string(kDriverDir) + u"plug\\zuntvarno.dll");
    // Installed through ZUNTPLUG.ini, its path relative to the driver directory.
    const std::u16string ini = std::u16string(kDriverDir) + u"ZUNTPLUG.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(u"VarnoUI", u"Count", u"1", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"VarnoUI", u"PluginID0", kVarnoUiPluginIdWide, ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(kVarnoUiPluginIdWide, u"InstallPath", u"plug\\zuntvarno.dll", ini.c_str()));
    const auto sheet = [&] {
        g_titles.clear();
        ZuntUserSetModalHook(LookAtPages, nullptr);
        PrinterProperties(nullptr, printer_);
        ZuntUserSetModalHook(nullptr, nullptr);
        return g_titles;
    };
    // Installed but not assigned to this printer: no page, the library never loaded.
    EXPECT_EQ(sheet(), (std::vector<std::u16string>{u"Advanced", u"Trays", u"Options", u"Fonts"}));
    EXPECT_EQ(Log(), u"");

    DWORD count = 2;
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"PluginIDCount"), REG_BINARY,
                              reinterpret_cast<BYTE*>(&count), sizeof count),
              static_cast<DWORD>(ERROR_SUCCESS));
    const std::u16string other = u"com.example.other", ours = kVarnoUiPluginIdWide;
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"PluginID0"), REG_SZ,
                    reinterpret_cast<BYTE*>(const_cast<char16_t*>(other.c_str())),
                    static_cast<DWORD>((other.size() + 1) * 2));
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"PluginID1"), REG_SZ,
                    reinterpret_cast<BYTE*>(const_cast<char16_t*>(ours.c_str())),
                    static_cast<DWORD>((ours.size() + 1) * 2));
    EXPECT_EQ(sheet(), (std::vector<std::u16string>{u"Advanced", u"Trays", u"Options", u"Fonts", u"Varno"}));
    // Bound at 256, opened, handed the printer (may change: 1; block kind 17), closed and
    // let go when the sheet ended.
    EXPECT_EQ(Log(), u"varno:get256 varno:open varno:page:ZUNT Sample:1:17 varno:close varno:dispose");

    // A plug-in of another interface version adds nothing.
    SetDword(kTestKey, u"TestRefuseVersion", 1);
    ClearLog();
    EXPECT_EQ(sheet(), (std::vector<std::u16string>{u"Advanced", u"Trays", u"Options", u"Fonts"}));
    EXPECT_EQ(Log(), u"varno:refuse256");
}

}  // namespace
}  // namespace zunt::e2e

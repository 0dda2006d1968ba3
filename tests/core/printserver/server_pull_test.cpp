// An administrator of a terminal server adds a printer "SRV Wide" that prints through the
// printer "Wide" of the print server SRV (its port names "\\SRV\Wide"); with the pull
// switched on, the new printer's initialisation pulls the server printer's stored items and
// the server's device-information and settings INIs with its preset file through the
// maker's library, and a user's first printing preferences, in another process, merge the
// server's lists into that user's settings. A server that cannot be reached, a server that
// only clears, or the switch off leave the new printer with its own settings.
#include "context/context_extensions.h"
#include "support/context_test_support.h"

#include "base/machine.h"  // ZuntMachineSetSetting, MapWindowsPath: the machine's settings and files
#include "ini/ini.h"
#include "spooler/driver_events.h"
#include "windows.h"
#include "winspool.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using zunt::test::kSampleDriver;
using zunt::test::kSamplePrinter;

constexpr char16_t kServerPrinter[] = u"\\\\SRV\\Wide";
constexpr char16_t kServerFiles[] = u"C:\\ZuntServers\\SRV\\_zunt\\";
constexpr char16_t kLogKey[] = u"SOFTWARE\\TAVIK\\QLBidiTest";
constexpr char16_t kMachineIni[] = u"C:\\_zunt\\zuntuser.ini";
constexpr char16_t kShared[] = u"SRV Wide";
constexpr char16_t kPrinterFolder[] = u"C:\\_zunt\\SRV Wide\\";
constexpr std::uint32_t kServerRam = 1024;  // the printer memory the server printer stores ("RAM")
constexpr short kServerCopies = 3;          // the copies of the server printer's default device mode

std::uint32_t Dword(HANDLE printer, const char16_t* name, std::uint32_t missing = 0xFFFFFFFF) {
    std::uint32_t value = 0;
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&value), sizeof value,
                           &needed) == ERROR_SUCCESS
               ? value
               : missing;
}

void SetDword(HANDLE printer, const char16_t* name, std::uint32_t value, DWORD type = REG_BINARY) {
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name), type, reinterpret_cast<BYTE*>(&value), sizeof value),
              static_cast<DWORD>(ERROR_SUCCESS));
}

std::u16string Ini(const char16_t* section, const char16_t* key, const std::u16string& file) {
    WCHAR value[512] = {};
    GetPrivateProfileStringW(section, key, u"(none)", value, 512, file.c_str());
    return value;
}

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The printer's default device mode, as the spooler keeps it.
std::vector<BYTE> StoredDevmode(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (needed < sizeof(PRINTER_INFO_2W) || !GetPrinterW(printer, 2, info.data(), needed, &needed)) return {};
    const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
    if (!dm) return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(dm);
    return {bytes, bytes + dm->dmSize + dm->dmDriverExtra};
}

short Copies(HANDLE printer) {
    const std::vector<BYTE> dm = StoredDevmode(printer);
    return dm.size() < sizeof(DEVMODEW) ? -1 : reinterpret_cast<const DEVMODEW*>(dm.data())->dmCopies;
}

class ServerPull : public zunt::test::MachineTest {
 protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_TRUE(zunt::test::InstallSamplePrinter(zunt::test::SampleDescriptionText(), &printer_));
        ASSERT_TRUE(ZuntMachineSetSetting("terminal_server", "1"));
        SysForgetSystemAnswers();
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TAVIK\\Norv Printer Driver", 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD on = 1;
        RegSetValueExW(key, u"QLBIDI_FLG", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
        RegCloseKey(key);
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLogKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        Place("QLBIDISS.so", u"C:\\Windows\\System32\\QLBIDISS.dll");
        // The terminal-services helper the driver asks on this system.
        Place("zunttse.so", std::u16string(zunt::test::kDriverDirectory) + u"zunttse.dll");
        OfferServerPrinter();
        WriteServerFiles();
        ClearLog();
    }
    void TearDown() override {
        if (shared_) ClosePrinter(shared_);
        shared_ = nullptr;
        if (server_) ClosePrinter(server_);
        server_ = nullptr;
        if (printer_) ClosePrinter(printer_);
        printer_ = nullptr;
        SysForgetSystemAnswers();
    }

    static void Place(const char* module, const std::u16string& windowsPath) {
        zunt::win::MappedPath mapped;
        ASSERT_EQ(zunt::win::MapWindowsPath(windowsPath, mapped), static_cast<DWORD>(ERROR_SUCCESS));
        std::filesystem::copy_file(zunt::test::ModuleDir() + "/" + module, mapped.host,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    static void ClearLog() {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLogKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
        RegSetValueExW(key, u"TestLog", 0, REG_SZ, reinterpret_cast<const BYTE*>(u""), 2);
        RegCloseKey(key);
    }
    static std::u16string Log() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLogKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"(none)";
        char16_t text[1024] = {};
        DWORD type = 0, size = sizeof text - 2;
        RegQueryValueExW(key, u"TestLog", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(key);
        return text;
    }
    static bool Logged(const std::u16string& word) { return Log().find(word) != std::u16string::npos; }

    // The server's printer: the sample driver's, with the printer's stored items but a
    // printer memory and a default device mode of its own, offering its configuration and
    // device mode (type 18).
    void OfferServerPrinter() {
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(u"Wide");
        info.pDriverName = const_cast<LPWSTR>(kSampleDriver);
        info.pPortName = const_cast<LPWSTR>(u"LPT1:");
        info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
        ASSERT_TRUE(ZuntOfferRemotePrinter(u"\\\\SRV", &info));
        PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kServerPrinter), &server_, &admin));
        DWORD needed = 0, count = 0;
        EnumPrinterDataExW(Printer(), u"PrinterDriverData", nullptr, 0, &needed, &count);
        std::vector<BYTE> values(needed);
        ASSERT_EQ(EnumPrinterDataExW(Printer(), u"PrinterDriverData", values.data(), needed, &needed, &count),
                  static_cast<DWORD>(ERROR_SUCCESS));
        const auto* value = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(values.data());
        for (DWORD i = 0; i < count; ++i)
            SetPrinterDataExW(server_, u"PrinterDriverData", value[i].pValueName, value[i].dwType, value[i].pData,
                              value[i].cbData);
        ASSERT_NE(Dword(Printer(), u"RAM"), kServerRam);
        SetDword(server_, u"RAM", kServerRam);
        SetDword(server_, u"QLServerType", 18, REG_DWORD);
        std::vector<BYTE> dm = StoredDevmode(Printer());
        ASSERT_GE(dm.size(), sizeof(DEVMODEW));
        ASSERT_NE(reinterpret_cast<DEVMODEW*>(dm.data())->dmCopies, kServerCopies);
        reinterpret_cast<DEVMODEW*>(dm.data())->dmCopies = kServerCopies;
        PRINTER_INFO_8W defaults{reinterpret_cast<DEVMODEW*>(dm.data())};
        ASSERT_TRUE(SetPrinterW(server_, 8, reinterpret_cast<LPBYTE>(&defaults), 0));
    }
    // The server's settings INI lists one preset (a copy of the sample's first default
    // preset, its section the server printer's) and one stamp; its device information
    // says the device was asked.
    void WriteServerFiles() {
        ASSERT_TRUE(CreateDirectoryW(u"C:\\ZuntServers", nullptr));
        ASSERT_TRUE(CreateDirectoryW(u"C:\\ZuntServers\\SRV", nullptr));
        ASSERT_TRUE(CreateDirectoryW(u"C:\\ZuntServers\\SRV\\_zunt", nullptr));
        const std::u16string ini = std::u16string(kServerFiles) + u"zuntuser.ini";
        const std::u16string preset = Ini(kSamplePrinter, u"PresetList0", kMachineIni);
        ASSERT_NE(preset, u"(none)");
        std::string text = zunt::test::ReadMachineText(preset);
        const std::string own = "[ZUNT Sample]";
        ASSERT_NE(text.find(own), std::string::npos);
        text.replace(text.find(own), own.size(), "[Wide]");
        ASSERT_TRUE(zunt::test::WriteMachineFile(std::u16string(kServerFiles) + u"server0.zst", text));
        WritePrivateProfileStringW(u"Wide", u"Count", u"1", ini.c_str());
        WritePrivateProfileStringW(u"Wide", u"PresetList0", u"C:\\_zunt\\server0.zst", ini.c_str());
        WritePrivateProfileStringW(u"Wide", u"PresetList0Name", u"From the server", ini.c_str());
        WritePrivateProfileStringW(u"us", u"StampCount", u"1", ini.c_str());
        WritePrivateProfileStringW(u"Stamp0us", u"wdmWmChar", u"SERVER COPY", ini.c_str());
        WritePrivateProfileStringW(u"Wide", u"BidiFlag", u"1",
                                   (std::u16string(kServerFiles) + u"zuntdev.ini").c_str());
    }
    // The printer that prints through the server's, added as an administrator adds it: the
    // spooler's initialise event runs the driver's printer initialisation.
    void AddShared() {
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(kShared);
        info.pDriverName = const_cast<LPWSTR>(kSampleDriver);
        info.pPortName = const_cast<LPWSTR>(kServerPrinter);
        info.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
        HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(added, nullptr) << GetLastError();
        ClosePrinter(added);
        PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kShared), &shared_, &admin));
    }
    // Printer initialisation's pull (feature 7) again, with a context as a later
    // initialisation opens it.
    std::int32_t PullAgain() {
        ContextPtr ctx(CtxOpenWithFlags(Shared(), Shared(), nullptr,
                                        CTX_OPEN_NO_SETTINGS_LOCK | CTX_OPEN_NO_ADMIN_CHECK | 3, CTX_KIND_GENERAL),
                       ContextCloser{CTX_RELEASE_FREE});
        EXPECT_NE(ctx, nullptr);
        return ctx ? CtxRunServerPull(7, 0, ctx.get()) : -1;
    }

    HANDLE Printer() const { return printer_; }
    HANDLE Shared() const { return shared_; }

    HANDLE printer_ = nullptr;
    HANDLE server_ = nullptr;
    HANDLE shared_ = nullptr;
};

TEST_F(ServerPull, APrinterTakesTheServersSettingsAndAUsersPreferencesMergeItsLists) {
    AddShared();
    // The server printer's stored items are the new printer's, and the printer is pulled.
    EXPECT_EQ(Dword(Shared(), u"RAM"), kServerRam);
    EXPECT_EQ(Dword(Shared(), u"TervadConnection"), 1u);
    EXPECT_EQ(Dword(Shared(), u"TervadIni"), 1u);
    EXPECT_EQ(Dword(Shared(), u"PresetRefresh"), 1u);
    // The server's files in the printer's folder; the copy of its settings INI marks the pull.
    for (const char16_t* file : {u"zuntdev.ini", u"zuntuser.ini", u"server0.zst"})
        EXPECT_TRUE(Exists(std::u16string(kPrinterFolder) + file)) << std::string(file, file + 11);
    EXPECT_EQ(Ini(u"tervad", u"TervadFlg", std::u16string(kPrinterFolder) + u"zuntuser.ini"), u"1");
    // Cleared, connected, fetched, the conversion entry registered, in that order; then the
    // spooler's conversion for the printer's default device mode took the server's.
    const std::u16string log = Log();
    EXPECT_EQ(log.find(u"type clear18 connect os"), 0u) << std::string(log.begin(), log.end());
    EXPECT_NE(log.find(u"get:C:\\_zunt\\server0.zst"), std::u16string::npos);
    const std::u16string tail = u"disconnect setdevmode:DrvConvertDevMode type connect devmode disconnect";
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    EXPECT_EQ(Copies(Shared()), kServerCopies);
    // A printer pulled once is not pulled again.
    ClearLog();
    EXPECT_EQ(PullAgain(), 1);
    EXPECT_EQ(Log(), u"");

    // A user's first printing preferences, in a program of their own, merge the lists into
    // the user's settings (their folder made as the per-user migration makes it).
    const std::u16string userIni = u"C:\\Users\\User\\AppData\\LocalLow\\_zunt\\zuntuser.ini";
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Users\\User\\AppData\\LocalLow\\_zunt", nullptr));
    const std::string sheet = std::string("'") + ZUNTHOST_PATH + "' sheet 'SRV Wide' --out '" + MachineRoot() +
                              "/pictures' >/dev/null 2>&1";
    EXPECT_EQ(std::system(sheet.c_str()), 0);
    EXPECT_EQ(Ini(u"tervad", u"TervadFlg", std::u16string(kPrinterFolder) + u"zuntuser.ini"), u"2");
    EXPECT_EQ(Ini(kShared, u"Count", userIni), u"1");
    EXPECT_EQ(Ini(kShared, u"PresetList0", userIni), u"C:\\_zunt\\server0.zst");
    EXPECT_EQ(Ini(kShared, u"PresetList0Name", userIni), u"From the server");
    EXPECT_EQ(Ini(u"Stamp0us", u"wdmWmChar", userIni), u"SERVER COPY");
    // The machine's own settings INI is not the user's: it keeps its own lists.
    EXPECT_NE(Ini(kShared, u"PresetList0Name", kMachineIni), u"From the server");
    // The preset stored from the server's file.
    EXPECT_TRUE(Exists(u"C:\\_zunt\\server0.zst"));
}

TEST_F(ServerPull, WhatCannotBePulledLeavesThePrintersSettingsAsTheyWere) {
    const struct {
        const char* what;
        void (*arrange)(HANDLE server);
        const char16_t* log;  // what the library saw, in order: the pull's, then the default device mode's
    } rows[] = {
        {"the server cannot be reached",
         [](HANDLE) {
             std::filesystem::remove_all([] {
                 zunt::win::MappedPath mapped;
                 zunt::win::MapWindowsPath(u"C:\\ZuntServers", mapped);
                 return mapped.host;
             }());
         },
         u"type clear18 connect type connect"},
        {"a server that only clears", [](HANDLE server) { SetDword(server, u"QLServerType", 19, REG_DWORD); },
         u"type clear17 type"},
        {"a server offering nothing", [](HANDLE server) { SetDword(server, u"QLServerType", 0, REG_DWORD); },
         u"type type"},
        {"the switch off",
         [](HANDLE) {
             HKEY key = nullptr;
             RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TAVIK\\Norv Printer Driver", 0, KEY_WRITE, &key);
             const DWORD off = 0;
             RegSetValueExW(key, u"QLBIDI_FLG", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
             RegCloseKey(key);
         },
         u""},
        {"not a terminal server",
         [](HANDLE) {
             ZuntMachineSetSetting("terminal_server", "0");
             SysForgetSystemAnswers();
         },
         u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        row.arrange(server_);
        AddShared();
        EXPECT_EQ(Log(), row.log);
        EXPECT_NE(Dword(Shared(), u"RAM"), kServerRam);
        EXPECT_EQ(Dword(Shared(), u"TervadConnection"), 0xFFFFFFFFu);
        EXPECT_EQ(Copies(Shared()), Copies(Printer()));
        // The new printer lists the package's own presets, as the sample does.
        EXPECT_EQ(Ini(kShared, u"PresetList0Name", kMachineIni),
                  Ini(kSamplePrinter, u"PresetList0Name", kMachineIni));
        EXPECT_FALSE(Exists(std::u16string(kPrinterFolder) + u"zuntuser.ini"));
    }
}

}  // namespace

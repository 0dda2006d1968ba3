// The settings interface of zuntexc.dll as an outside application drives it: the library
// is loaded by name and reached only through its exports, on the sample printer of a
// fresh machine installed by the host program. These programs include only the public
// header of the interface and the stand-in's Windows headers.
#pragma once
#include "outside_app.h"
#include "zunt/api/zuntdrv_api.h"

#include "windows.h"
#include "winspool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zunt::e2e {

inline constexpr char kPrinter[] = "ZUNT Sample";
inline constexpr char16_t kPrinterW[] = u"ZUNT Sample";
inline constexpr char16_t kModelIni[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\zuntmodel.ini";

struct Api {
    PFN_ZUNTDrvCheckAPIVer CheckAPIVer;
    PFN_ZUNTDrvInit Init;
    PFN_ZUNTDrvEnable Enable;
    PFN_ZUNTDrvDisable Disable;
    PFN_ZUNTDrvGetLastError GetLastError;
    PFN_ZUNTDrvGetCaps GetCaps;
    PFN_ZUNTDrvSetStatus SetStatus;
    PFN_ZUNTDrvGetStatus GetStatus;
    PFN_ZUNTDrvGetDevmode GetDevmode;
    PFN_ZUNTDrvGetDevmodeEx GetDevmodeEx;
    PFN_ZUNTDrvSaveQualityData SaveQualityData;
    PFN_ZUNTDrvRestoreQualityData RestoreQualityData;
};

class SettingsApiTest : public OutsideAppTest {
 protected:
    SettingsApiTest() : OutsideAppTest("e2e-api-") {}
    void SetUp() override;
    // Every test ends without a spooler call on a printer handle the library had closed.
    void TearDown() override;

    // A handle at interface version `version` (the model offers 16).
    ZuntDrvHandle Open(std::int32_t version = 16);

    // [ZUNTAPI] of the model INI; a null value removes the key.
    static void SetModelValue(const char16_t* key, const char16_t* value);
    static void SetModelVersion(const char16_t* value) { SetModelValue(u"ZUNTAPIVer", value); }
    static std::u16string ReadIni(const char16_t* path, const char16_t* section, const char16_t* key);
    // The printer's settings INI in the machine data folder.
    static std::u16string SettingsIni();
    static std::u16string ReadSetting(const char16_t* key) {
        return ReadIni(SettingsIni().c_str(), kPrinterW, key);
    }
    // A sister model: the driver's description becomes the package's with `edit` applied.
    // Call it before the first handle of the test.
    static void UseDescription(const std::function<void(std::string&)>& edit);
    // Replaces the one occurrence of `from` (the test fails when there is none).
    static void ReplaceOnce(std::string& text, std::string_view from, std::string_view to);

    std::vector<std::uint8_t> Bitmap(ZuntDrvHandle h);
    static std::vector<std::uint32_t> Ids(const std::vector<std::uint8_t>& bitmap);
    static std::vector<std::uint32_t> Range(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> runs);
    std::vector<std::uint8_t> Devmode(ZuntDrvHandle h, std::int32_t flags = kZuntDrvDevmodeRecompute);

    // A capability list asked as an application asks it: the count, then the elements.
    std::vector<std::uint32_t> List(ZuntDrvHandle h, std::uint32_t id);
    // Its names in slots of `slot` bytes.
    std::vector<std::string> Names(ZuntDrvHandle h, std::uint32_t id, std::size_t slot);
    // The value of a single-value status (-1 when the get fails).
    std::int64_t Value(ZuntDrvHandle h, std::uint32_t id);
    std::int32_t Set(ZuntDrvHandle h, std::uint32_t id, std::uint32_t value, std::uint8_t* changed = nullptr);

    // Every file of the spooler's records (printer data) and of the data folder (the
    // settings INI) with its bytes.
    std::map<std::string, std::string> Stores() const;
    // A set that must be refused with `code`: the changed bitmap comes back zero and the
    // device mode, the settings INI and printer data are byte-identical.
    void ExpectRefusedSet(ZuntDrvHandle h, std::uint32_t id, void* record, std::int32_t code);

    Api api_{};
    long closedCallsAtStart_ = 0;
};

// The device-mode fields the tests look at (offsets of the public DEVMODEW).
// What a second application reads: the get's result, the handle's last error, the record.
struct SecondRead {
    std::int32_t result = -2, error = -2;
    std::vector<std::uint8_t> record;
    std::uint32_t U32(std::size_t offset) const {
        std::uint32_t v = 0;
        if (offset + 4 <= record.size()) std::memcpy(&v, record.data() + offset, 4);
        return v;
    }
};
// Runs the status reader as its own process on this test's machine (status_reader.cpp
// says what `args` hold).
SecondRead ReadInSecondProcess(const std::string& args);

inline std::uint32_t DmFields(const std::vector<std::uint8_t>& dm) {
    std::uint32_t v = 0;
    std::memcpy(&v, dm.data() + 72, 4);
    return v;
}
inline std::int16_t DmShort(const std::vector<std::uint8_t>& dm, std::size_t offset) {
    std::int16_t v = 0;
    std::memcpy(&v, dm.data() + offset, 2);
    return v;
}
// The offsets at which two device modes differ, for failure messages.
inline std::string Differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::string out;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) out += std::to_string(i) + ":" + std::to_string(a[i]) + "/" + std::to_string(b[i]) + " ";
    return out;
}
inline constexpr std::size_t kDmPaperSize = 78, kDmPaperLength = 80, kDmPaperWidth = 82, kDmCopies = 86;

}  // namespace zunt::e2e

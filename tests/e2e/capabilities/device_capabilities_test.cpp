// DeviceCapabilitiesW on the sample printer of a fresh machine, as a print dialog asks:
// the spooler stand-in loads the printer's interface library and hands each query on.
// Cases that change the printer's data restore it, and each case starts past the life
// of a parked context unless it is about that life.
#include "base/machine.h"  // ZuntMachineCreate: the stand-in's own administration call
#include "spooler/winspool.h"
#include "windows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr char16_t kPrinter[] = u"ZUNT Sample";
constexpr DWORD kUnsupported = 0xFFFFFFFFu;
// The stored device mode's N-up kind (zdmNUPPOSTKind) lies at this byte of the record.
constexpr std::size_t kNupKindAt = 446;

// The host program's output goes to `log`, read back when the run fails.
int RunHost(const std::string& args, const std::filesystem::path& log) {
    const std::string command = std::string("'") + ZUNTHOST_PATH + "' " + args + " >'" + log.string() + "' 2>&1";
    return std::system(command.c_str());
}

std::string ReadText(const std::filesystem::path& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
        std::fclose(f);
    }
    return text;
}

class DeviceCapabilities : public ::testing::Test {
 protected:
    static void SetUpTestSuite() {
        machine_ = std::filesystem::path(ZUNT_TEST_MACHINES_DIR) / ("e2e-caps-" + std::to_string(getpid()));
        std::filesystem::remove_all(machine_);
        std::filesystem::create_directories(machine_);
        setenv("ZUNT_MACHINE", machine_.c_str(), 1);
        // Each step says what failed, so a failure of the shared setup names its cause.
        if (!ZuntMachineCreate(machine_.c_str())) {
            setupFailure_ = "the machine could not be made";
        } else if (const int rc = RunHost(std::string("install --package '") + ZUNT_TEST_PACKAGE_DIR + "'",
                                          machine_ / "install.log");
                   rc != 0) {
            setupFailure_ = "zunthost install answered " + std::to_string(rc) + ":\n" + ReadText(machine_ / "install.log");
        } else {
            setupFailure_ = CheckDefaultDevmode();
        }
    }
    // The printer carries the driver's default device mode from its install (the spooler
    // asked the interface library for it), as a print dialog's printer does.
    static std::string CheckDefaultDevmode() {
        HANDLE printer = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr))
            return "OpenPrinterW failed: error " + std::to_string(GetLastError());
        DWORD needed = 0;
        GetPrinterW(printer, 8, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        std::string failure;
        if (needed < sizeof(PRINTER_INFO_8W) || !GetPrinterW(printer, 8, info.data(), needed, &needed))
            failure = "GetPrinterW failed: error " + std::to_string(GetLastError());
        else if (!reinterpret_cast<const PRINTER_INFO_8W*>(info.data())->pDevMode)
            failure = "the installed printer has no default device mode";
        ClosePrinter(printer);
        return failure;
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(machine_, ignored);
    }
    void SetUp() override {
        ASSERT_EQ(setupFailure_, "");
        now_ += 10000;  // past the life of any parked context
        ZuntSetTickCountOverride(now_);
        PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, &admin));
    }
    void TearDown() override {
        // The printer data as the install left it, in the reverse order of the changes.
        for (auto it = changed_.rbegin(); it != changed_.rend(); ++it) {
            auto* name = const_cast<LPWSTR>(it->name.c_str());
            if (it->existed)
                SetPrinterDataW(printer_, name, it->type, it->bytes.data(), static_cast<DWORD>(it->bytes.size()));
            else
                DeletePrinterDataW(printer_, name);
        }
        if (!storedDevmode_.empty()) SetStoredDevmode(storedDevmode_);
        ClosePrinter(printer_);
        ZuntSetTickCountOverride(-1);
    }

    static DWORD Ask(WORD index, void* out = nullptr, const DEVMODEW* devmode = nullptr) {
        return static_cast<DWORD>(DeviceCapabilitiesW(kPrinter, nullptr, index, static_cast<LPWSTR>(out), devmode));
    }
    // The size call, then the filling call into entries of `perEntry` elements.
    template <typename T>
    static std::vector<T> List(WORD index, std::size_t perEntry = 1) {
        const DWORD n = Ask(index);
        if (n == kUnsupported) return {};
        std::vector<T> out(n * perEntry);
        EXPECT_EQ(Ask(index, out.data()), n) << index;
        return out;
    }
    static std::u16string Name(const std::vector<WCHAR>& names, std::size_t i, std::size_t chars) {
        return std::u16string(names.data() + i * chars);
    }

    void SetData(const char16_t* name, DWORD type, const void* data, DWORD size) {
        Remember(name);
        ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), type,
                                  static_cast<LPBYTE>(const_cast<void*>(data)), size),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    void DeleteData(const char16_t* name) {
        Remember(name);
        DeletePrinterDataW(printer_, const_cast<LPWSTR>(name));
    }
    // A printer-data value as it stands before a case changes it.
    void Remember(const char16_t* name) {
        PriorValue prior{name, false, 0, {}};
        DWORD needed = 0;
        GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &prior.type, nullptr, 0, &needed);
        prior.bytes.resize(needed);
        prior.existed = GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &prior.type, prior.bytes.data(), needed,
                                        &needed) == ERROR_SUCCESS;
        changed_.push_back(std::move(prior));
    }
    void SetDword(const char16_t* name, DWORD value) { SetData(name, REG_DWORD, &value, sizeof value); }
    void SetWord(const char16_t* name, WORD value) { SetData(name, REG_BINARY, &value, sizeof value); }
    void SetLockBits(BYTE bits) { SetData(u"zdmLock000InfoBit", REG_BINARY, &bits, 1); }

    std::vector<BYTE> StoredDevmode() {
        DWORD needed = 0;
        GetPrinterW(printer_, 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        EXPECT_TRUE(GetPrinterW(printer_, 2, info.data(), needed, &needed));
        const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
        if (!dm) return {};
        const auto* bytes = reinterpret_cast<const BYTE*>(dm);
        return {bytes, bytes + dm->dmSize + dm->dmDriverExtra};
    }
    void SetStoredDevmode(std::vector<BYTE> dm) {
        PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(dm.data())};
        ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&info), 0));
    }
    void SetStoredNupKind(BYTE kind) {
        std::vector<BYTE> dm = StoredDevmode();
        ASSERT_GT(dm.size(), kNupKindAt);
        if (storedDevmode_.empty()) storedDevmode_ = dm;
        dm[kNupKindAt] = kind;
        SetStoredDevmode(dm);
    }

    static inline std::filesystem::path machine_;
    static inline std::string setupFailure_ = "not run";
    static inline std::int64_t now_ = 100000;
    HANDLE printer_ = nullptr;
    struct PriorValue {
        std::u16string name;
        bool existed;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    std::vector<PriorValue> changed_;
    std::vector<BYTE> storedDevmode_;
};

TEST_F(DeviceCapabilities, FixedAnswersOpenNothingBeyondTheQuery) {
    struct Case {
        WORD index;
        DWORD answer;
    };
    const Case cases[] = {
        {0, kUnsupported},          {DC_MEDIATYPENAMES, kUnsupported}, {DC_MEDIATYPES, kUnsupported},
        {DC_SIZE, 220},             {DC_EXTRA, 1016},                  {DC_VERSION, 0x0401},
        {DC_DRIVER, 0x0400},        {DC_COPIES, 999},                  {DC_ORIENTATION, 90},
        {DC_FILEDEPENDENCIES, 0},   {DC_MANUFACTURER, kUnsupported},   {DC_MODEL, kUnsupported},
        {DC_PRINTERMEM, kUnsupported}, {DC_PRINTRATEUNIT, PRINTRATEUNIT_PPM}, {DC_PERSONALITY, 1},
        {DC_COLORDEVICE, 1},        {DC_NUP, 5},
    };
    for (const Case& c : cases) {
        const long opensBefore = ZuntOpenPrinterCalls();
        EXPECT_EQ(Ask(c.index), c.answer) << c.index;
        // The query's own open; the driver opens nothing more.
        EXPECT_EQ(ZuntOpenPrinterCalls() - opensBefore, 1) << c.index;
    }
    WCHAR personality[40];
    std::fill(std::begin(personality), std::end(personality), u'#');
    EXPECT_EQ(Ask(DC_PERSONALITY, personality), 1u);
    EXPECT_EQ(std::u16string(personality), u"ZUNT");
    EXPECT_TRUE(std::all_of(personality + 4, personality + 32, [](WCHAR c) { return c == 0; }));
    EXPECT_EQ(personality[32], u'#');

    const std::vector<DWORD> nup = List<DWORD>(DC_NUP);
    EXPECT_EQ(nup, (std::vector<DWORD>{1, 2, 4, 9, 16}));
}

TEST_F(DeviceCapabilities, ListsWhatAPrintDialogShows) {
    const std::vector<WORD> papers = List<WORD>(DC_PAPERS);
    ASSERT_FALSE(papers.empty());
    EXPECT_NE(std::find(papers.begin(), papers.end(), DMPAPER_A4), papers.end());
    const std::vector<WCHAR> names = List<WCHAR>(DC_PAPERNAMES, 64);
    ASSERT_EQ(names.size(), papers.size() * 64);
    for (std::size_t i = 0; i < papers.size(); ++i) EXPECT_FALSE(Name(names, i, 64).empty()) << papers[i];
    const std::vector<POINTL> sizes = List<POINTL>(DC_PAPERSIZE);
    ASSERT_EQ(sizes.size(), papers.size());
    const auto a4 = std::find(papers.begin(), papers.end(), DMPAPER_A4) - papers.begin();
    EXPECT_EQ(sizes[a4].x, 2100);
    EXPECT_EQ(sizes[a4].y, 2970);

    const std::vector<WORD> bins = List<WORD>(DC_BINS);
    ASSERT_FALSE(bins.empty());
    const std::vector<WCHAR> binNames = List<WCHAR>(DC_BINNAMES, 24);
    EXPECT_EQ(binNames.size(), bins.size() * 24);
    const std::vector<LONG> resolutions = List<LONG>(DC_ENUMRESOLUTIONS, 2);
    ASSERT_FALSE(resolutions.empty());
    EXPECT_GT(resolutions[0], 0);

    EXPECT_NE(Ask(DC_FIELDS) & DM_PAPERSIZE, 0u);
    const DWORD trueType = Ask(DC_TRUETYPE);
    EXPECT_TRUE(trueType == DCTT_BITMAP || trueType == (DCTT_BITMAP | DCTT_SUBDEV)) << trueType;
    EXPECT_LE(Ask(DC_COLLATE), 1u);
    EXPECT_LE(Ask(DC_STAPLE), 1u);
    for (WORD index : {DC_BINADJUST, DC_EMF_COMPLIANT, DC_DATATYPE_PRODUCED}) EXPECT_EQ(Ask(index), kUnsupported);
    // A device mode the caller hands in is merged first; one asking for A3 still lists
    // the same papers.
    std::vector<BYTE> dm = StoredDevmode();
    ASSERT_FALSE(dm.empty());
    reinterpret_cast<DEVMODEW*>(dm.data())->dmPaperSize = DMPAPER_A3;
    EXPECT_EQ(Ask(DC_PAPERS, nullptr, reinterpret_cast<DEVMODEW*>(dm.data())), papers.size());
}

TEST_F(DeviceCapabilities, DuplexFollowsTheUnitAndTheLock) {
    DeleteData(u"Duplex");  // no unit recorded
    EXPECT_EQ(Ask(DC_DUPLEX), kUnsupported);
    SetDword(u"Duplex", 0);
    EXPECT_EQ(Ask(DC_DUPLEX), 0u);
    SetLockBits(0x20);
    EXPECT_EQ(Ask(DC_DUPLEX), 1u);
    SetLockBits(0);
    SetDword(u"Duplex", 1);
    EXPECT_EQ(Ask(DC_DUPLEX), 1u);
}

TEST_F(DeviceCapabilities, LockedNupListsTheSinglePageAndTheStoredKind) {
    SetLockBits(0x08);
    SetStoredNupKind(2);  // four pages a sheet
    EXPECT_EQ(List<DWORD>(DC_NUP), (std::vector<DWORD>{1, 4}));
    SetStoredNupKind(0);
    EXPECT_EQ(List<DWORD>(DC_NUP), (std::vector<DWORD>{1}));
    SetLockBits(0x08 | 0x10);  // held, then freed again
    EXPECT_EQ(Ask(DC_NUP), 5u);
}

TEST_F(DeviceCapabilities, MediaReadyListsAPaperInTwoTraysOnce) {
    SetDword(u"Tray1Field", 1);
    SetDword(u"Tray2Field", 1);
    SetDword(u"Tray3Field", 1);
    SetWord(u"Tray1Paper", DMPAPER_A4);
    SetWord(u"Tray2Paper", DMPAPER_A3);
    SetWord(u"Tray3Paper", DMPAPER_A4);
    const std::vector<WCHAR> ready = List<WCHAR>(DC_MEDIAREADY, 64);
    ASSERT_EQ(ready.size(), 2u * 64);
    // Each paper by the name the paper list gives it.
    const std::vector<WORD> papers = List<WORD>(DC_PAPERS);
    const std::vector<WCHAR> names = List<WCHAR>(DC_PAPERNAMES, 64);
    auto nameOf = [&](WORD paper) {
        const auto at = std::find(papers.begin(), papers.end(), paper) - papers.begin();
        return Name(names, static_cast<std::size_t>(at), 64);
    };
    EXPECT_EQ(Name(ready, 0, 64), nameOf(DMPAPER_A4));
    EXPECT_EQ(Name(ready, 1, 64), nameOf(DMPAPER_A3));
}

// A parked context serves the next query on the same printer handle. DeviceCapabilitiesW
// opens a handle of its own for every query, and this machine never hands a closed
// handle's value out again, so the burst is asked of the printer's interface library
// directly, with one handle, as a caller holding the printer open asks it.
TEST_F(DeviceCapabilities, ABurstOfQueriesOnOneHandleSharesOneContext) {
    DWORD needed = 0;
    GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> driver(needed);
    ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 2, driver.data(), needed, &needed));
    HMODULE library = LoadLibraryW(reinterpret_cast<const DRIVER_INFO_2W*>(driver.data())->pConfigFile);
    ASSERT_NE(library, nullptr);
    using Query = DWORD(WINAPI*)(HANDLE, PWSTR, WORD, PVOID, PDEVMODEW);
    auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(library, "DrvDeviceCapabilities")));
    ASSERT_NE(query, nullptr);
    auto ask = [&](WORD index) { return query(printer_, const_cast<PWSTR>(kPrinter), index, nullptr, nullptr); };

    SetDword(u"Tray1Field", 1);
    SetWord(u"Tray1Paper", DMPAPER_A4);
    EXPECT_EQ(ask(DC_MEDIAREADY), 1u);
    // A second loaded paper is seen only by a context made after it.
    SetDword(u"Tray2Field", 1);
    SetWord(u"Tray2Paper", DMPAPER_A3);
    ZuntSetTickCountOverride(now_ += 400);
    EXPECT_GT(ask(DC_PAPERS), 0u);
    ZuntSetTickCountOverride(now_ += 400);
    EXPECT_EQ(ask(DC_MEDIAREADY), 1u) << "the context parked 400 ms ago";
    ZuntSetTickCountOverride(now_ += 600);
    EXPECT_EQ(ask(DC_MEDIAREADY), 2u) << "a new context after 600 ms";
    // Through the spooler each query has its own handle, so each sees the printer now.
    SetWord(u"Tray2Paper", DMPAPER_A4);
    EXPECT_EQ(Ask(DC_MEDIAREADY), 1u);
    FreeLibrary(library);
}

}  // namespace

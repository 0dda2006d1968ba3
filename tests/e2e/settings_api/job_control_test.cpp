// The job values an application hands the settings interface go to the job-control
// library installed with the driver (QARJC64.DLL in the driver directory), which keeps
// them outside the driver: a second application reads them back. Without the library, or
// when it refuses the interface version, such a set fails with nothing kept.
#include "settings_api_fixture.h"

#include "base/machine.h"  // ZuntMachineSetSetting: modules the machine leaves out

namespace zunt::e2e {
namespace {

// Held reads and Hold writes under this key, while SetControl writes to its parent, so a control
// value never appears as a kept kind.
constexpr char16_t kValuesKey[] = u"SOFTWARE\\TAVIK\\JobControl\\ZUNT Sample";

// Widening char by char is enough because decimal digits are ASCII: kind 4 gives "Kind4".
std::u16string KindName(std::uint32_t kind) {
    const std::string digits = std::to_string(kind);
    return u"Kind" + std::u16string(digits.begin(), digits.end());
}

class JobControlTest : public SettingsApiTest {
 protected:
    void TearDown() override {
        ZuntMachineSetSetting("absent_modules", "");
        SettingsApiTest::TearDown();
    }
    // What the library keeps of a kind (its stand-in holds the values in the machine's
    // registry); "(none)" when it keeps nothing.
    static std::u16string Held(std::uint32_t kind) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kValuesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"(none)";
        char16_t text[300] = {};
        // Two bytes are held back, so 598 of the 600 can be filled and the last char16_t stays
        // zero. The text is then terminated even if the stored value is not.
        DWORD type = 0, size = sizeof text - 2;
        const LONG r = RegQueryValueExW(key, KindName(kind).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(key);
        // A missing value, one of another type and one too long for the buffer all read as
        // "(none)", just like a missing key.
        return r == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : u"(none)";
    }
    // Plants a value without going through the driver. The byte count includes the terminator:
    // nine digits take (9 + 1) * 2 = 20 bytes. A failed ASSERT leaves only this helper, and the
    // calling test runs on.
    static void Hold(std::uint32_t kind, const std::u16string& text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kValuesKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, KindName(kind).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
        RegCloseKey(key);
    }
    // RegCreateKeyExW opens the key when it already exists, so a control can be set and reset
    // repeatedly.
    static void SetControl(const char16_t* name, DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TAVIK\\JobControl", 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
    // The copy is unbounded, so the id and its terminator must fit userId. Every field not set
    // here stays zero.
    static StatusUserIdRecord UserId(const char* id) {
        StatusUserIdRecord r{};
        r.version = 1;
        std::strcpy(r.userId, id);
        return r;
    }
    // The length check comes first because a failed read may bring back fewer bytes. strnlen stops
    // at size, so a field filled to its end without a terminator does not run into the next one.
    static std::string Text(const SecondRead& read, std::size_t offset, std::size_t size) {
        if (read.record.size() < offset + size) return "(short)";
        const char* p = reinterpret_cast<const char*>(read.record.data() + offset);
        return std::string(p, strnlen(p, size));
    }
};

TEST_F(JobControlTest, AUserIdSetHereIsReadBackByASecondApplication) {
    ZuntDrvHandle h = Open();
    StatusUserIdRecord r = UserId("USER01");
    ASSERT_EQ(api_.SetStatus(h, 26, &r, nullptr, 0), 0) << api_.GetLastError(h);
    // The handle is closed before the checks, so what they find has outlived it.
    api_.Disable(h);
    EXPECT_EQ(Held(4), u"USER01");
    // The text gives the status, then offset=value pairs for the record: here version 1 at offset
    // 0.
    const SecondRead second = ReadInSecondProcess("26 0=1");
    ASSERT_EQ(second.result, static_cast<std::int32_t>(sizeof(StatusUserIdRecord)));
    EXPECT_EQ(second.U32(offsetof(StatusUserIdRecord, flags)), kZuntDrvUserIdReported);
    EXPECT_EQ(Text(second, offsetof(StatusUserIdRecord, userId), 9), "USER01");
}

TEST_F(JobControlTest, PrintMethodTextsReachTheLibrary) {
    // The flag bits follow the fields filled: 0x1 with userId, 0x3 with userId and jobPassword4,
    // 0x8 with ownerName. The password case checks kind 3 alone, since kind 4 already holds
    // "alice" from the case before.
    struct Case {
        const char* what;
        std::uint32_t method, flags;
        void (*fill)(StatusPrintMethodRecord&);
        std::uint32_t kind;
        const char16_t* held;
    } cases[] = {
        {"a user id", 0, 0x1, [](auto& r) { std::strcpy(r.userId, "alice"); }, 4, u"alice"},
        {"a locked job's password", 1, 0x3,
         [](auto& r) {
             std::strcpy(r.userId, "alice");
             std::strcpy(r.jobPassword4, "1234");
         },
         3, u"1234"},
        {"a stored job's owner", 3, 0x8, [](auto& r) { std::strcpy(r.ownerName, "Ann"); }, 2, u"Ann"},
    };
    ZuntDrvHandle h = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One handle serves all the cases, but each starts from a zeroed record so no text carries
        // over from the last.
        StatusPrintMethodRecord r{};
        r.version = 1;
        r.method = c.method;
        r.flags = c.flags;
        c.fill(r);
        ASSERT_EQ(api_.SetStatus(h, 10, &r, nullptr, 0), 0) << api_.GetLastError(h);
        EXPECT_EQ(Held(c.kind), c.held);
    }
    api_.Disable(h);
}

TEST_F(JobControlTest, WithoutAUsableLibraryTheSetFailsAndNothingIsKept) {
    const struct {
        const char* what;
        void (*arrange)();
    } cases[] = {
        {"the library is missing", [] { ASSERT_TRUE(ZuntMachineSetSetting("absent_modules", "QARJC64.DLL")); }},
        {"the library refuses the interface version", [] { SetControl(u"TestRefuse517", 1); }},
        {"the library refuses the printer", [] { SetControl(u"TestOpenFails", 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZuntMachineSetSetting("absent_modules", "");
        // Without these resets the version refusal of the second case would still be on in the
        // third, which could then pass for the wrong reason.
        SetControl(u"TestRefuse517", 0);
        SetControl(u"TestOpenFails", 0);
        c.arrange();
        ZuntDrvHandle h = Open();
        StatusUserIdRecord r = UserId("USER02");
        ExpectRefusedSet(h, 26, &r, kZuntDrvErrorGeneral);
        // Kind 4 is where a status 26 set lands, as the first test shows.
        EXPECT_EQ(Held(4), u"(none)");
        api_.Disable(h);
    }
}

TEST_F(JobControlTest, AUserCodeLongerThanItsItemIsReadCutToEightDigits) {
    Hold(1, u"123456789");
    const SecondRead read = ReadInSecondProcess("50 0=1 4=246");
    ASSERT_EQ(read.result, static_cast<std::int32_t>(sizeof(StatusServiceRecord)));
    // Nine bytes are asked for so that a ninth digit, if it were there, would show and fail the
    // comparison.
    EXPECT_EQ(Text(read, offsetof(StatusServiceRecord, text), 9), "12345678");
}

}  // namespace
}  // namespace zunt::e2e

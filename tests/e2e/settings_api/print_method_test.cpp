// The print-method status (10): every text checked before anything is written, the
// method and the overlay kept in the settings INI for the next program, and a refusal
// that leaves the device mode, the settings INI and printer data as they were.
#include "settings_api_fixture.h"


namespace zunt::e2e {
namespace {

class PrintMethodTest : public SettingsApiTest {
 protected:
    static StatusPrintMethodRecord Record(std::uint32_t version, std::uint32_t method, std::uint32_t flags) {
        StatusPrintMethodRecord r{};
        r.version = version;
        r.method = method;
        r.flags = flags;
        return r;
    }
};

template <std::size_t N>
void Put(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

TEST_F(PrintMethodTest, RefusalsLeaveEverythingAsItWas) {
    struct Case {
        const char* what;
        std::uint32_t version, method, flags;
        std::function<void(StatusPrintMethodRecord&)> fill;
        std::int32_t code;
    } cases[] = {
        {"a method the printer does not offer", 3, 11, 0, nullptr, kZuntDrvErrorRefused},
        {"a method without texts of its own", 3, 4, 0, nullptr, kZuntDrvErrorRefused},
        {"a document-box flag that version 1 does not know", 1, 8, 0x200,
         [](auto& r) { Put(r.documentName, "a\"b"); }, kZuntDrvErrorRefused},
        {"a 3-digit job password", 1, 1, 0x3, [](auto& r) { Put(r.userId, "alice"); Put(r.jobPassword4, "123"); },
         kZuntDrvErrorRefused},
        {"a 6-digit job password where the printer takes 4", 2, 1, 0x81,
         [](auto& r) { Put(r.userId, "alice"); Put(r.jobPassword8, "123456"); }, kZuntDrvErrorRefused},
        {"a locked job without a user id anywhere", 1, 1, 0x2, [](auto& r) { Put(r.jobPassword4, "1234"); },
         kZuntDrvErrorRefused},
        {"a user id of 9 characters (no terminator in its field)", 1, 0, 0x1,
         [](auto& r) { std::memset(r.userId, 'a', sizeof r.userId); }, kZuntDrvErrorRefused},
        {"an owner name with a double quote", 1, 3, 0x8, [](auto& r) { Put(r.ownerName, "Ann \"B\""); },
         kZuntDrvErrorRefused},
        {"an owner name with CR LF", 1, 3, 0x8, [](auto& r) { Put(r.ownerName, "Ann\r\n@PJL"); }, kZuntDrvErrorRefused},
        {"a document name with a control byte", 1, 3, 0x10, [](auto& r) { Put(r.documentName, "a\x01" "b"); },
         kZuntDrvErrorRefused},
        {"a stored password of 3 digits", 1, 3, 0x4, [](auto& r) { Put(r.storedPassword4, "123"); }, kZuntDrvErrorRefused},
        {"a merge file with a folder", 1, 5, 0x20, [](auto& r) { Put(r.mergeFileName, "forms\\a"); }, kZuntDrvErrorRefused},
        {"a merge file with a line break", 1, 5, 0x20, [](auto& r) { Put(r.mergeFileName, "a\nb"); }, kZuntDrvErrorRefused},
        {"an overlay that is no .zpo file", 1, 7, 0x40, [](auto& r) { Put(r.overlayPath, "C:\\forms\\a.txt"); },
         kZuntDrvErrorRefused},
        {"an overlay without a folder", 1, 7, 0x40, [](auto& r) { Put(r.overlayPath, "a.zpo"); }, kZuntDrvErrorRefused},
        {"an overlay registration with no overlay stored", 1, 7, 0, nullptr, kZuntDrvErrorRefused},
        {"a user id that is not letters and digits (method 9)", 3, 9, 0x1, [](auto& r) { Put(r.userId, "al ice"); },
         kZuntDrvErrorPrintMethodText},
        {"a document name with a double quote (method 8)", 3, 8, 0x201,
         [](auto& r) { Put(r.userId, "alice"); Put(r.documentName, "a\"b"); }, kZuntDrvErrorPrintMethodText},
        {"a stored password that is not digits (method 9)", 3, 9, 0x801,
         [](auto& r) { Put(r.userId, "alice"); Put(r.storedPassword8, "12ab"); }, kZuntDrvErrorPrintMethodText},
        {"a stored password of 3 characters (method 10)", 3, 10, 0x2001,
         [](auto& r) { Put(r.userId, "alice"); Put(r.storedPassword8, "123"); }, kZuntDrvErrorRefused},
    };
    ZuntDrvHandle h = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusPrintMethodRecord r = Record(c.version, c.method, c.flags);
        if (c.fill) c.fill(r);
        ExpectRefusedSet(h, 10, &r, c.code);
    }
    api_.Disable(h);
}

TEST_F(PrintMethodTest, TheMethodAndTheOverlayReachTheNextProgram) {
    ZuntDrvHandle h = Open();
    // An overlay in a folder that does not exist yet: the folder is made for the probe
    // and removed again; the item takes the full path.
    const std::filesystem::path folder = machine_ / "drives" / "c" / "Forms";
    ASSERT_FALSE(std::filesystem::exists(folder));
    StatusPrintMethodRecord r = Record(3, 7, kZuntDrvPrintFlagOverlay);
    Put(r.overlayPath, "C:\\Forms\\LETTER.ZPO");
    ASSERT_EQ(api_.SetStatus(h, 10, &r, nullptr, 0), 0) << api_.GetLastError(h);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(ReadSetting(u"PrnMethod"), u"7");
    api_.Disable(h);

    // Another program reads them back from the stores.
    h = Open();
    StatusPrintMethodRecord got{};
    ASSERT_EQ(api_.GetStatus(h, 10, &got, 0), 484);
    EXPECT_EQ(got.version, 3u);
    EXPECT_EQ(got.method, 7u);
    EXPECT_EQ(got.flags, 0x7FF9u);
    EXPECT_STREQ(got.overlayPath, "C:\\Forms\\LETTER.ZPO");
    // A merge job keeps its file name in the handle.
    StatusPrintMethodRecord merge = Record(1, 5, kZuntDrvPrintFlagMergeFile);
    Put(merge.mergeFileName, "invoice");
    ASSERT_EQ(api_.SetStatus(h, 10, &merge, nullptr, 0), 0) << api_.GetLastError(h);
    ASSERT_EQ(api_.GetStatus(h, 10, &got, 0), 484);
    EXPECT_EQ(got.method, 5u);
    EXPECT_STREQ(got.mergeFileName, "invoice");
    api_.Disable(h);
}

TEST_F(PrintMethodTest, GetsWriteNothingPastTheirVersion) {
    ZuntDrvHandle h = Open();
    for (auto [version, size] : {std::pair{1u, 392}, std::pair{2u, 408}, std::pair{3u, 484}, std::pair{0u, 484}}) {
        SCOPED_TRACE(version);
        std::vector<std::uint8_t> buffer(600, 0xCC);
        EXPECT_EQ(api_.GetStatus(h, 10, nullptr, version), size);
        ASSERT_EQ(api_.GetStatus(h, 10, buffer.data(), version), size);
        for (std::size_t i = static_cast<std::size_t>(size); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xCC) << i;
    }
    api_.Disable(h);
    // Version 3 exists from interface version 14.
    h = Open(13);
    StatusPrintMethodRecord r{};
    EXPECT_EQ(api_.GetStatus(h, 10, &r, 3), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorVersionTooNew);
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e

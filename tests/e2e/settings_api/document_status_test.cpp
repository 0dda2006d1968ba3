// Header and footer, copy protection and chapters on the sample: what the sample and the
// seams allow is set and read back, every refusal changes nothing.
#include "settings_api_fixture.h"

#include <array>

namespace zunt::e2e {
namespace {

using DocumentStatusTest = SettingsApiTest;

StatusHeaderFooterRecord HeaderFooter(std::uint32_t flags) {
    StatusHeaderFooterRecord r{};
    r.version = 2;
    r.flags = flags;
    std::strcpy(r.fontName, "Arial");
    r.fontSize = 10;
    r.textForm = 2;
    std::strcpy(r.text, "Draft");
    return r;
}

TEST_F(DocumentStatusTest, HeaderFooterFlags) {
    ZuntDrvHandle h = Open();
    // Flags past bit 2 are dropped in the caller's record too; the date, the page number
    // and the text are all switched on.
    StatusHeaderFooterRecord all = HeaderFooter(0x0F);
    ASSERT_EQ(api_.SetStatus(h, 47, &all, nullptr, 0), 0) << api_.GetLastError(h);
    EXPECT_EQ(all.flags, 7u);
    StatusHeaderFooterRecord on{};
    ASSERT_EQ(api_.GetStatus(h, 47, &on, 0), 108);
    EXPECT_EQ(on.flags, 7u);
    EXPECT_STREQ(on.text, "Draft");
    // All off: no font is looked at.
    StatusHeaderFooterRecord off = HeaderFooter(0);
    std::strcpy(off.fontName, "No Such Face");
    ASSERT_EQ(api_.SetStatus(h, 47, &off, nullptr, 0), 0) << api_.GetLastError(h);
    StatusHeaderFooterRecord got{};
    got.flags = 9;
    ASSERT_EQ(api_.GetStatus(h, 47, &got, 0), 108);
    EXPECT_EQ(got.version, 2u);
    EXPECT_EQ(got.flags, 0u);
    // A version-0 get fills the driver's layout and nothing past its answer; the first
    // layout needs interface version 8.
    std::vector<std::uint8_t> buffer(200, 0xAB);
    ASSERT_EQ(api_.GetStatus(h, 47, buffer.data(), 1), 104);
    EXPECT_EQ(std::count(buffer.begin() + 104, buffer.end(), 0xAB), 96);
    api_.Disable(h);
    h = Open(9);
    EXPECT_EQ(api_.GetStatus(h, 47, buffer.data(), 2), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorVersionTooNew);
    api_.Disable(h);
}

TEST_F(DocumentStatusTest, AHeaderTurnsTheMarginOnWithoutChangingAnotherStatus) {
    // The date in the margin switches the margin function on. While it was off its shifts
    // and margins were zero, so the statuses that show them (15, 18, 71) read as before and
    // the bitmap names none; the set status's own bit is not set.
    ZuntDrvHandle h = Open();
    auto read = [&](std::uint32_t id) {
        std::array<std::uint32_t, 8> record{};
        EXPECT_EQ(api_.GetStatus(h, id, record.data(), 0), 32) << id;
        return record;
    };
    const auto duplex = read(15), shift = read(18), creep = read(71);
    std::vector<std::uint8_t> changed(64, 0xFF);
    StatusHeaderFooterRecord date = HeaderFooter(1);
    ASSERT_EQ(api_.SetStatus(h, 47, &date, changed.data(), 0), 0) << api_.GetLastError(h);
    EXPECT_EQ(Ids(changed), std::vector<std::uint32_t>{});
    EXPECT_EQ(read(15), duplex);
    EXPECT_EQ(read(18), shift);
    EXPECT_EQ(read(71), creep);
    api_.Disable(h);
}

TEST_F(DocumentStatusTest, CopyGuardAndChapterSwitch) {
    ZuntDrvHandle h = Open();
    StatusCopyProtectRecord guard{};
    guard.version = 1;
    guard.mode = 1;
    ASSERT_EQ(api_.SetStatus(h, 55, &guard, nullptr, 0), 0) << api_.GetLastError(h);
    // Chapters switched on while none exists stay off.
    StatusChapterRecord on{};
    on.version = 2;
    on.switchOn = 1;
    ASSERT_EQ(api_.SetStatus(h, 67, &on, nullptr, 0), 0) << api_.GetLastError(h);
    StatusChapterRecord got{};
    got.switchOn = 9;
    ASSERT_EQ(api_.GetStatus(h, 67, &got, 0), 40);
    EXPECT_EQ(got.switchOn, 0u);
    EXPECT_EQ(got.count, 0u);
    // A chapter past the count is not described.
    got.number = 1;
    EXPECT_EQ(api_.GetStatus(h, 67, &got, 0), -1);
    EXPECT_EQ(api_.GetLastError(h), kZuntDrvErrorRefused);
    // Deleting every chapter of an empty list is done, and leaves chapters off.
    StatusChapterRecord clear{};
    clear.version = 2;
    clear.switchOn = 1;
    clear.operation = 3;
    ASSERT_EQ(api_.SetStatus(h, 67, &clear, nullptr, 0), 0) << api_.GetLastError(h);
    got = StatusChapterRecord{};
    ASSERT_EQ(api_.GetStatus(h, 67, &got, 0), 40);
    EXPECT_EQ(got.switchOn, 0u);
    EXPECT_EQ(got.count, 0u);
    api_.Disable(h);
}

// Chapters added by an application that asks for no changed-status bitmap are described
// by the next get on the same handle and by a handle opened afterwards (the rows are the
// printer's; the switch belongs to the handle's device mode); deleting the first moves the
// second up.
TEST_F(DocumentStatusTest, AddedChaptersAreReadBackWithoutAChangedBitmap) {
    auto add = [](std::uint32_t first, std::uint32_t kind, std::uint32_t tray, std::uint32_t last) {
        StatusChapterRecord r{};
        r.version = 2;
        r.switchOn = 1;
        r.operation = 1;
        r.firstPage = first;
        r.kind = kind;
        r.tray = tray;
        r.lastPage = last;
        return r;
    };
    auto chapter = [&](ZuntDrvHandle h, std::uint32_t n) {
        StatusChapterRecord got{};
        got.number = n;
        EXPECT_EQ(api_.GetStatus(h, 67, &got, 0), 40) << n << " " << api_.GetLastError(h);
        return got;
    };
    ZuntDrvHandle h = Open();
    StatusChapterRecord range = add(3, 3, 288, 5), sheet = add(9, 1, 0, 0);  // roll 2 by its code
    ASSERT_EQ(api_.SetStatus(h, 67, &range, nullptr, 0), 0) << api_.GetLastError(h);
    ASSERT_EQ(api_.SetStatus(h, 67, &sheet, nullptr, 0), 0) << api_.GetLastError(h);
    for (int handle = 0; handle < 2; ++handle) {
        SCOPED_TRACE(handle == 0 ? "the same handle" : "a new handle");
        const StatusChapterRecord all = chapter(h, 0), first = chapter(h, 1), second = chapter(h, 2);
        EXPECT_EQ(all.switchOn, handle == 0 ? 1u : 0u);
        EXPECT_EQ(all.count, 2u);
        EXPECT_EQ(first.firstPage, 3u);
        EXPECT_EQ(first.kind, 3u);
        EXPECT_EQ(first.tray, 288u);
        EXPECT_EQ(first.lastPage, 5u);
        EXPECT_EQ(second.firstPage, 9u);
        EXPECT_EQ(second.kind, 1u);
        api_.Disable(h);
        h = Open();
    }
    StatusChapterRecord remove{};
    remove.version = 2;
    remove.switchOn = 1;
    remove.operation = 2;
    remove.number = 1;
    ASSERT_EQ(api_.SetStatus(h, 67, &remove, nullptr, 0), 0) << api_.GetLastError(h);
    EXPECT_EQ(chapter(h, 0).count, 1u);
    EXPECT_EQ(chapter(h, 1).firstPage, 9u);
    api_.Disable(h);
}

TEST_F(DocumentStatusTest, RefusalsChangeNothing) {
    auto copyProtect = [](std::uint32_t mode, const char* text, const char* font) {
        StatusCopyProtectRecord r{};
        r.version = 1;
        r.mode = mode;
        std::memcpy(r.text, text, std::min(std::strlen(text) + 1, sizeof r.text));
        std::strcpy(r.fontName, font);
        r.fontSize = 48;
        return r;
    };
    auto chapter = [](std::uint32_t version, std::uint32_t operation, std::uint32_t kind) {
        StatusChapterRecord r{};
        r.version = version;
        r.switchOn = 1;
        r.operation = operation;
        r.number = 1;
        r.firstPage = 3;
        r.kind = kind;
        r.lastPage = 5;
        return r;
    };
    struct Case {
        const char* what;
        std::int32_t api;
        std::uint32_t id;
        std::function<std::vector<std::uint8_t>()> record;
        std::int32_t code;
    };
    auto bytes = [](const auto& r) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
        return std::vector<std::uint8_t>(p, p + sizeof r);
    };
    const Case cases[] = {
        {"a date position the sample does not offer", 16, 47,
         [&] {
             auto r = HeaderFooter(1);
             r.datePosition = 9;
             return bytes(r);
         },
         kZuntDrvErrorRefused},
        {"a 33-character header text", 16, 47,
         [&] {
             auto r = HeaderFooter(4);
             std::memset(r.text, 'x', 33);
             return bytes(r);
         },
         kZuntDrvErrorRefused},
        {"a copy-protect mode past 3", 16, 55, [&] { return bytes(copyProtect(4, "COPY", "Arial")); },
         kZuntDrvErrorRefused},
        {"a copy-protect font that is not installed", 16, 55,
         [&] { return bytes(copyProtect(3, "COPY", "No Such Face")); }, kZuntDrvErrorFontMissing},
        {"a 65-character copy-protect text", 16, 55,
         [&] { return bytes(copyProtect(3, std::string(65, 'c').c_str(), "Arial")); }, kZuntDrvErrorRefused},
        {"a switch other than 0 and 1", 16, 67,
         [&] {
             auto r = chapter(2, 0, 0);
             r.switchOn = 2;
             return bytes(r);
         },
         kZuntDrvErrorRefused},
        {"a page range before interface version 15", 14, 67, [&] { return bytes(chapter(1, 1, 3)); },
         kZuntDrvErrorRefused},
        {"a chapter record of version 2 before interface version 15", 14, 67,
         [&] { return bytes(chapter(2, 1, 1)); }, kZuntDrvErrorRefused},
        {"a first page past 30000", 16, 67,
         [&] {
             auto r = chapter(2, 1, 1);
             r.firstPage = 30001;
             return bytes(r);
         },
         kZuntDrvErrorRefused},
        {"a chapter from a tray the sample does not offer", 16, 67,
         [&] {
             auto r = chapter(2, 1, 0);
             r.printing = 2;
             return bytes(r);
         },
         kZuntDrvErrorRefused},
        {"deleting a chapter that does not exist", 16, 67, [&] { return bytes(chapter(2, 2, 0)); },
         kZuntDrvErrorRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZuntDrvHandle h = Open(c.api);
        auto record = c.record();
        ExpectRefusedSet(h, c.id, record.data(), c.code);
        api_.Disable(h);
    }
}

}  // namespace
}  // namespace zunt::e2e

// The .BCS file, the process cache and the loader, on a machine with the sample
// printer and its real description; and contexts that open with their description.
#include "core/library_kind.h"
#include "description/bcs_file.h"
#include "description/compile.h"
#include "description/desc_source.h"
#include "description/description_cache.h"
#include "description/image_writer.h"
#include "image_dump.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "language/resource_strings.h"
#include "lifecycle/context_life.h"
#include "lifecycle/desc_loader.h"
#include "storage/printer_paths.h"
#include "support/machine_fixture.h"
#include "support/sample_printer.h"
#include "userlists/paper_queries.h"

#include "base/machine.h"
#include "windows.h"
#include "winspool.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace zunt::desc {
namespace {

constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";


std::string SampleText() { return zunt::test::SampleDescriptionText(); }

void WriteWindowsFile(const std::u16string& path, std::string_view bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string ReadWindowsFile(const std::u16string& path) {
    MappedFile mapped = DescMapFile(path.c_str());
    return mapped ? std::string(mapped.Bytes()) : std::string();
}

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Moves the file's last-write time by `seconds` from `base`.
void SetWriteTime(const std::u16string& path, const FILETIME& base, std::int64_t seconds) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::uint64_t ticks = (std::uint64_t{base.dwHighDateTime} << 32 | base.dwLowDateTime) + seconds * 10000000;
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
}

FILETIME WriteTime(const std::u16string& path) {
    FILETIME time{};
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        GetFileTime(file, nullptr, nullptr, &time);
        CloseHandle(file);
    }
    return time;
}

class DescLoaderTest : public zunt::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        zunt::CoreSetLibraryKind(zunt::LibraryKind::Interface);
        DescFreeCache();
        ASSERT_TRUE(zunt::test::InstallSamplePrinter(SampleText(), &printer_));
        ASSERT_EQ(DescGetDataFilePath(printer_), DataPath());
        // The install compiled the description when the spooler asked the driver's default
        // device mode; each case starts from a description not compiled yet.
        DeleteFileW(BcsPath().c_str());
    }
    void TearDown() override {
        DescFreeCache();
        if (printer_) ClosePrinter(printer_);
    }

    static std::u16string DataPath() { return std::u16string(kDriverDir) + u"zunt510.zpd"; }
    static std::u16string BcsPath() { return std::u16string(kDriverDir) + u"zunt510.BCS"; }

    // The description a full context would get, through a bare context.
    const CompiledDescription* Load(std::uint16_t flags = CTX_OPEN_BARE) {
        ContextPtr ctx(CtxCreate(printer_, printer_, nullptr, flags, CTX_KIND_GENERAL, 0, nullptr));
        return ctx ? DescLoadCompiled(ctx.get()) : nullptr;
    }
    // Loads with an empty cache; the compiles it took.
    std::uint64_t LoadCold(std::string* dump = nullptr) {
        DescFreeCache();
        const std::uint64_t before = DescBuildCount();
        const CompiledDescription* image = Load();
        EXPECT_NE(image, nullptr);
        if (dump) *dump = test::DumpImage(image);
        return DescBuildCount() - before;
    }

    HANDLE printer_ = nullptr;
};

TEST_F(DescLoaderTest, FirstLoadCompilesAndWritesTheBcsWhichLaterLoadsUseWithoutCompiling) {
    ASSERT_FALSE(Exists(BcsPath()));
    std::string fresh;
    EXPECT_EQ(LoadCold(&fresh), 1u);
    const std::string bcs = ReadWindowsFile(BcsPath());
    ASSERT_GT(bcs.size(), kDescHeaderSize);
    // The file holds exactly the unrelocated image of a compile.
    DescImagePtr built = DescBuildImage(nullptr, DataPath().c_str(), false);
    ASSERT_TRUE(built);
    EXPECT_EQ(std::size_t{built->imageSize}, bcs.size());
    EXPECT_EQ(test::DumpImage(built.get()), fresh);

    // The cache serves the same image; after it is freed, the .BCS file does.
    const CompiledDescription* cached = Load();
    EXPECT_EQ(Load(), cached);
    std::string again;
    EXPECT_EQ(LoadCold(&again), 0u);
    EXPECT_EQ(again, fresh);

    // So does it in another process.
    const pid_t child = fork();
    if (child == 0) {
        std::string there;
        const bool ok = LoadCold(&there) == 0 && there == fresh;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadWindowsFile(BcsPath()), bcs);
}

TEST_F(DescLoaderTest, FreshnessAndVersionsDecideWhetherTheBcsIsUsedWrittenOrDeleted) {
    std::string fresh;
    ASSERT_EQ(LoadCold(&fresh), 1u);
    const std::string bcs = ReadWindowsFile(BcsPath());

    // The same last-write time as the data file is fresh; a second older is stale and
    // rebuilt.
    const FILETIME dataTime = WriteTime(DataPath());
    SetWriteTime(BcsPath(), dataTime, 0);
    EXPECT_EQ(LoadCold(), 0u);
    SetWriteTime(BcsPath(), dataTime, -1);
    EXPECT_EQ(LoadCold(), 1u);
    const FILETIME rebuilt = WriteTime(BcsPath());
    EXPECT_GE(CompareFileTime(&rebuilt, &dataTime), 0);
    EXPECT_EQ(LoadCold(), 0u);

    // A length other than its ImageSize: not used, and overwritten by the rebuild.
    WriteWindowsFile(BcsPath(), bcs + std::string(8, '\0'));
    EXPECT_EQ(LoadCold(), 1u);
    EXPECT_EQ(ReadWindowsFile(BcsPath()), bcs);

    // A data file of another version: its .BCS file is deleted and none is written, so
    // every load compiles. No FileVersion at all is never the driver's version.
    std::string other = SampleText();
    const std::size_t version = other.find("FileVersion: 8.61");
    ASSERT_NE(version, std::string::npos);
    other.replace(version, 17, "FileVersion: 9.99");
    for (const std::string& text : {other, std::string("*OpenUI *ZUD_Copies: Numeric\n*CloseUI\n")}) {
        WriteWindowsFile(BcsPath(), bcs);
        WriteWindowsFile(DataPath(), text);
        SetWriteTime(BcsPath(), WriteTime(DataPath()), 5);
        EXPECT_EQ(LoadCold(), 1u);
        EXPECT_FALSE(Exists(BcsPath()));
        EXPECT_EQ(LoadCold(), 1u);
        EXPECT_FALSE(Exists(BcsPath()));
    }

    // Back to the driver's version: written again.
    WriteWindowsFile(DataPath(), SampleText());
    EXPECT_EQ(LoadCold(), 1u);
    EXPECT_TRUE(Exists(BcsPath()));
}

// The .BCS file carries the data file's stamp (its size and time before the compile).
// While they match, the data file is not opened at all: a load succeeds even while
// another handle holds the data file without sharing. A .BCS without a stamp, or with
// another, takes the full way through the data file; a replacement of the same size with
// an older time and another FileVersion is still found.
TEST_F(DescLoaderTest, TheDataFileStampSparesTheDataFileOnlyWhileItMatches) {
    std::string fresh;
    ASSERT_EQ(LoadCold(&fresh), 1u);
    const std::string stamped = ReadWindowsFile(BcsPath());
    std::uint32_t stamp;
    std::memcpy(&stamp, stamped.data() + 36, sizeof stamp);
    FILETIME dataTime{};
    ASSERT_NE(stamp, 0u);
    EXPECT_EQ(stamp, BcsStampDataFile(DataPath().c_str(), dataTime));
    EXPECT_EQ(Load()->dataFileStamp, stamp);  // the image in memory carries it too
    std::string unstamped = stamped;
    std::memset(unstamped.data() + 36, 0, 4);
    std::string other = SampleText();
    other.replace(other.find("FileVersion: 8.61"), 17, "FileVersion: 9.99");

    enum DataFile { kUnchanged, kHeldWithoutSharing, kOtherVersionSameSizeOlder };
    struct Case {
        bool withStamp;
        DataFile data;
        int builds;  // -1: no description at all
        bool bcsKept;
    } cases[] = {
        {true, kUnchanged, 0, true},
        {true, kHeldWithoutSharing, 0, true},
        {true, kOtherVersionSameSizeOlder, 1, false},
        {false, kUnchanged, 0, true},
        {false, kHeldWithoutSharing, -1, true},  // the data file must be read, and cannot
        {false, kOtherVersionSameSizeOlder, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.withStamp << ' ' << c.data);
        WriteWindowsFile(DataPath(), c.data == kOtherVersionSameSizeOlder ? other : SampleText());
        SetWriteTime(DataPath(), dataTime, 0);
        WriteWindowsFile(BcsPath(), c.withStamp ? stamped : unstamped);
        SetWriteTime(BcsPath(), dataTime, 5);
        if (c.data == kOtherVersionSameSizeOlder) SetWriteTime(DataPath(), dataTime, -5);
        HANDLE held = c.data == kHeldWithoutSharing
                          ? CreateFileW(DataPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                          : INVALID_HANDLE_VALUE;
        DescFreeCache();
        const std::uint64_t before = DescBuildCount();
        const CompiledDescription* image = Load();
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        if (c.builds < 0) {
            EXPECT_EQ(image, nullptr);
        } else {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(DescBuildCount() - before, static_cast<std::uint64_t>(c.builds));
            if (c.data != kOtherVersionSameSizeOlder) {
                EXPECT_EQ(test::DumpImage(image), fresh);
            }
        }
        EXPECT_EQ(Exists(BcsPath()), c.bcsKept);
    }
}

TEST_F(DescLoaderTest, DamagedBcsFilesAreDeletedAndRebuilt) {
    std::string fresh;
    ASSERT_EQ(LoadCold(&fresh), 1u);
    const std::string good = ReadWindowsFile(BcsPath());
    auto put64 = [](std::string& b, std::size_t at, std::uint64_t v) { std::memcpy(b.data() + at, &v, 8); };
    std::uint64_t firstNode;
    std::memcpy(&firstNode, good.data() + 40, 8);
    std::uint64_t ruleArea;
    std::memcpy(&ruleArea, good.data() + 15936, 8);
    const std::function<void(std::string&)> damages[] = {
        [](std::string& b) {
            b.resize(b.size() / 2);
            const auto size = static_cast<std::uint32_t>(b.size());
            std::memcpy(b.data() + 32, &size, 4);
        },
        [&](std::string& b) { put64(b, 40, b.size() + 64); },
        [&](std::string& b) { put64(b, firstNode, firstNode); },
        [&](std::string& b) { put64(b, ruleArea + 8, (kDescHeaderSize + 2) * 16 + 1); },
        [&](std::string& b) { std::memset(b.data() + kDescHeaderSize, 0x01, 4); },
    };
    for (const auto& damage : damages) {
        std::string bad = good;
        damage(bad);
        WriteWindowsFile(BcsPath(), bad);
        SetWriteTime(BcsPath(), WriteTime(DataPath()), 5);
        std::string loaded;
        EXPECT_EQ(LoadCold(&loaded), 1u);
        EXPECT_EQ(loaded, fresh);
        EXPECT_EQ(ReadWindowsFile(BcsPath()), good);
    }
}

TEST_F(DescLoaderTest, ADescriptionThatDeclaresNothingGivesNoImageAndNoContext) {
    // FileVersion lines only (of the driver's version), or no statement at all: the
    // build refuses it before anything is written, so no .BCS file of the header alone
    // appears and the contexts that need a description fail, as relocation would have.
    const std::string fileVersionOnly =
        zunt::test::ReadTestFile(std::string(ZUNT_DESCRIPTION_TEST_DATA) + "/fileversion-first.zpd");
    for (const std::string& text : {std::string("*FileVersion: 8.61\n"), fileVersionOnly, std::string("x\n")}) {
        SCOPED_TRACE(text);
        WriteWindowsFile(DataPath(), text);
        DescFreeCache();
        EXPECT_EQ(DescBuildImage(nullptr, DataPath().c_str(), true), nullptr);
        EXPECT_EQ(Load(), nullptr);
        EXPECT_FALSE(Exists(BcsPath()));
        for (std::uint16_t flags : {0x0, 0x1, 0x3})
            EXPECT_EQ(CtxCreate(printer_, printer_, nullptr, flags, CTX_KIND_GENERAL, 0, nullptr), nullptr) << flags;
        // The checker says why.
        std::ostringstream dump;
        EXPECT_FALSE(DescCheckText(text, dump));
        EXPECT_NE(dump.str().find(std::string("refused description: ") + kDescDeclaresNothing), std::string::npos);
    }
    // The writer refuses the header alone too.
    auto builder = DescCompileText("*FileVersion: 8.61\n");
    ASSERT_TRUE(builder);
    std::vector<std::uint8_t> block(kDescHeaderSize);
    EXPECT_FALSE(DescSerializeImage(block.data(), block.size(), std::move(builder)));
}

TEST_F(DescLoaderTest, ADataFileNamedLikeItsBcsFileIsNeverWrittenOrDeleted) {
    const std::string text = SampleText();
    for (const char16_t* leaf : {u"zunt510.bcs", u"ZUNT510.Bcs"}) {
        const std::u16string path = std::u16string(kDriverDir) + leaf;
        WriteWindowsFile(path, text);
        DescImagePtr image = DescBuildImage(nullptr, path.c_str(), true);
        ASSERT_TRUE(image);
        EXPECT_EQ(ReadWindowsFile(path), text);
        EXPECT_EQ(BcsLoadFresh(path.c_str()), nullptr);
        BcsDelete(path.c_str());
        EXPECT_EQ(ReadWindowsFile(path), text);
        DeleteFileW(path.c_str());
    }
}

TEST_F(DescLoaderTest, ContextsOpenWithTheirDescriptionInModesZeroToThree) {
    for (auto library : {zunt::LibraryKind::Interface, zunt::LibraryKind::Graphics, zunt::LibraryKind::Service}) {
        zunt::CoreSetLibraryKind(library);
        for (std::uint16_t flags : {0x0, 0x1, 0x2, 0x3, 0x100, 0x301, 0x401}) {
            ContextPtr ctx(CtxCreate(printer_, printer_, nullptr, flags, CTX_KIND_GENERAL, 0, nullptr));
            ASSERT_NE(ctx, nullptr) << flags;
            EXPECT_EQ(ctx->description, DescCacheLookup(DataPath().c_str()));
            ASSERT_NE(ctx->devmode, nullptr);
            EXPECT_EQ(std::memcmp(ctx->devmode->priv.signature, "ZUNT", 4), 0);
            EXPECT_NE(ctx->work->conditionStack, nullptr);
        }
    }
    // Without a data file no context of those modes opens, and nothing is written.
    DescFreeCache();
    DeleteFileW(BcsPath().c_str());
    ASSERT_TRUE(DeleteFileW(DataPath().c_str()));
    for (std::uint16_t flags : {0x0, 0x1, 0x3})
        EXPECT_EQ(CtxCreate(printer_, printer_, nullptr, flags, CTX_KIND_GENERAL, 0, nullptr), nullptr);
    EXPECT_FALSE(Exists(BcsPath()));
    ContextPtr bare(CtxCreate(printer_, printer_, nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
    EXPECT_NE(bare, nullptr);
}

TEST_F(DescLoaderTest, ContextsFindTheLanguageResourcesTheirDescriptionNames) {
    // The description names "zuntres.dll"; with the language code "us" the library is
    // zuntrus.dll in the driver directory, where the package's install put it.
    zunt::win::MappedPath target;
    ASSERT_EQ(zunt::win::MapWindowsPath(std::u16string(kDriverDir) + u"zuntrus.dll", target),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_TRUE(target.exists);

    ContextPtr ctx(CtxCreate(printer_, printer_, nullptr, 0x0, CTX_KIND_GENERAL, 0, nullptr));
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(std::u16string(CtxGetResourceDllPath(ctx.get())), std::u16string(kDriverDir) + u"zuntrus.dll");
    WCHAR text[16] = u"stale";
    ResLoadString(ctx.get(), 41, text, 16, 0);
    EXPECT_EQ(std::u16string(text), u"A4");

    ContextPtr bare(CtxCreate(printer_, printer_, nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(std::u16string(CtxGetResourceDllPath(bare.get())), u"");  // no description, no library
}

TEST_F(DescLoaderTest, TheSamplesPaperGeometryFollowsTheDestinationResolution) {
    ContextPtr ctx(CtxCreate(printer_, printer_, nullptr, 0x0, CTX_KIND_GENERAL, 0, nullptr));
    ASSERT_NE(ctx, nullptr);
    ItmSetRawValue(ctx.get(), ITM_dmOrientation, 1);  // portrait
    struct Case {
        std::uint64_t dpi;
        int found;
        std::int32_t width, length;
    } cases[] = {{600, 1, 4961, 7016}, {300, 1, 2480, 3508}, {1200, 1, 9921, 14031}, {400, 0, 0, 0}};  // A4: 300, 600 and 1200 dpi
    for (const Case& c : cases) {
        ItmSetRawValue(ctx.get(), ITM_zdmDstResolutionW, c.dpi);
        DescPaperArea area{};
        DescPaperExtent extent{};
        EXPECT_EQ(DescGetPaperGeometry(ctx.get(), &area, &extent, 41), c.found) << c.dpi;
        if (c.found) {
            EXPECT_EQ(extent.width, c.width);
            EXPECT_EQ(extent.length, c.length);
        }
    }
}

// Area numbers whose sums pass the 32-bit range (a description or a .BCS file can hold
// any) give edges held at the range's bounds, in both orientations.
TEST_F(DescLoaderTest, PaperAreasBeyondTheRangeStopAtItsBounds) {
    std::string text = SampleText();
    const std::string line = "IDS_RESO_600DPI DMORIENT_PORTRAIT \"118 118 4725 6780 4961 7016\"";
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, line.size(), "IDS_RESO_600DPI DMORIENT_PORTRAIT \"2000000000 -2000000000 2000000000 -2000000000 4961 7016\"");
    WriteWindowsFile(DataPath(), text);
    DescFreeCache();
    ContextPtr ctx(CtxCreate(printer_, printer_, nullptr, 0x0, CTX_KIND_GENERAL, 0, nullptr));
    ASSERT_NE(ctx, nullptr);
    ItmSetRawValue(ctx.get(), ITM_zdmDstResolutionW, 600);
    for (std::uint64_t orientation : {1, 2}) {  // portrait, then landscape (the turned record)
        ItmSetRawValue(ctx.get(), ITM_dmOrientation, orientation);
        DescPaperArea area{};
        ASSERT_EQ(DescGetPaperGeometry(ctx.get(), &area, nullptr, 41), 1) << orientation;
        const std::int32_t right = orientation == 1 ? INT32_MAX : INT32_MIN;
        const std::int32_t bottom = orientation == 1 ? INT32_MIN : INT32_MAX;
        EXPECT_EQ(area.right, right) << orientation;
        EXPECT_EQ(area.bottom, bottom) << orientation;
    }
}

TEST(DescCache, WholePathsIgnoringCaseAreTheKeys) {
    DescFreeCache();
    auto image = [] { return DescImagePtr(static_cast<CompiledDescription*>(SysAllocZeroed(kDescHeaderSize))); };
    // Two data files whose paths share the characters before the extension are two
    // entries; the same path in other case is one; short paths are cached too.
    const CompiledDescription* a = DescCacheAdd(image(), u"C:\\A\\DRV\\DESC.PPD");
    const CompiledDescription* b = DescCacheAdd(image(), u"C:\\B\\DRV\\DESC.PPD");
    const CompiledDescription* s = DescCacheAdd(image(), u"C:\\D.PPD");
    ASSERT_TRUE(a && b && s);
    EXPECT_NE(a, b);
    EXPECT_EQ(DescCacheLookup(u"c:\\a\\drv\\desc.ppd"), a);
    EXPECT_EQ(DescCacheLookup(u"C:\\B\\DRV\\DESC.PPD"), b);
    EXPECT_EQ(DescCacheLookup(u"C:\\D.PPD"), s);
    EXPECT_EQ(DescCacheLookup(u"C:\\C\\DRV\\DESC.PPD"), nullptr);
    // A second image for a path stays behind the first.
    DescCacheAdd(image(), u"C:\\A\\DRV\\DESC.PPD");
    EXPECT_EQ(DescCacheLookup(u"C:\\A\\DRV\\DESC.PPD"), a);
    EXPECT_EQ(DescCacheAdd(nullptr, u"C:\\X.PPD"), nullptr);
    DescFreeCache();
    EXPECT_EQ(DescCacheLookup(u"C:\\A\\DRV\\DESC.PPD"), nullptr);
}

TEST(DescBcsName, TheExtensionOfTheFileNameOnly) {
    struct Case {
        std::u16string path, name;
    };
    const Case cases[] = {
        {u"C:\\DRV\\DESC.PPD", u"C:\\DRV\\DESC.BCS"},
        {u"C:\\DRV\\desc.zpd", u"C:\\DRV\\desc.BCS"},
        {u"x.y\\desc", u"x.y\\desc.BCS"},
        {u"C:\\a.b\\c.d.e", u"C:\\a.b\\c.d.BCS"},
        {u"desc.", u"desc.BCS"},
        {u"C:\\DRV\\", u""},
        {u"", u""},
        {u"C:\\" + std::u16string(251, u'a') + u".zpd", u"C:\\" + std::u16string(251, u'a') + u".BCS"},
        {u"C:\\" + std::u16string(253, u'a'), u""},  // ".BCS" would pass 259 characters
        // The data file itself.
        {u"C:\\DRV\\desc.bcs", u""},
        {u"C:\\DRV\\desc.BCS", u""},
        {u"C:\\DRV\\desc.Bcs", u""},
    };
    for (const Case& c : cases) {
        std::u16string name = u"junk";
        EXPECT_EQ(BcsFileName(c.path.c_str(), name), !c.name.empty());
        EXPECT_EQ(name, c.name);
    }
}

}  // namespace
}  // namespace zunt::desc

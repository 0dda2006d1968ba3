// The exclusion handle: its life, its tracking and the engine's working text.
#include "exclusion_fixture.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "service/exclusion_lookup.h"

#include "windows.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

TEST_F(ExclusionTest, HandleOpensOnThePrinterAndIsKnownUntilFreed) {
    Open();
    EXPECT_NE(Ctx(), nullptr);
    EXPECT_EQ(Handle().itemCount, 724);
    EXPECT_TRUE(ExcIsLiveHandle(handle_));
    ExcHandle* handle = handle_;
    ExcCloseHandle(handle_);
    handle_ = nullptr;
    EXPECT_FALSE(ExcIsLiveHandle(handle));
    ExcCloseHandle(handle);  // a second free of the same pointer is refused, not repeated
    EXPECT_EQ(ExcOpenHandle("No Such Printer"), nullptr);
    EXPECT_EQ(ExcOpenHandle(nullptr), nullptr);
    // A name longer than 259 characters is not cut down to another printer's.
    EXPECT_EQ(ExcOpenHandle((std::string(300, 'x')).c_str()), nullptr);
}

TEST_F(ExclusionTest, TrackingCoversItems1To724AndReadsBackOnlyContextItems) {
    Open();
    ExcTrackValue(Handle(), 0, 5);
    ExcTrackValue(Handle(), 725, 5);
    ExcTrackValue(Handle(), 10012, 5);
    EXPECT_FALSE(ExcIsTracked(Handle(), 0));
    EXPECT_FALSE(ExcIsTracked(Handle(), 725));
    EXPECT_FALSE(ExcIsTracked(Handle(), 10012));
    EXPECT_TRUE(ExcValueDiffers(Handle(), ITM_dmCopies, 0));  // untracked differs from anything
    ExcTrackValue(Handle(), ITM_dmCopies, 7);
    ExcTrackValue(Handle(), 724, 9);
    EXPECT_FALSE(ExcValueDiffers(Handle(), ITM_dmCopies, 7));
    ItmSetRawValue(Ctx(), ITM_dmCopies, 3);
    ExcRefreshTracked(Handle());
    EXPECT_EQ(ExcTrackedValue(Handle(), ITM_dmCopies), 3);
    EXPECT_EQ(ExcTrackedValue(Handle(), 724), 9);  // lives outside the context
    ASSERT_EQ(ExcResetHandle(handle_, true), 0);
    EXPECT_FALSE(ExcIsTracked(Handle(), ITM_dmCopies));
    EXPECT_NE(Ctx(), nullptr);
}

// The reopen takes the user code from the job-control library; a code that would end the
// PJL line early or add commands to it gives no USERCODE text.
TEST_F(ExclusionTest, TheUserCodeComesFromTheJobControlLibraryAndOnlySafeOnesAreWritten) {
    struct Case {
        const char16_t* code;
        const char* text;
    } cases[] = {{u"1234", "\"1234\""}, {u"12\"", ""}, {u"12\r\n@PJL", ""}, {u"123456789012", "\"12345678\""}};
    bool installed = false;
    for (const Case& c : cases) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TAVIK\\JobControl\\ZUNT Sample", 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::u16string code = c.code;
        ASSERT_EQ(RegSetValueExW(key, u"Kind1", 0, REG_SZ, reinterpret_cast<const BYTE*>(code.c_str()),
                                 static_cast<DWORD>((code.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        if (!installed) {
            Open();
            installed = true;
        }
        ASSERT_EQ(ExcReopenContext(handle_, 0), 0);
        char text[32] = {};
        const std::size_t needed =
            NodeValueToText(Ctx(), ExcFindOptionNode(Ctx(), ITM_zdmUserCode, 0), kPjlKindText, ITM_zdmUserCode,
                            ItmGetValue(Ctx(), ITM_zdmUserCode), text, sizeof text);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(needed, c.text[0] ? std::strlen(c.text) + 1 : 0u);
    }
}

TEST(PjlTextBufferTest, GrowsByDoublingKeepingItsTextAndTakesBackPartialLines) {
    PjlTextBuffer buffer;
    EXPECT_EQ(buffer.Capacity(), 4096);
    const std::string line(4095, 'a');
    ASSERT_TRUE(buffer.Append(line));
    EXPECT_EQ(buffer.Capacity(), 4096);  // the text and its NUL fit
    ASSERT_TRUE(buffer.Append("b"));
    EXPECT_EQ(buffer.Capacity(), 8192);
    EXPECT_EQ(buffer.View(), line + "b");
    // Each growth at least doubles: a long list of lines is copied a few times, not once
    // per 4 KB. Lines of 100 bytes up to 1 MB grow it 8 times.
    std::string grown = line + "b";
    int growths = 0;
    for (std::int32_t capacity = buffer.Capacity(); buffer.Length() < (1 << 20);) {
        ASSERT_TRUE(buffer.Append(std::string(100, 'c')));
        grown += std::string(100, 'c');
        if (buffer.Capacity() != capacity) {
            EXPECT_GE(buffer.Capacity(), 2 * capacity);
            capacity = buffer.Capacity();
            ++growths;
        }
    }
    EXPECT_EQ(growths, 8);
    EXPECT_EQ(buffer.View(), grown);
    buffer.TakeBack(4097);
    ASSERT_TRUE(buffer.AppendNul());
    EXPECT_EQ(buffer.Length(), 4098);
    buffer.TakeBack(3);
    EXPECT_EQ(buffer.View(), "aaa");
    EXPECT_FALSE(buffer.Failed());
}

}  // namespace
}  // namespace zunt::test

// The exclusion handle: its life, its tracking and the engine's working text.
#include <gtest/gtest.h>

#include <string>

#include "exclusion_fixture.h"
#include "items/item_access.h"
#include "items/item_ids.h"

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

TEST(PjlTextBufferTest, GrowsInStepsKeepingItsTextAndTakesBackPartialLines) {
    PjlTextBuffer buffer;
    EXPECT_EQ(buffer.Capacity(), 4096);
    const std::string line(4095, 'a');
    ASSERT_TRUE(buffer.Append(line));
    EXPECT_EQ(buffer.Capacity(), 4096);  // the text and its NUL fit
    ASSERT_TRUE(buffer.Append("b"));
    EXPECT_EQ(buffer.Capacity(), 8192);
    EXPECT_EQ(buffer.View(), line + "b");
    ASSERT_TRUE(buffer.AppendNul());
    EXPECT_EQ(buffer.Length(), 4097);
    buffer.TakeBack(3);
    EXPECT_EQ(buffer.View(), "aaa");
    EXPECT_FALSE(buffer.Failed());
}

}  // namespace
}  // namespace zunt::test

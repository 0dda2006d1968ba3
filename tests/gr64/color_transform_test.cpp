// Device colour management of the sample printer: the transforms GDI asks the graphics
// library for, kept per PDEV, released once, handed over by a reset.
#include "job_fixture.h"

#include "mscms/icm.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <vector>

namespace zunt::test {
namespace {

using CreateHook = HANDLE(WINAPI*)(DHPDEV, LPLOGCOLORSPACEW, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD);
using DeleteHook = BOOL(WINAPI*)(DHPDEV, HANDLE);

std::vector<BYTE> SrgbProfileBytes() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<BYTE> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

class ColorTransformTest : public JobTest {
 protected:
  // A colour job with colour matching by the device: DEVINFO offers GCAPS_ICM, so GDI
  // asks for transforms.
  void StartColorJob() {
    record_ = DefaultRecordWith({{ITM_zdmColorMatching, 1}, {ITM_zdmICMType, 1}});
    DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(record_.data());
    dm->dmFields |= DM_COLOR;
    dm->dmColor = DMCOLOR_COLOR;
    ASSERT_TRUE(StartJob(u"Colour", dm));
    ASSERT_TRUE(dc_->DevInfo().flGraphicsCaps & GCAPS_ICM);
  }
  HANDLE Create(std::vector<BYTE> dest, LONG signature = LCS_SIGNATURE) {
    auto create = reinterpret_cast<CreateHook>(reinterpret_cast<void*>(driver_->Hook(INDEX_DrvIcmCreateColorTransform)));
    LOGCOLORSPACEW space{};
    space.lcsSignature = static_cast<DWORD>(signature);
    space.lcsSize = sizeof(space);
    space.lcsCSType = LCS_sRGB;
    space.lcsIntent = LCS_GM_IMAGES;
    // GDI's buffer is its own: the library must not keep pointing into it.
    HANDLE t = create(dc_->Pdev(), &space, nullptr, 0, dest.empty() ? nullptr : dest.data(),
                      static_cast<ULONG>(dest.size()), nullptr, 0, 0);
    return t;
  }
  BOOL Delete(HANDLE t) {
    auto del = reinterpret_cast<DeleteHook>(reinterpret_cast<void*>(driver_->Hook(INDEX_DrvIcmDeleteColorTransform)));
    return del(dc_->Pdev(), t);
  }
  static bool Usable(HANDLE t) {
    BYTE in[3] = {10, 20, 30}, out[3] = {};
    return TranslateBitmapBits(t, in, BM_BGRTRIPLETS, 1, 1, 0, out, BM_BGRTRIPLETS, 0, nullptr, 0);
  }
  std::vector<BYTE> record_;
};

TEST_F(ColorTransformTest, EveryTransformIsKeptAndReleasedOnce) {
  const size_t live = ZuntLiveColorHandles();
  StartColorJob();
  // An empty destination profile cannot be opened; one the transform cannot be built
  // for is closed at once.
  EXPECT_FALSE(Create({}));
  EXPECT_FALSE(Create(SrgbProfileBytes(), 0));
  EXPECT_EQ(ZuntLiveColorHandles(), live);

  HANDLE first = Create(SrgbProfileBytes());
  HANDLE second = Create(SrgbProfileBytes());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(ZuntLiveColorHandles(), live + 4);  // two transforms, two profiles
  EXPECT_TRUE(Delete(first));
  EXPECT_FALSE(Usable(first));
  EXPECT_TRUE(Usable(second));
  EXPECT_EQ(ZuntLiveColorHandles(), live + 2);
  // Twice, or a handle never made here: TRUE, nothing released.
  EXPECT_TRUE(Delete(first));
  EXPECT_TRUE(Delete(reinterpret_cast<HANDLE>(0x1234)));
  EXPECT_EQ(ZuntLiveColorHandles(), live + 2);

  Create(SrgbProfileBytes());
  EndJob();  // DrvDisablePDEV releases what GDI left
  EXPECT_EQ(ZuntLiveColorHandles(), live);
}

TEST_F(ColorTransformTest, AResetHandsTheTransformsToTheNewPdev) {
  const size_t live = ZuntLiveColorHandles();
  StartColorJob();
  ASSERT_TRUE(Page());
  HANDLE t = Create(SrgbProfileBytes());
  ASSERT_TRUE(t);
  Reset();  // the old PDEV is disabled: its transform went to the new one
  EXPECT_TRUE(Usable(t));
  EXPECT_EQ(ZuntLiveColorHandles(), live + 2);
  EXPECT_TRUE(Delete(t));
  EXPECT_EQ(ZuntLiveColorHandles(), live);
  Create(SrgbProfileBytes());
  EndJob();
  EXPECT_EQ(ZuntLiveColorHandles(), live);
}

}  // namespace
}  // namespace zunt::test

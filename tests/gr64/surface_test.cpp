// The vector surface of a PDEV: a device surface whose handle is the PDEV, its format
// and the hooks it asks for.
#include "entry/pdev_hooks.h"

#include "engine/engine.h"

#include <cstring>
#include <gtest/gtest.h>
#include <utility>

namespace {

// Builds a PDEV by hand, zeroed except for a few fields that each test then overrides. The PDEV
// lives inside the pool it records, so destroying the pool frees it too and p must not be used
// afterwards.
struct TestPdev {
  Pdev* p;
  HDEV hdev;
  TestPdev() {
    PdevPool* pool = PoolCreate();
    p = static_cast<Pdev*>(PoolAlloc(pool, sizeof(Pdev)));
    std::memset(p, 0, sizeof(Pdev));
    // Recorded after the memset, which would otherwise wipe the pointer the destructor needs to
    // find the pool.
    p->pool = pool;
    // Both marks must hold this value for the PDEV's check to pass; FailuresKeepNothing clears
    // magicEnd alone to make it fail.
    p->magic = p->magicEnd = kPdevMagic;
    p->printableWidthDots = 4800;
    p->printableLengthDots = 6000;
    p->colorProcess = 2;
    p->color = 2;
    hdev = zunt::engine::CreateDevice({0x30101, 0, nullptr});
    p->hdev = hdev;
  }
  ~TestPdev() {
    // Uses the fixture's own copy of the handle, since a test may have set p->hdev to null.
    zunt::engine::DeleteDevice(hdev);
    PoolDestroy(p->pool);
  }
};

TEST(PdevSurfaceTest, VectorSurfaceFormatsAndHooks) {
  struct Case {
    const char* name;
    std::int16_t monochromeHalftone, noStretchRop, colorProcess;
    std::uint32_t color;
    ULONG format;
    FLONG hooks;
  };
  // One bit per pixel is expected only where colorProcess and color are both 1: in the last case
  // color 2 keeps 24 bits although the halftone switch is on. noStretchRop takes away
  // HOOK_STRETCHBLTROP and nothing else.
  for (const Case& c : {Case{"colour", 0, 0, 2, 2, BMF_24BPP, 0x4EB | HOOK_STRETCHBLTROP},
                        Case{"no stretch-with-ROP hook", 0, 1, 2, 2, BMF_24BPP, 0x4EB},
                        Case{"monochrome halftone", 1, 0, 1, 1, BMF_1BPP, 0x4EB | HOOK_STRETCHBLTROP},
                        Case{"halftone switch on a colour job", 1, 0, 1, 2, BMF_24BPP, 0x4EB | HOOK_STRETCHBLTROP}}) {
    SCOPED_TRACE(c.name);
    TestPdev t;
    t.p->monochromeHalftone = c.monochromeHalftone;
    t.p->noStretchRopHook = c.noStretchRop;
    t.p->colorProcess = c.colorProcess;
    t.p->color = c.color;
    // Counted before the surface exists, so the comparison after DrvDisableSurface shows that the
    // surface was really released.
    size_t live = zunt::engine::LiveSurfaceCount();
    HSURF surface = DrvEnableSurface(reinterpret_cast<DHPDEV>(t.p));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(t.p->surface, surface);
    zunt::engine::SurfaceState state;
    ASSERT_TRUE(zunt::engine::QuerySurface(surface, state));
    EXPECT_EQ(state.hooks, c.hooks);
    EXPECT_EQ(state.hdev, t.hdev);
    SURFOBJ* so = EngLockSurface(surface);
    EXPECT_EQ(so->iType, STYPE_DEVICE);
    EXPECT_EQ(so->iBitmapFormat, c.format);
    EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(t.p));
    EXPECT_EQ(so->sizlBitmap.cx, 4800);
    EXPECT_EQ(so->sizlBitmap.cy, 6000);
    EngUnlockSurface(so);
    DrvDisableSurface(reinterpret_cast<DHPDEV>(t.p));
    EXPECT_EQ(t.p->surface, nullptr);
    EXPECT_EQ(zunt::engine::LiveSurfaceCount(), live);
  }
}

// Raster mode: a top-down band bitmap of the page's width, a little over 300 KB of
// one-bit rows high in whole multiples of 32, marked for banding, hooking 0xB.
TEST(PdevSurfaceTest, RasterBandBitmap) {
  struct Case {
    const char* name;
    std::int32_t width, length;
    std::int16_t colorProcess;
    std::uint32_t color;
    ULONG format;
    LONG height, stride;
  };
  // The height comes from the one-bit row even for 24-bit bands. A 4,800-dot row is 600 bytes,
  // 307,200 / 600 = 512, and one more step of 32 gives 544; 1,001 dots pad to 128 bytes, giving
  // 2,400 + 32 = 2,432. A page of 300 rows caps the band at 300. The stride follows the real
  // format, padded to four bytes: 1,001 × 3 = 3,003 becomes 3,004.
  for (const Case& c : {Case{"one bit, 4,800 wide", 4800, 7000, 1, 1, BMF_1BPP, 544, 600},
                        Case{"24 bits", 4800, 7000, 2, 1, BMF_24BPP, 544, 14400},
                        Case{"a page shorter than a band", 4800, 300, 1, 1, BMF_1BPP, 300, 600},
                        Case{"an odd width", 1001, 9000, 1, 2, BMF_24BPP, 2432, 3004}}) {
    SCOPED_TRACE(c.name);
    TestPdev t;
    t.p->rasterMode = 1;
    t.p->bandPageWidth = c.width;
    t.p->bandPageLength = c.length;
    t.p->colorProcess = c.colorProcess;
    t.p->color = c.color;
    HSURF surface = DrvEnableSurface(reinterpret_cast<DHPDEV>(t.p));
    ASSERT_NE(surface, nullptr);
    zunt::engine::SurfaceState state;
    ASSERT_TRUE(zunt::engine::QuerySurface(surface, state));
    EXPECT_EQ(state.hooks, 0xBu);
    EXPECT_TRUE(state.banding);
    SURFOBJ* so = EngLockSurface(surface);
    EXPECT_EQ(so->iType, STYPE_BITMAP);
    EXPECT_EQ(so->iBitmapFormat, c.format);
    EXPECT_EQ(so->sizlBitmap.cx, c.width);
    EXPECT_EQ(so->sizlBitmap.cy, c.height);
    EXPECT_EQ(so->lDelta, c.stride);
    EXPECT_TRUE(so->fjBitmap & BMF_TOPDOWN);
    EngUnlockSurface(so);
    DrvDisableSurface(reinterpret_cast<DHPDEV>(t.p));
  }
}

TEST(PdevSurfaceTest, FailuresKeepNothing) {
  TestPdev t;
  size_t live = zunt::engine::LiveSurfaceCount();
  t.p->hdev = nullptr;  // the association fails
  EXPECT_EQ(DrvEnableSurface(reinterpret_cast<DHPDEV>(t.p)), nullptr);
  EXPECT_EQ(t.p->surface, nullptr);
  // Each cause is undone before the next one is set, so that every NULL has a single reason.
  t.p->hdev = t.hdev;
  t.p->printableWidthDots = 0;  // no page
  EXPECT_EQ(DrvEnableSurface(reinterpret_cast<DHPDEV>(t.p)), nullptr);
  t.p->printableWidthDots = 4800;
  zunt::engine::FailSurfaceCreationAt(1);
  EXPECT_EQ(DrvEnableSurface(reinterpret_cast<DHPDEV>(t.p)), nullptr);
  // One count covers the three failures above: a surface left behind by any of them would show
  // here.
  EXPECT_EQ(zunt::engine::LiveSurfaceCount(), live);
  // Raster mode without a band page (zero width or length).
  t.p->rasterMode = 1;
  for (auto [width, length] : {std::pair{0, 6000}, std::pair{4800, 0}}) {
    t.p->bandPageWidth = width;
    t.p->bandPageLength = length;
    EXPECT_EQ(DrvEnableSurface(reinterpret_cast<DHPDEV>(t.p)), nullptr);
  }
  EXPECT_EQ(zunt::engine::LiveSurfaceCount(), live);
  // A PDEV that fails its check.
  t.p->magicEnd = 0;
  // Cleared first, so the error code read below can only come from this call.
  SetLastError(0);
  EXPECT_EQ(DrvEnableSurface(reinterpret_cast<DHPDEV>(t.p)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Nothing is asserted after this: disabling a PDEV that fails its check only has to return.
  DrvDisableSurface(reinterpret_cast<DHPDEV>(t.p));
}

}  // namespace

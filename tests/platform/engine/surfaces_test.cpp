// Engine bitmaps, device surfaces, palettes: creation, layout, hooks, locks, deletion,
// live counts and injected creation failures.
#include "base/errors.h"
#include "engine/engine.h"

#include <cstring>
#include <gtest/gtest.h>

namespace zunt::engine {
namespace {

// Creates surfaces and palettes, reads their state back through locks and queries, and checks that
// deleting them returns the live counts to where they began. Bitmap is the shortcut most surface
// tests use: by default it asks for a top-down bitmap, and a width of 0 with null bits leaves
// stride and memory to the engine. The refusal cases expect a null handle or FALSE, and two tests
// drive the engine's own test aids, the injected creation failure and the call recorder.
HSURF Bitmap(LONG cx, LONG cy, ULONG format, FLONG fl = BMF_TOPDOWN, LONG width = 0, PVOID bits = nullptr) {
  return reinterpret_cast<HSURF>(EngCreateBitmap({cx, cy}, width, format, fl, bits));
}

TEST(EngineSurfaces, BitmapLayoutPerFormat) {
  struct Case {
    ULONG format;
    LONG cx;
    LONG stride;
  };
  // Rows are padded to a multiple of four bytes. 33 pixels at 1 bit need 5 bytes and take 8, 5
  // pixels at 24 bits need 15 and take 16, while 2 pixels at 32 bits fill 8 exactly.
  for (Case c : {Case{BMF_1BPP, 33, 8}, {BMF_4BPP, 9, 8}, {BMF_8BPP, 5, 8}, {BMF_16BPP, 3, 8}, {BMF_24BPP, 5, 16},
                 {BMF_32BPP, 2, 8}}) {
    SCOPED_TRACE(c.format);
    size_t before = LiveSurfaceCount();
    HSURF top = Bitmap(c.cx, 3, c.format, BMF_TOPDOWN);
    HSURF bottom = Bitmap(c.cx, 3, c.format, 0);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(LiveSurfaceCount(), before + 2);
    SURFOBJ* t = EngLockSurface(top);
    SURFOBJ* b = EngLockSurface(bottom);
    EXPECT_EQ(t->iType, STYPE_BITMAP);
    EXPECT_EQ(t->iBitmapFormat, c.format);
    EXPECT_EQ(t->hsurf, top);
    EXPECT_EQ(t->sizlBitmap.cx, c.cx);
    // The size covers all three rows including their padding.
    EXPECT_EQ(t->cjBits, static_cast<ULONG>(3 * c.stride));
    EXPECT_EQ(t->lDelta, c.stride);
    EXPECT_EQ(t->pvScan0, t->pvBits);
    EXPECT_EQ(t->fjBitmap & BMF_TOPDOWN, BMF_TOPDOWN);
    // Bottom-up: the first scan is the last row of the block, and rows run backwards.
    EXPECT_EQ(b->lDelta, -c.stride);
    // With three rows the last one begins two strides into the block; stepping back by lDelta
    // twice from there reaches pvBits.
    EXPECT_EQ(static_cast<BYTE*>(b->pvScan0), static_cast<BYTE*>(b->pvBits) + 2 * c.stride);
    // Two live surfaces must be distinguishable by iUniq even when size and format agree.
    EXPECT_NE(t->iUniq, b->iUniq);
    EngUnlockSurface(t);
    EngUnlockSurface(b);
    EXPECT_TRUE(EngDeleteSurface(top));
    EXPECT_TRUE(EngDeleteSurface(bottom));
    EXPECT_EQ(LiveSurfaceCount(), before);
  }
}

TEST(EngineSurfaces, NoZeroInitShowsUnwrittenRows) {
  HSURF zeroed = Bitmap(8, 2, BMF_8BPP, BMF_TOPDOWN);
  // Without zeroing, the memory is filled with 0xCD, so a row that nobody has written stands out
  // instead of passing for a blank one.
  HSURF poisoned = Bitmap(8, 2, BMF_8BPP, BMF_TOPDOWN | BMF_NOZEROINIT);
  SURFOBJ* z = EngLockSurface(zeroed);
  SURFOBJ* p = EngLockSurface(poisoned);
  // Both bitmaps have the same shape, so one cjBits bounds both blocks.
  for (ULONG i = 0; i < z->cjBits; ++i) {
    EXPECT_EQ(static_cast<BYTE*>(z->pvBits)[i], 0);
    EXPECT_EQ(static_cast<BYTE*>(p->pvBits)[i], 0xCD);
  }
  EngUnlockSurface(z);
  EngUnlockSurface(p);
  EngDeleteSurface(zeroed);
  EngDeleteSurface(poisoned);
}

TEST(EngineSurfaces, CallerBitsAndRefusedShapes) {
  BYTE bits[2 * 12] = {};
  // Three 24-bit pixels need 9 bytes, padded to a stride of 12. The surface uses the caller's
  // memory in place, so the array has to outlive it.
  HSURF user = Bitmap(3, 2, BMF_24BPP, BMF_TOPDOWN, 12, bits);
  ASSERT_NE(user, nullptr);
  SURFOBJ* so = EngLockSurface(user);
  EXPECT_EQ(so->pvBits, bits);
  EXPECT_EQ(so->lDelta, 12);
  EngUnlockSurface(so);
  EngDeleteSurface(user);

  struct Bad {
    LONG cx, cy;
    ULONG format;
    LONG width;
    bool withBits;
  };
  // In order: no width, a negative height, a run-length format, an unknown format, a stride of 8
  // where a row needs 9 bytes, and a bitmap of 2^42 bytes, far more than the 32-bit cjBits can
  // express.
  for (Bad b : {Bad{0, 1, BMF_8BPP, 0, false}, {1, -1, BMF_8BPP, 0, false}, {4, 4, BMF_4RLE, 0, false},
                {4, 4, 99, 0, false}, {3, 2, BMF_24BPP, 8, true}, {1 << 20, 1 << 20, BMF_32BPP, 0, false}}) {
    // Cleared before each attempt, so a non-zero code afterwards must come from this refusal and
    // not from an earlier one.
    SetLastError(0);
    EXPECT_EQ(Bitmap(b.cx, b.cy, b.format, 0, b.width, b.withBits ? bits : nullptr), nullptr) << b.cx << " " << b.format;
    EXPECT_NE(GetLastError(), 0u);
  }
}

TEST(EngineSurfaces, DeviceSurfaceAssociationBandingAndLocks) {
  // The entry is present but its function pointer is null, and DeviceHook gives null for it
  // further down.
  DRVFN hooks[] = {{INDEX_DrvBitBlt, nullptr}};
  DRVENABLEDATA driver{0x30101, 1, hooks};
  HDEV hdev = CreateDevice(driver);
  // Just a recognisable value to find again in dhsurf and dhpdev; the test never dereferences it.
  DHPDEV pdev = reinterpret_cast<DHPDEV>(0x1234);
  SetDevicePdev(hdev, pdev);
  HSURF device = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), {4800, 6000}, BMF_24BPP);
  ASSERT_NE(device, nullptr);
  // Three refusals: no device, a hook flag that is not accepted, and a handle that names no
  // surface. They come before the valid call, so the later check on state.hooks also shows that
  // they left no flags behind.
  EXPECT_FALSE(EngAssociateSurface(device, nullptr, HOOK_BITBLT));
  EXPECT_FALSE(EngAssociateSurface(device, hdev, 0x80000000));
  EXPECT_FALSE(EngAssociateSurface(reinterpret_cast<HSURF>(0x77), hdev, HOOK_BITBLT));
  ASSERT_TRUE(EngAssociateSurface(device, hdev, 0x4EB | HOOK_STRETCHBLTROP));
  EXPECT_TRUE(EngMarkBandingSurface(device));
  SURFOBJ* so = EngLockSurface(device);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(pdev));
  EXPECT_EQ(so->dhpdev, pdev);
  EXPECT_EQ(so->hdev, hdev);
  // A device surface has no pixel memory the engine could reach, so drawing on it must go through
  // the driver.
  EXPECT_EQ(so->pvBits, nullptr);
  // A second lock on the same surface adds to the count, and each lock needs its own unlock.
  EngLockSurface(device);
  SurfaceState state;
  ASSERT_TRUE(QuerySurface(device, state));
  EXPECT_EQ(state.hooks, 0x4EBu | HOOK_STRETCHBLTROP);
  EXPECT_TRUE(state.banding);
  EXPECT_EQ(state.locks, 2);
  EngUnlockSurface(so);
  EngUnlockSurface(so);
  EngUnlockSurface(so);  // one unlock too many changes nothing
  ASSERT_TRUE(QuerySurface(device, state));
  EXPECT_EQ(state.locks, 0);
  EXPECT_TRUE(EngDeleteSurface(device));
  // The handle is dead after the first deletion: deleting it again fails and locking it gives
  // null.
  EXPECT_FALSE(EngDeleteSurface(device));
  EXPECT_EQ(EngLockSurface(device), nullptr);
  EXPECT_EQ(DeviceHook(hdev, INDEX_DrvBitBlt), nullptr);
  DeleteDevice(hdev);
}

TEST(EngineSurfaces, InjectedCreationFailureHitsTheCountedCall) {
  size_t before = LiveSurfaceCount();
  // The count starts here and covers bitmaps and device surfaces alike, so the second creation
  // fails whatever its kind. It fires once: the third creation succeeds again.
  FailSurfaceCreationAt(2);
  HSURF first = Bitmap(4, 4, BMF_8BPP);
  HSURF second = EngCreateDeviceSurface(nullptr, {4, 4}, BMF_8BPP);
  HSURF third = Bitmap(4, 4, BMF_8BPP);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_NE(third, nullptr);
  EngDeleteSurface(first);
  EngDeleteSurface(third);
  // The failed creation must not be counted as a live surface.
  EXPECT_EQ(LiveSurfaceCount(), before);
}

TEST(EnginePalettes, CreateQueryDelete) {
  size_t before = LivePaletteCount();
  ULONG mono[2] = {0x000000, 0xFFFFFF};
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 2, mono, 0, 0, 0);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  // The masks describe 16-bit pixels with 5 bits of red, 6 of green and 5 of blue.
  HPALETTE fields = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  ASSERT_TRUE(indexed && bgr && fields);
  EXPECT_EQ(LivePaletteCount(), before + 3);
  PaletteInfo info;
  ASSERT_TRUE(QueryPalette(indexed, info));
  EXPECT_EQ(info.colors, (std::vector<ULONG>{0x000000, 0xFFFFFF}));
  ASSERT_TRUE(QueryPalette(fields, info));
  EXPECT_EQ(info.green, 0x07E0u);
  // Refused in turn: an indexed palette with no entries, one with no colour table, bit fields
  // without a red mask, and an unknown mode.
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, mono, 0, 0, 0), nullptr);
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 2, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0, 0x07E0, 0x001F), nullptr);
  EXPECT_EQ(EngCreatePalette(0x40, 0, nullptr, 0, 0, 0), nullptr);
  for (HPALETTE p : {indexed, bgr, fields}) EXPECT_TRUE(EngDeletePalette(p));
  // The handle was deleted in the loop above, so a second deletion has to fail and leave the count
  // alone.
  EXPECT_FALSE(EngDeletePalette(bgr));
  EXPECT_EQ(LivePaletteCount(), before);
}

TEST(EngineRecorder, KeepsTheOrderOfCalls) {
  StartRecording();
  HSURF s = Bitmap(1, 1, BMF_8BPP);
  SURFOBJ* so = EngLockSurface(s);
  // Names added by hand go into the same list as the engine's own calls, which lets a test check
  // how driver and engine calls interleave.
  Record("DrvSomething");
  EngUnlockSurface(so);
  EngDeleteSurface(s);
  EXPECT_EQ(TakeRecording(), (std::vector<std::string>{"EngCreateBitmap", "EngLockSurface", "DrvSomething",
                                                       "EngUnlockSurface", "EngDeleteSurface"}));
  // Taking the recording also ends it, so this name is dropped.
  Record("after");
  EXPECT_TRUE(TakeRecording().empty());
}

}  // namespace
}  // namespace zunt::engine

// zuntgr.dll loaded by name on the sample printer: the exports, the hook table and the
// life of a PDEV, as GDI drives them.
#include "support/machine_fixture.h"
#include "support/sample_printer.h"

#include "engine/engine.h"
#include "windows.h"
#include "winspool.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <tuple>

namespace {


template <class F, class P>
F As(P pfn) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(pfn));
}

std::string SampleDescription() { return zunt::test::SampleDescriptionText(); }

class GraphicsLibraryTest : public zunt::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(zunt::test::InstallSamplePrinter(SampleDescription(), &printer_));
    module_ = LoadLibraryW(u"zuntgr.dll");
    ASSERT_NE(module_, nullptr);
    query_ = As<PFN_DrvQueryDriverInfo>(GetProcAddress(module_, "DrvQueryDriverInfo"));
    enable_ = As<PFN_DrvEnableDriver>(GetProcAddress(module_, "DrvEnableDriver"));
    ASSERT_TRUE(query_ && enable_);
    ASSERT_NE(GetProcAddress(module_, "DrvDisableDriver"), nullptr);
    ASSERT_TRUE(enable_(0x30101, sizeof(driver_), &driver_));
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    if (printer_) ClosePrinter(printer_);
  }
  PFN HookOf(ULONG index) const {
    for (ULONG i = 0; i < driver_.c; ++i)
      if (driver_.pdrvfn[i].iFunc == index) return driver_.pdrvfn[i].pfn;
    return nullptr;
  }
  DHPDEV EnablePdev(DEVMODEW* devmode, GDIINFO* gdi, DEVINFO* dev) {
    return As<PFN_DrvEnablePDEV>(HookOf(INDEX_DrvEnablePDEV))(devmode, nullptr, 0, nullptr, sizeof(GDIINFO),
                                                        reinterpret_cast<ULONG*>(gdi), sizeof(DEVINFO), dev,
                                                        nullptr, nullptr, printer_);
  }

  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;
  PFN_DrvQueryDriverInfo query_ = nullptr;
  PFN_DrvEnableDriver enable_ = nullptr;
  DRVENABLEDATA driver_{};
};

TEST_F(GraphicsLibraryTest, QueryDriverInfo) {
  DWORD value = 0, needed = 0;
  ASSERT_TRUE(query_(DRVQUERY_USERMODE, &value, sizeof(value), &needed));
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(needed, 4u);
  needed = 0;
  EXPECT_FALSE(query_(DRVQUERY_USERMODE, &value, 3, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, 4u);
  EXPECT_FALSE(query_(2, &value, sizeof(value), &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(GraphicsLibraryTest, EnableDriverGivesThirtyHooksInOrder) {
  EXPECT_EQ(driver_.iDriverVersion, 0x30101u);
  ASSERT_EQ(driver_.c, 30u);
  const ULONG order[] = {
      INDEX_DrvEnablePDEV,       INDEX_DrvDisablePDEV,       INDEX_DrvCompletePDEV,
      INDEX_DrvResetPDEV,        INDEX_DrvEnableSurface,     INDEX_DrvDisableSurface,
      INDEX_DrvStartPage,        INDEX_DrvSendPage,          INDEX_DrvStartDoc,
      INDEX_DrvEndDoc,           INDEX_DrvStartBanding,      INDEX_DrvNextBand,
      INDEX_DrvBitBlt,           INDEX_DrvStretchBlt,        INDEX_DrvStrokePath,
      INDEX_DrvFillPath,         INDEX_DrvStrokeAndFillPath, INDEX_DrvRealizeBrush,
      INDEX_DrvEscape,           INDEX_DrvGetGlyphMode,      INDEX_DrvDitherColor,
      INDEX_DrvCopyBits,         INDEX_DrvQueryFont,         INDEX_DrvQueryFontData,
      INDEX_DrvQueryFontTree,    INDEX_DrvIcmCreateColorTransform, INDEX_DrvIcmDeleteColorTransform,
      INDEX_DrvStretchBltROP,    INDEX_DrvQueryAdvanceWidths, INDEX_DrvTextOut};
  for (ULONG i = 0; i < 30; ++i) {
    EXPECT_EQ(driver_.pdrvfn[i].iFunc, order[i]) << i;
    EXPECT_NE(driver_.pdrvfn[i].pfn, nullptr) << i;
  }
  DRVENABLEDATA other{};
  EXPECT_FALSE(enable_(0x2FFFF, sizeof(other), &other));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_DRIVER_LEVEL));
  EXPECT_FALSE(enable_(0x30000, 15, &other));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(other.c, 0u);
  // A second enable answers the same table.
  ASSERT_TRUE(enable_(0x30000, sizeof(other), &other));
  EXPECT_EQ(other.pdrvfn, driver_.pdrvfn);
}

// The DC's device mode is merged into the PDEV's settings: an application's public
// fields alone (no private part) choose the resolution and the orientation.
TEST_F(GraphicsLibraryTest, PdevTakesTheDcsDeviceMode) {
  struct Case {
    short quality, orientation;
    ULONG dpi;
    bool wider;  // the page is wider than it is long
  };
  for (const Case c : {Case{300, DMORIENT_PORTRAIT, 300, false}, Case{600, DMORIENT_LANDSCAPE, 600, true}}) {
    SCOPED_TRACE(c.quality);
    DEVMODEW devmode{};
    std::memcpy(devmode.dmDeviceName, u"ZUNT Sample", sizeof(u"ZUNT Sample"));
    devmode.dmSpecVersion = 0x401;
    devmode.dmSize = sizeof(DEVMODEW);
    devmode.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION | DM_ORIENTATION;
    devmode.dmPrintQuality = c.quality;
    devmode.dmYResolution = c.quality;
    devmode.dmOrientation = c.orientation;
    GDIINFO gdi{};
    DEVINFO dev{};
    DHPDEV pdev = EnablePdev(&devmode, &gdi, &dev);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(gdi.ulLogPixelsX, c.dpi);
    EXPECT_EQ(gdi.ulHorzRes > gdi.ulVertRes, c.wider);
    As<PFN_DrvDisablePDEV>(HookOf(INDEX_DrvDisablePDEV))(pdev);
  }
}

TEST_F(GraphicsLibraryTest, PdevLifeLeavesNothingBehind) {
  size_t surfaces = zunt::engine::LiveSurfaceCount(), palettes = zunt::engine::LivePaletteCount();
  GDIINFO gdi{};
  DEVINFO dev{};
  DHPDEV pdev = EnablePdev(nullptr, &gdi, &dev);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(gdi.ulVersion, 0x500u);
  EXPECT_GT(gdi.ulLogPixelsX, 0u);
  EXPECT_EQ(gdi.ulLogPixelsX, 600u);  // the sample's record leaves the resolution to the default
  EXPECT_NE(dev.hpalDefault, nullptr);
  EXPECT_EQ(dev.cFonts, 0u);
  EXPECT_EQ(zunt::engine::LivePaletteCount(), palettes + 1);

  HDEV hdev = zunt::engine::CreateDevice(driver_);
  zunt::engine::SetDevicePdev(hdev, pdev);
  As<PFN_DrvCompletePDEV>(HookOf(INDEX_DrvCompletePDEV))(pdev, hdev);
  HSURF surface = As<PFN_DrvEnableSurface>(HookOf(INDEX_DrvEnableSurface))(pdev);
  if (surface) {  // vector mode: a device surface of the printable size with the vector hooks
    zunt::engine::SurfaceState state;
    ASSERT_TRUE(zunt::engine::QuerySurface(surface, state));
    EXPECT_EQ(state.hdev, hdev);
    EXPECT_EQ(state.hooks & 0x4EBu, 0x4EBu);
    SURFOBJ* so = EngLockSurface(surface);
    EXPECT_EQ(so->iType, STYPE_DEVICE);
    EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(pdev));
    EXPECT_EQ(so->sizlBitmap.cx, static_cast<LONG>(gdi.ulHorzRes));
    EngUnlockSurface(so);
    As<PFN_DrvDisableSurface>(HookOf(INDEX_DrvDisableSurface))(pdev);
  }
  // A reset before the document starts changes nothing.
  GDIINFO gdi2{};
  DEVINFO dev2{};
  DHPDEV second = EnablePdev(nullptr, &gdi2, &dev2);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(As<PFN_DrvResetPDEV>(HookOf(INDEX_DrvResetPDEV))(pdev, second));
  As<PFN_DrvDisablePDEV>(HookOf(INDEX_DrvDisablePDEV))(second);

  As<PFN_DrvDisablePDEV>(HookOf(INDEX_DrvDisablePDEV))(pdev);
  EXPECT_EQ(zunt::engine::LiveSurfaceCount(), surfaces);
  EXPECT_EQ(zunt::engine::LivePaletteCount(), palettes);
  zunt::engine::DeleteDevice(hdev);
}

TEST_F(GraphicsLibraryTest, DriverDirectoryJoinsThePathOnce) {
  SetEnvironmentVariableW(u"PATH", u"C:\\Tools");
  for (int i = 0; i < 2; ++i) {
    GDIINFO gdi{};
    DEVINFO dev{};
    DHPDEV pdev = EnablePdev(nullptr, &gdi, &dev);
    ASSERT_NE(pdev, nullptr);
    As<PFN_DrvDisablePDEV>(HookOf(INDEX_DrvDisablePDEV))(pdev);
  }
  WCHAR path[512] = {};
  GetEnvironmentVariableW(u"PATH", path, 512);
  EXPECT_EQ(std::u16string(path), u"C:\\Tools;C:\\Windows\\System32\\spool\\drivers\\x64\\3");
}

TEST_F(GraphicsLibraryTest, BadPdevIsRefusedByEveryHookThatChecks) {
  std::vector<BYTE> junk(4096, 0x13);
  auto bad = reinterpret_cast<DHPDEV>(junk.data());
  SetLastError(0);
  EXPECT_FALSE(As<PFN_DrvResetPDEV>(HookOf(INDEX_DrvResetPDEV))(bad, bad));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(As<PFN_DrvEnableSurface>(HookOf(INDEX_DrvEnableSurface))(bad), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  As<PFN_DrvDisablePDEV>(HookOf(INDEX_DrvDisablePDEV))(nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SURFOBJ so{};
  so.dhpdev = bad;
  SetLastError(0);
  EXPECT_FALSE(As<PFN_DrvStartPage>(HookOf(INDEX_DrvStartPage))(&so));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(GraphicsLibraryTest, FailedPaletteFailsTheEnableAndLeavesNothing) {
  size_t palettes = zunt::engine::LivePaletteCount();
  GDIINFO gdi{};
  DEVINFO dev{};
  zunt::engine::FailPaletteCreationAt(1);
  EXPECT_EQ(EnablePdev(nullptr, &gdi, &dev), nullptr);
  EXPECT_EQ(zunt::engine::LivePaletteCount(), palettes);
  // A printer no context can be opened for.
  HANDLE saved = printer_;
  printer_ = nullptr;
  EXPECT_EQ(EnablePdev(nullptr, &gdi, &dev), nullptr);
  printer_ = saved;
  EXPECT_EQ(zunt::engine::LivePaletteCount(), palettes);
  // The next one works again.
  DHPDEV pdev = EnablePdev(nullptr, &gdi, &dev);
  ASSERT_NE(pdev, nullptr);
  As<PFN_DrvDisablePDEV>(HookOf(INDEX_DrvDisablePDEV))(pdev);
}

// Every global allocation DrvEnablePDEV makes fails once, in turn, until a run makes
// fewer allocations than the switch waits for. A failed enable answers null; a run that
// lives with its failure (the driver directory or the filter list are optional) is
// disabled again. Either way nothing stays: no global block, surface, palette or path.
// A raw-forcing filter plug-in beside the driver makes the filter list allocate too.
TEST_F(GraphicsLibraryTest, EveryFailedAllocationOfTheEnableLeavesNothing) {
  const std::u16string plugIni = std::u16string(zunt::test::kDriverDirectory) + u"ZUNTPLUG.ini";
  for (auto [section, key, value] : {std::tuple{u"iZUNTFilter", u"Count", u"1"},
                                     {u"iZUNTFilter", u"PluginID0", u"tavik.pdfout"},
                                     {u"tavik.pdfout", u"Name", u"PDF output"},
                                     {u"tavik.pdfout", u"InstallPath", u"zuntpdfo.dll"},
                                     {u"tavik.pdfout", u"ForceRAW", u"1"}})
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, plugIni.c_str()));

  // A device mode of the public part alone, so that the PDEV's copy of it is allocated too.
  DEVMODEW public_{};
  public_.dmSpecVersion = 0x401;
  public_.dmSize = sizeof(DEVMODEW);
  DEVMODEW* devmode = &public_;

  // Two PDEVs at once warm the caches the context and description keep for the process
  // and fill both context slots, so that a context made anew by a failed run only takes
  // the place of a parked one; the clock stands still so that none goes stale meanwhile.
  ZuntSetTickCountOverride(1000000);
  GDIINFO gdi{};
  DEVINFO dev{};
  DHPDEV warm = EnablePdev(devmode, &gdi, &dev);
  DHPDEV warm2 = EnablePdev(devmode, &gdi, &dev);
  ASSERT_TRUE(warm && warm2);
  EXPECT_EQ(dev.flGraphicsCaps & GCAPS_DONTJOURNAL, static_cast<FLONG>(GCAPS_DONTJOURNAL)) << "the filter forces raw";
  As<PFN_DrvDisablePDEV>(HookOf(INDEX_DrvDisablePDEV))(warm);
  As<PFN_DrvDisablePDEV>(HookOf(INDEX_DrvDisablePDEV))(warm2);
  const SIZE_T blocks = ZuntLiveAllocationCount();
  const size_t surfaces = zunt::engine::LiveSurfaceCount(), palettes = zunt::engine::LivePaletteCount(),
               paths = zunt::engine::LivePathCount();

  unsigned failedEnables = 0;
  DWORD n = 1;
  for (;; ++n) {
    ASSERT_LT(n, 100000u) << "the enable never ran out of allocations";
    ZuntFailAllocationAt(n);
    DHPDEV pdev = EnablePdev(devmode, &gdi, &dev);
    const bool reached = ZuntFailAllocationAt(0) == 0;
    if (pdev)
      As<PFN_DrvDisablePDEV>(HookOf(INDEX_DrvDisablePDEV))(pdev);
    else
      ++failedEnables;
    EXPECT_EQ(ZuntLiveAllocationCount(), blocks) << "allocation " << n;
    EXPECT_EQ(zunt::engine::LiveSurfaceCount(), surfaces) << "allocation " << n;
    EXPECT_EQ(zunt::engine::LivePaletteCount(), palettes) << "allocation " << n;
    EXPECT_EQ(zunt::engine::LivePathCount(), paths) << "allocation " << n;
    if (n == 1) {
      EXPECT_EQ(pdev, nullptr) << "the pool itself";
    }
    if (!reached) {
      EXPECT_NE(pdev, nullptr) << "a run without a failure";
      break;
    }
  }
  EXPECT_GE(failedEnables, 3u) << "pool, PDEV, device-mode copy and clip cache each fail the enable";
  // The library works on after all that.
  DHPDEV pdev = EnablePdev(devmode, &gdi, &dev);
  ASSERT_NE(pdev, nullptr);
  As<PFN_DrvDisablePDEV>(HookOf(INDEX_DrvDisablePDEV))(pdev);
  EXPECT_EQ(ZuntLiveAllocationCount(), blocks);
  ZuntSetTickCountOverride(-1);
}

// Global allocations a call makes (freed or not), through the count switch.
template <class Call>
DWORD AllocationsOf(Call call) {
  constexpr DWORD kFar = 1u << 30;
  ZuntFailAllocationAt(kFar);
  call();
  return kFar - ZuntFailAllocationAt(0);
}

// With the context parked in the cache, a PDEV's life leaves every global block as it
// found it. The process state is set up once, at attach: a second DrvEnableDriver frees
// no parked context and no cache, so the next PDEV costs what the one before it cost.
TEST_F(GraphicsLibraryTest, DisableFreesEveryBlockAndASecondEnableDriverKeepsTheCache) {
  ZuntSetTickCountOverride(1000000);
  auto enableAndDisable = [&] {
    GDIINFO gdi{};
    DEVINFO dev{};
    DHPDEV pdev = EnablePdev(nullptr, &gdi, &dev);
    ASSERT_NE(pdev, nullptr);
    As<PFN_DrvDisablePDEV>(HookOf(INDEX_DrvDisablePDEV))(pdev);
  };
  enableAndDisable();  // the context is parked in the cache
  const SIZE_T blocks = ZuntLiveAllocationCount();
  const DWORD warm = AllocationsOf(enableAndDisable);
  EXPECT_GT(warm, 2u);
  EXPECT_EQ(ZuntLiveAllocationCount(), blocks);
  DRVENABLEDATA again{};
  ASSERT_TRUE(enable_(0x30101, sizeof(again), &again));
  EXPECT_EQ(ZuntLiveAllocationCount(), blocks);
  EXPECT_EQ(AllocationsOf(enableAndDisable), warm);
  EXPECT_EQ(ZuntLiveAllocationCount(), blocks);
  ZuntSetTickCountOverride(-1);
}

}  // namespace

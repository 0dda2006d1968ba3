// A small DDI driver for the harness's own tests: thirty hooks with the plainest
// behaviour. Raster mode draws through the engine into 32-row bands of a 100 x 70 page and
// composes the page from them; vector mode takes fills and strokes on a device surface
// and leaves path fills to the engine.
#include "engine/engine.h"
#include "raster/blit.h"
#include "windows.h"

#include <cstring>
#include <new>

// Stands in for a printer driver, so that a test can see which calls reach it and what they draw.
// DrvEnableDriver hands out the hook table, EnablePdev allocates a TestPdev whose pointer serves
// as the DHPDEV, and the hooks that need state recover it through Of. The mode is fixed when the
// PDEV is enabled, so TestDriverSetRaster has to run before that. CompletePdev must precede
// EnableSurface, which needs the engine's HDEV. Findings live in globals, so they can still be
// read once a PDEV is gone.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Bands start at rows 0, 32 and 64. The third would end at row 96, so just its first 6 rows belong
// to the 70-row page.
constexpr LONG kPageWidth = 100, kPageLength = 70, kBandRows = 32;
constexpr ULONG kMagic = 0x7E57D12B;

struct TestPdev {
  ULONG magic = kMagic;
  HDEV hdev = nullptr;
  HSURF surface = nullptr;
  HPALETTE palette = nullptr;
  bool raster = false;
};

// Copied into each PDEV by EnablePdev; a change leaves PDEVs already enabled in their old mode.
bool g_raster = false;
// Starts with all bits set, so that a job ended with flags 0 can be told from no DrvEndDoc call at
// all.
FLONG g_lastEndDoc = 0xFFFFFFFF;
ULONG g_vectorBlits = 0;
// Owned here, not by a PDEV: StartBanding replaces it, and it stays readable after the job until
// the module is detached.
zunt::raster::Bitmap* g_page = nullptr;

// Gives null for a null handle or a wrong magic, which the hooks turn into their own failure
// value.
TestPdev* Of(DHPDEV d) {
  auto* p = reinterpret_cast<TestPdev*>(d);
  return p && p->magic == kMagic ? p : nullptr;
}
TestPdev* Of(SURFOBJ* so) { return so ? Of(so->dhpdev) : nullptr; }

template <class F>
PFN Hook(F f) {
  // The hooks differ in signature while the table holds one generic PFN, so a caller must cast
  // back to the type that belongs to the index.
  return reinterpret_cast<PFN>(reinterpret_cast<void*>(f));
}

DHPDEV WINAPI EnablePdev(DEVMODEW*, LPWSTR, ULONG cPat, HSURF* patterns, ULONG cjCaps, ULONG* caps, ULONG cjDev,
                         DEVINFO* dev, HDEV, LPWSTR, HANDLE) {
  auto* p = new (std::nothrow) TestPdev();
  if (!p) return nullptr;
  p->raster = g_raster;
  GDIINFO g{};
  g.ulVersion = 0x500;
  g.ulHorzRes = kPageWidth;
  g.ulVertRes = kPageLength;
  g.ulLogPixelsX = g.ulLogPixelsY = 600;
  g.ulHTPatternSize = HT_PATSIZE_8x8_M;
  // The copy stops at the caller's size, so a shorter structure is not overrun; fields not set
  // above go out as zero.
  std::memcpy(caps, &g, std::min<size_t>(cjCaps, sizeof(g)));
  DEVINFO d{};
  // The PDEV owns this palette until DisablePdev. If it can't be made, the PDEV is freed here,
  // since the caller gets no handle to release it with.
  p->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  if (!p->palette) {
    delete p;
    return nullptr;
  }
  d.hpalDefault = p->palette;
  // Vector mode announces curves and both fill rules, although FillPath then refuses, which makes
  // the engine break the path down.
  d.flGraphicsCaps = p->raster ? GCAPS_HALFTONE : (GCAPS_BEZIERS | GCAPS_WINDINGFILL | GCAPS_ALTERNATEFILL);
  std::memcpy(dev, &d, std::min<size_t>(cjDev, sizeof(d)));
  for (ULONG i = 0; i < cPat; ++i) patterns[i] = nullptr;
  return reinterpret_cast<DHPDEV>(p);
}

VOID WINAPI CompletePdev(DHPDEV d, HDEV hdev) {
  // EnablePdev ignores its own HDEV argument; the handle kept here is the one EnableSurface
  // associates the surface with.
  if (TestPdev* p = Of(d)) p->hdev = hdev;
}

VOID WINAPI DisablePdev(DHPDEV d) {
  TestPdev* p = Of(d);
  if (!p) return;
  // The palette goes first because its handle is stored in the block being freed. The surface is
  // not released here, so DisableSurface has to come before.
  EngDeletePalette(p->palette);
  p->magic = 0;
  delete p;
}

BOOL WINAPI ResetPdev(DHPDEV from, DHPDEV to) { return Of(from) && Of(to); }

HSURF WINAPI EnableSurface(DHPDEV d) {
  TestPdev* p = Of(d);
  if (!p) return nullptr;
  if (p->raster) {
    // Stride 0 and null bits leave the row size and the pixel memory to the engine. The bitmap is
    // one band high and is reused for each band.
    p->surface = reinterpret_cast<HSURF>(EngCreateBitmap({kPageWidth, kBandRows}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    if (!p->surface) return nullptr;
    EngMarkBandingSurface(p->surface);
    // Drawing calls not hooked here are rendered by the engine straight into the bitmap. On
    // failure the handle stays in the PDEV, where DisableSurface can still delete it.
    if (!EngAssociateSurface(p->surface, p->hdev, HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT)) return nullptr;
  } else {
    // A device surface has no pixels for the engine to write, so output arrives through the hooks.
    p->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), {kPageWidth, kPageLength}, BMF_24BPP);
    if (!p->surface) return nullptr;
    if (!EngAssociateSurface(p->surface, p->hdev, 0x4EB | HOOK_STRETCHBLTROP)) return nullptr;
  }
  return p->surface;
}

VOID WINAPI DisableSurface(DHPDEV d) {
  TestPdev* p = Of(d);
  // The handle is cleared after deletion, so a second call does nothing.
  if (!p || !p->surface) return;
  EngDeleteSurface(p->surface);
  p->surface = nullptr;
}

BOOL WINAPI StartPage(SURFOBJ* so) { return Of(so) != nullptr; }
BOOL WINAPI SendPage(SURFOBJ* so) { return Of(so) != nullptr; }
BOOL WINAPI StartDoc(SURFOBJ* so, LPWSTR, DWORD) { return Of(so) != nullptr; }
BOOL WINAPI EndDoc(SURFOBJ* so, FLONG fl) {
  // Stored before the surface check, so the flags are recorded even when the call returns FALSE.
  g_lastEndDoc = fl;
  return Of(so) != nullptr;
}

// Begins a page at origin (0, 0): drops the previous composed page, allocates a new one and
// whitens the band before anything is drawn.
BOOL WINAPI StartBanding(SURFOBJ* so, POINTL* origin) {
  if (!Of(so)) return FALSE;
  *origin = {0, 0};
  delete g_page;
  g_page = new zunt::raster::Bitmap(zunt::raster::Format::Bpp24, kPageWidth, kPageLength);
  RECTL all{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
  return EngEraseSurface(so, &all, 0xFFFFFF);
}

// On entry origin is the position of the band just drawn, on return that of the next one. It runs
// 0, 32, 64; then 64 + 32 = 96 is past 70, and (-1, -1) ends the page after three calls.
BOOL WINAPI NextBand(SURFOBJ* so, POINTL* origin) {
  if (!Of(so) || !g_page) return FALSE;
  // The band goes into the page at its origin.
  zunt::raster::Surface band = zunt::engine::PixelsOf(so);
  zunt::raster::Blit copy;
  copy.dest = {origin->x, origin->y, origin->x + band.width, origin->y + band.height};
  copy.source = &band;
  zunt::raster::BitBlt(g_page->View(), copy);
  *origin = origin->y + band.height >= kPageLength ? POINTL{-1, -1} : POINTL{0, origin->y + band.height};
  // The same bitmap serves the next band, so without this erase the old drawing would show up
  // again further down the page.
  RECTL all{0, 0, band.width, band.height};
  return EngEraseSurface(so, &all, 0xFFFFFF);
}

BOOL WINAPI BitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* rect, POINTL* srcPt,
                   POINTL* maskPt, BRUSHOBJ* brush, POINTL* brushPt, ROP4 rop4) {
  TestPdev* p = Of(trg);
  if (!p) return FALSE;
  if (p->raster) return EngBitBlt(trg, src, mask, clip, xlo, rect, srcPt, maskPt, brush, brushPt, rop4);
  // Nothing is drawn in vector mode; the call is just counted, including the spans the engine
  // makes from a refused path fill.
  ++g_vectorBlits;
  return TRUE;
}

BOOL WINAPI StretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, COLORADJUSTMENT* ca,
                       POINTL* ht, RECTL* dr, RECTL* sr, POINTL* mp, ULONG mode) {
  return Of(dst) && EngStretchBlt(dst, src, mask, clip, xlo, ca, ht, dr, sr, mp, mode);
}
BOOL WINAPI StretchBltRop(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, COLORADJUSTMENT* ca,
                          POINTL* ht, RECTL* dr, RECTL* sr, POINTL* mp, ULONG mode, BRUSHOBJ* bo, DWORD rop4) {
  return Of(dst) && EngStretchBltROP(dst, src, mask, clip, xlo, ca, ht, dr, sr, mp, mode, bo, rop4);
}
// Reports success without copying a pixel.
BOOL WINAPI CopyBits(SURFOBJ* dst, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) { return Of(dst) != nullptr; }
BOOL WINAPI StrokePath(SURFOBJ* so, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  return Of(so) != nullptr;
}
// Path fills go back to the engine.
BOOL WINAPI FillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) { return FALSE; }
BOOL WINAPI StrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX,
                              FLONG) {
  return FALSE;
}
BOOL WINAPI RealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return FALSE; }
// Answers 1 to any escape code while the surface has a live PDEV, without reading the input or
// filling the output.
ULONG WINAPI Escape(SURFOBJ* so, ULONG, ULONG, PVOID, ULONG, PVOID) { return Of(so) ? 1 : 0; }
ULONG WINAPI GetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }
// Declines to supply a dither pattern, leaving the engine to use a solid colour.
ULONG WINAPI DitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_SOLID; }
// This and the other font queries report no data, as the driver has no fonts of its own.
PIFIMETRICS WINAPI QueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*) { return nullptr; }
LONG WINAPI QueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) { return -1; }
PVOID WINAPI QueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) { return nullptr; }
HANDLE WINAPI IcmCreate(DHPDEV, LPLOGCOLORSPACEW, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD) { return nullptr; }
BOOL WINAPI IcmDelete(DHPDEV, HANDLE) { return FALSE; }
BOOL WINAPI QueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) { return FALSE; }
// Text goes to the engine on bands and is taken as it is on the device surface.
BOOL WINAPI TextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
                    BRUSHOBJ* back, POINTL* origin, MIX mix) {
  TestPdev* p = Of(so);
  if (!p) return FALSE;
  return p->raster ? EngTextOut(so, str, font, clip, extra, opaque, fore, back, origin, mix) : TRUE;
}

// Each entry carries its index, so the order is free, but the number of entries must agree with
// the count set in DrvEnableDriver.
const DRVFN kHooks[] = {
    {INDEX_DrvEnablePDEV, Hook(&EnablePdev)},
    {INDEX_DrvDisablePDEV, Hook(&DisablePdev)},
    {INDEX_DrvCompletePDEV, Hook(&CompletePdev)},
    {INDEX_DrvResetPDEV, Hook(&ResetPdev)},
    {INDEX_DrvEnableSurface, Hook(&EnableSurface)},
    {INDEX_DrvDisableSurface, Hook(&DisableSurface)},
    {INDEX_DrvStartPage, Hook(&StartPage)},
    {INDEX_DrvSendPage, Hook(&SendPage)},
    {INDEX_DrvStartDoc, Hook(&StartDoc)},
    {INDEX_DrvEndDoc, Hook(&EndDoc)},
    {INDEX_DrvStartBanding, Hook(&StartBanding)},
    {INDEX_DrvNextBand, Hook(&NextBand)},
    {INDEX_DrvBitBlt, Hook(&BitBlt)},
    {INDEX_DrvStretchBlt, Hook(&StretchBlt)},
    {INDEX_DrvStrokePath, Hook(&StrokePath)},
    {INDEX_DrvFillPath, Hook(&FillPath)},
    {INDEX_DrvStrokeAndFillPath, Hook(&StrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, Hook(&RealizeBrush)},
    {INDEX_DrvEscape, Hook(&Escape)},
    {INDEX_DrvGetGlyphMode, Hook(&GetGlyphMode)},
    {INDEX_DrvDitherColor, Hook(&DitherColor)},
    {INDEX_DrvCopyBits, Hook(&CopyBits)},
    {INDEX_DrvQueryFont, Hook(&QueryFont)},
    {INDEX_DrvQueryFontData, Hook(&QueryFontData)},
    {INDEX_DrvQueryFontTree, Hook(&QueryFontTree)},
    {INDEX_DrvIcmCreateColorTransform, Hook(&IcmCreate)},
    {INDEX_DrvIcmDeleteColorTransform, Hook(&IcmDelete)},
    {INDEX_DrvStretchBltROP, Hook(&StretchBltRop)},
    {INDEX_DrvQueryAdvanceWidths, Hook(&QueryAdvanceWidths)},
    {INDEX_DrvTextOut, Hook(&TextOut)},
};

}  // namespace

EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == 0) {  // detach
    delete g_page;
    g_page = nullptr;
  }
  return TRUE;
}

EXPORT BOOL WINAPI DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  if (mode != DRVQUERY_USERMODE) return FALSE;
  // Set before the buffer check, so a first call with a null buffer returns FALSE yet learns the
  // size of 4 bytes.
  if (needed) *needed = 4;
  if (!buffer || size < 4) return FALSE;
  *static_cast<DWORD*>(buffer) = 1;
  return TRUE;
}

EXPORT BOOL WINAPI DrvEnableDriver(ULONG, ULONG cj, DRVENABLEDATA* data) {
  if (cj < sizeof(DRVENABLEDATA)) return FALSE;
  data->iDriverVersion = DDI_DRIVER_VERSION_NT5_01;
  data->c = 30;
  // The engine receives a pointer to the static table, which stays valid while the module is
  // loaded; the cast is there because the field is not const.
  data->pdrvfn = const_cast<DRVFN*>(kHooks);
  return TRUE;
}

EXPORT VOID WINAPI DrvDisableDriver() {}

// The test's controls and findings.
EXPORT VOID TestDriverSetRaster(BOOL raster) { g_raster = raster; }
EXPORT FLONG TestDriverLastEndDoc() { return g_lastEndDoc; }
// Runs on across jobs and PDEVs without a reset, so compare the values before and after a job.
EXPORT ULONG TestDriverVectorBlits() { return g_vectorBlits; }
// The last raster page composed from its bands (0x00RRGGBB); -1 outside or without one.
EXPORT LONG TestDriverPagePixel(LONG x, LONG y) {
  if (!g_page || x < 0 || y < 0 || x >= kPageWidth || y >= kPageLength) return -1;
  return static_cast<LONG>(zunt::raster::ReadPixel(g_page->View(), x, y));
}

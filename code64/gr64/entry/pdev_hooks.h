// The thirty DDI hooks of the library, as DrvEnableDriver hands them to GDI, and the
// PDEV services they share.
#pragma once

#include "entry/pdev.h"

// The driver directory of `printer` into `buffer` (MAX_PATH characters), added to the
// process's PATH; with `withLibrary`, the spool library's full path instead.
BOOL GetDriverDirectory(Pdev* pdev, HANDLE printer, WCHAR* buffer, BOOL withLibrary);
// Reads the job's settings from the PDEV's context into its fields, with the decisions
// taken there (0 dpi is 600, passthrough is vector, the colour-process override, the
// image-reduction flag) and the output filter list.
void PdevReadSettings(Pdev* pdev);
// Frees the PDEV and everything it owns.
void PdevDisable(Pdev* pdev);

extern "C" {
// The handle returned is the Pdev pointer itself, which GDI passes back to the other hooks. Null
// means the creation failed and everything built up to then has been freed. `pdm` may be null; the
// PDEV then keeps no device mode copy.
DHPDEV WINAPI DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                            ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                            HANDLE hDriver);
// Stores the `hdev` that the surface code passes to EngAssociateSurface, so it has to run before
// DrvEnableSurface.
VOID WINAPI DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
// A handle that fails PdevIsValid sets ERROR_INVALID_PARAMETER and nothing is freed.
VOID WINAPI DrvDisablePDEV(DHPDEV dhpdev);
// Moves a started document from the old PDEV to the new one. The old PDEV is disabled separately,
// so whatever the new one needs must be copied out of the old pool or detached from the old PDEV
// here.
BOOL WINAPI DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
HSURF WINAPI DrvEnableSurface(DHPDEV dhpdev);
// Clears the stored handle after deleting the surface, so a second call does nothing.
VOID WINAPI DrvDisableSurface(DHPDEV dhpdev);
BOOL WINAPI DrvStartPage(SURFOBJ* pso);
BOOL WINAPI DrvSendPage(SURFOBJ* pso);
BOOL WINAPI DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL WINAPI DrvEndDoc(SURFOBJ* pso, FLONG fl);
// Banding applies to raster mode only, where the band bitmap was marked with
// EngMarkBandingSurface; GDI then asks for bands with DrvNextBand instead of ending the page with
// DrvSendPage.
BOOL WINAPI DrvStartBanding(SURFOBJ* pso, POINTL* pptl);
BOOL WINAPI DrvNextBand(SURFOBJ* pso, POINTL* pptl);
// Hooked on both kinds of surface, as are DrvStretchBlt and DrvTextOut.
BOOL WINAPI DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL WINAPI DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                          ULONG iMode);
// The three path hooks and DrvCopyBits are associated with the vector surface only; in raster mode
// GDI draws these itself into the band bitmap.
BOOL WINAPI DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                          LINEATTRS* plineattrs, MIX mix);
BOOL WINAPI DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                        FLONG flOptions);
BOOL WINAPI DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                 LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                 FLONG flOptions);
BOOL WINAPI DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                            XLATEOBJ* pxlo, ULONG iHatch);
ULONG WINAPI DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
ULONG WINAPI DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
ULONG WINAPI DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
BOOL WINAPI DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                        POINTL* pptlSrc);
PIFIMETRICS WINAPI DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
LONG WINAPI DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                             ULONG cjSize);
PVOID WINAPI DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
HANDLE WINAPI DrvIcmCreateColorTransform(DHPDEV dhpdev, LPLOGCOLORSPACEW pLogColorSpace, PVOID pvSourceProfile,
                                         ULONG cjSourceProfile, PVOID pvDestProfile, ULONG cjDestProfile,
                                         PVOID pvTargetProfile, ULONG cjTargetProfile, DWORD dwReserved);
BOOL WINAPI DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE hcmXform);
// Reached only on a vector surface, and only when the PDEV's `noStretchRopHook` is zero;
// DrvEnableSurface adds this hook bit separately from the fixed set.
BOOL WINAPI DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                             COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                             POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL WINAPI DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID plWidths,
                                  ULONG cGlyphs);
BOOL WINAPI DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                       BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
}

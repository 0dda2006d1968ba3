// The library's exports besides DllMain: DrvQueryDriverInfo, DrvEnableDriver and
// DrvDisableDriver, and the table of thirty hooks.
#include "entry/pdev_hooks.h"

namespace {

// Brings hooks of different signatures to the one pointer type of DRVFN. The cast removes the
// compiler's check, so each row must pair an index with the function of exactly that signature.
template <class F>
PFN Hook(F f) {
  return reinterpret_cast<PFN>(reinterpret_cast<void*>(f));
}

// GDI finds a hook by its index, not by its place in the table. A hook left out is one GDI does
// not call, so adding or removing a row changes what the driver is asked to do.
const DRVFN kHooks[] = {
    {INDEX_DrvEnablePDEV, Hook(&DrvEnablePDEV)},
    {INDEX_DrvDisablePDEV, Hook(&DrvDisablePDEV)},
    {INDEX_DrvCompletePDEV, Hook(&DrvCompletePDEV)},
    {INDEX_DrvResetPDEV, Hook(&DrvResetPDEV)},
    {INDEX_DrvEnableSurface, Hook(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Hook(&DrvDisableSurface)},
    {INDEX_DrvStartPage, Hook(&DrvStartPage)},
    {INDEX_DrvSendPage, Hook(&DrvSendPage)},
    {INDEX_DrvStartDoc, Hook(&DrvStartDoc)},
    {INDEX_DrvEndDoc, Hook(&DrvEndDoc)},
    {INDEX_DrvStartBanding, Hook(&DrvStartBanding)},
    {INDEX_DrvNextBand, Hook(&DrvNextBand)},
    {INDEX_DrvBitBlt, Hook(&DrvBitBlt)},
    {INDEX_DrvStretchBlt, Hook(&DrvStretchBlt)},
    {INDEX_DrvStrokePath, Hook(&DrvStrokePath)},
    {INDEX_DrvFillPath, Hook(&DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Hook(&DrvStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, Hook(&DrvRealizeBrush)},
    {INDEX_DrvEscape, Hook(&DrvEscape)},
    {INDEX_DrvGetGlyphMode, Hook(&DrvGetGlyphMode)},
    {INDEX_DrvDitherColor, Hook(&DrvDitherColor)},
    {INDEX_DrvCopyBits, Hook(&DrvCopyBits)},
    {INDEX_DrvQueryFont, Hook(&DrvQueryFont)},
    {INDEX_DrvQueryFontData, Hook(&DrvQueryFontData)},
    {INDEX_DrvQueryFontTree, Hook(&DrvQueryFontTree)},
    {INDEX_DrvIcmCreateColorTransform, Hook(&DrvIcmCreateColorTransform)},
    {INDEX_DrvIcmDeleteColorTransform, Hook(&DrvIcmDeleteColorTransform)},
    {INDEX_DrvStretchBltROP, Hook(&DrvStretchBltROP)},
    {INDEX_DrvQueryAdvanceWidths, Hook(&DrvQueryAdvanceWidths)},
    {INDEX_DrvTextOut, Hook(&DrvTextOut)},
};
// A changed row count stops the build until this number is changed too.
static_assert(std::size(kHooks) == 30);

constexpr ULONG kDriverVersion = DDI_DRIVER_VERSION_NT5_01_SP1;  // 0x30101
// The comparison includes this value, so 0x30000 is the first engine version accepted.
constexpr ULONG kOldestEngine = 0x2FFFF;                         // engines up to this one are refused

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer,
                                                                                 DWORD cbBuf, PDWORD pcbNeeded) {
  if (dwMode != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Stored before the buffer is checked, so a caller can pass a null buffer to learn the size and
  // then call again.
  if (pcbNeeded) *pcbNeeded = sizeof(DWORD);
  if (!pBuffer || cbBuf < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD*>(pBuffer) = 1;  // a user-mode driver
  return TRUE;
}

// Both checks come before the first write, so a refused call leaves the caller's structure
// untouched.
extern "C" __attribute__((visibility("default"))) BOOL WINAPI DrvEnableDriver(ULONG iEngineVersion, ULONG cj,
                                                                              DRVENABLEDATA* pded) {
  if (iEngineVersion <= kOldestEngine) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  if (cj < sizeof(DRVENABLEDATA) || !pded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The process state was set up at attach; nothing here touches it again.
  pded->iDriverVersion = kDriverVersion;
  pded->c = static_cast<ULONG>(std::size(kHooks));
  // GDI receives the table itself, not a copy, so it must have static storage. The cast only
  // satisfies the field's type; the rows are const and must not be written through it.
  pded->pdrvfn = const_cast<DRVFN*>(kHooks);
  return TRUE;
}

// DrvEnableDriver allocates nothing, so there is nothing to undo here.
extern "C" __attribute__((visibility("default"))) VOID WINAPI DrvDisableDriver() {}

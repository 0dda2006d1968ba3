// The device-font hooks. The library offers GDI no device fonts (DEVINFO cFonts 0, no
// font table): each hook answers as for a font that does not exist. Text in the
// printer's resident families reaches it as character text instead.
#include "entry/pdev_hooks.h"

namespace {

constexpr ULONG kDeviceFontCount = 0;

// An empty kerning-pair list: its first pair is all zeros.
constexpr FD_KERNINGPAIR kNoKerningPairs[1] = {};

}  // namespace

extern "C" {

PIFIMETRICS WINAPI DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
  if (pid) *pid = 0;
  if (!PdevFromHandle(dhpdev)) return nullptr;
  if (iFace == 0 || iFace > kDeviceFontCount) SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

PVOID WINAPI DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG iMode, ULONG_PTR* pid) {
  if (pid) *pid = 0;
  if (!PdevFromHandle(dhpdev)) return nullptr;
  switch (iMode) {
    case QFT_KERNPAIRS: return const_cast<FD_KERNINGPAIR*>(kNoKerningPairs);
    case QFT_GLYPHSET: return nullptr;  // no table, no glyph set; not an error
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

LONG WINAPI DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  if (PdevFromHandle(dhpdev) && (!pfo || pfo->iFace == 0 || pfo->iFace > kDeviceFontCount))
    SetLastError(ERROR_INVALID_PARAMETER);
  return static_cast<LONG>(FD_ERROR);
}

BOOL WINAPI DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH*, PVOID, ULONG cGlyphs) {
  if (!PdevFromHandle(dhpdev)) return FALSE;
  if (iMode != QAW_GETWIDTHS && iMode != QAW_GETEASYWIDTHS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (cGlyphs == 0) return TRUE;
  if (!pfo || pfo->iFace == 0 || pfo->iFace > kDeviceFontCount) SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // extern "C"

// The two answers of DrvEnablePDEV that tell GDI what the device is: GDIINFO and DEVINFO.
#pragma once

#include "entry/pdev.h"

#define DT_RASPRINTER 2
#define PRIMARY_ORDER_CBA 4
#define HT_FLAG_HAS_BLACK_DYE 0x00000002

// Fills the caller's GDIINFO (at most 320 bytes of it) and sets the band page size.
void PdevFillGdiInfo(Pdev* pdev, ULONG size, GDIINFO* out);
// Fills the caller's DEVINFO (at most its size) and makes the default palette, kept in
// the PDEV; FALSE when the palette cannot be made.
BOOL PdevFillDevInfo(Pdev* pdev, ULONG size, DEVINFO* out, ULONG htPatternSize);
ULONG HalftonePatternSize(ULONG xResolution, ULONG yResolution);

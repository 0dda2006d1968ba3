// Image records from engine bitmaps: a copy of a whole bitmap (DrvCopyBits, and each band
// of a raster page).
#pragma once

#include <cstdint>

#include "entry/pdev.h"

// Record format code of an engine bitmap format: 0 one bit, 1 four, 2 eight, 4 24 bits;
// -1 for a format that is never sent as it is.
int BltRecordFormat(ULONG bitmapFormat);
// TRUE when the XLATEOBJ maps index i to the grey i * 255 / (entries - 1) for every i of
// a one-, four- or eight-bit source: such an image needs no palette.
bool BltGreyIdentity(XLATEOBJ* xlate, ULONG bitmapFormat);
// The source bitmap from the source point into the destination rectangle as one image
// record; TRUE once the image was handed over, FALSE when the copy cannot be made.
BOOL BltCopyCore(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, const POINTL* sourcePoint, const RECTL* dest);

// Image records from engine bitmaps: the three transfer cores (a copy, a transfer with a
// source and a mask, a stretch), the band transfer of a raster page, and the writers that
// send an image whose temporary bitmap cannot be had.
//
// An image goes out straight from the caller's bits when it is a whole bitmap in a format
// the printer takes (one, four, eight or 24 bits), its rows laid out as the record lays
// them; anything else passes first through a temporary engine bitmap, which every core
// releases before it returns.
#pragma once

#include "entry/pdev.h"

#include <cstdint>

// Record format code of an engine bitmap format: 0 one bit, 1 four, 2 eight, 4 24 bits;
// -1 for a format that is never sent as it is.
int BltRecordFormat(ULONG bitmapFormat);
// TRUE when the XLATEOBJ maps index i to the grey i * 255 / (entries - 1) for every i of
// a one-, four- or eight-bit source: such an image needs no palette.
bool BltGreyIdentity(XLATEOBJ* xlate, ULONG bitmapFormat);

// A temporary engine bitmap of width x height in `format` (rows top-down, content
// undefined), associated with the PDEV's device and locked; its handle in *handle. Null
// (nothing left behind) when a step fails.
SURFOBJ* BltTempSurface(Pdev* pdev, HSURF* handle, std::int32_t width, std::int32_t height, ULONG format);

// The source bitmap from the source point into the destination rectangle (DrvCopyBits
// and the band transfer). TRUE once the image was handed over; FALSE when the source
// point lies outside the bitmap, or a temporary, a copy or the palette fails.
BOOL BltCopyCore(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, const POINTL* sourcePoint, const RECTL* dest);
// DrvBitBlt with a source: the image, after a one-bit mask image for the masked ROP4s.
BOOL BltSourceCore(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, const RECTL* target, const POINTL* sourcePoint,
                   SURFOBJ* mask, const POINTL* maskPoint, ROP4 rop4);
// DrvStretchBlt and DrvStretchBltROP: the source rectangle into the destination
// rectangle, scaled by the printer, or by the engine first (mirrored destinations, parts
// of a bitmap, the image-reduction flag, masks).
BOOL BltStretchCore(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, COLORADJUSTMENT* colorAdjustment,
                    POINTL* halftoneOrigin, const RECTL* dest, const RECTL* sourceRect, SURFOBJ* mask,
                    POINTL* maskPoint, ROP4 rop4);

// A part of a 24-bit bitmap as one record read straight from its rows; null when the
// source is not 24 bits, the part does not lie inside the bitmap, or the record cannot
// be written.
std::uint8_t* BltImage24Rect(Pdev* pdev, SURFOBJ* source, const POINTL* sourcePoint, const RECTL* dest);
// An image of 8, 24 or 32 bits whose temporary bitmap cannot be had, a row at a time
// (32-bit images halved in both directions when reduced or above 10 MB of 24-bit rows).
// Null when it cannot be written; a record that fails half-way is taken back, or the
// output is marked failed when part of it has left.
std::uint8_t* BltLargeImage(Pdev* pdev, SURFOBJ* source, const RECTL* sourceRect, const RECTL* dest,
                            XLATEOBJ* xlate, COLORADJUSTMENT* colorAdjustment, POINTL* halftoneOrigin,
                            BOOL greyIdentity);
// The image record of CmdImage without its grey conversion and raster mark, one row
// reserved at a time (the writer the cores fall back on); null, with the record taken
// back, when it cannot be written.
std::uint8_t* BltWriteImageRows(OutputStream* stream, std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height, std::int32_t sourceX, std::int32_t sourceY,
                                std::uint32_t sourceWidth, std::uint32_t sourceRows, std::uint32_t flags,
                                const std::uint8_t* firstRow, const std::uint8_t* palette, BOOL bottomUp);

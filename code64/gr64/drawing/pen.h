// The pen of a stroked path from the engine's line attributes: width, join, end cap,
// miter limit and a dash pattern folded into one 32-bit mask.
#pragma once

#include "drawing/draw_state.h"

#include <cstdint>

// -1 for an identity transform; else the mean of |eM11| and |eM22| in 1/256 units.
std::int32_t PenXformScale(XFORMOBJ* xform);
// TRUE when the printer can draw the line from the pen records. FALSE only for geometric
// lines (a transform that scales to 0, a styled wide line, a style that cannot be folded
// or no pool memory for it); the same conditions draw a cosmetic line solid.
BOOL PenFromLineAttrs(Pdev* pdev, const LINEATTRS* attrs, std::uint32_t color, XFORMOBJ* xform, PenAttributes* pen,
                      std::int16_t* geometric);

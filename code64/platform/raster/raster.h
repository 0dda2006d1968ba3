// The raster core: pixel buffers of 1, 4, 8, 16, 24 and 32 bits, ROP3/ROP4 transfers with
// brushes, masks and clip rectangles, scaling and halftone, path masks (cairo), glyphs
// (FreeType) and PNG output. Used by the graphics engine and by the window system's
// drawing; it knows neither.
#pragma once

#include "raster/blit.h"
#include "raster/font.h"
#include "raster/path_mask.h"
#include "raster/png_writer.h"
#include "raster/rop.h"
#include "raster/stretch.h"
#include "raster/surface.h"

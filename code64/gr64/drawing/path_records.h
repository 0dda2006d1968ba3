// Path records (0x11 with Béziers, 0x12 lines only): the engine's path in its FIX
// coordinates, one entry per subpath {segment count, start x, y} followed by its
// segments {0, x, y} or {1, x1, y1, x2, y2, x3, y3}. Also the body alone into a buffer
// (glyph outlines).
#pragma once

#include "entry/pdev.h"

#include <cstdint>

// Path modes (byte 2 of the record, with the flags below).
inline constexpr std::uint8_t PATH_MODE_STROKE = 0;
inline constexpr std::uint8_t PATH_MODE_FILL_ALTERNATE = 1;
inline constexpr std::uint8_t PATH_MODE_FILL_WINDING = 2;
inline constexpr std::uint8_t PATH_MODE_STROKE_FILL_ALTERNATE = 3;
inline constexpr std::uint8_t PATH_MODE_STROKE_FILL_WINDING = 4;
inline constexpr std::uint8_t PATH_MODE_CLIP = 5;
inline constexpr std::uint8_t PATH_CLOSED = 0x08;     // a figure closed with PD_CLOSEFIGURE
inline constexpr std::uint8_t PATH_SUBPATHS = 0x10;   // more than one subpath
inline constexpr std::uint32_t kPathHeaderSize = 28;
// Above this many curves a path does not fit the printer when the path-size switch is on.
inline constexpr ULONG kPathCurveLimit = 5000;

// FALSE when the path-size switch is on and the path has more than 5,000 curves.
BOOL PathRecFits(const Pdev* pdev, PATHOBJ* path);
// The path as one record at the end of the stream (a closed stroke of several subpaths
// as one record each), or null: a malformed batch or a body larger than its reservation
// (40 bytes per curve and 40) leaves the stream as it was.
std::uint8_t* PathRecEncode(Pdev* pdev, PATHOBJ* path, std::uint8_t mode);
// One record per subpath; the last, or null (nothing of them left in the stream).
std::uint8_t* PathRecEncodeBySubpath(Pdev* pdev, PATHOBJ* path, std::uint8_t mode);
// The body after a u32 word count into `buffer` of `bufferSize` bytes, every point moved
// by the offsets (FIX); *closed tells whether a figure was closed. Bytes used (a multiple
// of 4), or 0 when the path is malformed or does not fit.
std::uint32_t PathRecEncodeToBuffer(Pdev* pdev, PATHOBJ* path, BOOL* closed, std::uint8_t* buffer,
                                    std::uint32_t bufferSize, FIX dx, FIX dy);
// A buffer of 40 bytes per curve and 16 from the PDEV's pool (its size in *size), or null.
std::uint8_t* PathRecBufferAlloc(Pdev* pdev, ULONG curves, std::uint32_t* size);

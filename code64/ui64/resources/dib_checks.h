// Checks of device-independent bitmaps from outside (the language libraries' bitmap
// resources and bitmap files the user chooses) before any pixel is read: the header
// size, planes, bit count, compression, colour table, width and height, and every size
// computed in 64 bits against the bytes at hand.
#pragma once
#include "gdi/wingdi.h"

#include <cstddef>
#include <cstdint>

// The largest side and pixel count taken.
inline constexpr std::int32_t kResMaxBitmapSide = 32767;
inline constexpr std::uint64_t kResMaxBitmapPixels = std::uint64_t{64} << 20;

struct ResDibLayout {
    BITMAPINFOHEADER header{};
    std::uint32_t colors = 0;    // colour-table entries
    std::size_t infoBytes = 0;   // header and colour table
    std::size_t rowBytes = 0;    // one uncompressed row, padded to 4 bytes
    std::size_t imageBytes = 0;  // the pixels: rows x rowBytes, or biSizeImage when compressed
    std::int32_t height = 0;     // absolute
    bool topDown = false;
};

// A 40-byte header with 1 plane; 1, 4, 8, 16, 24 or 32 bits; BI_RGB, or (when
// `compressed` is allowed) BI_RLE4 at 4 bits and BI_RLE8 at 8 bits, bottom-up with a
// biSizeImage; a colour table of at most 2^bits entries (biClrUsed, else 2^bits, none
// above 8 bits); width 1..32767, height not 0 and within 32767 either way (negative:
// top-down); at most 64 Mi pixels.
bool ResCheckDibHeader(const BITMAPINFOHEADER& header, bool compressed, ResDibLayout& out);
// A packed DIB (header, colour table, pixels) of `size` bytes, as a bitmap resource holds
// it: the header checked as above and all of it inside the bytes.
bool ResCheckPackedDib(const void* data, std::size_t size, ResDibLayout& out);

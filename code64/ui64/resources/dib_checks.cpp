/*
 * Checks a DIB header and works out the byte sizes that its readers rely on. ResCheckDibHeader
 * judges the header alone; ResCheckPackedDib also tests that the colour table and pixels fit in
 * the given bytes. A refusal leaves `out` reset, as it is filled only after the last check.
 */
#include "resources/dib_checks.h"

#include <cstring>

bool ResCheckDibHeader(const BITMAPINFOHEADER& h, bool compressed, ResDibLayout& out) {
    out = ResDibLayout{};
    if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biPlanes != 1) return false;
    const std::uint32_t bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    const bool rle = h.biCompression == BI_RLE4 || h.biCompression == BI_RLE8;
    if (h.biCompression != BI_RGB) {
        if (!compressed || !rle) return false;
        if ((h.biCompression == BI_RLE4) != (bits == 4) || (h.biCompression == BI_RLE8) != (bits == 8)) return false;
        // RLE rows vary in length, so biSizeImage is the only measure of the pixel data, and a
        // compressed DIB cannot be top-down.
        if (h.biHeight < 0 || h.biSizeImage == 0) return false;
    }
    if (h.biWidth <= 0 || h.biWidth > kResMaxBitmapSide || h.biHeight == 0 || h.biHeight < -kResMaxBitmapSide ||
        h.biHeight > kResMaxBitmapSide)
        return false;
    const auto width = static_cast<std::uint64_t>(h.biWidth);
    const auto height =
        static_cast<std::uint64_t>(h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight);
    if (width * height > kResMaxBitmapPixels) return false;
    const std::uint64_t maxColors = bits <= 8 ? std::uint64_t{1} << bits : 0;
    std::uint64_t colors = maxColors;
    // Above 8 bits maxColors is 0, so a nonzero biClrUsed is refused there. At 8 bits a biClrUsed
    // of 0 means the full 256.
    if (h.biClrUsed != 0) {
        if (h.biClrUsed > maxColors) return false;
        colors = h.biClrUsed;
    }
    // Rows are padded to 32 bits: 3 pixels at 24 bits make 72 bits and take 12 bytes.
    const std::uint64_t rowBytes = (width * bits + 31) / 32 * 4;
    out.header = h;
    out.colors = static_cast<std::uint32_t>(colors);
    out.infoBytes = static_cast<std::size_t>(sizeof(BITMAPINFOHEADER) + colors * 4);
    out.rowBytes = static_cast<std::size_t>(rowBytes);
    out.imageBytes = static_cast<std::size_t>(rle ? h.biSizeImage : rowBytes * height);
    out.height = static_cast<std::int32_t>(height);
    out.topDown = h.biHeight < 0;
    return true;
}

bool ResCheckPackedDib(const void* data, std::size_t size, ResDibLayout& out) {
    out = ResDibLayout{};
    if (!data || size < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, data, sizeof header);
    ResDibLayout layout;
    if (!ResCheckDibHeader(header, true, layout)) return false;
    // 10 x 10 pixels at 8 bits with a full colour table need 1064 + 120 = 1184 bytes; extra bytes
    // after them are accepted.
    if (layout.infoBytes > size || layout.imageBytes > size - layout.infoBytes) return false;
    out = layout;
    return true;
}

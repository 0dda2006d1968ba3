#include "resources/transparent_bitmap.h"

#include "items/item_access.h"
#include "items/item_ids.h"
#include "resources/bitmaps.h"
#include "resources/color_adjust.h"
#include "resources/dib_checks.h"
#include "resources/picture_compositor.h"

#include <cstring>
#include <vector>

namespace {

// A memory DC with one bitmap selected, both released with it.
class MemoryCanvas {
public:
    MemoryCanvas(HDC compatibleWith, HBITMAP bitmap) : dc_(CreateCompatibleDC(compatibleWith)), bitmap_(bitmap) {
        if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_);
    }
    ~MemoryCanvas() {
        if (dc_) {
            if (old_) SelectObject(dc_, old_);
            DeleteDC(dc_);
        }
        if (bitmap_) DeleteObject(bitmap_);
    }
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;
    bool Ok() const { return dc_ && bitmap_ && old_; }
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HANDLE old_ = nullptr;
};

COLORREF ColorOf(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// The key colour of a 4-bit bitmap: its bottom-left pixel.
COLORREF FourBitKey(const ResDibLayout& dib, const RGBQUAD* table, const BYTE* bits, HDC bitmapDc) {
    if (dib.header.biCompression != BI_RGB) return GetPixel(bitmapDc, 0, dib.height - 1);
    const BYTE index = static_cast<BYTE>(bits[0] >> 4);
    return index < dib.colors ? ColorOf(table[index]) : kResTransparentKey;
}

}  // namespace

void ResDrawTransparentBitmap(DriverContext* ctx, HDC dc, RECT area, int x, int y, std::uint32_t id,
                              std::uint32_t flags) {
    if (!dc || !ctx) return;
    // While a preview is composed the drawing goes into it.
    dc = ResPreviewTarget(ctx, dc, &area);
    MemoryCanvas picture(dc, ResLoadBitmap(ctx, id));
    if (!picture.Ok() || flags == 0) return;
    BITMAP info{};
    // The picture's size decides the area.
    if (!GetObjectW(picture.bitmap(), sizeof info, &info)) return;
    ResPreviewMarkBase(ctx, info.bmWidth, info.bmHeight);
    area.right = info.bmWidth;
    area.bottom = info.bmHeight;
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return;

    MemoryCanvas work(dc, CreateCompatibleBitmap(dc, width, height));
    if (!work.Ok()) return;
    PatBlt(work.dc(), 0, 0, width, height, BLACKNESS);

    // The palette made for a palette display, selected into the picture's DC while it is
    // drawn; the DC's own comes back at the end.
    HPALETTE displaced = nullptr;
    std::size_t size = 0;
    const auto* packed = static_cast<const BYTE*>(ResLoadBitmapResource(ctx, id, &size));
    ResDibLayout dib;
    if (packed && ResCheckPackedDib(packed, size, dib) && dib.header.biBitCount <= 8 && dib.colors > 0) {
        const auto* table = reinterpret_cast<const RGBQUAD*>(packed + sizeof(BITMAPINFOHEADER));
        const BYTE* bits = packed + dib.infoBytes;
        const COLORREF key =
            dib.header.biBitCount == 4 ? FourBitKey(dib, table, bits, picture.dc()) : kResTransparentKey;
        // The mask: black where the key colour is, white elsewhere.
        std::vector<BYTE> mask(packed, packed + dib.infoBytes);
        auto* maskTable = reinterpret_cast<RGBQUAD*>(mask.data() + sizeof(BITMAPINFOHEADER));
        for (std::uint32_t i = 0; i < dib.colors; ++i) {
            const BYTE level = ColorOf(table[i]) == key ? 0 : 0xFF;
            maskTable[i] = RGBQUAD{level, level, level, 0};
        }
        SetDIBitsToDevice(work.dc(), x, y, static_cast<DWORD>(info.bmWidth), static_cast<DWORD>(info.bmHeight), 0, 0, 0,
                          static_cast<UINT>(dib.height), bits, reinterpret_cast<const BITMAPINFO*>(mask.data()),
                          DIB_RGB_COLORS);
        if (flags == kResDrawAdjustColors) {
            std::vector<BYTE> adjusted(packed, packed + dib.infoBytes);
            auto* colors = reinterpret_cast<RGBQUAD*>(adjusted.data() + sizeof(BITMAPINFOHEADER));
            const bool grey = ItmGetValue(ctx, ITM_zdmMachineTypeColor) == 0;
            for (std::uint32_t i = 0; i < dib.colors; ++i) {
                const COLORREF c = ResAdjustColor(ctx, ColorOf(colors[i]), grey);
                colors[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
                // On a palette display the adjusted colours become the preview palette.
                ResPaletteEntry(picture.dc(), static_cast<std::int32_t>(i), c);
            }
            displaced = reinterpret_cast<HPALETTE>(ResPaletteEntry(picture.dc(), -1, 0));
            // Over the picture itself, which its memory DC holds at (0, 0).
            SetDIBitsToDevice(picture.dc(), 0, 0, static_cast<DWORD>(info.bmWidth), static_cast<DWORD>(info.bmHeight),
                              0, 0, 0, static_cast<UINT>(dib.height), bits,
                              reinterpret_cast<const BITMAPINFO*>(adjusted.data()), DIB_RGB_COLORS);
        }
        // Key pixels of the picture become black; the inverted mask keeps the destination
        // only where the key colour was (and around the picture).
        BitBlt(picture.dc(), 0, 0, info.bmWidth, info.bmHeight, work.dc(), x, y, SRCAND);
        PatBlt(work.dc(), 0, 0, width, height, DSTINVERT);
        BitBlt(work.dc(), 0, 0, width, height, dc, area.left, area.top, SRCAND);
    }
    BitBlt(work.dc(), x, y, info.bmWidth, info.bmHeight, picture.dc(), 0, 0, SRCPAINT);
    BitBlt(dc, area.left, area.top, width, height, work.dc(), 0, 0, SRCCOPY);
    if (displaced) DeleteObject(SelectPalette(picture.dc(), displaced, FALSE));
}

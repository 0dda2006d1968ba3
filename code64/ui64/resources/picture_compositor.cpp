/*
 * Draws resource, file and named bitmaps, either straight on a DC or into an off-screen preview
 * whose state lives in the driver context's work area. ResDrawComposedPicture turns a placement
 * row and flags into an anchor point; ResDrawPicturePiece subtracts the picture's own size from
 * it, composes picture and background in a work bitmap and blits the result to the target. A
 * preview runs from ResResetPreviewCache through its pieces to ResFlushPreviewCache, and in
 * between ResPreviewTarget swaps the caller's DC for the cache. A base picture must come before
 * the pieces laid over it, because its recorded size becomes their area.
 */
#include "resources/picture_compositor.h"

#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_helpers.h"
#include "resources/bitmap_files.h"
#include "resources/bitmaps.h"
#include "resources/color_adjust.h"
#include "resources/dib_checks.h"
#include "resources/transparent_bitmap.h"

#include "controls/commctrl.h"
#include "propsheet/prsht.h"

#include <cstring>
#include <vector>

namespace {

// Dereferences without a test, so callers check ctx and ctx->work first.
PreviewCompositorState& State(DriverContext* ctx) { return ctx->work->preview; }

COLORREF ColorOf(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }
// RGBQUAD stores blue first while COLORREF keeps red in its low byte: RGB(0xCC, 0, 0x33) becomes
// {0x33, 0, 0xCC, 0}.
RGBQUAD QuadOf(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }

// A DC made for drawing, with one bitmap selected; both released with it (the bitmap only
// when owned).
class Canvas {
public:
    Canvas(HDC compatibleWith, HBITMAP bitmap, bool owned = true)
        : dc_(CreateCompatibleDC(compatibleWith)), bitmap_(bitmap), owned_(owned) {
        if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_);
    }
    // The bitmap is made from the given DC, not from the new memory DC, which starts with a 1x1
    // monochrome bitmap and would yield a monochrome one. An empty or negative size gives no
    // bitmap, so Ok() is false.
    Canvas(HDC compatibleWith, int width, int height)
        : Canvas(compatibleWith, width > 0 && height > 0 ? CreateCompatibleBitmap(compatibleWith, width, height)
                                                          : nullptr) {}
    ~Canvas() {
        if (dc_) {
            // The bitmap has to leave the DC before it is deleted, since GDI does not delete a
            // bitmap that is still selected.
            if (old_) SelectObject(dc_, old_);
            DeleteDC(dc_);
        }
        if (bitmap_ && owned_) DeleteObject(bitmap_);
    }
    // A copy would release the same DC and bitmap twice.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    bool Ok() const { return dc_ && bitmap_ && old_; }
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HBITMAP bitmap_;
    bool owned_;
    HANDLE old_ = nullptr;
};

// A resource picture's packed bitmap, checked, with its colour table as the header
// declares it: entries the resource does not hold read as black.
struct PackedPicture {
    // Points into the resource's bytes and is set together with `bits`, after the checks pass.
    // Null means there is no usable packed picture, and Indexed() is then false.
    const BYTE* packed = nullptr;
    ResDibLayout dib;
    const BYTE* bits = nullptr;
    bool Indexed() const { return packed && dib.header.biBitCount <= 8; }
    // Meant for Indexed() pictures: 4 bits give 16 entries, 8 bits give 256.
    std::uint32_t TableSize() const { return 1u << dib.header.biBitCount; }
    RGBQUAD Entry(std::uint32_t i) const {
        if (i >= dib.colors) return RGBQUAD{0, 0, 0, 0};
        RGBQUAD q;
        // Copied bytewise, so the table needs no particular alignment.
        std::memcpy(&q, packed + sizeof(BITMAPINFOHEADER) + i * sizeof(RGBQUAD), sizeof q);
        return q;
    }
    // The header with a full table of 2^bits entries, each made by `map` from the entry.
    template <typename Map>
    std::vector<BYTE> InfoWith(Map map) const {
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + TableSize() * sizeof(RGBQUAD));
        BITMAPINFOHEADER header = dib.header;
        // Zero tells GDI that the table has its full 2^bits entries, matching the size allocated
        // above: 40 + 16 * 4 = 104 bytes at 4 bits. A shorter declared count would no longer
        // describe this table.
        header.biClrUsed = 0;
        std::memcpy(info.data(), &header, sizeof header);
        for (std::uint32_t i = 0; i < TableSize(); ++i) {
            const RGBQUAD q = map(Entry(i), i);
            std::memcpy(info.data() + sizeof(BITMAPINFOHEADER) + i * sizeof(RGBQUAD), &q, sizeof q);
        }
        return info;
    }
    // Recolours without touching the pixels: the stored indices are drawn through the table in
    // `info`, so one picture can serve as mask, silhouette or adjusted image.
    void Draw(HDC dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
              const std::vector<BYTE>& info) const {
        SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                          static_cast<UINT>(dib.height), bits, reinterpret_cast<const BITMAPINFO*>(info.data()),
                          DIB_RGB_COLORS);
    }
};

PackedPicture ReadPacked(DriverContext* ctx, std::uint32_t id) {
    PackedPicture p;
    std::size_t size = 0;
    const auto* packed = static_cast<const BYTE*>(ResLoadBitmapResource(ctx, id, &size));
    if (packed && ResCheckPackedDib(packed, size, p.dib)) {
        p.packed = packed;
        p.bits = packed + p.dib.infoBytes;
    }
    return p;
}

// The colour a picture's transparent pixels take: a 4-bit picture's bottom-left pixel.
COLORREF KeyColor(const PackedPicture& p, HDC pictureDc) {
    // Other depths use the fixed key. The caller must have an Indexed() picture, because the code
    // below reads `bits`.
    if (p.dib.header.biBitCount != 4) return kPicKeyColor;
    // Compressed data begins with run codes, not pixels, so the key is read from the decoded
    // bitmap. This has to happen before the mask is applied to that bitmap.
    if (p.dib.header.biCompression != BI_RGB) return GetPixel(pictureDc, 0, p.dib.height - 1);
    // The first row stored is the bottom one, unless the picture is top-down.
    const BYTE* first = p.dib.topDown ? p.bits + p.dib.rowBytes * static_cast<std::size_t>(p.dib.height - 1) : p.bits;
    // The high four bits hold the left pixel of the pair: a first byte of 0x3F selects entry 3.
    return ColorOf(p.Entry(static_cast<std::uint32_t>(first[0] >> 4)));
}

// Also true for 0, which stands for the prepared preview bitmap, so callers test for 0 separately.
bool IsPictureId(PictureRef picture) { return picture <= 0xFFFF; }

// The themed tab pane behind a page, painted into `into` (the area's size); false when
// themes cannot be used, so the plain colour applies.
bool PaintThemedPane(DriverContext* ctx, HWND sheet, PageRecord* page, HDC into, int noTheme) {
    if (noTheme || !page || !page->hwnd) return false;
    if (!sheet) sheet = GetParent(page->hwnd);
    HWND tab = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)) : nullptr;
    if (!tab) return false;
    HMODULE library = LoadLibraryW(u"UxTheme.DLL");
    if (!library) return false;
    using OpenProc = void*(WINAPI*)(HWND, LPCWSTR);
    using CloseProc = HRESULT(WINAPI*)(void*);
    using DrawProc = HRESULT(WINAPI*)(void*, HDC, int, int, const RECT*, const RECT*);
    using ActiveProc = BOOL(WINAPI*)();
    auto open = reinterpret_cast<OpenProc>(reinterpret_cast<void*>(GetProcAddress(library, "OpenThemeData")));
    auto close = reinterpret_cast<CloseProc>(reinterpret_cast<void*>(GetProcAddress(library, "CloseThemeData")));
    auto draw = reinterpret_cast<DrawProc>(reinterpret_cast<void*>(GetProcAddress(library, "DrawThemeBackground")));
    auto active = reinterpret_cast<ActiveProc>(reinterpret_cast<void*>(GetProcAddress(library, "IsThemeActive")));
    bool painted = false;
    void* theme = draw && open ? open(tab, u"Tab") : nullptr;
    // The pane is used only while the picture background is still the system button colour; a page
    // that set another colour gets that colour instead.
    if (theme && active && active() == 1 && ResGetComctlVersion() >= 600 &&
        GetSysColor(COLOR_BTNFACE) == ResGetPictureBackColor(ctx)) {
        RECT pane{}, clip{};
        GetClientRect(tab, &pane);
        SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&pane));
        // Converts both corners from the tab's client coordinates to the page's, the space `into`
        // is drawn in. With the page at (4, 24) in the tab, (4, 24) becomes (0, 0).
        MapWindowPoints(tab, page->hwnd, reinterpret_cast<POINT*>(&pane), 2);
        GetClientRect(page->hwnd, &clip);
        painted = draw(theme, into, 9, 0, &pane, &clip) >= 0;
    }
    // The theme is closed before the library is freed, because `close` points into that library.
    if (theme && close) close(theme);
    FreeLibrary(library);
    return painted;
}

std::uint32_t CombineRop(std::uint32_t flags) {
    // The first match wins, so kPicOpaque overrides the others. The default OR suits masked
    // pictures, where either the picture or the background is black at each pixel.
    if (flags & kPicOpaque) return SRCCOPY;
    if (flags & kPicAnd) return SRCAND;
    if (flags & kPicMergePaint) return MERGEPAINT;
    return SRCPAINT;
}

}  // namespace

HDC ResPreviewTarget(DriverContext* ctx, HDC target, RECT* area) {
    if (!ctx || !ctx->work || !target || !area) return target;
    PreviewCompositorState& s = State(ctx);
    if (s.cacheOn != 1) return target;
    const int width = area->right - area->left, height = area->bottom - area->top;
    if (!s.cacheDc) {
        if (width <= 0 || height <= 0) return target;
        HDC cache = CreateCompatibleDC(target);
        HBITMAP bitmap = cache ? CreateCompatibleBitmap(target, width, height) : nullptr;
        // If the cache cannot be made, drawing falls back to the real target with `*area`
        // unchanged.
        if (!bitmap) {
            if (cache) DeleteDC(cache);
            return target;
        }
        s.cacheDc = cache;
        // The DC's first bitmap is kept so that the flush can select it back and so get hold of
        // the preview's bitmap to delete it.
        s.cacheOldBitmap = SelectObject(cache, bitmap);
        // Starts the preview from what the target shows, so transparent pieces have the right
        // background.
        BitBlt(cache, 0, 0, width, height, target, area->left, area->top, SRCCOPY);
    }
    *area = RECT{0, 0, width, height};
    // Later calls reuse the first bitmap and just move their area to the origin: (10, 20, 110, 70)
    // becomes (0, 0, 100, 50).
    return static_cast<HDC>(s.cacheDc);
}

void ResPreviewMarkBase(DriverContext* ctx, std::int32_t width, std::int32_t height) {
    if (!ctx || !ctx->work) return;
    PreviewCompositorState& s = State(ctx);
    // Only a preview being composed takes its size from a base picture; one drawn outside
    // that bracket must not shape the pictures drawn after it.
    if (s.cacheOn != 1) return;
    s.baseDrawn = 1;
    s.baseWidth = width;
    s.baseHeight = height;
}

void ResDrawPicturePiece(DriverContext* ctx, HWND sheet, PageRecord* page, HDC dc, const RECT* givenArea,
                         std::int32_t x, std::int32_t y, PictureRef picture, std::uint32_t flags, int noTheme) {
    if (!ctx || !ctx->work || !dc || !givenArea) return;
    PreviewCompositorState& s = State(ctx);
    const bool grey = ItmGetValue(ctx, ITM_zdmMachineTypeColor) == 0;
    RECT area = *givenArea;
    HDC target = ResPreviewTarget(ctx, dc, &area);

    // The picture in a memory DC of its own.
    HBITMAP bitmap = nullptr;
    bool file = false;
    std::int32_t fileWidth = 0, fileHeight = 0;
    if (picture == 0) {
        bitmap = static_cast<HBITMAP>(s.previewBitmap);
        // Ownership passes to the Canvas below, which deletes the bitmap; clearing the field keeps
        // it from being drawn or freed again.
        s.previewBitmap = nullptr;
        x = area.right / 2;
        y = area.bottom / 2;
        flags |= kPicCentreX | kPicCentreY;
    } else if (IsPictureId(picture)) {
        bitmap = ResLoadBitmap(ctx, static_cast<std::uint32_t>(picture));
    } else {
        const auto* text = reinterpret_cast<const WCHAR*>(picture);
        // The first character is tested before the second, so empty text is not read past its
        // terminator.
        if (text[0] && text[1] == u':') {
            file = true;
            bitmap = ResLoadBitmapFile(text, &fileWidth, &fileHeight);
        } else {
            bitmap = ResLoadNamedBitmap(ctx, text);
        }
    }
    if (!bitmap) return;
    // Owns the bitmap from here on, so each return below releases it.
    Canvas image(target, bitmap);
    if (!image.Ok()) return;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    const std::int32_t bw = info.bmWidth, bh = info.bmHeight;
    const PackedPicture packed =
        !file && IsPictureId(picture) && picture ? ReadPacked(ctx, static_cast<std::uint32_t>(picture)) : PackedPicture{};

    if (flags & kPicBase) {
        const std::int32_t width = area.right - area.left, height = area.bottom - area.top;
        if (file) {
            // A file fills the whole area and records no base size, so the flush copies such a
            // preview unscaled.
            StretchBlt(target, area.left, area.top, width, height, image.dc(), 0, 0, fileWidth, fileHeight, SRCCOPY);
            return;
        }
        HPALETTE imagePalette = nullptr, targetPalette = nullptr;
        if (packed.Indexed()) {
            const std::vector<BYTE> adjusted = packed.InfoWith([&](RGBQUAD q, std::uint32_t i) {
                const COLORREF c = ResAdjustColor(ctx, ColorOf(q), grey);
                ResPaletteEntry(target, static_cast<std::int32_t>(i), c);
                return QuadOf(c);
            });
            // Index -1 yields the palette to put back later, or 0 when there is none.
            imagePalette = reinterpret_cast<HPALETTE>(ResPaletteEntry(image.dc(), -1, 0));
            packed.Draw(image.dc(), x, y, bw, bh, adjusted);
            targetPalette = reinterpret_cast<HPALETTE>(ResPaletteEntry(target, -1, 0));
        }
        ResPreviewMarkBase(ctx, bw, bh);
        BitBlt(target, 0, 0, bw, bh, image.dc(), 0, 0, SRCCOPY);
        // The palettes made here go; the ones the DCs held come back.
        if (imagePalette) DeleteObject(SelectPalette(image.dc(), imagePalette, FALSE));
        if (targetPalette) DeleteObject(SelectPalette(target, targetPalette, FALSE));
        return;
    }

    // Inside the preview the area starts at (0, 0), so the base's width and height serve as its
    // right and bottom edges.
    if (s.baseDrawn) {
        area.right = s.baseWidth;
        area.bottom = s.baseHeight;
    }
    // Turns the anchor into the top-left corner. For a picture 100 wide anchored at 200, right
    // alignment gives 100 and centring gives 150; right wins when both flags are set.
    if (flags & kPicRightX) x -= bw;
    else if (flags & kPicCentreX) x -= bw / 2;
    if (flags & kPicBottomY) y -= bh;
    else if (flags & kPicCentreY) y -= bh / 2;
    const std::int32_t width = area.right - area.left, height = area.bottom - area.top;
    Canvas work(target, width, height);
    if (!work.Ok()) return;
    // Without a mask the picture is combined directly with a copy of the target.
    if (file || (flags & kPicNoMask)) {
        BitBlt(work.dc(), 0, 0, width, height, target, area.left, area.top, SRCCOPY);
    } else {
        PatBlt(work.dc(), 0, 0, width, height, BLACKNESS);
        if (packed.Indexed()) {
            const COLORREF key = KeyColor(packed, image.dc());
            const auto keyed = [key](RGBQUAD q) { return ColorOf(q) == key; };
            // The mask: black on the key colour, white on the picture.
            packed.Draw(work.dc(), x, y, bw, bh, packed.InfoWith([&](RGBQUAD q, std::uint32_t) {
                return keyed(q) ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{0xFF, 0xFF, 0xFF, 0};
            }));
            // Blackens the key pixels in the picture, so the final OR adds nothing there.
            BitBlt(image.dc(), 0, 0, bw, bh, work.dc(), x, y, SRCAND);
            Canvas pane(target, width, height);
            if (flags & kPicOverTarget) {
                // Inverted, the mask is white on key pixels and around the picture, so the AND
                // keeps the target there and leaves black where the picture goes.
                PatBlt(work.dc(), 0, 0, width, height, DSTINVERT);
                BitBlt(work.dc(), 0, 0, width, height, target, area.left, area.top, SRCAND);
            } else if (pane.Ok() && PaintThemedPane(ctx, sheet, page, pane.dc(), noTheme)) {
                PatBlt(work.dc(), 0, 0, width, height, DSTINVERT);
                BitBlt(work.dc(), 0, 0, width, height, pane.dc(), 0, 0, SRCAND);
            } else {
                const COLORREF back = ResGetPictureBackColor(ctx);
                HBRUSH brush = CreateSolidBrush(back);
                const RECT all{0, 0, width, height};
                // This overwrites the mask, so the picture's shape is drawn again below: black for
                // its own pixels, the back colour for key pixels.
                FillRect(work.dc(), &all, brush);
                DeleteObject(brush);
                packed.Draw(work.dc(), x, y, bw, bh, packed.InfoWith([&](RGBQUAD q, std::uint32_t) {
                    return keyed(q) ? QuadOf(back) : RGBQUAD{0, 0, 0, 0};
                }));
            }
        }
    }
    BitBlt(work.dc(), x, y, bw, bh, image.dc(), 0, 0, CombineRop(flags));
    BitBlt(target, area.left, area.top, width, height, work.dc(), 0, 0, SRCCOPY);
}

void ResDrawComposedPicture(DriverContext* ctx, HWND sheet, PageRecord* page, HWND window, const RECT* givenArea,
                            std::uint32_t picture, std::uint32_t flags, int noTheme) {
    if (!ctx || !ctx->work) return;
    PreviewCompositorState& s = State(ctx);
    // The colour and its set flag are saved together, so a change made while drawing ends with
    // this picture and an unset colour becomes unset again.
    const std::uint32_t savedBack = s.backColor;
    const std::int32_t savedBackSet = s.backColorSet;
    RECT area{};
    if (givenArea) {
        area = *givenArea;
        flags |= kPicCentreX | kPicCentreY;
    } else if (window) {
        GetClientRect(window, &area);
    }
    std::int32_t x = 0, y = 0;
    // The table ends at a row whose picture is 0; the first matching row supplies the offset and
    // extra flags.
    for (const BitmapPlacementRow* row = ItmGetBitmapPlacementTable(); row && row->picture; ++row) {
        if (row->picture != picture) continue;
        x += row->x;
        y += row->y;
        flags |= row->flags;
        break;
    }
    if (flags & kPicBase) {
        BITMAP info{};
        if (HBITMAP bitmap = ResLoadBitmap(ctx, picture)) {
            GetObjectW(bitmap, sizeof info, &info);
            DeleteObject(bitmap);
        }
        // If the picture did not load, its size and this area stay zero.
        area = RECT{0, 0, info.bmWidth, info.bmHeight};
    }
    const std::int32_t width = area.right - area.left, height = area.bottom - area.top;
    // Gives the anchor within the area; ResDrawPicturePiece subtracts the picture's share under
    // the same flags. Centring 100 in 300 gives 150 here and 100 there, plus the row's offset.
    if (flags & kPicRightX) x += width;
    else if (flags & kPicCentreX) x += width / 2;
    if (flags & kPicBottomY) y += height;
    else if (flags & kPicCentreY) y += height / 2;
    if (HDC dc = CtlGetDC(ctx, window)) {
        if (s.drawTransparentOnce) {
            // Cleared before drawing, so the request covers one picture.
            s.drawTransparentOnce = 0;
            ResDrawTransparentBitmap(ctx, dc, area, x, y, picture, flags);
        } else {
            ResDrawPicturePiece(ctx, sheet, page, dc, &area, x, y, picture, flags, noTheme);
        }
        CtlReleaseDC(ctx, window, dc);
    }
    s.backColor = savedBack;
    s.backColorSet = savedBackSet;
}

void ResResetPreviewCache(DriverContext* ctx) {
    if (!ctx || !ctx->work) return;
    PreviewCompositorState& s = State(ctx);
    s.cacheOn = 1;
    // Handles are dropped here, not freed, so an earlier preview must be flushed before a new one
    // starts. The cache itself is made by the first drawing.
    s.cacheDc = nullptr;
    s.cacheOldBitmap = nullptr;
    s.baseDrawn = s.baseWidth = s.baseHeight = 0;
}

void ResFlushPreviewCache(DriverContext* ctx, HWND window, const RECT* area) {
    if (!ctx || !ctx->work) return;
    PreviewCompositorState& s = State(ctx);
    // A second flush, or one without a preview, does nothing.
    if (s.cacheOn == 0) return;
    s.cacheOn = 0;
    RECT r{};
    if (area) r = *area;
    else if (window) GetClientRect(window, &r);
    if (s.cacheDc) {
        // Without a window or an area nothing is shown, but the preview is freed all the same.
        if (HDC dc = window || area ? CtlGetDC(ctx, window) : nullptr) {
            const auto cache = static_cast<HDC>(s.cacheDc);
            if (s.baseDrawn == 1)
                StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, cache, 0, 0, s.baseWidth, s.baseHeight,
                           SRCCOPY);
            else
                BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, cache, 0, 0, SRCCOPY);
            CtlReleaseDC(ctx, window, dc);
        }
        // Selecting the old bitmap returns the preview's, now free of the DC and ready to delete.
        DeleteObject(SelectObject(static_cast<HDC>(s.cacheDc), s.cacheOldBitmap));
        DeleteDC(static_cast<HDC>(s.cacheDc));
    }
    // Later pieces must use their own area again, not this preview's base size.
    s.baseDrawn = 0;
    s.cacheDc = nullptr;
    s.cacheOldBitmap = nullptr;
}

COLORREF ResGetPictureBackColor(DriverContext* ctx) {
    // A separate flag marks the colour as set, so black (0) is a valid choice.
    if (!ctx || !ctx->work || !ctx->work->preview.backColorSet) return GetSysColor(COLOR_BTNFACE);
    return ctx->work->preview.backColor;
}

void ResSetPictureBackColor(DriverContext* ctx, COLORREF colour) {
    if (!ctx || !ctx->work) return;
    ctx->work->preview.backColor = colour;
    // From here on the colour no longer follows changes of the system button colour.
    ctx->work->preview.backColorSet = 1;
}

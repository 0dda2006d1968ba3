// The watermark and copy-protection overlays on a paper picture of the preview being
// composed. Each works in a memory bitmap two pixels smaller than the paper and puts it
// back into the preview.
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "kinds/control_kinds.h"
#include "previews/picture_preview.h"
#include "resources/bitmap_files.h"

#include "user/winuser.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kPrintedSample = 2931;  // the printed page of the copy-protection page
constexpr std::uint16_t kCopiedSample = 2943;   // the copied page
constexpr std::uint32_t kRopFillWithBrush = 0xA000C9;    // D AND P
constexpr std::uint32_t kRopMergeWithBrush = 0xFA0089;   // D OR P

// Signed on purpose: densities, angles and point sizes feed subtractions and MulDiv, which need
// negative intermediate results.
std::int32_t Raw(DriverContext* ctx, std::uint16_t id) { return static_cast<std::int32_t>(ItmGetRawValue(ctx, id)); }

// The buffer starts zeroed, so an item that writes nothing into it gives an empty string.
std::u16string Text(DriverContext* ctx, std::uint16_t id) {
    std::array<WCHAR, 261> buffer{};
    ItmGetString(ctx, ItmFindDescriptor(ctx, id), buffer.data(), buffer.size());
    return std::u16string(buffer.data());
}

// Grey of level L with the channels of the colour code at full strength.
COLORREF OverlayColor(std::int32_t level, std::int32_t code) {
    // Callers turn density into level first: watermark density 40 gives MulDiv(255, 60, 100) =
    // 153, so code 1 makes RGB(255, 153, 153) and code 0 plain grey 153. Density 0 gives level
    // 255, which is white whatever the code.
    const auto L = static_cast<BYTE>(std::clamp(level, 0, 255));
    BYTE r = L, g = L, b = L;
    switch (code) {
        case 1: r = 255; break;
        case 2: g = 255; break;
        case 3: b = 255; break;
        case 4: g = b = 255; break;
        case 5: r = b = 255; break;
        case 6: r = g = 255; break;
        default: break;
    }
    return RGB(r, g, b);
}

// A memory DC with a bitmap of its own, both freed with it.
class Layer {
public:
    // The bitmap is made compatible with `like`, not with the new memory DC: a fresh memory DC
    // holds a one-pixel monochrome bitmap, and a bitmap made to match it would have no colour. A
    // width or height of zero or less leaves bitmap_ null, which Ok() reports.
    Layer(HDC like, std::int32_t width, std::int32_t height)
        : dc_(CreateCompatibleDC(like)),
          bitmap_(width > 0 && height > 0 ? CreateCompatibleBitmap(like, width, height) : nullptr) {
        if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_);
    }
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first and the DC is deleted before the bitmap.
    ~Layer() {
        if (dc_) {
            if (old_) SelectObject(dc_, old_);
            DeleteDC(dc_);
        }
        if (bitmap_) DeleteObject(bitmap_);
    }
    // A copy would hold the same handles and free them a second time.
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    // Has to be checked before dc() is drawn on; old_ is null when the bitmap could not be
    // selected.
    bool Ok() const { return dc_ && bitmap_ && old_; }
    HDC dc() const { return dc_; }
    void Fill(const RECT& r, COLORREF colour) const {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc_, &r, brush);
        DeleteObject(brush);
    }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HANDLE old_ = nullptr;
};

// Where an overlay's bitmap sits in the preview: centred on the rectangle, then moved by
// the caller's offsets, one set for tall bitmaps and one for wide.
POINT OverlayPlace(const RECT& rect, std::int32_t w, std::int32_t h, std::int32_t dx, std::int32_t dyTall,
                   std::int32_t dyWide) {
    // For a 48 x 67 overlay in a rectangle 0, 0, 100, 100 with offsets 1, 2, 3, the centre is 50,
    // 50 and the place is 50 - 24 - 1 = 25, 50 - 33 - 2 = 15. The offsets are subtracted, so they
    // move the overlay left and up. A square bitmap takes the wide offset.
    const std::int32_t cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    return POINT{cx - w / 2 - dx, cy - h / 2 - (w < h ? dyTall : dyWide)};
}

// The font of a text overlay: the dialog font's record with the overlay's face, height,
// angle and style. Null when the height has no divisor (a paper side under one inch at
// the job resolution, or no resolution): then nothing of the text is drawn.
HFONT OverlayFont(DriverContext* ctx, ControlRecord* control, const std::u16string& face, std::int32_t points,
                  std::int32_t escapement, std::int32_t style) {
    // Starts zeroed, so without a parent window or a dialog font the fields not set below keep
    // GDI's defaults.
    LOGFONTW font{};
    HWND parent = control && control->hwnd ? GetParent(control->hwnd) : nullptr;
    if (HANDLE dialogFont = parent ? reinterpret_cast<HANDLE>(SendMessageW(parent, WM_GETFONT, 0, 0)) : nullptr)
        GetObjectW(dialogFont, sizeof font, &font);
    const std::int32_t side = static_cast<std::int32_t>(
        std::min(ItmGetRawValue(ctx, ITM_zdmDstPaperWidthDot), ItmGetRawValue(ctx, ITM_zdmDstPaperLengthDot)));
    const std::int32_t resolution = Raw(ctx, ITM_zdmDstResolutionW);
    // side / resolution is the shorter paper side in whole inches and becomes the divisor of the
    // height below, so zero must be caught here.
    if (resolution <= 0 || side / resolution == 0) return nullptr;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = 0;
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
    // copy() writes no terminator; the fill above supplies it, and the limit of one less than the
    // array keeps the last character null.
    face.copy(font.lfFaceName, std::size(font.lfFaceName) - 1);
    // Scales points to a paper picture whose short side is 50 pixels. A side of 4960 dots at 600
    // per inch counts as 8 inches, so 48 points give MulDiv(48, 50, 72) = 33, and 33 / 8 = 4
    // pixels.
    font.lfHeight = MulDiv(points, 50, 72) / (side / resolution);
    font.lfEscapement = escapement;
    // Small results are raised to 3 pixels for slanted text and 2 for level text. A height of 0
    // would make GDI choose its own default size, far too large for the thumbnail.
    if (escapement != 0 && font.lfHeight <= 2) font.lfHeight = 3;
    else if (font.lfHeight <= 1) font.lfHeight = 2;
    // Style codes: 1 is bold, 2 italic, 3 both; any other value is regular. Both fields are
    // written each time, so the dialog font's own style does not leak through.
    font.lfWeight = style == 1 || style == 3 ? FW_BOLD : 400;
    font.lfItalic = style == 2 || style == 3 ? 1 : 0;
    return CreateFontIndirectW(&font);
}

// A text's extent, widened to its characters' ABC widths when those are wider.
SIZE TextBox(HDC dc, const std::u16string& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (text.empty()) return size;
    std::int32_t sum = 0;
    ABC first{}, last{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        ABC abc{};
        // The call fails for fonts that are not TrueType or OpenType; the plain extent is the
        // answer then.
        if (!GetCharABCWidthsW(dc, text[i], text[i], &abc)) return size;
        sum += abc.abcA + static_cast<std::int32_t>(abc.abcB) + abc.abcC;
        if (i == 0) first = abc;
        last = abc;
    }
    // A negative A of the first character or C of the last is ink hanging outside the advance
    // width. Subtracting it widens the sum: 40 with A = -2 and C = -3 becomes 45.
    if (first.abcA < 0) sum -= first.abcA;
    if (last.abcC < 0) sum -= last.abcC;
    size.cx = std::max<LONG>(size.cx, sum);
    return size;
}

// Turns counterclockwise as GDI's escapement does; since y grows downwards, the table is read at
// 360 - angle. For angle 90, theta is 270, the sine -100 and the cosine 0, so the point 10, 0
// lands on 0, -10, straight up. The double remainder brings negative angles and angles over 360
// into the table's range, and the division by 100 undoes the table's scale.
POINT Rotate(POINT p, std::int32_t angle, POINT about) {
    const auto& t = UiSineCosineTable();
    const std::int32_t theta = ((360 - angle) % 360 + 360) % 360;
    const std::int32_t sine = t[1 + theta], cosine = t[361 + theta];
    const std::int32_t x = p.x - about.x, y = p.y - about.y;
    return POINT{about.x + (cosine * x - sine * y) / 100, about.y + (sine * x + cosine * y) / 100};
}

// A rotated text box: its four corners, the text origin and its size.
struct Box {
    // In the order top left, bottom left, bottom right, top right of the unrotated text, so
    // joining them in sequence draws the frame. Corners and origin are relative to the box's own
    // top left.
    std::array<POINT, 4> corners{};
    POINT origin{};
    std::int32_t width = 0, height = 0;
    std::int32_t diameter = 0;  // circle effect
};

// Rotates the corners and the text origin about 0, 0, then shifts all five points so that the
// smallest x and y become 0. For a 42 x 20 text at angle 90 with origin 1, 5 the box is 20 wide
// and 42 high and the origin becomes 5, 41. The origin takes part in the minimum and maximum, so
// the box covers it too.
Box CornerBox(SIZE text, std::int32_t angle, POINT origin) {
    Box box;
    std::array<POINT, 5> p = {POINT{0, 0}, POINT{0, text.cy}, POINT{text.cx, text.cy}, POINT{text.cx, 0}, origin};
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = Rotate(p[i], angle, POINT{0, 0});
    LONG minX = p[0].x, minY = p[0].y;
    for (const POINT& q : p) minX = std::min(minX, q.x), minY = std::min(minY, q.y);
    for (POINT& q : p) {
        q.x -= minX, q.y -= minY;
        box.width = std::max<std::int32_t>(box.width, q.x);
        box.height = std::max<std::int32_t>(box.height, q.y);
    }
    std::copy_n(p.begin(), 4, box.corners.begin());
    box.origin = p[4];
    return box;
}

// The text is centred in a square of side D and turned about the square's centre, so the box size
// does not depend on the angle. A 42 x 20 extent gives D = 54 and c = 27, with the unrotated
// corner at 6, 17 and the text origin at 7, 22. The 1 and 5 are half the padding that
// DrawWatermarkText adds to the extent.
Box CircleBox(SIZE text, std::int32_t angle) {
    Box box;
    const std::int32_t D = std::max(text.cx, text.cy) + 12, c = D / 2;
    const POINT first{c - text.cx / 2, c - text.cy / 2};
    box.corners = {first, POINT{first.x, first.y + text.cy}, POINT{first.x + text.cx, first.y + text.cy},
                   POINT{first.x + text.cx, first.y}};
    box.origin = POINT{first.x + 1, first.y + 5};
    for (POINT& q : box.corners) q = Rotate(q, angle, POINT{c, c});
    box.origin = Rotate(box.origin, angle, POINT{c, c});
    box.width = box.height = box.diameter = D;
    return box;
}

// One box placed by a position code in a w x h drawing area.
POINT PlaceByCode(std::int32_t code, std::int32_t w, std::int32_t h, std::int32_t bw, std::int32_t bh) {
    // Codes 2, 4 and 8, 16, 32 are top centre, top right, bottom left, bottom centre and bottom
    // right; codes not listed fall to the top left. A 20 x 42 box in a 48 x 67 area goes to 14, 12
    // for code 0 and to 28, 25 for code 32. A box larger than the area gets negative coordinates
    // and is clipped by the bitmap.
    const std::int32_t a = w / 2, b = h / 2;
    switch (code) {
        case 0: return {a - bw / 2, b - bh / 2};
        case 2: return {a - bw / 2, 0};
        case 4: return {w - bw, 0};
        case 8: return {0, h - bh};
        case 16: return {a - bw / 2, h - bh};
        case 32: return {w - bw, h - bh};
        default: return {0, 0};
    }
}

// Where an overlay colour the layer cannot show exactly is drawn: black on a white layer
// of its own, combined into the overlay at the end.
class InkLayer {
public:
    InkLayer(HDC overlay, std::int32_t w, std::int32_t h, COLORREF colour) : colour_(colour) {
        // On a display that shows the colour exactly no second layer is made and drawing goes
        // straight to the overlay. If the second layer cannot be created, drawing also falls back
        // to the overlay in the colour itself, and Combine then does nothing.
        if (GetNearestColor(overlay, colour) != colour) {
            second_ = std::make_unique<Layer>(overlay, w, h);
            if (second_->Ok()) second_->Fill(RECT{0, 0, w, h}, RGB(255, 255, 255));
        }
        dc_ = second_ && second_->Ok() ? second_->dc() : overlay;
        ink_ = second_ && second_->Ok() ? RGB(0, 0, 0) : colour;
    }
    HDC dc() const { return dc_; }
    COLORREF ink() const { return ink_; }
    // The second layer combined into the overlay: opaque keeps the colour over the paper,
    // else the colour darkens it.
    void Combine(HDC overlay, std::int32_t w, std::int32_t h, bool opaque) const {
        if (!second_ || !second_->Ok()) return;
        HBRUSH brush = CreateSolidBrush(colour_);
        HANDLE old = SelectObject(second_->dc(), brush);
        if (opaque) {
            // The layer is black where ink was drawn and white elsewhere, so the AND cuts black
            // holes into the overlay. Inverting makes the ink white on black, the AND with the
            // brush colours it, and the OR puts it into the holes. Swapping these steps would mix
            // the ink with the paper underneath.
            BitBlt(overlay, 0, 0, w, h, second_->dc(), 0, 0, SRCAND);
            PatBlt(second_->dc(), 0, 0, w, h, DSTINVERT);
            PatBlt(second_->dc(), 0, 0, w, h, kRopFillWithBrush);
            BitBlt(overlay, 0, 0, w, h, second_->dc(), 0, 0, SRCPAINT);
        } else {
            // OR with the brush turns black ink into the colour and leaves white white; the AND
            // then changes the overlay only where ink was drawn.
            PatBlt(second_->dc(), 0, 0, w, h, kRopMergeWithBrush);
            BitBlt(overlay, 0, 0, w, h, second_->dc(), 0, 0, SRCAND);
        }
        // The brush must be out of the DC before it is deleted.
        SelectObject(second_->dc(), old);
        DeleteObject(brush);
    }

private:
    COLORREF colour_;
    std::unique_ptr<Layer> second_;
    // Borrowed: either the second layer's DC or the overlay's, so this object must not outlive the
    // overlay it was built on.
    HDC dc_ = nullptr;
    COLORREF ink_ = 0;
};

// Text colour, a one-pixel pen in it and a transparent background, put back on leaving.
class Ink {
public:
    // The pen draws the text's frame and circle, and StrokePath uses it for outlined letters, so
    // an Ink has to be alive while a path is stroked.
    Ink(HDC dc, COLORREF colour) : dc_(dc), pen_(CreatePen(PS_SOLID, 1, colour)) {
        oldText_ = SetTextColor(dc, colour);
        oldMode_ = SetBkMode(dc, TRANSPARENT);
        oldPen_ = SelectObject(dc, pen_);
        oldBrush_ = SelectObject(dc, GetStockObject(NULL_BRUSH));
    }
    ~Ink() {
        // The old pen is selected back before pen_ is deleted, since a selected pen must not be
        // destroyed.
        SelectObject(dc_, oldBrush_);
        SelectObject(dc_, oldPen_);
        SetBkMode(dc_, oldMode_);
        SetTextColor(dc_, oldText_);
        DeleteObject(pen_);
    }
    Ink(const Ink&) = delete;
    Ink& operator=(const Ink&) = delete;

private:
    HDC dc_;
    HANDLE pen_;
    COLORREF oldText_;
    int oldMode_;
    HANDLE oldPen_, oldBrush_;
};

// `at` is the point the rotated font turns about, the top left of the unrotated text. Callers
// therefore add a box's rotated origin to its place instead of passing the box's corner.
void DrawText(HDC dc, POINT at, const std::u16string& text) {
    TextOutW(dc, at.x, at.y, text.c_str(), static_cast<int>(text.size()));
}

HDC CacheOf(DriverContext* ctx) { return static_cast<HDC>(ctx->work->preview.cacheDc); }

// `items` is a table of item ids read by position: 1 text, 2 face, 3 style, 4 effect, 5 colour, 6
// density, 7 angle, 8 points, 9 image path, 10 image percent, 11 position, 12 repeat, 13 opaque.
// The callers and DrawWatermarkImage use the same positions, so they have to change together.
void DrawWatermarkText(DriverContext* ctx, ControlRecord* control, const std::uint16_t* items, HDC overlay,
                       std::int32_t w, std::int32_t h, bool opaque) {
    const auto item = [items](int position) { return items[position]; };
    const std::int32_t density = Raw(ctx, item(6));
    const COLORREF colour = OverlayColor(MulDiv(255, 100 - density, 100), Raw(ctx, item(5)));
    const InkLayer layer(overlay, w, h, colour);
    HDC dc = layer.dc();
    const std::int32_t angle = Raw(ctx, item(7));
    // The angle item is in whole degrees and a font's escapement in tenths of a degree.
    HFONT font = OverlayFont(ctx, control, Text(ctx, item(2)), Raw(ctx, item(8)), angle * 10, Raw(ctx, item(3)));
    if (!font) return;
    const std::int32_t effect = Raw(ctx, item(4));
    {
        // The block ends this Ink before Combine runs, so the layer's DC has its own pen, brush
        // and colours back by then.
        const Ink ink(dc, layer.ink());
        HANDLE oldFont = SelectObject(dc, font);
        // Between BeginPath and EndPath the text is recorded and not painted; StrokePath then
        // draws the letters' outlines. The closing calls stand outside the test for empty text, so
        // an opened path is ended in that case too.
        if (effect == 3) BeginPath(dc);
        const std::u16string text = Text(ctx, item(1));
        SIZE extent = TextBox(dc, text);
        if (extent.cx != 0 && extent.cy != 0) {
            // Leaves one pixel left and right and five above and below the text, matched by the
            // origin 1, 5 handed to CornerBox.
            extent.cx += 2;
            extent.cy += 10;
            const Box box = effect == 2 ? CircleBox(extent, angle) : CornerBox(extent, angle, POINT{1, 5});
            const auto drawAt = [&](POINT place) {
                DrawText(dc, POINT{place.x + box.origin.x, place.y + box.origin.y}, text);
                if (effect == 1) {
                    std::array<POINT, 5> frame{};
                    for (std::size_t i = 0; i < 4; ++i)
                        frame[i] = POINT{place.x + box.corners[i].x, place.y + box.corners[i].y};
                    frame[4] = frame[0];
                    Polyline(dc, frame.data(), static_cast<int>(frame.size()));
                } else if (effect == 2) {
                    const std::int32_t D = box.diameter;
                    // Equal start and end points make Arc draw the whole ellipse, here a circle of
                    // diameter D.
                    Arc(dc, place.x, place.y, place.x + D, place.y + D, place.x + D, place.y + D / 2, place.x + D,
                        place.y + D / 2);
                }
            };
            if (Raw(ctx, item(12)) == 1) {
                // The extra pixel separates neighbouring boxes and keeps the step above zero. The
                // last row and column may run past the edge, where the bitmap clips them.
                for (std::int32_t y = 0; y < h; y += box.height + 1)
                    for (std::int32_t x = 0; x < w; x += box.width + 1) drawAt(POINT{x, y});
            } else {
                drawAt(PlaceByCode(Raw(ctx, item(11)), w, h, box.width, box.height));
            }
        }
        if (effect == 3) {
            EndPath(dc);
            StrokePath(dc);
        }
        SelectObject(dc, oldFont);
    }
    DeleteObject(font);
    layer.Combine(overlay, w, h, opaque);
}

void DrawWatermarkImage(DriverContext* ctx, const std::uint16_t* items, HDC overlay, std::int32_t w, std::int32_t h) {
    const std::int32_t percent = Raw(ctx, items[10]);
    const std::u16string path = Text(ctx, items[9]);
    std::int32_t bw = 0, bh = 0;
    // The bitmap belongs to this function and is deleted at the end. Its height is used through
    // abs() throughout, so a negative height is accepted.
    HBITMAP bitmap = path.empty() ? nullptr : ResLoadBitmapFile(path.c_str(), &bw, &bh);
    if (!bitmap) return;
    const std::int64_t side = static_cast<std::int64_t>(
        std::min(ItmGetRawValue(ctx, ITM_zdmDstPaperWidthDot), ItmGetRawValue(ctx, ITM_zdmDstPaperLengthDot)));
    const std::int32_t resolution = Raw(ctx, ITM_zdmDstResolutionW);
    // The image's size on the 50-pixel paper; a paper without a size draws none.
    const auto scaled = [&](std::int32_t n) -> std::int32_t {
        if (side <= 0) return 0;
        // An image 1000 pixels wide at 50 percent and resolution 600 gives 500 * 6 * 50 / 4960 =
        // 30 pixels on a paper with a short side of 4960 dots. The 64-bit arithmetic keeps the
        // products from overflowing. A positive n gives at least 1 pixel, so a small image stays
        // visible and the tiling loops below always advance.
        const std::int64_t size = (static_cast<std::int64_t>(n) * percent / 100) * (resolution / 100) * 50 / side;
        return n > 0 ? static_cast<std::int32_t>(std::max<std::int64_t>(size, 1)) : 0;
    };
    const std::int32_t iw = scaled(bw), ih = scaled(std::abs(bh));
    HDC source = CreateCompatibleDC(overlay);
    HANDLE old = source ? SelectObject(source, bitmap) : nullptr;
    if (source && old && iw > 0 && ih > 0) {
        const auto put = [&](std::int32_t x, std::int32_t y) {
            StretchBlt(overlay, x, y, iw, ih, source, 0, 0, bw, std::abs(bh), SRCCOPY);
        };
        if (Raw(ctx, items[12]) == 1) {
            for (std::int32_t y = 0; y < h; y += ih)
                for (std::int32_t x = 0; x < w; x += iw) put(x, y);
        } else {
            const POINT at = PlaceByCode(Raw(ctx, items[11]), w, h, iw, ih);
            put(at.x, at.y);
        }
    }
    if (source) {
        // The bitmap has to leave the DC before either is deleted.
        if (old) SelectObject(source, old);
        DeleteDC(source);
    }
    DeleteObject(bitmap);
}

}  // namespace

// Draws into the preview cache, not into the caller's DC, which is why that parameter has no name;
// UiDrawPicturePreview flushes the cache afterwards. The item table comes from the control's extra
// data 8, and a control without one gets no watermark.
void UiDrawWatermarkPreview(DriverContext* ctx, ControlRecord* control, std::int32_t width, std::int32_t height,
                            HDC, const RECT* rect) {
    if (!ctx || !ctx->work || !control || !rect) return;
    const auto* items = static_cast<const std::uint16_t*>(CtlGetExtraData(control, 8));
    HDC cache = CacheOf(ctx);
    if (!items || !cache || ItmGetValue(ctx, ITM_zdmFuncSelectWaterMark) == 0) return;
    const std::int32_t w = width - 2, h = height - 2;
    const Layer overlay(cache, w, h);
    if (!overlay.Ok()) return;
    const bool opaque = Raw(ctx, items[13]) != 0;
    const POINT place = OverlayPlace(*rect, w, h, 1, 2, 3);
    // An opaque stamp is drawn on a copy of the paper and copied back whole. Otherwise it is drawn
    // on white and ANDed into the preview: white leaves the paper as it was, and grey 153 shows as
    // 153 on white paper but stays black on black print.
    if (opaque) BitBlt(overlay.dc(), 0, 0, w, h, cache, place.x, place.y, SRCCOPY);
    else overlay.Fill(RECT{0, 0, w, h}, RGB(255, 255, 255));
    // With any other kind nothing is drawn, and the final copy or AND leaves the preview's pixels
    // unchanged.
    const std::int32_t kind = Raw(ctx, ITM_zdmWmKind);
    if (kind == 1) DrawWatermarkText(ctx, control, items, overlay.dc(), w, h, opaque);
    else if (kind == 2 && items[9]) DrawWatermarkImage(ctx, items, overlay.dc(), w, h);
    BitBlt(cache, place.x, place.y, w, h, overlay.dc(), 0, 0, opaque ? SRCCOPY : SRCAND);
}

void UiDrawCopyProtectPreview(DriverContext* ctx, ControlRecord* control, std::int32_t width, std::int32_t height,
                              HDC, const RECT* rect) {
    if (!ctx || !ctx->work || !control || !rect) return;
    if (control->controlId != kPrintedSample && control->controlId != kCopiedSample) return;
    HDC cache = CacheOf(ctx);
    if (!cache || ItmGetValue(ctx, ITM_zdmFuncSelectCopyProtect) == 0) return;
    const std::int32_t w = width - 2, h = height - 2;
    const Layer overlay(cache, w, h);
    if (!overlay.Ok()) return;
    const POINT place = OverlayPlace(*rect, w, h, 2, 2, 1);
    // The overlay always starts from the paper's own pixels, so the final SRCCOPY changes just
    // what was drawn.
    BitBlt(overlay.dc(), 0, 0, w, h, cache, place.x, place.y, SRCCOPY);

    const bool copied = control->controlId == kCopiedSample;
    const bool guard = Raw(ctx, ITM_zdmCopyProtectFuncSelectCopyGuard) != 0;
    // The copied page with copy guard uses the density option's default; the other cases use the
    // current setting. The scale has five steps: density 2 gives MulDiv(255, 3, 5) = 153.
    const std::int32_t density = copied && guard
                                     ? static_cast<std::int32_t>(DescGetOptionDefault(ITM_zdmCopyProtectDensity, ctx))
                                     : static_cast<std::int32_t>(ItmGetValue(ctx, ITM_zdmCopyProtectDensity));
    const COLORREF colour = OverlayColor(MulDiv(255, 5 - density, 5), Raw(ctx, ITM_zdmCopyProtectColor));
    const InkLayer layer(overlay.dc(), w, h, colour);
    HDC dc = layer.dc();
    const RECT all{0, 0, w, h};
    // The printed sample is a solid area and gets no text. The copied sample is filled only with
    // copy guard on; without it the text stands directly on the paper.
    if (!copied || guard) {
        HBRUSH brush = CreateSolidBrush(layer.ink());
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    if (copied) {
        // The angle is signed in the low 16 bits, so a raw 65491 is read as -45.
        const std::int32_t angle = static_cast<std::int16_t>(Raw(ctx, ITM_zdmCopyProtectAngle));
        const std::u16string face = Text(ctx, ITM_zdmCopyProtectFontName);
        const std::int32_t points = Raw(ctx, ITM_zdmCopyProtectFontPoint), style = Raw(ctx, ITM_zdmCopyProtectFontStyle);
        const bool reverse = Raw(ctx, ITM_zdmCopyProtectFuncSelectReverse) == 1;
        const std::int32_t escapement = angle * 10;
        HFONT font = OverlayFont(ctx, control, face, points, escapement, style);
        // The same font turned by half a circle for the reversed rows: 450 becomes 2250 and 2700
        // becomes 900, which keeps the value below 3600.
        HFONT turned = reverse ? OverlayFont(ctx, control, face, points,
                                             escapement < 1800 ? escapement + 1800 : escapement - 1800, style)
                               : nullptr;
        if (font) {
            const Ink ink(dc, layer.ink());
            HANDLE oldFont = SelectObject(dc, font);
            const bool outline = Raw(ctx, ITM_zdmCopyProtectFuncSelectOutline) != 0;
            if (outline) BeginPath(dc);
            const std::u16string text = Text(ctx, ITM_zdmCopyProtectChar);
            const SIZE extent = TextBox(dc, text);
            const Box box = CornerBox(extent, angle, POINT{0, 0});
            Box back = box;
            if (turned) {
                // TextBox measures with the font selected in the DC, so the turned font is
                // selected for its own box and the first one put back for the rows that follow.
                SelectObject(dc, turned);
                back = CornerBox(TextBox(dc, text), angle + 180, POINT{0, 0});
                SelectObject(dc, font);
            }
            const std::int32_t pitch = Raw(ctx, ITM_zdmCopyProtectLinePitch) / 70;
            if (extent.cx != 0 && extent.cy != 0) {
                if (Raw(ctx, ITM_zdmCopyProtectFuncSelectRepeat) == 1) {
                    std::int32_t row = 1;
                    for (std::int32_t y = 0; y < h; y += pitch + box.height, ++row) {
                        // Every second row is set upside down and laid from the right edge
                        // leftwards. At angle 0 a 30 x 10 text has its turned origin at 30, 10, so
                        // in a 48-pixel area the first copy starts at x = 48 and covers 18 to 48,
                        // and the next starts at 17.
                        if (turned && row % 2 == 0) {
                            SelectObject(dc, turned);
                            for (std::int32_t x = w; x > 0; x -= back.width + 1)
                                DrawText(dc, POINT{x - box.origin.x, y + back.origin.y}, text);
                            SelectObject(dc, font);
                        } else {
                            for (std::int32_t x = 0; x < w; x += box.width + 1)
                                DrawText(dc, POINT{x + box.origin.x, y + box.origin.y}, text);
                        }
                    }
                } else {
                    // A single text uses the first font only; reversing affects repeated rows.
                    const POINT at =
                        PlaceByCode(Raw(ctx, ITM_zdmCopyProtectPosi), w, h, box.width, box.height);
                    DrawText(dc, POINT{at.x + box.origin.x, at.y + box.origin.y}, text);
                }
            }
            if (outline) {
                EndPath(dc);
                StrokePath(dc);
            }
            SelectObject(dc, oldFont);
        }
        // Both fonts are out of the DC by now, since oldFont was selected back above.
        if (font) DeleteObject(font);
        if (turned) DeleteObject(turned);
    }
    // Always the opaque way, because the overlay already holds the paper and the ink must replace
    // it.
    layer.Combine(overlay.dc(), w, h, true);
    BitBlt(cache, place.x, place.y, w, h, overlay.dc(), 0, 0, SRCCOPY);
}

// The drawing calls GDI makes on a started page of zuntgr.dll, as an application's drawing
// reaches them, in vector mode (the driver's hooks write records) and in raster mode (the
// engine draws each band): strokes, fills and stroke-and-fills of paths with any points,
// curves and line attributes; fills, blits, copies and stretches with pictures of every
// bitmap format, palettes, masks, brushes and ROPs; text of any glyphs, sizes and turns;
// clip regions; escapes. A job every call of which succeeded must decode whole.
//
// Input: a first byte (its value modulo 8: 0-3 vector mode, 4-6 raster mode in one-bit
// bands, 7 raster mode in 24-bit colour bands, whose every page is 25 MB), then
// operations, each a selector byte (its value modulo 11 the kind) and the fields that kind
// reads; bytes past the input's end read as 0. At most 24 operations (6 on a raster page);
// pictures up to 48 x 48 pixels, their pixels the input's next bytes repeated; the page is
// A4 at 300 dpi.
#include "graphics_fuzz.h"
#include "items/item_access.h"
#include "items/item_ids.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace zunt;
using harness::Operation;
using harness::Picture;

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
    bool Done() const { return at_ >= n_; }
    std::uint8_t U8() { return at_ < n_ ? p_[at_++] : 0; }
    std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | U8() << 8); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(U16()) | static_cast<std::uint32_t>(U16()) << 16; }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32() { return std::bit_cast<float>(U32()); }
    // Up to `count` of the next bytes (fewer at the end).
    std::vector<std::uint8_t> Bytes(std::size_t count) {
        const std::size_t n = std::min(count, n_ - std::min(at_, n_));
        std::vector<std::uint8_t> out(p_ + at_, p_ + at_ + n);
        at_ += n;
        return out;
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t at_ = 0;
};

constexpr ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};

// A picture of any format: its size, direction and palette from the input, its pixels
// the input's next bytes repeated (white when there are none).
Picture PictureOf(Reader& in, bool oneBit = false) {
    Picture p;
    p.format = oneBit ? BMF_1BPP : kFormats[in.U8() % std::size(kFormats)];
    p.width = 1 + in.U8() % 48;
    p.height = 1 + in.U8() % 48;
    p.bottomUp = in.U8() & 1;
    if (p.format == BMF_1BPP || p.format == BMF_4BPP || p.format == BMF_8BPP) {
        const unsigned entries = in.U8() % 17;  // a palette shorter than the format's is allowed
        for (unsigned i = 0; i < entries; ++i) p.palette.push_back(in.U32() & 0xFFFFFF);
        if (oneBit && p.palette.size() < 2) p.palette = {0x000000, 0xFFFFFF};
    }
    const std::size_t bits = p.format == BMF_1BPP ? 1 : p.format == BMF_4BPP ? 4 : p.format == BMF_8BPP ? 8
                             : p.format == BMF_16BPP ? 16 : p.format == BMF_24BPP ? 24 : 32;
    const std::size_t row = (static_cast<std::size_t>(p.width) * bits + 7) / 8;
    const std::vector<std::uint8_t> seed = in.Bytes(in.U8() % 33);
    p.bgr.assign(row * static_cast<std::size_t>(p.height), 0xFF);
    if (!seed.empty())
        for (std::size_t i = 0; i < p.bgr.size(); ++i) p.bgr[i] = seed[i % seed.size()];
    return p;
}

RECTL RectOf(Reader& in) { return {in.I16(), in.I16(), in.I16(), in.I16()}; }

harness::Rgb ColorOf(Reader& in) { return {in.U8(), in.U8(), in.U8()}; }

// A point in FIX: mostly pixels of the page and around it, now and then any 32 bits.
harness::FixPoint PointOf(Reader& in) {
    if (in.U8() & 0x80) return {in.I32(), in.I32()};
    return {static_cast<FIX>(in.I16()) * 4, static_cast<FIX>(in.I16()) * 4};
}

void PathOf(Reader& in, Operation& op) {
    const unsigned figures = 1 + in.U8() % 4;
    for (unsigned f = 0; f < figures; ++f) {
        harness::Figure figure;
        figure.start = PointOf(in);
        const std::uint8_t shape = in.U8();
        figure.closed = shape & 0x80;
        for (unsigned s = 0; s < (shape & 0x0F); ++s) {
            harness::Segment segment;
            segment.bezier = in.U8() & 1;
            if (segment.bezier) segment.c1 = PointOf(in), segment.c2 = PointOf(in);
            segment.end = PointOf(in);
            figure.segments.push_back(segment);
        }
        op.figures.push_back(figure);
    }
    op.fillMode = (in.U8() & 1) ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    op.mix = static_cast<MIX>(1 + in.U8() % 16) | static_cast<MIX>(1 + in.U8() % 16) << 8;
    op.hatch = static_cast<int>(in.U8() % 8) - 2;  // -2, -1: solid
    const std::uint8_t line = in.U8();
    if (line & 1) {
        // Line attributes whole: any flags, joins, ends, width and miter limit.
        LINEATTRS la{};
        la.fl = in.U32() & (LA_GEOMETRIC | LA_ALTERNATE | LA_STARTGAP | LA_STYLED);
        la.iJoin = in.U8() % 4;
        la.iEndCap = in.U8() % 4;
        la.elWidth.e = (line & 2) ? in.F32() : in.U16() / 16.0f;
        la.eMiterLimit = (line & 4) ? in.F32() : static_cast<float>(in.U32());
        la.elStyleState.l = in.I32();
        op.line = la;
        const unsigned styles = in.U8() % 8;
        for (unsigned i = 0; i < styles; ++i) {
            FLOAT_LONG s{};
            s.l = static_cast<LONG>(in.U16() % 64);
            if (la.fl & LA_GEOMETRIC) s.e = in.U16() / 8.0f;
            op.style.push_back(s);
        }
    } else {
        op.width = static_cast<float>(in.U8() % 40);
    }
    if (line & 8) op.xform = {in.F32(), in.F32(), in.F32(), in.F32(), 0, 0};
    op.batchPoints = in.U8() % 8;
}

std::vector<Operation> OperationsOf(Reader& in, std::size_t most) {
    std::vector<Operation> ops;
    while (!in.Done() && ops.size() < most) {
        const std::uint8_t selector = in.U8();
        Operation op;
        switch (selector % 11) {
            case 0:
                op.kind = Operation::Kind::Fill;
                op.rect = RectOf(in);
                op.color = ColorOf(in);
                op.rop4 = in.U16();
                op.hatch = static_cast<int>(in.U8() % 8) - 2;
                if (selector & 0x80) op.pattern = PictureOf(in);
                break;
            case 1:
                op.kind = Operation::Kind::Blit;
                op.rect = RectOf(in);
                op.rop4 = in.U16();
                op.picture = PictureOf(in);
                op.sourcePoint = {in.I16(), in.I16()};
                op.brush = selector & 0x20;
                op.color = ColorOf(in);
                if (selector & 0x40) op.mask = PictureOf(in, true), op.maskPoint = {in.I16(), in.I16()};
                if (selector & 0x80) op.pattern = PictureOf(in);
                op.hostIcm = in.U8() & 1;
                break;
            case 2:
                op.kind = Operation::Kind::CopyBits;
                op.rect = RectOf(in);
                op.picture = PictureOf(in);
                op.sourcePoint = {in.I16(), in.I16()};
                break;
            case 3:
                op.kind = Operation::Kind::Stretch;
                op.rect = RectOf(in);
                op.picture = PictureOf(in);
                op.source = {in.I16() % 64, in.I16() % 64, in.I16() % 64, in.I16() % 64};
                op.stretchMode = 1 + in.U8() % 4;
                op.stretchRop4 = in.U16();
                op.brush = selector & 0x20;
                op.color = ColorOf(in);
                if (selector & 0x40) op.mask = PictureOf(in, true);
                break;
            case 4:
            case 5:
            case 6:
                op.kind = selector % 11 == 4   ? Operation::Kind::StrokePath
                          : selector % 11 == 5 ? Operation::Kind::FillPath
                                               : Operation::Kind::StrokeAndFillPath;
                op.color = ColorOf(in);
                op.fillColor = ColorOf(in);
                PathOf(in, op);
                if (selector & 0x80) op.pattern = PictureOf(in);
                break;
            case 7: {
                op.kind = Operation::Kind::Text;
                op.rect = {in.I16(), in.I16(), 0, 0};
                op.color = ColorOf(in);
                op.fillColor = ColorOf(in);
                op.emPixels = 1 + in.U8() % 160;
                op.font.rotation = in.I16() / 16.0;
                op.font.mirrored = in.U8() & 1;
                op.font.simulations = in.U8() & (FO_SIM_BOLD | FO_SIM_ITALIC);
                op.textOptions = {};
                op.textOptions.glyphIndex = selector & 0x20;
                op.textOptions.positionsGiven = selector & 0x40;
                op.textOptions.batch = in.U8() % 4;
                op.textOptions.charInc = in.U8() % 3 == 0 ? in.U8() : 0;
                op.textOptions.vertical = in.U8() % 5 == 0;
                op.textOptions.reversed = in.U8() % 5 == 0;
                const unsigned count = in.U8() % 24;
                for (unsigned i = 0; i < count; ++i) {
                    op.text.push_back(static_cast<char16_t>(in.U16()));
                    if (op.textOptions.positionsGiven) op.textOptions.at.push_back({in.I16() % 2048, in.I16() % 2048});
                }
                if (selector & 0x80) op.opaque = RectOf(in);
                if (in.U8() & 1) op.extra.push_back(RectOf(in));
                op.mix = static_cast<MIX>(1 + in.U8() % 16);
                break;
            }
            case 8: {
                op.kind = Operation::Kind::Clip;
                const unsigned count = in.U8() % 40;
                for (unsigned i = 0; i < count; ++i) op.clip.push_back(RectOf(in));
                break;
            }
            case 9: op.kind = Operation::Kind::NoClip; break;
            default:
                op.kind = Operation::Kind::Escape;
                op.escape = in.U16() % 160;
                op.escapeData = in.Bytes(in.U8());
                break;
        }
        ops.push_back(std::move(op));
    }
    return ops;
}

enum class Mode { Vector, RasterMonochrome, RasterColour };

// The printer's record on A4 at 300 dpi in each mode.
const std::vector<std::uint8_t>& Record(Mode mode) {
    static const std::array<std::vector<std::uint8_t>, 3> records = [] {
        std::array<std::vector<std::uint8_t>, 3> out;
        for (int m = 0; m < 3; ++m) {
            const fuzz::FuzzContext ctx;
            ItmSetRawValue(ctx.get(), ITM_zdmImagePrint, m == 0 ? 0 : 1);
            ItmSetRawValue(ctx.get(), ITM_zdmColorProcess, m == 2 ? 2 : 1);
            out[m].resize(DmGetDevmodeSize());
            std::memcpy(out[m].data(), ctx.get()->devmode, out[m].size());
            auto* dm = reinterpret_cast<DEVMODEW*>(out[m].data());
            dm->dmPaperSize = DMPAPER_A4;
            dm->dmPrintQuality = 300;
            dm->dmYResolution = 300;
            dm->dmColor = m == 2 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
            dm->dmFields |= DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR;
        }
        return out;
    }();
    return records[static_cast<std::size_t>(mode)];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::GraphicsDriver();
    Record(Mode::Vector);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Reader in(data, size);
    const std::uint8_t first = in.U8() % 8;
    const Mode mode = first < 4 ? Mode::Vector : first < 7 ? Mode::RasterMonochrome : Mode::RasterColour;
    harness::Page page;
    // A raster page draws each operation on every band it reaches, pixel by pixel: an
    // operation that covers the page costs seconds under the fuzzer's coverage.
    page.operations = OperationsOf(in, mode == Mode::Vector ? 24 : 6);
    std::vector<std::uint8_t> record = Record(mode);
    const std::u16string title = u"Drawing job";
    fuzz::RunGraphicsJob(reinterpret_cast<DEVMODEW*>(record.data()), title,
                         [&](DWORD job, std::unique_ptr<harness::Dc>& dc) {
                             if (!dc) return false;
                             if (!dc->StartDoc(title, job)) {
                                 dc->EndDoc(true);
                                 return false;
                             }
                             const bool ok = dc->PlayPage(page);
                             return dc->EndDoc(!ok) && ok;
                         });
    return 0;
}

// The MuPDF side: the document, the page placement, the collecting device and the
// reference drawing. Every MuPDF call that may throw runs inside fz_try in a function that
// holds no C++ object across it; the device's callbacks catch every C++ exception, so that
// neither kind of exception crosses the other's frames.
#include "pdf_source.h"

#include "raster/raster.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace zuntpdf {
namespace {

namespace raster = zunt::raster;
using zunt::harness::Figure;
using zunt::harness::Operation;
using zunt::harness::Picture;
using zunt::harness::Rgb;
using zunt::harness::Segment;

// ---- MuPDF calls, each caught -------------------------------------------------------------

fz_document* OpenDocument(fz_context* ctx, const char* path) {
  fz_document* doc = nullptr;
  // fz_try is built on setjmp, so a local that is changed inside it and read after a throw is
  // passed to fz_var first; otherwise the catch could see a stale value. The functions below do
  // the same for the pointers they have to drop.
  fz_var(doc);
  fz_try(ctx) doc = fz_open_document(ctx, path);
  fz_catch(ctx) doc = nullptr;
  return doc;
}

// A PDF document in memory: `bytes` must outlive it.
fz_document* OpenDocumentBytes(fz_context* ctx, const std::vector<std::uint8_t>& bytes) {
  fz_document* doc = nullptr;
  fz_stream* stream = nullptr;
  fz_var(doc);
  fz_var(stream);
  fz_try(ctx) {
    stream = fz_open_memory(ctx, bytes.data(), bytes.size());
    doc = fz_open_document_with_stream(ctx, "application/pdf", stream);
  }
  // This drops the function's own reference, on success and on failure alike. The document holds
  // its own reference to the stream, so the stream lives as long as the document does.
  fz_always(ctx) fz_drop_stream(ctx, stream);
  fz_catch(ctx) doc = nullptr;
  return doc;
}

// Returns -1 on failure, which OpenWith tells apart from a document of 0 pages.
int CountPages(fz_context* ctx, fz_document* doc) {
  int n = -1;
  fz_try(ctx) n = fz_count_pages(ctx, doc);
  fz_catch(ctx) n = -1;
  return n;
}

// On success the caller owns the page and `bounds` holds its box in points. If the page loads but
// its bounds cannot be had, the page is dropped here, so a null result leaves nothing to free.
fz_page* LoadPage(fz_context* ctx, fz_document* doc, int index, fz_rect* bounds) {
  fz_page* page = nullptr;
  fz_var(page);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    *bounds = fz_bound_page(ctx, page);
  }
  fz_catch(ctx) {
    fz_drop_page(ctx, page);
    page = nullptr;
  }
  return page;
}

// Closing the device belongs to the run, as a device may finish its work there, and an error in it
// counts as a failed page. The device is not dropped here: the caller does that whether or not the
// run succeeded.
bool RunPage(fz_context* ctx, fz_page* page, fz_device* dev, fz_matrix ctm) {
  bool ok = true;
  fz_try(ctx) {
    fz_run_page(ctx, page, dev, ctm, nullptr);
    fz_close_device(ctx, dev);
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// The page drawn on white by MuPDF's own device into a pixmap of `width` x `height`.
fz_pixmap* DrawPage(fz_context* ctx, fz_page* page, fz_matrix ctm, int width, int height) {
  fz_pixmap* pix = nullptr;
  fz_device* dev = nullptr;
  fz_var(pix);
  fz_var(dev);
  fz_try(ctx) {
    // The pixmap has no alpha channel, so filling its samples with 255 gives opaque white paper
    // for the page to be drawn on.
    pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), fz_make_irect(0, 0, width, height), nullptr, 0);
    fz_clear_pixmap_with_value(ctx, pix, 255);
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    fz_run_page(ctx, page, dev, ctm, nullptr);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) fz_drop_device(ctx, dev);
  // A page that failed halfway is thrown away, so a caller sees a complete drawing or null.
  fz_catch(ctx) {
    fz_drop_pixmap(ctx, pix);
    pix = nullptr;
  }
  return pix;
}

// Rows a band of DrawPageInBands holds.
constexpr int kDrawBandRows = 256;

// The same drawing into `samples` (rows `stride` bytes apart, already white), band by band
// from one display list of the page: MuPDF's working pictures (a page group's, with its
// alpha) are then a band's size, not the page's.
bool DrawPageInBands(fz_context* ctx, fz_page* page, fz_matrix ctm, int width, int height, int stride,
                     unsigned char* samples) {
  fz_display_list* list = nullptr;
  fz_pixmap* pix = nullptr;
  fz_device* dev = nullptr;
  bool ok = true;
  fz_var(list);
  fz_var(pix);
  fz_var(dev);
  fz_try(ctx) {
    // The page is interpreted once into the list, and the list is replayed for each band. A height
    // of 600 gives the bands 0 to 256, 256 to 512 and 512 to 600.
    list = fz_new_display_list_from_page(ctx, page);
    for (int top = 0; top < height; top += kDrawBandRows) {
      const int bottom = std::min(height, top + kDrawBandRows);
      // The pixmap borrows its rows from `samples`: MuPDF draws straight into the caller's buffer,
      // and dropping the pixmap frees its header but not the rows.
      pix = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), width, bottom - top, nullptr, 0, stride,
                                    samples + static_cast<std::ptrdiff_t>(top) * stride);
      pix->y = top;  // the band's place on the page
      dev = fz_new_draw_device(ctx, fz_identity, pix);
      // The matrix is the same for each band, since the pixmap's `y` already places it on the
      // page. The rectangle lets MuPDF pass over the list's items that lie outside the band.
      fz_run_display_list(ctx, list, dev, ctm, fz_make_rect(0, static_cast<float>(top), static_cast<float>(width),
                                                            static_cast<float>(bottom)),
                          nullptr);
      fz_close_device(ctx, dev);
      fz_drop_device(ctx, dev);
      // Cleared after the drop, as `pix` is below: if the next band throws before these are set
      // again, fz_always would otherwise drop them a second time.
      dev = nullptr;
      fz_drop_pixmap(ctx, pix);
      pix = nullptr;
    }
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
    fz_drop_display_list(ctx, list);
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// A null colour space gives black. On failure the contents of `rgb` are not to be used;
// Collector::Color then leaves the operation out.
bool ToRgb(fz_context* ctx, fz_colorspace* cs, const float* color, fz_color_params params, float rgb[3]) {
  bool ok = true;
  fz_try(ctx) {
    if (cs) fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, params);
    else rgb[0] = rgb[1] = rgb[2] = 0;
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// `*ok` is written on failure alone, so the caller sets it to true beforehand. The walker's
// callbacks run inside this fz_try and must not let a C++ exception out; PathBuilder::Guard sees
// to that.
void WalkPath(fz_context* ctx, const fz_path* path, const fz_path_walker* walker, void* arg, bool* ok) {
  fz_try(ctx) fz_walk_path(ctx, path, walker, arg);
  fz_catch(ctx) * ok = false;
}

// Null has two meanings, and `*ok` tells them apart: untouched, MuPDF has no outline to give for
// the glyph; false, the call threw. A path that is returned belongs to the caller.
fz_path* OutlineGlyph(fz_context* ctx, fz_font* font, int gid, fz_matrix m, bool* ok) {
  fz_path* path = nullptr;
  fz_var(path);
  fz_try(ctx) path = fz_outline_glyph(ctx, font, gid, m);
  fz_catch(ctx) {
    path = nullptr;
    *ok = false;
  }
  return path;
}

// An image's pixels in RGB (alpha kept when it has one), at about the size it lands at.
fz_pixmap* ImagePixels(fz_context* ctx, fz_image* image, fz_matrix ctm, bool mask, fz_color_params params) {
  fz_pixmap* pix = nullptr;
  fz_pixmap* rgb = nullptr;
  fz_var(pix);
  fz_var(rgb);
  fz_try(ctx) {
    int w = 0, h = 0;
    // Passing the matrix lets MuPDF decode a large image at a reduced size when it lands small, so
    // the pixmap's width and height may be less than the image's own. Callers must take the size
    // from the pixmap.
    pix = fz_get_pixmap_from_image(ctx, image, nullptr, &ctm, &w, &h);
    // A mask keeps its single component, because MaskOf reads it directly. Anything else that is
    // not device RGB, grey included, is converted so that the callers can rely on RGB order.
    if (!mask && pix->colorspace && pix->colorspace != fz_device_rgb(ctx)) {
      rgb = fz_convert_pixmap(ctx, pix, fz_device_rgb(ctx), nullptr, nullptr, params, 1);
      fz_drop_pixmap(ctx, pix);
      pix = rgb;
      // `pix` has taken over the converted pixmap. With both pointers set to it, ownership would
      // be unclear; the catch drops `pix` alone.
      rgb = nullptr;
    }
  }
  fz_catch(ctx) {
    fz_drop_pixmap(ctx, pix);
    pix = nullptr;
  }
  return pix;
}

fz_pixmap* ShadePixels(fz_context* ctx, fz_shade* shade, fz_matrix ctm, fz_irect area, fz_color_params params) {
  fz_pixmap* pix = nullptr;
  fz_var(pix);
  fz_try(ctx) {
    // The pixmap has an alpha channel and starts fully transparent. Pixels the shading does not
    // reach keep alpha 0, and FillShade turns that into the mask of the blit.
    pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), area, nullptr, 1);
    fz_clear_pixmap(ctx, pix);
    fz_paint_shade(ctx, shade, nullptr, ctm, pix, params, area, nullptr, nullptr);
  }
  fz_catch(ctx) {
    fz_drop_pixmap(ctx, pix);
    pix = nullptr;
  }
  return pix;
}

// A failure gives the empty rectangle, which FillShade takes as nothing to paint.
fz_rect ShadeBounds(fz_context* ctx, fz_shade* shade, fz_matrix ctm) {
  fz_rect r = fz_empty_rect;
  fz_try(ctx) r = fz_bound_shade(ctx, shade, ctm);
  fz_catch(ctx) r = fz_empty_rect;
  return r;
}

// ---- Regions ------------------------------------------------------------------------------

// A clip region: the whole page, or a 1-bit mask over its bounds.
struct Region {
  // Three states are in use: `all` true, where bounds and mask are ignored; `all` false with a
  // mask; and `all` false without a mask, which is the empty region that hides everything. Bounds
  // are in device pixels and the mask's first bit is their top left corner.
  bool all = true;
  raster::Rect bounds;
  std::shared_ptr<raster::Bitmap> mask;  // bounds-sized, 1 = inside
};

// `count` bits of row `y` of a one-bit surface from bit `x` on, into `out` from its first
// bit; bits past `count` in the last byte are 0. Masks are combined a byte at a time.
void CopyBits(const raster::Surface& s, std::int32_t y, std::int32_t x, std::int32_t count, std::uint8_t* out) {
  const std::uint8_t* row = s.Row(y);
  // For x = 5 and count = 8 the wanted bits straddle two bytes: `first` is 0, `shift` 5 and
  // `lastBit` 12. The output byte is row[0] shifted left by 5, joined with row[1] shifted right by
  // 3.
  const std::int32_t first = x >> 3, shift = x & 7, bytes = (count + 7) / 8, lastBit = x + count - 1;
  for (std::int32_t i = 0; i < bytes; ++i) {
    unsigned v = static_cast<unsigned>(row[first + i]) << shift;
    // The next byte is read when it holds a wanted bit and not otherwise, so a copy that reaches
    // the last bit of a row does not read past its end. With x = 5 and count = 3, `lastBit` is 7
    // and row[1] stays unread.
    if (shift && (first + i + 1) * 8 <= lastBit) v |= row[first + i + 1] >> (8 - shift);
    out[i] = static_cast<std::uint8_t>(v);
  }
  // For a count of 3 the shifted constant is 0x1FE0, whose low byte 0xE0 keeps the top three bits.
  if (count & 7) out[bytes - 1] &= static_cast<std::uint8_t>(0xFF00 >> (count & 7));
}

Region Intersect(const Region& a, const Region& b) {
  // Returning the operand itself shares its mask instead of copying it. Emit compares mask
  // pointers, so a clip that changes nothing causes no new clip operation.
  if (a.all) return b;
  if (b.all) return a;
  Region r;
  r.all = false;
  r.bounds = raster::Intersect(a.bounds, b.bounds);
  // This return must also catch an operand that has no mask, since the rows below read both masks
  // without a test.
  if (r.bounds.Empty()) {
    r.bounds = {};
    return r;
  }
  r.mask = std::make_shared<raster::Bitmap>(raster::Format::Bpp1, r.bounds.Width(), r.bounds.Height());
  const raster::Surface& m = r.mask->View();
  const raster::Surface& ma = a.mask->View();
  const raster::Surface& mb = b.mask->View();
  const std::size_t bytes = (static_cast<std::size_t>(m.width) + 7) / 8;
  std::vector<std::uint8_t> rowA(bytes), rowB(bytes);
  for (std::int32_t y = 0; y < m.height; ++y) {
    // Converts from page coordinates to each mask's own. If the result starts at page row 50 and
    // `a` at row 30, row 0 of the result comes from row 20 of a's mask; columns work the same way.
    CopyBits(ma, r.bounds.top + y - a.bounds.top, r.bounds.left - a.bounds.left, m.width, rowA.data());
    CopyBits(mb, r.bounds.top + y - b.bounds.top, r.bounds.left - b.bounds.left, m.width, rowB.data());
    std::uint8_t* out = m.Row(y);
    for (std::size_t i = 0; i < bytes; ++i) out[i] = rowA[i] & rowB[i];
  }
  return r;
}

// The region's rectangles: the runs of each row, rows with the same runs joined. Whole
// bytes of one kind are passed over at once.
std::vector<RECTL> RectanglesOf(const Region& region) {
  std::vector<RECTL> rects;
  // The whole page and the empty region both give an empty list here, so the caller has to look at
  // `all` to tell them apart, as Emit does.
  if (region.all || !region.mask) return rects;
  const raster::Surface& m = region.mask->View();
  std::vector<std::pair<std::int32_t, std::int32_t>> previous, row;
  // Index of the first rectangle made for the previous row's runs; when a row repeats those runs,
  // the same rectangles are made taller.
  std::size_t previousAt = 0;
  for (std::int32_t y = 0; y < m.height; ++y) {
    const std::uint8_t* bits = m.Row(y);
    auto bit = [&](std::int32_t x) { return (bits[x >> 3] >> (7 - (x & 7))) & 1; };
    // Passes x over bits equal to `set`, a byte at a time where a whole byte is.
    auto pass = [&](std::int32_t x, int set) {
      const std::uint8_t whole = set ? 0xFF : 0x00;
      while (x < m.width) {
        // The whole-byte step needs x on a byte boundary and eight bits left in the row, so the
        // padding bits after the width are not taken for pixels.
        if (!(x & 7) && x + 8 <= m.width && bits[x >> 3] == whole) x += 8;
        else if (bit(x) == set) ++x;
        else break;
      }
      return x;
    };
    row.clear();
    // Steps from run to run: a row of bits 00111010 gives the half-open runs (2, 5) and (6, 7).
    for (std::int32_t x = pass(0, 0); x < m.width;) {
      const std::int32_t end = pass(x, 1);
      row.emplace_back(x, end);
      x = pass(end, 0);
    }
    // A hundred rows with the same two runs end as two rectangles 100 pixels tall, not 200 of one
    // pixel. `previous` and `previousAt` stay as they are, since the rectangles being stretched
    // are the same ones.
    if (!row.empty() && row == previous) {
      for (std::size_t i = 0; i < row.size(); ++i) rects[previousAt + i].bottom += 1;
      continue;
    }
    // A blank row comes this way too. It adds no rectangle but leaves `previous` empty, so equal
    // runs above and below a gap are not joined across it.
    previousAt = rects.size();
    for (const auto& [l, r] : row)
      rects.push_back({region.bounds.left + l, region.bounds.top + y, region.bounds.left + r, region.bounds.top + y + 1});
    std::swap(previous, row);
  }
  return rects;
}

// ---- The collecting device ---------------------------------------------------------------

// A blit's ROP4 that takes the source where the mask bit is 1 and leaves the page
// elsewhere (the low byte applies where the mask is set).
constexpr std::uint32_t kSourceWhereMask = 0xAACC;

// A device coordinate kept within a million pixels of the page either way (beyond any page:
// a document's matrices may place a picture at 10^30), NaN as 0, so that it always
// converts to a whole pixel.
double Bounded(double v) { return std::isnan(v) ? 0 : std::clamp(v, -1e6, 1e6); }
// Floor and not a plain cast, which rounds towards 0: a coordinate of -0.5 lies in pixel -1, not
// in pixel 0.
std::int32_t PixelBelow(double v) { return static_cast<std::int32_t>(std::floor(Bounded(v))); }
std::int32_t PixelAbove(double v) { return static_cast<std::int32_t>(std::ceil(Bounded(v))); }
LONG NearestPixel(double v) { return static_cast<LONG>(std::lround(Bounded(v))); }

// Converts to the driver's fixed point, in sixteenths of a pixel: 1.5 becomes 24. The clamp keeps
// the product within 1.6e8, which fits a 32-bit value.
FIX Fix(float v) { return static_cast<FIX>(std::lround(std::clamp(static_cast<double>(v), -1e7, 1e7) * 16)); }

// Receives one path from fz_walk_path and builds it in two forms at once: figures for the
// operations and a raster path for clip masks. The raster path is made from the rounded
// sixteenths, not from the original floats, so both forms have exactly the same points. The
// collector creates it with positional braces, so the order of the fields matters.
struct PathBuilder {
  fz_matrix ctm;
  std::vector<Figure> figures;
  raster::Path path;  // the same in device pixels, for masks
  bool open = false;
  bool failed = false;

  zunt::harness::FixPoint At(float x, float y) const {
    const fz_point p = fz_transform_point(fz_make_point(x, y), ctm);
    return {Fix(p.x), Fix(p.y)};
  }
  static PathBuilder& Of(void* arg) { return *static_cast<PathBuilder*>(arg); }
  // An exception sets `failed` and the walk goes on. Collector::Walk looks at the flag once MuPDF
  // has returned and drops the whole path if it is set.
  template <class F>
  static void Guard(void* arg, F f) {
    try {
      f(Of(arg));
    } catch (...) {
      Of(arg).failed = true;
    }
  }
  static void MoveTo(fz_context*, void* arg, float x, float y) {
    Guard(arg, [&](PathBuilder& b) {
      Figure f;
      f.start = b.At(x, y);
      b.figures.push_back(f);
      b.path.MoveTo(f.start.x / 16.0, f.start.y / 16.0);
      b.open = true;
    });
  }
  static void LineTo(fz_context*, void* arg, float x, float y) {
    Guard(arg, [&](PathBuilder& b) {
      // `open` is false after a close, and PDF allows a segment to follow directly; without a new
      // figure the segment would be added to the closed one.
      if (!b.open) b.StartAtLast();
      Segment s;
      s.end = b.At(x, y);
      b.figures.back().segments.push_back(s);
      b.path.LineTo(s.end.x / 16.0, s.end.y / 16.0);
    });
  }
  static void CurveTo(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    Guard(arg, [&](PathBuilder& b) {
      if (!b.open) b.StartAtLast();
      Segment s;
      s.bezier = true;
      s.c1 = b.At(x1, y1);
      s.c2 = b.At(x2, y2);
      s.end = b.At(x3, y3);
      b.figures.back().segments.push_back(s);
      b.path.BezierTo(s.c1.x / 16.0, s.c1.y / 16.0, s.c2.x / 16.0, s.c2.y / 16.0, s.end.x / 16.0, s.end.y / 16.0);
    });
  }
  static void Close(fz_context*, void* arg) {
    Guard(arg, [&](PathBuilder& b) {
      // A second close in a row, or one before any figure, has nothing to act on and is ignored.
      if (!b.open || b.figures.empty()) return;
      b.figures.back().closed = true;
      b.path.Close();
      b.open = false;
    });
  }
  // A segment after a close starts a new figure where the closed one started.
  void StartAtLast() {
    Figure f;
    if (!figures.empty()) f.start = figures.back().start;
    figures.push_back(f);
    path.MoveTo(f.start.x / 16.0, f.start.y / 16.0);
    open = true;
  }
};

// The four null entries are the walker's optional callbacks. MuPDF then breaks those elements down
// into the four basic ones, so that a rectangle arrives as a move, lines and a close.
const fz_path_walker kWalker = {PathBuilder::MoveTo, PathBuilder::LineTo, PathBuilder::CurveTo, PathBuilder::Close,
                                nullptr, nullptr, nullptr, nullptr};

Rgb RgbOf(const float rgb[3]) {
  // Clamped first because a converted colour may lie slightly outside 0 to 1, and the cast to a
  // byte would wrap. A level of 0.5 gives 127.5, which rounds to 128.
  auto level = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {level(rgb[0]), level(rgb[1]), level(rgb[2])};
}

// The system face behind a PDF font's name ("ABCDEF+DejaVuSans-Bold" is DejaVuSans-Bold.ttf).
std::string SystemFaceOf(const char* name) {
  if (!name) return {};
  std::string n = name;
  const std::size_t plus = n.find('+');
  if (plus != std::string::npos) n = n.substr(plus + 1);
  // Text in any other family gets no system face, and Span then sends its glyphs as outlines.
  if (n.rfind("DejaVu", 0) != 0) return {};
  // The name comes from the document and is about to become a file name, so anything but letters,
  // digits and hyphens gives no face: a slash, a dot, or the comma of "DejaVuSans,Bold".
  for (char c : n)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return {};
  const std::string file = n + ".ttf";
  // A face that is not installed also returns the empty string, so the caller has a single case to
  // handle.
  return raster::SystemFontPath(file).empty() ? std::string() : file;
}

// Turns MuPDF's device calls for one page into harness operations. Painting calls append to
// `result` through Emit, and clip calls keep a stack of regions that Emit consults. Once something
// needs transparency the flag stays set; collecting may go on, but PdfSource::Page then throws the
// operations away and has MuPDF draw the page as a picture. That is why a method may leave out
// what it cannot express after calling Transparency.
class Collector {
 public:
  Collector(fz_context* ctx, const Placement& placement)
      : ctx_(ctx), page_{0, 0, placement.width, placement.height} {}

  SourcePage result;
  bool transparent = false;
  std::string transparency;  // what was found
  bool failed = false;

  template <class F>
  void Guard(F f) {
    // The calls arrive from MuPDF's C frames, which an exception must not cross. `failed` makes
    // PdfSource::Page refuse the page, since an operation may be missing from it.
    try {
      f();
    } catch (...) {
      failed = true;
    }
  }
  void Transparency(const std::string& what) {
    // The first cause found is the one the user's note names; later ones do not replace it.
    if (!transparent) transparency = what;
    transparent = true;
  }

  void FillPath(const fz_path* path, int evenOdd, fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                fz_color_params params) {
    if (alpha < 1) return Transparency("a fill with alpha");
    Rgb rgb;
    if (!Color(cs, color, params, rgb)) return;
    PathBuilder b{ctm, {}, {}, false, false};
    // A path that could not be walked was already counted by Walk; one without figures paints
    // nothing and gives no operation.
    if (!Walk(path, b) || b.figures.empty()) return;
    Operation op;
    op.kind = Operation::Kind::FillPath;
    op.figures = std::move(b.figures);
    op.color = rgb;
    op.fillMode = evenOdd ? FP_ALTERNATEMODE : FP_WINDINGMODE;
    Emit(std::move(op));
  }

  void StrokePath(const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs,
                  const float* color, float alpha, fz_color_params params) {
    if (alpha < 1) return Transparency("a stroke with alpha");
    Rgb rgb;
    if (!Color(cs, color, params, rgb)) return;
    PathBuilder b{ctm, {}, {}, false, false};
    if (!Walk(path, b) || b.figures.empty()) return;
    Operation op;
    op.kind = Operation::Kind::StrokePath;
    op.figures = std::move(b.figures);
    op.color = rgb;
    // The application's own transform: line widths and dashes in device pixels.
    const float scale = fz_matrix_expansion(ctm);
    LINEATTRS la{};
    const float width = stroke->linewidth * scale;
    // A line under 1.5 device pixels keeps `fl` at 0 and so stays a cosmetic line: 0.2 points at
    // 300 dpi is 0.83 pixels. From 1.5 on it is geometric, with its width, joins and caps.
    if (width >= 1.5f) {
      la.fl = LA_GEOMETRIC;
      la.elWidth.e = width;
      la.iJoin = stroke->linejoin == FZ_LINEJOIN_ROUND ? JOIN_ROUND
                 : stroke->linejoin == FZ_LINEJOIN_BEVEL ? JOIN_BEVEL
                                                         : JOIN_MITER;
      // LINEATTRS has one cap style for both ends of a line, so the start cap stands for both.
      la.iEndCap = stroke->start_cap == FZ_LINECAP_ROUND ? ENDCAP_ROUND
                   : stroke->start_cap == FZ_LINECAP_SQUARE ? ENDCAP_SQUARE
                                                            : ENDCAP_BUTT;
      la.eMiterLimit = std::max(1.0f, stroke->miterlimit);
    }
    if (stroke->dash_len > 0) {
      // The pattern begun at its phase: whole elements passed over are turned to its end.
      std::vector<float> dashes(stroke->dash_list, stroke->dash_list + std::min(stroke->dash_len, 32));
      float total = 0;
      for (float d : dashes) total += d;
      // A pattern of nothing but zeros sets no style, so the line stays solid; it would also make
      // fmod divide by 0.
      if (total > 0) {
        float phase = std::fmod(stroke->dash_phase, total);
        bool gap = false;
        while (phase > 0 && !dashes.empty() && dashes.front() <= phase) {
          phase -= dashes.front();
          dashes.push_back(dashes.front());
          dashes.erase(dashes.begin());
          gap = !gap;
        }
        if (!dashes.empty()) dashes.front() -= phase;
        la.fl |= LA_STYLED | (gap ? LA_STARTGAP : 0);
        for (float d : dashes) {
          // The union's member depends on the kind of line: geometric lines take float lengths,
          // cosmetic ones whole pixels. A cosmetic dash of 0.4 pixels would round to 0, so the
          // length is at least 1.
          FLOAT_LONG e;
          if (la.fl & LA_GEOMETRIC) e.e = d * scale;
          else e.l = std::max<LONG>(1, std::lround(d * scale));
          op.style.push_back(e);
        }
      }
    }
    op.line = la;
    Emit(std::move(op));
  }

  void ClipPath(const fz_path* path, int evenOdd, fz_matrix ctm) {
    PathBuilder b{ctm, {}, {}, false, false};
    // The region starts out empty and is pushed even if the walk fails. MuPDF sends one pop for
    // each clip, so a clip that pushed nothing would make its pop remove an outer one. After a
    // failure, what is drawn under this clip is hidden.
    Region r;
    r.all = false;
    if (Walk(path, b)) r = RegionOf(b.path, evenOdd ? raster::FillRule::Alternate : raster::FillRule::Winding, nullptr);
    Push(r);
  }

  void ClipStrokePath(const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm) {
    PathBuilder b{ctm, {}, {}, false, false};
    Region r;
    r.all = false;
    if (Walk(path, b)) {
      raster::StrokeStyle style;
      // At least one pixel wide, so that clipping to a hairline still leaves something to draw
      // through.
      style.width = std::max(1.0f, stroke->linewidth * fz_matrix_expansion(ctm));
      r = RegionOf(b.path, raster::FillRule::Winding, &style);
    }
    Push(r);
  }

  void FillText(const fz_text* text, fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                fz_color_params params) {
    if (alpha < 1) return Transparency("text with alpha");
    Rgb rgb;
    // The colour is converted once and shared by the spans; if that fails, the whole text is left
    // out and counted once.
    if (!Color(cs, color, params, rgb)) return;
    for (const fz_text_span* span = text->head; span; span = span->next) Span(span, ctm, rgb);
  }

  void StrokeText(const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs,
                  const float* color, float alpha, fz_color_params params) {
    // The outlines come in device pixels: the line width and dashes are scaled here.
    fz_stroke_state scaled = *stroke;
    const float expansion = fz_matrix_expansion(ctm);
    // `scaled` is a copy, because the stroke state belongs to MuPDF and is const. StrokePath below
    // gets the identity matrix, whose expansion is 1, so nothing is scaled twice.
    scaled.linewidth *= expansion;
    scaled.dash_phase *= expansion;
    for (int i = 0; i < std::min(scaled.dash_len, 32); ++i) scaled.dash_list[i] *= expansion;
    stroke = &scaled;
    for (const fz_text_span* span = text->head; span; span = span->next)
      for (int i = 0; i < span->len; ++i) {
        fz_path* outline = Outline(span, i, ctm);
        if (!outline) continue;
        StrokePath(outline, stroke, fz_identity, cs, color, alpha, params);
        fz_drop_path(ctx_, outline);
      }
  }

  void ClipText(const fz_text* text, fz_matrix ctm) {
    // The glyphs are gathered into one path because a text clip is their union. Pushing a region
    // for each glyph would intersect them, and two letters side by side would leave nothing.
    raster::Path all;
    for (const fz_text_span* span = text->head; span; span = span->next)
      for (int i = 0; i < span->len; ++i) {
        fz_path* outline = Outline(span, i, ctm);
        if (!outline) continue;
        PathBuilder b{fz_identity, {}, {}, false, false};
        if (Walk(outline, b))
          for (const auto& e : b.path.Elements()) {
            if (e.op == raster::Path::Op::Move) all.MoveTo(e.x[0], e.y[0]);
            else if (e.op == raster::Path::Op::Line) all.LineTo(e.x[0], e.y[0]);
            else if (e.op == raster::Path::Op::Bezier) all.BezierTo(e.x[0], e.y[0], e.x[1], e.y[1], e.x[2], e.y[2]);
            else all.Close();
          }
        fz_drop_path(ctx_, outline);
      }
    Region r;
    r.all = false;
    // The winding rule keeps the overlap of two glyphs with the same direction inside; the
    // alternate rule would punch a hole there. With no outlines at all the region stays empty.
    if (!all.Empty()) r = RegionOf(all, raster::FillRule::Winding, nullptr);
    Push(r);
  }

  void FillShade(fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params params) {
    if (alpha < 1) return Transparency("a shading with alpha");
    fz_rect bounds = ShadeBounds(ctx_, shade, ctm);
    // The pixmap is limited to the page and to the bounds of the clip in force, since a shading's
    // own bounds can be far larger than what shows. The clip's exact shape is left to the
    // operation that Emit puts in front.
    raster::Rect limit = page_;
    const Region& clip = Clip();
    if (!clip.all) limit = raster::Intersect(limit, clip.bounds);
    const fz_irect area = fz_intersect_irect(fz_irect_from_rect(bounds),
                                             fz_make_irect(limit.left, limit.top, limit.right, limit.bottom));
    if (fz_is_empty_irect(area)) return;
    fz_pixmap* pix = ShadePixels(ctx_, shade, ctm, area, params);
    if (!pix) return Unsupported("a shading MuPDF could not paint");
    const int w = pix->w, h = pix->h;
    // The pixmap has four components, so n - 1 is the alpha. PictureOf steps over it, and MaskOf
    // reads it alone. Both copy what they need, so the pixmap can be dropped straight after.
    Picture picture = PictureOf(pix, false);
    // Where the shading painted: its alpha.
    Picture mask = MaskOf(pix, pix->n - 1, true);
    fz_drop_pixmap(ctx_, pix);
    Operation op;
    op.kind = Operation::Kind::Blit;
    op.rect = {area.x0, area.y0, area.x0 + w, area.y0 + h};
    op.picture = std::move(picture);
    op.mask = std::move(mask);
    op.rop4 = kSourceWhereMask;
    Emit(std::move(op));
  }

  void FillImage(fz_image* image, fz_matrix ctm, float alpha, fz_color_params params) {
    if (alpha < 1) return Transparency("an image with alpha");
    fz_pixmap* pix = ImagePixels(ctx_, image, ctm, false, params);
    if (!pix) return Unsupported("an image MuPDF could not decode");
    // A blit's mask is one bit deep and cannot carry partial alpha, so an image with its own alpha
    // sends the page down the picture route.
    if (pix->alpha) {
      fz_drop_pixmap(ctx_, pix);
      return Transparency("an image with an alpha channel");
    }
    Picture picture = PictureOf(pix, false);
    fz_drop_pixmap(ctx_, pix);
    Place(std::move(picture), std::nullopt, ctm, {});
  }

  void FillImageMask(fz_image* image, fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha,
                     fz_color_params params) {
    if (alpha < 1) return Transparency("an image mask with alpha");
    Rgb rgb;
    if (!Color(cs, color, params, rgb)) return;
    fz_pixmap* pix = ImagePixels(ctx_, image, ctm, true, params);
    if (!pix) return Unsupported("an image mask MuPDF could not decode");
    Picture mask = MaskOf(pix, pix->n - 1, false);
    fz_drop_pixmap(ctx_, pix);
    // An image mask is a stencil for one colour, so the picture is that colour throughout and the
    // mask carries the shape. Both have the same size because Place looks up the same column and
    // row in each.
    Picture solid;
    solid.width = mask.width;
    solid.height = mask.height;
    solid.bgr.assign(static_cast<std::size_t>(solid.width) * solid.height * 3, 0);
    for (std::size_t i = 0; i < solid.bgr.size(); i += 3) solid.bgr[i] = rgb.b, solid.bgr[i + 1] = rgb.g, solid.bgr[i + 2] = rgb.r;
    Place(std::move(solid), std::move(mask), ctm, rgb);
  }

  void ClipImageMask(fz_image* image, fz_matrix ctm) {
    // If the mask cannot be decoded, an empty region is pushed all the same, to stay in step with
    // the pop that follows.
    fz_pixmap* pix = ImagePixels(ctx_, image, ctm, true, fz_default_color_params);
    Region r;
    r.all = false;
    if (pix) {
      Picture mask = MaskOf(pix, pix->n - 1, false);
      fz_drop_pixmap(ctx_, pix);
      r = RegionOfPicture(mask, ctm);
    }
    Push(r);
  }

  void PopClip() {
    // The first region, the whole page, is not popped, so Clip() has something to return at any
    // time.
    if (clips_.size() > 1) clips_.pop_back();
  }
  void BeginMask() {
    Transparency("a soft mask");
    // The pop that ends the masked content takes this region off again. Intersecting with the
    // whole page leaves the clip in force unchanged.
    Push(Region{});
  }
  void BeginGroup(int blendmode, float alpha) {
    if (alpha < 1) Transparency("a transparency group with alpha");
    // The mask takes off the isolated and knockout flags that share the value with the mode. An
    // opaque group in normal mode sets nothing, and its contents are collected as if there were no
    // group.
    if ((blendmode & FZ_BLEND_MODEMASK) != FZ_BLEND_NORMAL) Transparency("the blend mode " + std::string(fz_blendmode_name(blendmode & FZ_BLEND_MODEMASK)));
  }

 private:
  const Region& Clip() const { return clips_.back(); }
  // Each entry is already intersected with the ones below it, so the top one is the full clip and
  // a pop restores the outer clip without any work.
  void Push(const Region& r) { clips_.push_back(Intersect(clips_.back(), r)); }

  void Unsupported(const std::string& what) {
    ++unsupported_[what];
  }

  bool Color(fz_colorspace* cs, const float* color, fz_color_params params, Rgb& out) {
    float rgb[3] = {0, 0, 0};
    if (!ToRgb(ctx_, cs, color, params, rgb)) {
      Unsupported("a colour MuPDF could not convert");
      return false;
    }
    out = RgbOf(rgb);
    return true;
  }

  bool Walk(const fz_path* path, PathBuilder& b) {
    bool ok = true;
    // Two kinds of failure are checked: `ok` for an error thrown by MuPDF, `b.failed` for a C++
    // exception inside a callback. Either way the figures may be incomplete, and the caller must
    // not use them.
    WalkPath(ctx_, path, &kWalker, &b, &ok);
    if (!ok || b.failed) {
      Unsupported("a path MuPDF could not walk");
      return false;
    }
    return true;
  }

  fz_path* Outline(const fz_text_span* span, int i, fz_matrix ctm) {
    const fz_text_item& item = span->items[i];
    // A negative glyph id marks an item without a glyph of its own, such as a further character of
    // a ligature.
    if (item.gid < 0) return nullptr;
    fz_matrix trm = span->trm;
    // The span's matrix holds size and slant but not the place, which each item brings. Joined
    // with `ctm`, the outline comes out in device pixels. The caller drops the path.
    trm.e = item.x;
    trm.f = item.y;
    bool ok = true;
    fz_path* path = OutlineGlyph(ctx_, span->font, item.gid, fz_concat(trm, ctm), &ok);
    // A glyph without an outline is no reason in itself to give up on operations; a type 3 font or
    // an error is, because visible marks would be lost.
    if (!path && (fz_font_t3_procs(ctx_, span->font) || !ok)) Transparency("glyphs without outlines (type 3 fonts)");
    return path;
  }

  // The emitted clip follows the region in force.
  void Emit(Operation op) {
    const Region& clip = Clip();
    // Comparing pointers is enough because `emittedMask_` keeps the last mask alive, so a new mask
    // cannot have the same address. Both tests are needed: the whole page and the empty region
    // have a null mask alike and differ in `all`.
    if (clip.all != emittedAll_ || clip.mask != emittedMask_) {
      Operation c;
      if (clip.all) {
        c.kind = Operation::Kind::NoClip;
      } else {
        c.kind = Operation::Kind::Clip;
        c.clip = RectanglesOf(clip);
        // An empty region clips everything away: one rectangle off the page.
        if (c.clip.empty()) c.clip.push_back({-2, -2, -1, -1});
      }
      result.page.operations.push_back(std::move(c));
      emittedAll_ = clip.all;
      emittedMask_ = clip.mask;
    }
    result.page.operations.push_back(std::move(op));
  }

  Region RegionOf(const raster::Path& path, raster::FillRule rule, const raster::StrokeStyle* stroke) {
    Region r;
    r.all = false;
    // The limits start inside out, so a path without points leaves `left` above `right` and
    // returns the empty region.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const auto& e : path.Elements()) {
      // A curve counts all three of its points. It lies within the hull of its start and control
      // points, so the box may be too large but does not cut the curve.
      const int n = e.op == raster::Path::Op::Bezier ? 3 : e.op == raster::Path::Op::Close ? 0 : 1;
      for (int k = 0; k < n; ++k)
        left = std::min(left, e.x[k]), right = std::max(right, e.x[k]), top = std::min(top, e.y[k]),
        bottom = std::max(bottom, e.y[k]);
    }
    if (left > right) return r;
    const double margin = stroke ? stroke->width * 10 + 2 : 1;
    const raster::Rect area = raster::Intersect(
        {PixelBelow(left - margin), PixelBelow(top - margin), PixelAbove(right + margin) + 1,
         PixelAbove(bottom + margin) + 1},
        page_);
    if (area.Empty()) return r;
    raster::Bitmap mask = stroke ? raster::StrokeMask(path, *stroke, area) : raster::FillMask(path, rule, area);
    // A mask that could not be made gives the empty region, as do an empty path and one off the
    // page.
    if (!mask.Valid()) return r;
    r.bounds = area;
    r.mask = std::make_shared<raster::Bitmap>(std::move(mask));
    return r;
  }

  // The device pixels a picture covers under `ctm` (the unit square), by each pixel's centre.
  template <class Visit>
  raster::Rect Cover(int width, int height, fz_matrix ctm, Visit visit) {
    const fz_rect bounds = fz_transform_rect(fz_unit_rect, ctm);
    const raster::Rect area = raster::Intersect(
        {PixelBelow(bounds.x0), PixelBelow(bounds.y0), PixelAbove(bounds.x1), PixelAbove(bounds.y1)},
        page_);
    if (area.Empty()) return area;
    // Goes backwards from each device pixel to the picture, so there are no holes when it is
    // enlarged or turned. For a picture 10 wide placed with a = 20 and e = 100, pixel 105 has its
    // centre at 105.5, which maps to 0.275 and so to column 2.
    const fz_matrix inverse = fz_invert_matrix(ctm);
    for (std::int32_t y = area.top; y < area.bottom; ++y)
      for (std::int32_t x = area.left; x < area.right; ++x) {
        const fz_point u = fz_transform_point(fz_make_point(x + 0.5f, y + 0.5f), inverse);
        if (!(u.x >= 0 && u.y >= 0 && u.x < 1 && u.y < 1)) continue;  // outside, or no inverse
        // `visit` gets the pixel relative to `area`, then the picture's column and row. The
        // product can round up to the full width or height although u is below 1, so it is held to
        // the last index.
        visit(x - area.left, y - area.top, std::min(width - 1, static_cast<int>(u.x * width)),
              std::min(height - 1, static_cast<int>(u.y * height)));
      }
    return area;
  }

  Region RegionOfPicture(const Picture& mask, fz_matrix ctm) {
    Region r;
    r.all = false;
    const fz_rect bounds = fz_transform_rect(fz_unit_rect, ctm);
    (void)bounds;
    // The hits are kept in a list because the mask's size is known once Cover has returned.
    std::vector<std::pair<int, int>> inside;
    const raster::Rect area = Cover(mask.width, mask.height, ctm, [&](int x, int y, int u, int v) {
      const std::size_t row = (static_cast<std::size_t>(mask.width) + 7) / 8;
      if ((mask.bgr[v * row + u / 8] >> (7 - u % 8)) & 1) inside.emplace_back(x, y);
    });
    if (area.Empty()) return r;
    r.bounds = area;
    r.mask = std::make_shared<raster::Bitmap>(raster::Format::Bpp1, area.Width(), area.Height());
    // Writes the ones alone and counts on a new bitmap starting out as 0. If no bit was hit, the
    // mask stays blank and RectanglesOf returns nothing, which Emit treats like the empty region.
    for (const auto& [x, y] : inside) raster::WritePixel(r.mask->View(), x, y, 1);
    return r;
  }

  // A picture of the pixmap's colours (its first three components as red, green, blue).
  Picture PictureOf(fz_pixmap* pix, bool) {
    Picture p;
    p.width = pix->w;
    p.height = pix->h;
    p.format = BMF_24BPP;
    // Rows are packed here without padding, unlike the 4-byte aligned rows PdfSource::Page makes
    // for a page picture.
    p.bgr.resize(static_cast<std::size_t>(p.width) * p.height * 3);
    for (int y = 0; y < p.height; ++y) {
      const unsigned char* s = pix->samples + static_cast<std::ptrdiff_t>(y) * pix->stride;
      std::uint8_t* d = p.bgr.data() + static_cast<std::size_t>(y) * p.width * 3;
      for (int x = 0; x < p.width; ++x, s += pix->n, d += 3) {
        // Stepping by `n` skips an alpha or any further component. A pixmap with fewer than three
        // components gives a grey from its first.
        if (pix->n >= 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
        else d[0] = d[1] = d[2] = s[0];
      }
    }
    return p;
  }

  // A one-bit picture from component `k`: 1 where it is at least half (`alpha`: above 0).
  Picture MaskOf(fz_pixmap* pix, int k, bool alpha) {
    Picture m;
    m.width = pix->w;
    m.height = pix->h;
    m.format = BMF_1BPP;
    m.palette = {0x000000, 0xFFFFFF};
    // In a one-bit picture `bgr` holds packed bits, the leftmost pixel in the top bit. For a width
    // of 10 a row takes 2 bytes, and pixel 9 is bit 0x40 of the second.
    const std::size_t row = (static_cast<std::size_t>(m.width) + 7) / 8;
    m.bgr.assign(row * m.height, 0);
    for (int y = 0; y < m.height; ++y) {
      const unsigned char* s = pix->samples + static_cast<std::ptrdiff_t>(y) * pix->stride + std::max(k, 0);
      for (int x = 0; x < m.width; ++x, s += pix->n)
        if (alpha ? *s > 0 : *s >= 128) m.bgr[y * row + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    return m;
  }

  // A picture (with its mask) where `ctm` puts the unit square: a stretch when the square
  // lands upright (mirrored or not) without a mask, else the covered pixels resampled into
  // a masked blit.
  void Place(Picture picture, std::optional<Picture> mask, fz_matrix ctm, Rgb) {
    if (picture.width <= 0 || picture.height <= 0) return;
    // A quarter turn has its scale in b and c, so it fails this test and is resampled below.
    const bool upright = std::fabs(ctm.b) < 1e-3 && std::fabs(ctm.c) < 1e-3;
    if (upright && !mask) {
      Operation op;
      op.kind = Operation::Kind::Stretch;
      // Both edges are rounded, not the width, so pictures that touch on the page still touch: one
      // from 10.4 to 15.7 and the next from 15.7 on share pixel edge 16. The rectangle is not put
      // in order: a mirrored picture has its right edge left of its left one.
      op.rect = {NearestPixel(ctm.e), NearestPixel(ctm.f), NearestPixel(ctm.e + ctm.a), NearestPixel(ctm.f + ctm.d)};
      // A picture whose edges round to the same pixel has no area left and is not sent.
      if (op.rect.left == op.rect.right || op.rect.top == op.rect.bottom) return;
      op.source = {0, 0, picture.width, picture.height};
      op.picture = std::move(picture);
      Emit(std::move(op));
      return;
    }
    Picture out;
    Picture outMask;
    const std::size_t maskRow = mask ? (static_cast<std::size_t>(mask->width) + 7) / 8 : 0;
    std::vector<std::tuple<int, int, int, int>> hits;
    const raster::Rect area = Cover(picture.width, picture.height, ctm, [&](int x, int y, int u, int v) {
      // Pixels where the stencil is 0 are not recorded, so they stay 0 in the output mask and the
      // page shows through.
      if (mask && !((mask->bgr[v * maskRow + u / 8] >> (7 - u % 8)) & 1)) return;
      hits.emplace_back(x, y, u, v);
    });
    if (area.Empty() || hits.empty()) return;
    out.width = outMask.width = area.Width();
    out.height = outMask.height = area.Height();
    // The colour under the unset mask bits is white but does not show, as the ROP leaves the page
    // alone there.
    out.bgr.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0xFF);
    outMask.format = BMF_1BPP;
    outMask.palette = {0x000000, 0xFFFFFF};
    const std::size_t row = (static_cast<std::size_t>(out.width) + 7) / 8;
    outMask.bgr.assign(row * out.height, 0);
    for (const auto& [x, y, u, v] : hits) {
      // Each covered pixel takes the one source pixel under its centre, without blending, and its
      // mask bit is set along with it.
      std::memcpy(&out.bgr[(static_cast<std::size_t>(y) * out.width + x) * 3],
                  &picture.bgr[(static_cast<std::size_t>(v) * picture.width + u) * 3], 3);
      outMask.bgr[y * row + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    Operation op;
    op.kind = Operation::Kind::Blit;
    op.rect = {area.left, area.top, area.right, area.bottom};
    op.picture = std::move(out);
    op.mask = std::move(outMask);
    op.rop4 = kSourceWhereMask;
    Emit(std::move(op));
  }

  // Glyph-index text in the system face the font names, where its transform is a turned
  // upright em; every other glyph goes as its filled outline.
  void Span(const fz_text_span* span, fz_matrix ctm, Rgb rgb) {
    // Vertical text gets no system face, so all its glyphs go out as outlines.
    const std::string face = span->wmode ? std::string() : SystemFaceOf(fz_font_name(ctx_, span->font));
    raster::Font* font = face.empty() ? nullptr : SystemFont(face);
    Operation run;
    // Sends the glyphs gathered so far as one text operation and starts afresh. The reset is
    // needed because `run` has been moved from.
    auto flush = [&] {
      if (!run.text.empty()) Emit(std::move(run));
      run = Operation();
    };
    for (int i = 0; i < span->len; ++i) {
      const fz_text_item& item = span->items[i];
      if (item.gid < 0) continue;
      fz_matrix trm = span->trm;
      trm.e = item.x;
      trm.f = item.y;
      const fz_matrix m = fz_concat(trm, ctm);
      // The em in device pixels is the length of the glyph's transformed x axis: 12-point text at
      // 600 dpi gives 100.
      const double em = std::hypot(m.a, m.b);
      // Accepts a turned em without slant, stretch or mirroring. Device y runs downwards, so plain
      // text has d = -a and b = c = 0, and a turn keeps a + d and b - c at 0. The tolerance grows
      // with the size: 0.1 for an em of 100.
      const bool upright = em > 0.5 && std::fabs(m.a + m.d) < 1e-3 * em && std::fabs(m.b - m.c) < 1e-3 * em;
      // Looked up by character and not by `gid`, because that index belongs to the font inside the
      // document, whose glyphs may be numbered differently. 0 means the face lacks the character,
      // and an index over 0xFFFF does not fit the 16-bit text; both go as outlines.
      const std::uint32_t glyph = font && upright && item.ucs > 0 ? font->GlyphIndex(static_cast<char32_t>(item.ucs)) : 0;
      if (!glyph || glyph > 0xFFFF) {
        // The run goes out before the outline, to keep the document's painting order where glyphs
        // overlap.
        flush();
        fz_path* outline = Outline(span, i, ctm);
        if (!outline) continue;
        PathBuilder b{fz_identity, {}, {}, false, false};
        if (Walk(outline, b) && !b.figures.empty()) {
          Operation op;
          op.kind = Operation::Kind::FillPath;
          op.figures = std::move(b.figures);
          op.color = rgb;
          op.fillMode = FP_WINDINGMODE;
          Emit(std::move(op));
        }
        fz_drop_path(ctx_, outline);
        continue;
      }
      // The angle is in degrees, counterclockwise as seen on the page; b is negated because device
      // y points down. With a = 0 and b = -100 the result is 90.
      const double rotation = std::atan2(-m.b, m.a) * 180 / 3.14159265358979323846;
      const POINTL at{NearestPixel(m.e), NearestPixel(m.f)};
      // One operation has one size and one angle, so a change in either ends the run. Face and
      // colour cannot change within a span and need no test.
      if (!run.text.empty() && (std::fabs(run.emPixels - em) > 1e-3 || std::fabs(run.font.rotation - rotation) > 1e-3))
        flush();
      if (run.text.empty()) {
        run.kind = Operation::Kind::Text;
        run.fontFile = face;
        run.emPixels = em;
        run.font.rotation = std::fabs(rotation) < 1e-6 ? 0 : rotation;
        run.color = rgb;
        // The first glyph's origin becomes the reference point, and each glyph is stored as an
        // offset from it: origins at x = 100 and 150 give 0 and 50. Each origin is rounded by
        // itself, so rounding errors do not add up along the line.
        run.rect = {at.x, at.y, 0, 0};
        run.textOptions = {};
        run.textOptions.positionsGiven = true;
        run.textOptions.glyphIndex = true;
      }
      run.text.push_back(static_cast<char16_t>(glyph));
      run.textOptions.at.push_back({at.x - run.rect.left, at.y - run.rect.top});
    }
    flush();
  }

  raster::Font* SystemFont(const std::string& file) {
    // Whatever Open returned is kept, a null included, so each file is opened once per page. The
    // map owns the font; the pointer is good for as long as the collector.
    auto it = fonts_.find(file);
    if (it == fonts_.end()) it = fonts_.emplace(file, raster::Font::Open(raster::SystemFontPath(file))).first;
    return it->second.get();
  }

 public:
  void Finish() {
    // Gives one note for each reason with its count, such as "3 x a path MuPDF could not walk:
    // left out". To be called once, after the page has run and before `result` is moved out.
    for (const auto& [what, count] : unsupported_)
      result.notes.push_back(std::to_string(count) + " x " + what + ": left out");
  }

 private:
  fz_context* ctx_;
  raster::Rect page_;
  std::vector<Region> clips_{Region{}};
  // The clip that the operations sent so far leave in force. A page begins without one, which
  // matches the first entry of the stack, so an unclipped page gets no clip operation.
  bool emittedAll_ = true;
  std::shared_ptr<raster::Bitmap> emittedMask_;
  std::map<std::string, int> unsupported_;
  std::map<std::string, std::unique_ptr<raster::Font>> fonts_;
};

// The device MuPDF calls: a thin shell over the collector.
struct Device {
  // Must stay the first member: MuPDF hands the callbacks a pointer to it, and Of casts that
  // pointer back to the whole Device.
  fz_device super;
  Collector* collector;
};

Collector& Of(fz_device* dev) { return *reinterpret_cast<Device*>(dev)->collector; }

void DevFillPath(fz_context*, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_colorspace* cs,
                 const float* color, float alpha, fz_color_params params) {
  // The callbacks from here on share this shape: find the collector, then run its method under
  // Guard. Arguments the collector has no use for, such as the scissor rectangle, are left
  // unnamed.
  Collector& c = Of(dev);
  c.Guard([&] { c.FillPath(path, evenOdd, ctm, cs, color, alpha, params); });
}
void DevStrokePath(fz_context*, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  Collector& c = Of(dev);
  c.Guard([&] { c.StrokePath(path, stroke, ctm, cs, color, alpha, params); });
}
void DevClipPath(fz_context*, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect) {
  Collector& c = Of(dev);
  c.Guard([&] { c.ClipPath(path, evenOdd, ctm); });
}
void DevClipStrokePath(fz_context*, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                       fz_rect) {
  Collector& c = Of(dev);
  c.Guard([&] { c.ClipStrokePath(path, stroke, ctm); });
}
void DevFillText(fz_context*, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                 const float* color, float alpha, fz_color_params params) {
  Collector& c = Of(dev);
  c.Guard([&] { c.FillText(text, ctm, cs, color, alpha, params); });
}
void DevStrokeText(fz_context*, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params params) {
  Collector& c = Of(dev);
  c.Guard([&] { c.StrokeText(text, stroke, ctm, cs, color, alpha, params); });
}
void DevClipText(fz_context*, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
  Collector& c = Of(dev);
  c.Guard([&] { c.ClipText(text, ctm); });
}
void DevClipStrokeText(fz_context*, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                       fz_rect) {
  Collector& c = Of(dev);
  c.Guard([&] { c.ClipText(text, ctm); });
}
void DevFillShade(fz_context*, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params params) {
  Collector& c = Of(dev);
  c.Guard([&] { c.FillShade(shade, ctm, alpha, params); });
}
void DevFillImage(fz_context*, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params params) {
  Collector& c = Of(dev);
  c.Guard([&] { c.FillImage(image, ctm, alpha, params); });
}
void DevFillImageMask(fz_context*, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                      const float* color, float alpha, fz_color_params params) {
  Collector& c = Of(dev);
  c.Guard([&] { c.FillImageMask(image, ctm, cs, color, alpha, params); });
}
void DevClipImageMask(fz_context*, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect) {
  Collector& c = Of(dev);
  c.Guard([&] { c.ClipImageMask(image, ctm); });
}
void DevPopClip(fz_context*, fz_device* dev) {
  Collector& c = Of(dev);
  c.Guard([&] { c.PopClip(); });
}
void DevBeginMask(fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*, fz_color_params) {
  Collector& c = Of(dev);
  c.Guard([&] { c.BeginMask(); });
}
void DevBeginGroup(fz_context*, fz_device* dev, fz_rect, fz_colorspace*, int, int, int blendmode, float alpha) {
  Collector& c = Of(dev);
  c.Guard([&] { c.BeginGroup(blendmode, alpha); });
}

fz_device* NewDevice(fz_context* ctx, Collector* collector) {
  Device* dev = nullptr;
  fz_var(dev);
  // MuPDF allocates the structure and clears it, so callbacks that are not set below stay null and
  // are passed over. The end of a group, for one, needs no action here.
  fz_try(ctx) dev = fz_new_derived_device(ctx, Device);
  fz_catch(ctx) return nullptr;
  // The device does not own the collector, which has to outlive it; PdfSource::Page keeps it on
  // its stack and drops the device first.
  dev->collector = collector;
  dev->super.fill_path = DevFillPath;
  dev->super.stroke_path = DevStrokePath;
  dev->super.clip_path = DevClipPath;
  dev->super.clip_stroke_path = DevClipStrokePath;
  dev->super.fill_text = DevFillText;
  dev->super.stroke_text = DevStrokeText;
  dev->super.clip_text = DevClipText;
  dev->super.clip_stroke_text = DevClipStrokeText;
  dev->super.fill_shade = DevFillShade;
  dev->super.fill_image = DevFillImage;
  dev->super.fill_image_mask = DevFillImageMask;
  dev->super.clip_image_mask = DevClipImageMask;
  dev->super.pop_clip = DevPopClip;
  dev->super.begin_mask = DevBeginMask;
  dev->super.begin_group = DevBeginGroup;
  return &dev->super;
}

// The page-to-device transform of a placement (see Placement).
fz_matrix PlacementMatrix(fz_rect page, const Placement& p) {
  // From points to device pixels: at 600 dpi and a fit of 1 the scale is 8.33, and a fit of 0.5
  // halves it.
  const float scale = static_cast<float>(p.dpi / 72.0 * p.fit);
  // A landscape page on upright paper is turned; an upright page on landscape paper is not. A
  // square counts as upright in both tests.
  const bool landscapePage = page.x1 - page.x0 > page.y1 - page.y0;
  const bool landscapePaper = p.width > p.height;
  if (landscapePage && !landscapePaper) {
    // A quarter turn to the left: the page's top edge along the paper's left edge.
    return fz_make_matrix(0, -scale, scale, 0, -scale * page.y0 - static_cast<float>(p.offsetX),
                          scale * page.x1 - static_cast<float>(p.offsetY));
  }
  // Moves the page's top left corner to the origin, as its box need not start at 0. The offsets
  // are subtracted after scaling, so they are in device pixels.
  return fz_make_matrix(scale, 0, 0, scale, -scale * page.x0 - static_cast<float>(p.offsetX),
                        -scale * page.y0 - static_cast<float>(p.offsetY));
}

}  // namespace

// What has to live as long as the source. The document goes first, then the context it was made
// with, and `bytes` last, since the document may read from them until it is dropped.
struct PdfSource::State {
  fz_context* ctx = nullptr;
  fz_document* doc = nullptr;
  std::vector<std::uint8_t> bytes;  // a document opened from memory reads them
};

std::unique_ptr<PdfSource> PdfSource::Open(const std::string& path, std::string* error) {
  // Both forms of Open meet in OpenWith, which goes by the path: an empty one means the document
  // is in `bytes`.
  return OpenWith(path, {}, error);
}

std::unique_ptr<PdfSource> PdfSource::Open(std::span<const std::uint8_t> bytes, std::string* error) {
  return OpenWith({}, bytes, error);
}

std::unique_ptr<PdfSource> PdfSource::OpenWith(const std::string& path, std::span<const std::uint8_t> bytes,
                                               std::string* error) {
  // Owned from the start, so each early return below runs the destructor, which copes with a
  // context or document that was not made yet.
  std::unique_ptr<PdfSource> source(new PdfSource());
  source->state_ = new State();
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) {
    if (error) *error = "MuPDF cannot start (no memory)";
    return nullptr;
  }
  source->state_->ctx = ctx;
  fz_try(ctx) fz_register_document_handlers(ctx);
  fz_catch(ctx) {
    if (error) *error = "MuPDF cannot register its document handlers";
    return nullptr;
  }
  // The printer's own drawing has no antialiasing; neither has the reference.
  fz_set_aa_level(ctx, 0);
  const std::string name = path.empty() ? "the document" : path;
  if (path.empty()) {
    // The caller's bytes are copied before opening, as the span may not outlive this call while
    // the document keeps reading. The vector must not change from here on, or the stream would
    // point at freed memory.
    source->state_->bytes.assign(bytes.begin(), bytes.end());
    source->state_->doc = OpenDocumentBytes(ctx, source->state_->bytes);
  } else {
    source->state_->doc = OpenDocument(ctx, path.c_str());
  }
  if (!source->state_->doc) {
    if (error) *error = "cannot open " + name + " as a PDF document: " + fz_caught_message(ctx);
    return nullptr;
  }
  source->pages_ = CountPages(ctx, source->state_->doc);
  if (source->pages_ < 0) {
    if (error) *error = "cannot count the pages of " + name + ": " + fz_caught_message(ctx);
    return nullptr;
  }
  return source;
}

PdfSource::~PdfSource() {
  if (!state_) return;
  // Without a context there is nothing of MuPDF's to free, and its drop calls could not be made.
  if (state_->ctx) {
    fz_drop_document(state_->ctx, state_->doc);
    fz_drop_context(state_->ctx);
  }
  delete state_;
}

// Gives the size in points, as the page stands, without the turn PlacementMatrix may add. `index`
// counts from 0, while the messages count from 1. On failure `width` and `height` are left as they
// were.
bool PdfSource::PageSize(int index, double& width, double& height, std::string* error) {
  fz_rect bounds{};
  fz_page* page = LoadPage(state_->ctx, state_->doc, index, &bounds);
  if (!page) {
    if (error) *error = "cannot load page " + std::to_string(index + 1) + ": " + fz_caught_message(state_->ctx);
    return false;
  }
  fz_drop_page(state_->ctx, page);
  width = bounds.x1 - bounds.x0;
  height = bounds.y1 - bounds.y0;
  return true;
}

// Runs the page through the collector, then decides: an error gives no page, transparency gives
// the page as one picture, and anything else gives the collected operations. The page is dropped
// at the end on all three ways.
std::optional<SourcePage> PdfSource::Page(int index, const Placement& placement, std::string* error) {
  fz_context* ctx = state_->ctx;
  fz_rect bounds{};
  fz_page* page = LoadPage(ctx, state_->doc, index, &bounds);
  if (!page) {
    if (error) *error = "cannot load page " + std::to_string(index + 1) + ": " + fz_caught_message(ctx);
    return std::nullopt;
  }
  const fz_matrix ctm = PlacementMatrix(bounds, placement);
  Collector collector(ctx, placement);
  fz_device* dev = NewDevice(ctx, &collector);
  const bool ran = dev && RunPage(ctx, page, dev, ctm);
  if (dev) fz_drop_device(ctx, dev);
  std::optional<SourcePage> out;
  // Tested before transparency, because a run that broke off may not have reached everything on
  // the page.
  if (!ran || collector.failed) {
    if (error)
      *error = "cannot read page " + std::to_string(index + 1) + ": " +
               (collector.failed ? std::string("out of memory") : std::string(fz_caught_message(ctx)));
  } else if (collector.transparent) {
    // MuPDF draws the whole page straight into the picture that goes (white to begin with,
    // the printable area's own size: a copy, no stretch; its rows 4-byte aligned, as a
    // DIB's, so that the harness draws from them without a copy); then red and blue swap.
    Operation op;
    op.kind = Operation::Kind::CopyBits;
    op.rect = {0, 0, placement.width, placement.height};
    op.picture.width = placement.width;
    op.picture.height = placement.height;
    const std::size_t rowBytes = static_cast<std::size_t>(placement.width) * 3;
    // Rounds the row up to a multiple of 4: a width of 101 takes 303 bytes and gets a stride of
    // 304.
    op.picture.stride = static_cast<std::int32_t>((rowBytes + 3) & ~std::size_t{3});
    raster::AssignLarge(op.picture.bgr, static_cast<std::size_t>(op.picture.stride) * placement.height, 0xFF);
    if (!DrawPageInBands(ctx, page, ctm, placement.width, placement.height, op.picture.stride,
                         op.picture.bgr.data())) {
      if (error) *error = "cannot draw page " + std::to_string(index + 1) + ": " + fz_caught_message(ctx);
    } else {
      // A row's padding is 0, as in a DIB an application fills.
      for (int y = 0; y < placement.height; ++y) {
        std::uint8_t* d = op.picture.bgr.data() + static_cast<std::size_t>(y) * op.picture.stride;
        // The loop leaves `d` at the first padding byte, where the fill below carries on. MuPDF
        // wrote red first, while the picture wants blue first.
        for (std::uint8_t* end = d + rowBytes; d != end; d += 3) std::swap(d[0], d[2]);
        std::fill(d, d + (op.picture.stride - rowBytes), 0);
      }
      // A fresh page is returned, without the collected operations or the counts of what was left
      // out, since MuPDF has drawn the page itself.
      SourcePage image;
      image.asImage = true;
      image.notes.push_back("uses transparency (" + collector.transparency + "): sent as one image");
      image.page.operations.push_back(std::move(op));
      out = std::move(image);
    }
  } else {
    collector.Finish();
    out = std::move(collector.result);
  }
  fz_drop_page(ctx, page);
  return out;
}

zunt::raster::Bitmap PdfSource::Reference(int index, const Placement& placement, std::string* error) {
  fz_context* ctx = state_->ctx;
  fz_rect bounds{};
  fz_page* page = LoadPage(ctx, state_->doc, index, &bounds);
  if (!page) {
    if (error) *error = "cannot load page " + std::to_string(index + 1) + ": " + fz_caught_message(ctx);
    return {};
  }
  // Uses the same matrix and size as Page, so that the drawing lines up with the collected
  // operations pixel for pixel.
  fz_pixmap* pix = DrawPage(ctx, page, PlacementMatrix(bounds, placement), placement.width, placement.height);
  // The pixmap does not depend on the page, so the page can go before the result is checked.
  fz_drop_page(ctx, page);
  if (!pix) {
    if (error) *error = "cannot draw page " + std::to_string(index + 1) + ": " + fz_caught_message(ctx);
    return {};
  }
  zunt::raster::Bitmap bitmap(zunt::raster::Format::Bpp24, pix->w, pix->h);
  for (int y = 0; y < pix->h; ++y) {
    const unsigned char* s = pix->samples + static_cast<std::ptrdiff_t>(y) * pix->stride;
    // Each row is fetched anew because the bitmap and the pixmap may pad their rows differently.
    // The copy also turns red-first into blue-first order.
    std::uint8_t* d = bitmap.View().Row(y);
    for (int x = 0; x < pix->w; ++x, s += pix->n, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
  }
  fz_drop_pixmap(ctx, pix);
  return bitmap;
}

}  // namespace zuntpdf

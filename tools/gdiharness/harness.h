// The print-job harness: plays GDI against a DDI driver loaded by name. It runs the call
// sequence of a job (enable, escapes, document, pages, reset, disable) and replays each
// page's display list through the driver's hooks where the surface hooks them and the
// engine's services elsewhere; raster surfaces are drawn band by band. Every Drv call it
// makes goes to the engine's recorder.
#pragma once

#include "engine/engine.h"
#include "windows.h"
#include "winspool.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zunt::harness {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// A picture: rows of (width * bits + 7) / 8 bytes, top row first; at 24 bits blue, green,
// red; at 32 bits blue, green, red and a spare byte; at 16 bits 5-5-5 little-endian words;
// at 1, 4 and 8 bits indices into `palette` (most significant bits leftmost).
struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bgr;
  ULONG format = BMF_24BPP;
  std::vector<ULONG> palette;  // RGB() order: red in the low byte
  bool bottomUp = false;       // the engine bitmap's rows run bottom-up
  int32_t stride = 0;          // bytes from one row to the next (0: the rows packed). A
                               // top-down picture whose rows lie a multiple of 4 bytes
                               // apart is drawn from its own bytes, as GDI draws a DIB from
                               // its bits; others are copied.
};

struct PathPoint {
  LONG x, y;  // device pixels
};

// A point in FIX (1/16 device pixel), page coordinates.
struct FixPoint {
  FIX x, y;
};
// One segment of a figure: a line to `end`, or a Bézier through `c1` and `c2` to `end`.
struct Segment {
  bool bezier = false;
  FixPoint c1{}, c2{}, end{};
};
// A figure: its start and segments (none: a start point alone), closed or open.
struct Figure {
  FixPoint start{};
  std::vector<Segment> segments;
  bool closed = false;
};

// One drawing operation of a page, in page coordinates.
struct Operation {
  enum class Kind { Fill, Blit, CopyBits, Stretch, StrokePath, FillPath, StrokeAndFillPath, Text, Clip, NoClip, Escape } kind =
      Kind::Fill;
  RECTL rect{};           // Fill, Blit, CopyBits, Stretch: the target (Stretch: right of
                          // left or below top mirrors)
  Rgb color;              // Fill, paths: the brush; Blit, Stretch: with `brush`
  uint32_t rop4 = 0xF0F0;  // Fill and Blit
  Picture picture;        // Blit, CopyBits, Stretch
  POINTL sourcePoint{};   // Blit, CopyBits: the picture's point at the target's corner
  std::optional<Picture> mask;  // Blit, Stretch: a one-bit mask, from `maskPoint`
  POINTL maskPoint{};
  bool brush = false;     // Blit, Stretch: a brush goes with the transfer
  std::optional<Picture> pattern;  // Fill, Blit, Stretch, FillPath, StrokeAndFillPath (the
                                   // fill's): a pattern brush of this picture
  bool hostIcm = false;            // host colour management: brushes carry BR_HOST_ICM, the
                                   // transfers' XLATEOBJ XO_HOST_ICM
  RECTL source{};         // Stretch: the part of the picture
  ULONG stretchMode = COLORONCOLOR;
  uint32_t stretchRop4 = 0xCCCC;  // Stretch: the ROP4 (with a mask, 0xAACC unless given)
  unsigned failBitmapAt = 0;  // Blit, CopyBits, Stretch: the n-th engine bitmap made during
                              // the call fails (fault injection; 0: none)
  std::vector<PathPoint> points;  // paths: one figure of lines in pixels, or
  bool closed = true;
  std::vector<Figure> figures;    // the figures of the path in FIX
  ULONG fillMode = FP_ALTERNATEMODE;
  float width = 0;  // 0: a cosmetic line; else geometric, mitered at 10, butt ends
  std::optional<LINEATTRS> line;  // paths: the line attributes whole (its style below)
  std::vector<FLOAT_LONG> style;
  XFORML xform{1, 0, 0, 1, 0, 0};  // strokes: world to device
  Rgb fillColor;                   // StrokeAndFillPath: the fill's brush (`color` strokes)
  int hatch = -1;                  // paths, Fill, Blit, Stretch: a hatch brush (HS_*) of `color` on white
  MIX mix = R2_COPYPEN | (R2_COPYPEN << 8);  // paths; text takes its low byte
  std::optional<ULONG> curves;     // paths: the PATHOBJ's cCurves as given
  ULONG batchPoints = 0;           // paths: points per enumerated batch (0: runs whole)
  std::vector<RECTL> clip;  // Clip: the region for what follows, with the clip id given
  std::optional<ULONG> clipUniq;  // (else one of its own, the same for every drawing under it)
  std::u16string text;      // Text: the string, its origin (rect.left, rect.top on the
  std::string fontFile = "DejaVuSans.ttf";  // baseline), the face and its em in pixels
  double emPixels = 24;
  engine::Font::Overrides font;      // Text: the font's names, rights, turn, simulations
  engine::Text::Options textOptions = [] {  // Text: positions given unless said otherwise
    engine::Text::Options given;
    given.positionsGiven = true;
    return given;
  }();
  std::vector<RECTL> extra;          // Text: underlines and strike-outs in `color`
  std::optional<RECTL> opaque;       // Text: the background rectangle in `fillColor`
  std::vector<HGLYPH> failGlyphs;    // Text: glyphs the engine cannot deliver
  unsigned failAllocationAt = 0;     // Text: the n-th global allocation during the hook
                                     // fails (fault injection; 0: none)
  ULONG escape = 0;         // Escape: code and input, during the page
  std::vector<uint8_t> escapeData;
};

struct Page {
  std::vector<Operation> operations;
};

struct EscapeCall {
  ULONG code = 0;
  std::vector<uint8_t> input;
};

// A driver loaded by name: DllMain attach, DrvQueryDriverInfo, DrvEnableDriver; the
// destructor calls DrvDisableDriver and frees the library.
class Driver {
 public:
  static std::unique_ptr<Driver> Load(const std::u16string& name, ULONG engineVersion = DDI_DRIVER_VERSION_NT5_01);
  ~Driver();
  PFN Hook(ULONG index) const;
  const DRVENABLEDATA& Data() const { return data_; }
  HMODULE Module() const { return module_; }

 private:
  Driver() = default;
  HMODULE module_ = nullptr;
  DRVENABLEDATA data_{};
};

// Whether a DC raises the printer's document events (the spooler's DocumentEvent, which
// reaches the printer interface library's DrvDocumentEvent) where GDI raises them: an
// application's printer DC does; the graphics library's own tests leave them off, so that
// their records hold the graphics library's calls alone.
enum class DocumentEvents { Off, Raise };

// One DC: a PDEV with its surface.
class Dc {
 public:
  // DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface. Null when one fails (what was
  // enabled is disabled again). With events: CREATEDCPRE first (a failure answer fails the
  // DC) and CREATEDCPOST on the made DC; STARTDOC before DrvStartDoc and STARTDOCPOST
  // after it; STARTPAGE before DrvStartPage and ENDPAGE before the page is sent; ENDDOC
  // before DrvEndDoc and ENDDOCPOST after it, or ABORTDOC before an abort; RESETDCPRE
  // and RESETDCPOST around a reset; DELETEDC before the DC goes. `printer` must stay open
  // while the DC lives.
  static std::unique_ptr<Dc> Create(Driver& driver, HANDLE printer, DEVMODEW* devmode,
                                    DocumentEvents events = DocumentEvents::Off);
  // DrvEnablePDEV and DrvCompletePDEV alone: a DC whose GDIINFO and DEVINFO answers can be
  // read, with no surface. Null when the enable fails.
  static std::unique_ptr<Dc> EnablePdev(Driver& driver, HANDLE printer, DEVMODEW* devmode);
  // DrvEndDoc(ED_ABORTDOC) when its document is still open (as GDI aborts the document of a
  // DC deleted during it), DrvDisableSurface when a surface was enabled, DrvDisablePDEV.
  ~Dc();

  // DrvEscape on the PDEV's surface; each call is kept in Escapes().
  ULONG Escape(ULONG code, const std::vector<uint8_t>& input, std::vector<uint8_t>* output = nullptr);
  // The DC's handle as applications and the printer interface library hold it: ExtEscape
  // on it reaches Escape(). Made on first use, deleted with the DC.
  HDC Hdc();
  const std::vector<EscapeCall>& Escapes() const { return escapes_; }
  BOOL StartDoc(const std::u16string& name, DWORD jobId);
  // A page: vector (DrvStartPage, the operations, DrvSendPage) or raster (DrvStartPage,
  // DrvStartBanding, the operations per band, DrvNextBand until (-1, -1)). Metafile
  // playback leaves DrvStartPage out.
  BOOL PlayPage(const Page& page, bool metafilePlayback = false);
  BOOL EndDoc(bool abort);
  // ResetDC during a document: the new DC is enabled and completed, DrvResetPDEV, this
  // DC is disabled, the new surface enabled and DrvStartDoc called on it. Null when a
  // step fails; the old DC then goes (its document aborted when the reset had not yet
  // taken it over).
  static std::unique_ptr<Dc> Reset(std::unique_ptr<Dc> old, HANDLE printer, DEVMODEW* devmode,
                                   const std::u16string& docName, DWORD jobId);

  DHPDEV Pdev() const { return pdev_; }
  HSURF Surface() const { return surface_; }
  const GDIINFO& GdiInfo() const { return gdi_; }
  const DEVINFO& DevInfo() const { return dev_; }
  bool Raster() const { return raster_; }
  // Writes each band (raster) as PNG files "<prefix>-<page>-<band>.png" (unless `bands`
  // is false), and each page joined from its bands as "<prefix>-<page>.png", for a person
  // to look at: a page above 4,096 pixels on a side is reduced by a whole factor, each
  // pixel the darkest of its block, so that thin lines stay.
  void SavePicturesTo(const std::string& prefix, bool bands = true) {
    picturePrefix_ = prefix;
    bandPictures_ = bands;
  }
  // Hook calls that failed in a way GDI reports to the application (DDI_ERROR, or FALSE
  // from a text or transfer hook with no engine fallback), one line each.
  const std::vector<std::string>& Failures() const { return failures_; }
  // The page rectangles of the bands drawn so far.
  const std::vector<RECTL>& Bands() const { return bands_; }

 private:
  Dc(Driver& driver) : driver_(driver) {}
  bool EnableSurface();
  // The printer's DocumentEvent when this DC raises events, else DOCUMENTEVENT_SUCCESS.
  int Event(int event);
  bool Draw(SURFOBJ* so, const Operation& op, POINTL origin, const RECTL& bounds, const std::vector<RECTL>& clip,
            ULONG clipUniq);
  bool DrawPath(SURFOBJ* so, const Operation& op, POINTL origin, CLIPOBJ* clip, FLONG hooks);
  ULONG DeviceColor(Rgb c) const;
  std::unique_ptr<engine::Brush> SolidBrush(Rgb c, SURFOBJ* so) const;
  engine::PaletteInfo DevicePalette() const;

  Driver& driver_;
  DHPDEV pdev_ = nullptr;
  HDEV hdev_ = nullptr;
  HSURF surface_ = nullptr;
  GDIINFO gdi_{};
  DEVINFO dev_{};
  bool raster_ = false;
  bool documentOpen_ = false;  // between a DrvStartDoc that succeeded and DrvEndDoc
  int pageNumber_ = 0;
  std::string picturePrefix_;
  bool bandPictures_ = true;
  std::vector<RECTL> bands_;
  std::vector<std::string> failures_;
  // A font realised once per face, size and overrides keeps its iUniq, as GDI's does.
  std::vector<std::pair<std::string, std::unique_ptr<engine::Font>>> fonts_;
  engine::Font* FontFor(const Operation& op);
  HDC hdc_ = nullptr;
  std::vector<EscapeCall> escapes_;
  HANDLE printer_ = nullptr;
  DocumentEvents events_ = DocumentEvents::Off;
};

}  // namespace zunt::harness

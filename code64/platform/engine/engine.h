// The engine's own interface for the program that plays GDI (the print-job harness and
// tests): devices that bind surfaces to a driver's hooks, the objects handed to hooks,
// live-object counts, fault injection and the call recorder. Not Windows.
#pragma once

#include "engine/winddi.h"
#include "raster/surface.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zunt::engine {

// ---- Devices ----------------------------------------------------------------------------

// An HDEV: the driver's hook table (copied) and its PDEV, for the hooks the engine calls
// back (DrvCopyBits of a rendered temporary, DrvBitBlt of a rasterised path,
// DrvRealizeBrush).
HDEV CreateDevice(const DRVENABLEDATA& driver);
void SetDevicePdev(HDEV hdev, DHPDEV pdev);
DHPDEV DevicePdev(HDEV hdev);
PFN DeviceHook(HDEV hdev, ULONG index);
// The halftone cell of the device's GDIINFO (ulHTPatternSize), for HALFTONE stretching;
// 8 x 8 until set.
void SetDeviceHalftone(HDEV hdev, ULONG htPatternSize);
int DeviceHalftoneCell(HDEV hdev);
void DeleteDevice(HDEV hdev);

// ---- Surfaces and palettes --------------------------------------------------------------

size_t LiveSurfaceCount();
size_t LivePaletteCount();

struct SurfaceState {
  HDEV hdev = nullptr;
  FLONG hooks = 0;
  bool banding = false;
  int locks = 0;
};
bool QuerySurface(HSURF hsurf, SurfaceState& out);

// The pixels of an engine bitmap as a raster view (no palette: values are the device's).
// A device surface has no bits.
raster::Surface PixelsOf(const SURFOBJ* so);
raster::Format FormatOf(ULONG iBitmapFormat, bool* known = nullptr);

// The colours of a palette: mode and entries (indexed) or masks (bit fields).
struct PaletteInfo {
  ULONG mode = 0;
  std::vector<ULONG> colors;  // RGB() order: red in the low byte
  FLONG red = 0, green = 0, blue = 0;
};
bool QueryPalette(HPALETTE hpal, PaletteInfo& out);

// ---- Objects handed to hooks ------------------------------------------------------------

// A clip: none (trivial), one rectangle, or a region of non-overlapping rectangles.
class Clip {
 public:
  static std::unique_ptr<Clip> Trivial(RECTL bounds);
  static std::unique_ptr<Clip> Rectangles(std::span<const RECTL> rects);
  virtual ~Clip() = default;
  virtual CLIPOBJ* Get() = 0;
  virtual const std::vector<RECTL>& Rects() const = 0;
};

// A colour translation: trivial, a table of `entries`, or between two palettes.
class Xlate {
 public:
  static std::unique_ptr<Xlate> Identity();
  static std::unique_ptr<Xlate> Table(std::span<const ULONG> entries);
  static std::unique_ptr<Xlate> Between(const PaletteInfo& source, const PaletteInfo& dest);
  virtual ~Xlate() = default;
  virtual XLATEOBJ* Get() = 0;
};

// A brush: solid (a device colour), hatch or pattern. Non-solid brushes are realised
// when a hook asks (BRUSHOBJ_pvGetRbrush through the device's DrvRealizeBrush, or the
// engine's own realisation when it draws on a bitmap).
class Brush {
 public:
  static std::unique_ptr<Brush> Solid(ULONG color);
  // A hatch (HS_HORIZONTAL 0 to HS_DIAGCROSS 5) in device colours: lines `fore`, gaps `back`.
  static std::unique_ptr<Brush> Hatch(ULONG style, ULONG fore, ULONG back);
  // A pattern: an 8x8 (or other) engine bitmap, kept by reference, whose values `xlate`
  // turns into device colours (none: they are device colours already).
  static std::unique_ptr<Brush> Pattern(SURFOBJ* pattern, std::unique_ptr<Xlate> xlate = nullptr);
  // A solid colour halftoned onto a one-bit device, as GDI renders a colour the driver's
  // DrvDitherColor hands back with DCR_HALFTONE: a `cell` x `cell` ordered dither of
  // `level` (0 black to 255 white) in which the device value `white` (0 or 1) is white.
  static std::unique_ptr<Brush> Halftone(int level, int cell, ULONG white);
  virtual ~Brush() = default;
  virtual BRUSHOBJ* Get() = 0;
  // The device and target the realisation is for; set before a hook receives the brush.
  virtual void SetTarget(SURFOBJ* target) = 0;
};

// The block BRUSHOBJ_pvAllocRbrush last gave a hook for this brush (null: none), whether
// or not the realisation was finished.
const void* AllocatedRbrush(BRUSHOBJ* brush);

// A path in FIX device coordinates, enumerated in batches of at most `batchPoints`
// points (0: one batch per run of lines or Béziers). cCurves counts lines, Béziers and
// the closing line of a figure whose end is not its start.
class Path {
 public:
  static std::unique_ptr<Path> Create();
  virtual ~Path() = default;
  virtual PATHOBJ* Get() = 0;
  virtual void MoveTo(POINTFIX p) = 0;
  virtual void LineTo(POINTFIX p) = 0;
  virtual void BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end) = 0;
  virtual void CloseFigure() = 0;
  virtual void SetBatchPoints(ULONG points) = 0;
};
// A world-to-device transform as a stroke's XFORMOBJ.
class Xform {
 public:
  static std::unique_ptr<Xform> Create(const XFORML& matrix);
  virtual ~Xform() = default;
  virtual XFORMOBJ* Get() = 0;
};

// The live paths the engine made for drivers (CLIPOBJ_ppoGetPath) and not yet deleted.
size_t LivePathCount();

// The colour of a source value as the translation's source palette gives it (RGB() order:
// red in the low byte); false when the translation has no source palette.
bool SourceColor(XLATEOBJ* xlo, ULONG value, ULONG& rgb);

// A font over one of the system's DejaVu faces at a notional-to-device scale (device
// pixels per em), with the IFIMETRICS fields a test may set over the font's own.
class Font {
 public:
  struct Overrides {
    std::u16string family, face;  // empty: the font's own
    int fsType = -1;              // -1: from the font's OS/2 table
    int charset = -1;             // -1: ANSI_CHARSET
    double rotation = 0;          // degrees, counter-clockwise on the page
    bool mirrored = false;        // the glyphs turned over left to right
    FLONG simulations = 0;        // FO_SIM_BOLD, FO_SIM_ITALIC in flFontType
  };
  static std::unique_ptr<Font> Open(const std::string& fileName, double emPixels, const Overrides& overrides);
  static std::unique_ptr<Font> Open(const std::string& fileName, double emPixels);
  virtual ~Font() = default;
  virtual FONTOBJ* Get() = 0;
  // The glyph handle of a character (0 for none).
  virtual HGLYPH GlyphOf(char32_t c) = 0;
  // FONTOBJ_cGetGlyphs fails for this glyph from now on.
  virtual void FailGlyph(HGLYPH glyph) = 0;
};

// A string of glyphs at positions given or advanced by the font, enumerated in batches
// of `batch` glyphs (0: all at once).
class Text {
 public:
  struct Options {
    bool positionsGiven = false;  // pgp filled; else SO_FLAG_DEFAULT_PLACEMENT
    ULONG batch = 0;
    bool glyphIndex = false;  // the text holds glyph indices (SO_GLYPHINDEX_TEXTOUT)
    LONG charInc = 0;         // fixed pitch: the step between glyphs (ulCharInc)
    bool reversed = false;    // SO_REVERSED: laid out backwards along the axis
    bool vertical = false;    // SO_VERTICAL: laid out down the page, an em apart
    std::vector<POINTL> at;   // positions from the origin, one a glyph (empty: the font's)
  };
  // Under default placement with a fixed pitch only the first position of each batch
  // is set, as GDI leaves the others; the rest are handed out as nonsense.
  static std::unique_ptr<Text> Create(Font& font, std::u16string_view text, POINTL origin, const Options& options);
  static std::unique_ptr<Text> Create(Font& font, std::u16string_view text, POINTL origin, bool positionsGiven,
                                      ULONG batch = 0);
  virtual ~Text() = default;
  virtual STROBJ* Get() = 0;
};

// ---- Fault injection and the recorder ---------------------------------------------------

// The n-th bitmap or device-surface creation from now fails (1 = the next); 0 clears.
void FailSurfaceCreationAt(unsigned n);
// The n-th BRUSHOBJ_pvAllocRbrush from now fails (1 = the next); 0 clears.
void FailBrushAllocationAt(unsigned n);
// The n-th palette creation from now fails (1 = the next); 0 clears.
void FailPaletteCreationAt(unsigned n);

// The mode and colour adjustment of the last EngStretchBlt or EngStretchBltROP.
struct StretchCall {
  ULONG mode = 0;
  bool colorAdjustmentGiven = false;
  COLORADJUSTMENT colorAdjustment{};
};
StretchCall LastStretchCall();

// Names of the Eng calls made and the Drv calls the player reports, in order.
void StartRecording();
std::vector<std::string> TakeRecording();
void Record(std::string_view call);

}  // namespace zunt::engine

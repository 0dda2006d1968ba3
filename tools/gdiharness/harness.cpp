// The job player.
#include "harness.h"

#include "gdi/wingdi.h"
#include "raster/png_writer.h"
#include "spooler/driver_events.h"
#include "spooler/winddiui.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace zunt::harness {

namespace {

// Turns an untyped entry point into the function type F the caller names. Nothing checks F against
// the real function, so a wrong type gives a call with the wrong arguments. Null stays null, which
// lets callers test an optional entry point after the cast.
template <class F>
F As(PFN pfn) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(pfn));
}
// Describes a palette by its mode alone, for direct colour values that need no table and no masks.
engine::PaletteInfo PaletteOfMode(ULONG mode) {
  engine::PaletteInfo p;
  p.mode = mode;
  return p;
}


// Moves a page rectangle into the coordinates of the band at `origin`: with the origin at (0,
// 512), page row 600 becomes band row 88.
RECTL Shift(const RECTL& r, POINTL origin) {
  return {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}
// Rectangles that are apart, or that just touch, give {0, 0, 0, 0}: columns 0 to 10 and 10 to 20
// share nothing, because right and bottom are exclusive. Both inputs must be ordered; see Ordered.
RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return {0, 0, 0, 0};
  return r;
}
bool Empty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }
// A mirrored stretch has its right edge left of its left edge. Sorting the edges lets Intersect
// judge whether such a target is visible.
RECTL Ordered(const RECTL& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// Clip ids the player gives clip regions that come without one.
constexpr ULONG kClipUniqBase = 0x10000;

// A band's one-bit pixels are black (0) or white (1), as the device palette has them.
std::span<const raster::Rgb> BandPalette(raster::Format format) {
  // Static because the returned span just points at the array and must stay valid after the
  // return. Formats other than one bit get an empty span.
  static const raster::Rgb blackWhite[2] = {{0, 0, 0}, {255, 255, 255}};
  if (format == raster::Format::Bpp1) return blackWhite;
  return {};
}

// A raster page joined from its bands in 24 bits, white where no band reached; a page
// above kPictureEdge pixels on a side is reduced by a whole factor, keeping the darkest
// value of each block.
constexpr int32_t kPictureEdge = 4096;

// PlayPage makes one per page, adds each band after it is drawn and writes the file at the end. A
// size of zero leaves the bitmap invalid, and Add and Write then do nothing.
class PagePicture {
 public:
  PagePicture(int32_t width, int32_t length) {
    if (width <= 0 || length <= 0) return;
    // The factor is rounded up so that the longer side fits: a width of 10000 gives (10000 + 4095)
    // / 4096 = 3, and the picture becomes 3334 pixels wide. Both sides share one factor, which
    // keeps the proportions.
    factor_ = std::max((width + kPictureEdge - 1) / kPictureEdge, (length + kPictureEdge - 1) / kPictureEdge);
    page_ = raster::Bitmap(raster::Format::Bpp24, (width + factor_ - 1) / factor_, (length + factor_ - 1) / factor_,
                           {}, 0xFF);
  }
  void Add(const raster::Surface& band, int32_t top) {
    if (!page_.Valid()) return;
    const raster::Surface& page = page_.View();
    // Holds one band row as blue, green, red bytes, the order the 24-bit page stores.
    std::vector<uint8_t> bgr(static_cast<size_t>(band.width) * 3);
    for (int32_t y = 0; y < band.height; ++y) {
      const int32_t row = (top + y) / factor_;
      // The negative test is made on the unreduced row because integer division rounds toward
      // zero: with a factor of 3, row -1 would otherwise land in row 0.
      if (top + y < 0 || row >= page.height) continue;
      if (band.format == raster::Format::Bpp24) {
        // A 24-bit band already has the page's byte order, so its row is copied without going
        // through the palette.
        std::memcpy(bgr.data(), band.Row(y), bgr.size());
      } else {
        for (int32_t x = 0; x < band.width; ++x) {
          const raster::Rgb c = raster::PixelToRgb(band, raster::ReadPixel(band, x, y));
          bgr[3 * x] = c.b;
          bgr[3 * x + 1] = c.g;
          bgr[3 * x + 2] = c.r;
        }
      }
      uint8_t* out = page.Row(row);
      for (int32_t x = 0; x < band.width && x / factor_ < page.width; ++x)
        for (int k = 0; k < 3; ++k) {
          uint8_t& o = out[3 * (x / factor_) + k];
          // Taking the smaller value keeps thin dark lines visible after reduction: a block
          // holding 255, 0 and 255 becomes 0. It also relies on the page starting at 0xFF, since
          // any pixel drawn can then replace the white.
          o = std::min(o, bgr[3 * x + k]);
        }
    }
  }
  void Write(const std::string& path) const {
    if (page_.Valid()) raster::WritePng(page_.View(), path);
  }

 private:
  int32_t factor_ = 1;
  raster::Bitmap page_;
};

// An engine bitmap of a picture, deleted with its owner. GDI makes the surface of an
// application's DIB over the DIB's bits, its rows a multiple of 4 bytes apart: so is this
// one over the picture's own bytes when they are laid out so (top-down), and else over
// rows of its own that the picture's rows are copied into.
struct PictureSurface {
  // Both pointers stay null when the bitmap cannot be made, and callers test `so` before using the
  // picture.
  HSURF handle = nullptr;
  SURFOBJ* so = nullptr;
  // Backs the bitmap when the rows are copied. The destructor's body deletes the surface before
  // this member is freed, so the bitmap never outlives its bytes.
  std::vector<uint8_t> bits;
  explicit PictureSurface(const Picture& p) {
    const FLONG direction = p.bottomUp ? 0 : BMF_TOPDOWN;
    // Bits are rounded up to whole bytes: 5 pixels of 24 bits take 15 bytes, 10 pixels of one bit
    // take 2. A width or height of zero or less gives 0, which the check below catches before it
    // computes height - 1.
    const size_t rowBytes = p.width > 0 && p.height > 0
                                ? (static_cast<size_t>(p.width) * raster::BitsPerPixel(engine::FormatOf(p.format)) + 7) / 8
                                : 0;
    // A stride of zero or less means the picture's rows follow each other without padding.
    const size_t step = p.stride > 0 ? static_cast<size_t>(p.stride) : rowBytes;
    // Rounds up to a multiple of 4, so 15 bytes become 16 and 16 stay 16.
    const size_t stride = (rowBytes + 3) & ~size_t{3};
    // The last row may lack its padding: three rows of 15 bytes placed 16 apart need 2 * 16 + 15 =
    // 47 bytes. The upper limit is there because the stride is passed on as a signed 32-bit LONG.
    if (!rowBytes || step < rowBytes || p.bgr.size() < step * static_cast<size_t>(p.height - 1) + rowBytes ||
        stride > 0x7FFFFFFF) {
      // A picture short of its rows: the engine's own bitmap, zero-filled.
      handle = reinterpret_cast<HSURF>(EngCreateBitmap({p.width, p.height}, 0, p.format, direction, nullptr));
      if (handle) so = EngLockSurface(handle);
      return;
    }
    // Using the picture's bytes in place needs the last row's padding as well, 48 bytes in the
    // example above, so a picture with 47 takes the copying path below. The picture must outlive
    // this object, since the bitmap then refers to its memory.
    if (!p.bottomUp && step % 4 == 0 && step <= 0x7FFFFFFF && p.bgr.size() >= step * static_cast<size_t>(p.height)) {
      // A source surface: the driver reads it and never writes it.
      handle = reinterpret_cast<HSURF>(EngCreateBitmap({p.width, p.height}, static_cast<LONG>(step), p.format,
                                                       direction, const_cast<uint8_t*>(p.bgr.data())));
      if (handle) so = EngLockSurface(handle);
      return;
    }
    // The buffer gets its full size before the bitmap is made over it, and must not be resized
    // afterwards because the bitmap keeps the address.
    raster::AssignLarge(bits, stride * static_cast<size_t>(p.height), 0);
    handle = reinterpret_cast<HSURF>(
        EngCreateBitmap({p.width, p.height}, static_cast<LONG>(stride), p.format, direction, bits.data()));
    if (!handle) return;
    so = EngLockSurface(handle);
    for (int32_t y = 0; y < p.height; ++y) {
      // pvScan0 is the top row and lDelta is signed, so stepping by lDelta fills the rows from the
      // top down in both directions of storage. The cast to ptrdiff_t keeps the product from
      // overflowing 32 bits.
      BYTE* row = static_cast<BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
      std::memcpy(row, p.bgr.data() + static_cast<size_t>(y) * step, rowBytes);
    }
  }
  // A copy would unlock and delete the same surface a second time.
  PictureSurface(const PictureSurface&) = delete;
  PictureSurface& operator=(const PictureSurface&) = delete;
  ~PictureSurface() {
    // The lock is given back before the surface it belongs to is deleted.
    if (so) EngUnlockSurface(so);
    if (handle) EngDeleteSurface(handle);
  }
};

// The colours of a picture's values, as GDI knows the palette of a bitmap.
engine::PaletteInfo PaletteOfPicture(const Picture& p) {
  // Indexed formats bring their own colour table, which Xlate uses to find the device colour of
  // each index.
  engine::PaletteInfo info;
  switch (p.format) {
    case BMF_1BPP:
    case BMF_4BPP:
    case BMF_8BPP:
      info.mode = PAL_INDEXED;
      info.colors = p.palette;
      break;
    case BMF_16BPP:
      info.mode = PAL_BITFIELDS;
      // Sixteen-bit values hold five bits per colour with the top bit unused, so pure green is
      // 0x03E0.
      info.red = 0x7C00;
      info.green = 0x03E0;
      info.blue = 0x001F;
      break;
    // The remaining formats hold their colours directly in blue, green, red order.
    default: info.mode = PAL_BGR;
  }
  return info;
}

// The brush of an operation: a pattern of its picture (its values translated to the
// device's colours, as GDI does), a hatch of its colour on white (unless `hatch` is
// false), or its solid colour (device colours given; `solid` when the colour is
// rendered otherwise, see Dc::SolidBrush).
class OperationBrush {
 public:
  // The first match wins: pattern, then hatch, then solid, and `solid` is dropped when one of the
  // earlier two applies. `color` and `white` are already device values, not RGB.
  OperationBrush(const Operation& op, SURFOBJ* target, ULONG color, ULONG white, const engine::PaletteInfo& device,
                 bool hatch = true, std::unique_ptr<engine::Brush> solid = nullptr) {
    if (op.pattern) {
      pattern_.emplace(*op.pattern);
      // With no pattern surface the brush stays empty and Get returns null, which the callers
      // treat as a failed operation.
      if (!pattern_->so) return;
      brush_ = engine::Brush::Pattern(pattern_->so, engine::Xlate::Between(PaletteOfPicture(*op.pattern), device));
    } else if (hatch && op.hatch >= 0) {
      brush_ = engine::Brush::Hatch(static_cast<ULONG>(op.hatch), color, white);
    } else {
      brush_ = solid ? std::move(solid) : engine::Brush::Solid(color);
    }
    brush_->SetTarget(target);
    // Tells the driver that the host has already matched the brush's colour, so it should not be
    // matched again.
    if (op.hostIcm) brush_->Get()->flColorType |= BR_HOST_ICM;
  }
  BRUSHOBJ* Get() const { return brush_ ? brush_->Get() : nullptr; }

 private:
  // Declared before brush_ so that it is destroyed after it: the pattern brush is made from this
  // surface.
  std::optional<PictureSurface> pattern_;
  std::unique_ptr<engine::Brush> brush_;
};

}  // namespace

// Returns null when the library does not load, lacks DrvEnableDriver or refuses the engine
// version; the destructor of the half-built object then frees the module. DrvQueryDriverInfo is
// optional and its answer is not used. On success data_ holds the driver's function table, which
// Hook searches.
std::unique_ptr<Driver> Driver::Load(const std::u16string& name, ULONG engineVersion) {
  std::unique_ptr<Driver> d(new Driver());
  d->module_ = LoadLibraryW(name.c_str());
  if (!d->module_) return nullptr;
  auto query = As<PFN_DrvQueryDriverInfo>(GetProcAddress(d->module_, "DrvQueryDriverInfo"));
  auto enable = As<PFN_DrvEnableDriver>(GetProcAddress(d->module_, "DrvEnableDriver"));
  if (query) {
    DWORD mode = 0, needed = 0;
    engine::Record("DrvQueryDriverInfo");
    query(DRVQUERY_USERMODE, &mode, sizeof(mode), &needed);
  }
  engine::Record("DrvEnableDriver");
  if (!enable || !enable(engineVersion, sizeof(d->data_), &d->data_)) return nullptr;
  return d;
}

// Each Dc keeps a reference to its Driver and calls hooks while it is being destroyed, so the
// Driver must outlive them.
Driver::~Driver() {
  if (!module_) return;
  if (auto disable = As<PFN_DrvDisableDriver>(GetProcAddress(module_, "DrvDisableDriver"))) {
    engine::Record("DrvDisableDriver");
    disable();
  }
  // Comes last, because the disable function is code inside this module.
  FreeLibrary(module_);
}

// Searches the driver's table for an index and returns null when it is not listed. Some callers
// test for that, others call the result directly, so the driver has to supply those functions.
PFN Driver::Hook(ULONG index) const {
  for (ULONG i = 0; i < data_.c; ++i)
    if (data_.pdrvfn[i].iFunc == index) return data_.pdrvfn[i].pfn;
  return nullptr;
}

// Makes a Dc with a driver PDEV and an engine device but no surface yet. Create and Reset call it,
// then set printer_ and events_ and enable the surface.
std::unique_ptr<Dc> Dc::EnablePdev(Driver& driver, HANDLE printer, DEVMODEW* devmode) {
  std::unique_ptr<Dc> dc(new Dc(driver));
  auto enable = As<PFN_DrvEnablePDEV>(driver.Hook(INDEX_DrvEnablePDEV));
  if (!enable) return nullptr;
  HSURF patterns[HS_DDI_MAX] = {};
  engine::Record("DrvEnablePDEV");
  // The driver fills gdi_ and dev_ here. Later code reads the resolution and halftone pattern size
  // from gdi_, and the default palette and capability flags from dev_.
  dc->pdev_ = enable(devmode, nullptr, HS_DDI_MAX, patterns, sizeof(dc->gdi_), reinterpret_cast<ULONG*>(&dc->gdi_),
                     sizeof(dc->dev_), &dc->dev_, nullptr, nullptr, printer);
  // pdev_ and hdev_ are null at this point, so destroying the Dc makes no disable call for a PDEV
  // that never existed.
  if (!dc->pdev_) return nullptr;
  dc->hdev_ = engine::CreateDevice(driver.Data());
  engine::SetDevicePdev(dc->hdev_, dc->pdev_);
  engine::SetDeviceHalftone(dc->hdev_, dc->gdi_.ulHTPatternSize);
  engine::Record("DrvCompletePDEV");
  // The engine device exists only after the PDEV, so the driver learns its handle in this second
  // call.
  As<PFN_DrvCompletePDEV>(driver.Hook(INDEX_DrvCompletePDEV))(dc->pdev_, dc->hdev_);
  return dc;
}

bool Dc::EnableSurface() {
  engine::Record("DrvEnableSurface");
  surface_ = As<PFN_DrvEnableSurface>(driver_.Hook(INDEX_DrvEnableSurface))(pdev_);
  if (!surface_) return false;
  SURFOBJ* so = EngLockSurface(surface_);
  // A plain bitmap surface means the driver prints in bands, and PlayPage replays the page once
  // for each of them. Another surface type receives the page's operations once.
  raster_ = so && so->iType == STYPE_BITMAP;
  if (so) EngUnlockSurface(so);
  return true;
}

int Dc::Event(int event) {
  // With events off the answer is success, so a caller that checks for a veto carries on.
  if (events_ != DocumentEvents::Raise) return DOCUMENTEVENT_SUCCESS;
  return DocumentEvent(printer_, Hdc(), event, 0, nullptr, 0, nullptr);
}

// Null means that the document event, the PDEV or the surface failed. No DC exists at the time of
// the first event, so it is raised directly with a null handle instead of through Event.
std::unique_ptr<Dc> Dc::Create(Driver& driver, HANDLE printer, DEVMODEW* devmode, DocumentEvents events) {
  if (events == DocumentEvents::Raise &&
      DocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, 0, nullptr) == DOCUMENTEVENT_FAILURE)
    return nullptr;
  std::unique_ptr<Dc> dc = EnablePdev(driver, printer, devmode);
  if (!dc || !dc->EnableSurface()) return nullptr;
  // Both must be set before the call to Event below, which reads them.
  dc->printer_ = printer;
  dc->events_ = events;
  dc->Event(DOCUMENTEVENT_CREATEDCPOST);
  return dc;
}

Dc::~Dc() {
  // A DC deleted during its document: GDI aborts the document first.
  if (documentOpen_ && surface_) EndDoc(true);
  // When events are raised, Event makes the GDI handle through Hdc even if nothing asked for one
  // before, so the delete event always has a DC to name. The handle is deleted after that event.
  if (hdc_ || events_ == DocumentEvents::Raise) {
    Event(DOCUMENTEVENT_DELETEDC);
    DeleteDC(hdc_);
  }
  // Teardown mirrors the setup: the surface goes before the PDEV it was enabled on, and the engine
  // device last. Each step is skipped when its handle was never obtained, which covers a Dc
  // abandoned halfway.
  if (surface_) {
    engine::Record("DrvDisableSurface");
    As<PFN_DrvDisableSurface>(driver_.Hook(INDEX_DrvDisableSurface))(pdev_);
  }
  if (pdev_) {
    engine::Record("DrvDisablePDEV");
    As<PFN_DrvDisablePDEV>(driver_.Hook(INDEX_DrvDisablePDEV))(pdev_);
  }
  if (hdev_) engine::DeleteDevice(hdev_);
}

// Made on first use and kept until the destructor. The callback holds this Dc's address as its
// context, so the object must stay where it is while the handle lives.
HDC Dc::Hdc() {
  if (!hdc_) {
    hdc_ = ZuntCreatePrinterDc(
        [](void* context, int escape, int inputSize, const void* input, int outputSize, void* output) {
          const auto* bytes = static_cast<const uint8_t*>(input);
          // A null pointer or a size of zero or less gives an empty range, and so an empty vector.
          std::vector<uint8_t> in(bytes, bytes && inputSize > 0 ? bytes + inputSize : bytes);
          std::vector<uint8_t> out(outputSize > 0 && output ? static_cast<size_t>(outputSize) : 0);
          const ULONG result = static_cast<Dc*>(context)->Escape(static_cast<ULONG>(escape), in, &out);
          // The whole output buffer is copied back whatever the driver answered; bytes it left
          // alone arrive as zeros.
          if (!out.empty()) std::memcpy(output, out.data(), out.size());
          return static_cast<int>(result);
        },
        this);
  }
  return hdc_;
}

// Logs the code and input before the call, so a refused escape is in the log too. Escape
// operations within a page call the driver from Draw and are not logged here.
ULONG Dc::Escape(ULONG code, const std::vector<uint8_t>& input, std::vector<uint8_t>* output) {
  escapes_.push_back({code, input});
  SURFOBJ* so = EngLockSurface(surface_);
  // The driver's entry point takes a writable pointer, so it works on a copy and the caller's data
  // cannot change.
  std::vector<uint8_t> in = input;
  engine::Record("DrvEscape");
  ULONG result = As<PFN_DrvEscape>(driver_.Hook(INDEX_DrvEscape))(so, code, static_cast<ULONG>(in.size()),
                                                              in.empty() ? nullptr : in.data(),
                                                              output ? static_cast<ULONG>(output->size()) : 0,
                                                              output && !output->empty() ? output->data() : nullptr);
  EngUnlockSurface(so);
  return result;
}

// A failure answered to the first event stops the document before the driver hears of it. The open
// flag is set only when the driver accepts the document, and it is what makes the destructor abort
// one left open.
BOOL Dc::StartDoc(const std::u16string& name, DWORD jobId) {
  if (Event(DOCUMENTEVENT_STARTDOC) == DOCUMENTEVENT_FAILURE) return FALSE;
  SURFOBJ* so = EngLockSurface(surface_);
  // DrvStartDoc takes a writable string, hence the copy.
  std::u16string copy = name;
  engine::Record("DrvStartDoc");
  BOOL ok = As<PFN_DrvStartDoc>(driver_.Hook(INDEX_DrvStartDoc))(so, copy.data(), jobId);
  EngUnlockSurface(so);
  if (ok) {
    documentOpen_ = true;
    Event(DOCUMENTEVENT_STARTDOCPOST);
  }
  return ok;
}

BOOL Dc::EndDoc(bool abort) {
  Event(abort ? DOCUMENTEVENT_ABORTDOC : DOCUMENTEVENT_ENDDOC);
  SURFOBJ* so = EngLockSurface(surface_);
  engine::Record("DrvEndDoc");
  BOOL ok = As<PFN_DrvEndDoc>(driver_.Hook(INDEX_DrvEndDoc))(so, abort ? ED_ABORTDOC : 0);
  EngUnlockSurface(so);
  // Cleared even if the driver reports failure, so the destructor does not end the same document
  // again.
  documentOpen_ = false;
  // An aborted document has no closing event of this kind.
  if (!abort) Event(DOCUMENTEVENT_ENDDOCPOST);
  return ok;
}

engine::PaletteInfo Dc::DevicePalette() const {
  engine::PaletteInfo device;
  // When the engine cannot describe the driver's default palette, the device is taken to use blue,
  // green, red values.
  if (!engine::QueryPalette(dev_.hpalDefault, device)) device.mode = PAL_BGR;
  return device;
}

// Translates an RGB colour to the value the device's pixels use, an index or a packed colour
// depending on its palette.
ULONG Dc::DeviceColor(Rgb c) const {
  engine::PaletteInfo device;
  if (!engine::QueryPalette(dev_.hpalDefault, device)) device.mode = PAL_BGR;
  auto xlate = engine::Xlate::Between(PaletteOfMode(PAL_RGB), device);
  // Red goes in the lowest byte: the colour (1, 2, 3) is packed as 0x030201.
  return XLATEOBJ_iXlate(xlate->Get(), c.r | (c.g << 8) | (static_cast<ULONG>(c.b) << 16));
}

// A solid colour's brush as GDI makes it: on a one-bit surface of a device that dithers
// (GCAPS_MONO_DITHER), a colour other than black and white goes to the driver's
// DrvDitherColor, and is halftoned in the device's cell when it answers DCR_HALFTONE, so
// that light colours stay grey and dark ones are not solid black. DCR_SOLID (and a
// driver's own dither, DCR_DRIVER, which this family's library never answers) take the
// nearest device colour.
std::unique_ptr<engine::Brush> Dc::SolidBrush(Rgb c, SURFOBJ* so) const {
  // Pure black and white have exact device values, so they skip the dither question.
  const bool blackOrWhite = c.r == c.g && c.g == c.b && (c.r == 0 || c.r == 255);
  if (so && so->iBitmapFormat == BMF_1BPP && !blackOrWhite && (dev_.flGraphicsCaps & GCAPS_MONO_DITHER)) {
    using DitherColorHook = ULONG(WINAPI*)(DHPDEV, ULONG, ULONG, ULONG*);
    if (auto dither = As<DitherColorHook>(driver_.Hook(INDEX_DrvDitherColor))) {
      // The driver is given room for an 8 by 8 cell of indices, but just its return value is used
      // here.
      ULONG indices[64] = {};
      engine::Record("DrvDitherColor");
      const ULONG rgb = c.r | (c.g << 8) | (static_cast<ULONG>(c.b) << 16);
      if (dither(pdev_, DM_MONOCHROME, rgb, indices) == DCR_HALFTONE) {
        // Weighted brightness from 0 to 255, the weights adding up to 100: pure red gives 255 * 30
        // / 100 = 76.
        const int level = (c.r * 30 + c.g * 59 + c.b * 11) / 100;
        if (auto halftone = engine::Brush::Halftone(level, engine::DeviceHalftoneCell(so->hdev),
                                                    DeviceColor({255, 255, 255}) & 1))
          return halftone;
      }
    }
  }
  // Also reached when no halftone brush could be made, so the caller gets the nearest colour in
  // that case.
  return engine::Brush::Solid(DeviceColor(c));
}

// Plays one operation on the current surface. `origin` and `bounds` describe the band, and page
// coordinates are shifted by the origin. For most kinds the surface's hook flags decide whether
// the driver or the engine draws. An operation that falls outside the band returns true, since
// nothing to draw is no failure; false means a part could not be made or the call failed.
bool Dc::Draw(SURFOBJ* so, const Operation& op, POINTL origin, const RECTL& bounds, const std::vector<RECTL>& region,
              ULONG clipUniq) {
  engine::SurfaceState state;
  engine::QuerySurface(surface_, state);
  const FLONG hooks = state.hooks;
  // The clip of this band: the region moved into band coordinates, or the band itself.
  std::unique_ptr<engine::Clip> clip;
  // An empty region means no clipping, so the clip is the whole band.
  if (region.empty()) {
    clip = engine::Clip::Trivial(bounds);
  } else {
    std::vector<RECTL> rects;
    for (const RECTL& r : region) {
      RECTL in = Intersect(Shift(r, origin), bounds);
      if (!Empty(in)) rects.push_back(in);
    }
    // The region exists but misses this band. Going on with no rectangles would be a different
    // case from an unclipped band, so the operation ends here.
    if (rects.empty()) return true;
    clip = engine::Clip::Rectangles(rects);
    // GDI keeps one clip id for one clip region.
    clip->Get()->iUniq = clipUniq;
  }
  // The page's corner as seen from the band, for example (0, -512) for a band starting at row 512.
  // Patterns and hatches are aligned to it, so they continue without a seam from band to band.
  POINTL brushOrigin{-origin.x, -origin.y};
  switch (op.kind) {
    case Operation::Kind::Fill: {
      RECTL target = Shift(op.rect, origin);
      if (Empty(Intersect(target, bounds))) return true;
      // GDI hands a brush only to a raster operation that uses one.
      auto usesPattern = [](uint32_t rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); };
      // An operation ignores the pattern when the two hex digits of its code are equal: 0xF0 (copy
      // pattern) needs a brush, while 0x55 (invert) and 0x00 (black) do not. Both bytes of the
      // ROP4 are tested, as foreground and background may differ.
      const bool withBrush = usesPattern(op.rop4 & 0xFF) || usesPattern((op.rop4 >> 8) & 0xFF);
      OperationBrush brush(op, so, DeviceColor(op.color), DeviceColor({255, 255, 255}), DevicePalette(), true,
                           SolidBrush(op.color, so));
      if (!brush.Get()) return false;
      BRUSHOBJ* bo = withBrush ? brush.Get() : nullptr;
      if (hooks & HOOK_BITBLT) {
        engine::Record("DrvBitBlt");
        return As<PFN_DrvBitBlt>(driver_.Hook(INDEX_DrvBitBlt))(so, nullptr, nullptr, clip->Get(), nullptr, &target, nullptr,
                                                           nullptr, bo, bo ? &brushOrigin : nullptr, op.rop4);
      }
      return EngBitBlt(so, nullptr, nullptr, clip->Get(), nullptr, &target, nullptr, nullptr, bo,
                       bo ? &brushOrigin : nullptr, op.rop4);
    }
    case Operation::Kind::Blit:
    case Operation::Kind::CopyBits:
    case Operation::Kind::Stretch: {
      RECTL target = Shift(op.rect, origin);
      // Only the visibility test uses the sorted edges. The calls below get the target as it
      // stands, because reversed edges are how a stretch asks for mirroring.
      if (Empty(Intersect(Ordered(target), bounds))) return true;
      PictureSurface picture(op.picture);
      if (!picture.so) return false;
      std::optional<PictureSurface> mask;
      if (op.mask) {
        mask.emplace(*op.mask);
        if (!mask->so) return false;
      }
      SURFOBJ* maskSo = mask ? mask->so : nullptr;
      std::optional<OperationBrush> brush;
      // CopyBits has no parameter for a brush, so one given in the operation is left aside.
      if (op.brush && op.kind != Operation::Kind::CopyBits) {
        brush.emplace(op, so, DeviceColor(op.color), DeviceColor({255, 255, 255}), DevicePalette(), true,
                      SolidBrush(op.color, so));
        if (!brush->Get()) return false;
      }
      BRUSHOBJ* bo = brush ? brush->Get() : nullptr;
      engine::PaletteInfo device;
      if (!engine::QueryPalette(dev_.hpalDefault, device)) device.mode = PAL_BGR;
      auto xlate = engine::Xlate::Between(PaletteOfPicture(op.picture), device);
      // A DC whose colours the host matched already says so on the translation.
      if (op.hostIcm) xlate->Get()->flXlate |= XO_HOST_ICM;
      // The calls take writable pointers, so they get copies and the operation can be replayed
      // unchanged in the next band.
      POINTL src = op.sourcePoint, maskAt = op.maskPoint;
      // From here on the engine bitmaps are the transfer's own.
      struct Injection {
        // The count starts after the picture, mask and pattern surfaces are made, so n = 1 aims at
        // the first bitmap created during the transfer itself. Zero sets nothing.
        explicit Injection(unsigned n) { if (n) engine::FailSurfaceCreationAt(n); }
        // Runs on each of the return paths below and cancels a count that was never reached, which
        // would otherwise hit an unrelated bitmap later.
        ~Injection() { engine::FailSurfaceCreationAt(0); }
      } injection(op.failBitmapAt);
      if (op.kind == Operation::Kind::CopyBits) {
        if (hooks & HOOK_COPYBITS) {
          engine::Record("DrvCopyBits");
          return As<PFN_DrvCopyBits>(driver_.Hook(INDEX_DrvCopyBits))(so, picture.so, clip->Get(), xlate->Get(), &target,
                                                                     &src);
        }
        return EngCopyBits(so, picture.so, clip->Get(), xlate->Get(), &target, &src);
      }
      if (op.kind == Operation::Kind::Blit) {
        if (hooks & HOOK_BITBLT) {
          engine::Record("DrvBitBlt");
          return As<PFN_DrvBitBlt>(driver_.Hook(INDEX_DrvBitBlt))(so, picture.so, maskSo, clip->Get(), xlate->Get(),
                                                                 &target, &src, maskSo ? &maskAt : nullptr, bo,
                                                                 bo ? &brushOrigin : nullptr, op.rop4);
        }
        return EngBitBlt(so, picture.so, maskSo, clip->Get(), xlate->Get(), &target, &src, maskSo ? &maskAt : nullptr,
                         bo, bo ? &brushOrigin : nullptr, op.rop4);
      }
      RECTL source = op.source;
      POINTL htOrigin{-origin.x, -origin.y};
      // A stretch with a mask copies the source where the mask is 1 and leaves the page where
      // it is 0: the ROP4 whose low byte (the mask's 1 bits) copies, as EngStretchBlt does
      // with a mask.
      const DWORD rop4 = maskSo && op.stretchRop4 == 0xCCCC ? 0xAACC : op.stretchRop4;
      // This hook is tried first because it accepts a brush and a raster operation, which the
      // plainer stretch hook cannot carry.
      if (hooks & HOOK_STRETCHBLTROP) {
        engine::Record("DrvStretchBltROP");
        return As<PFN_DrvStretchBltROP>(driver_.Hook(INDEX_DrvStretchBltROP))(
            so, picture.so, maskSo, clip->Get(), xlate->Get(), nullptr, &htOrigin, &target, &source,
            maskSo ? &maskAt : nullptr, op.stretchMode, bo, rop4);
      }
      // Without the hook GDI stretches alone what needs no brush or raster operation.
      if ((hooks & HOOK_STRETCHBLT) && !bo && (rop4 == 0xCCCC || rop4 == 0xAACC)) {
        engine::Record("DrvStretchBlt");
        return As<PFN_DrvStretchBlt>(driver_.Hook(INDEX_DrvStretchBlt))(so, picture.so, maskSo, clip->Get(),
                                                                       xlate->Get(), nullptr, &htOrigin, &target,
                                                                       &source, maskSo ? &maskAt : nullptr,
                                                                       op.stretchMode);
      }
      // The engine takes over when neither hook fits, including a driver that hooks only the plain
      // stretch but is given a brush or another raster operation.
      return EngStretchBltROP(so, picture.so, maskSo, clip->Get(), xlate->Get(), nullptr, &htOrigin, &target, &source,
                              maskSo ? &maskAt : nullptr, op.stretchMode, bo, rop4);
    }
    case Operation::Kind::StrokePath:
    case Operation::Kind::FillPath:
    case Operation::Kind::StrokeAndFillPath:
      return DrawPath(so, op, origin, clip->Get(), hooks);
    case Operation::Kind::Text: {
      engine::Font* font = FontFor(op);
      if (!font) return false;
      for (HGLYPH g : op.failGlyphs) font->FailGlyph(g);
      // The upper left corner of op.rect, moved into the band, is where the text starts.
      auto text = engine::Text::Create(*font, op.text, {op.rect.left - origin.x, op.rect.top - origin.y},
                                       op.textOptions);
      auto brush = op.hatch >= 0 ? engine::Brush::Hatch(static_cast<ULONG>(op.hatch), DeviceColor(op.color),
                                                        DeviceColor({255, 255, 255}))
                                 : engine::Brush::Solid(DeviceColor(op.color));
      brush->SetTarget(so);
      auto opaqueBrush = engine::Brush::Solid(DeviceColor(op.fillColor));
      opaqueBrush->SetTarget(so);
      auto shifted = [&](RECTL r) {
        return RECTL{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
      };
      std::optional<RECTL> opaque;
      if (op.opaque) opaque = shifted(*op.opaque);
      std::vector<RECTL> extra;
      for (const RECTL& r : op.extra) extra.push_back(shifted(r));
      if (!extra.empty()) extra.push_back(RECTL{0, 0, 0, 0});  // the list ends with an empty rectangle
      RECTL* extraList = extra.empty() ? nullptr : extra.data();
      RECTL* opaqueRect = opaque ? &*opaque : nullptr;
      // Without a background rectangle the brush is null as well, in step with the background half
      // of the mix, which is then R2_NOP.
      BRUSHOBJ* opaqueBo = opaque ? opaqueBrush->Get() : nullptr;
      // The text's own mix from the operation's; the background drawn only with a rectangle.
      const MIX mix = (op.mix & 0xFF) | ((opaque ? R2_COPYPEN : R2_NOP) << 8);
      if (hooks & HOOK_TEXTOUT) {
        engine::Record("DrvTextOut");
        // The failure is armed right before the driver call and disarmed right after it, so that
        // the player's own allocations are not hit.
        if (op.failAllocationAt) ZuntFailAllocationAt(op.failAllocationAt);
        const BOOL drawn = As<PFN_DrvTextOut>(driver_.Hook(INDEX_DrvTextOut))(
            so, text->Get(), font->Get(), clip->Get(), extraList, opaqueRect, brush->Get(), opaqueBo, &brushOrigin, mix);
        if (op.failAllocationAt) ZuntFailAllocationAt(0);
        if (drawn) return true;
        // GDI has no other way for text on a surface whose driver hooks it: the call fails.
        failures_.push_back("DrvTextOut failed");
        return false;
      }
      return EngTextOut(so, text->Get(), font->Get(), clip->Get(), extraList, opaqueRect, brush->Get(), opaqueBo,
                        &brushOrigin, mix);
    }
    case Operation::Kind::Escape: {
      // The driver gets a copy of the data, and its answer does not affect the result of the page.
      std::vector<uint8_t> in = op.escapeData;
      engine::Record("DrvEscape");
      As<PFN_DrvEscape>(driver_.Hook(INDEX_DrvEscape))(so, op.escape, static_cast<ULONG>(in.size()),
                                                  in.empty() ? nullptr : in.data(), 0, nullptr);
      return true;
    }
    // PlayPage has already changed its region when it passes these on, so there is nothing to
    // draw.
    case Operation::Kind::Clip:
    case Operation::Kind::NoClip:
      return true;
  }
  return true;
}

namespace {

// Path points are fixed-point numbers with four fraction bits, so the pixel origin is converted
// before it is subtracted: 512 pixels become 8192.
FixPoint Moved(FixPoint p, POINTL origin) { return {p.x - LTOFX(origin.x), p.y - LTOFX(origin.y)}; }

// The operation's path in band coordinates: its figures, or its one figure of lines.
std::unique_ptr<engine::Path> PathOf(const Operation& op, POINTL origin) {
  // Figures take precedence, and op.points is used only when there are none. Figure points are
  // already fixed-point and go through Moved, while op.points are whole pixels and are converted
  // here. With neither, the path is empty.
  auto path = engine::Path::Create();
  path->SetBatchPoints(op.batchPoints);
  if (!op.figures.empty()) {
    for (const Figure& f : op.figures) {
      const FixPoint start = Moved(f.start, origin);
      path->MoveTo({start.x, start.y});
      for (const Segment& s : f.segments) {
        const FixPoint end = Moved(s.end, origin);
        if (s.bezier) {
          const FixPoint c1 = Moved(s.c1, origin), c2 = Moved(s.c2, origin);
          path->BezierTo({c1.x, c1.y}, {c2.x, c2.y}, {end.x, end.y});
        } else {
          path->LineTo({end.x, end.y});
        }
      }
      if (f.closed) path->CloseFigure();
    }
  } else if (!op.points.empty()) {
    path->MoveTo({LTOFX(op.points[0].x - origin.x), LTOFX(op.points[0].y - origin.y)});
    for (size_t i = 1; i < op.points.size(); ++i)
      path->LineTo({LTOFX(op.points[i].x - origin.x), LTOFX(op.points[i].y - origin.y)});
    if (op.closed) path->CloseFigure();
  }
  // Replaces the curve count the driver sees, after the figures are built, so a test can state a
  // count of its own.
  if (op.curves) path->Get()->cCurves = *op.curves;
  return path;
}

}  // namespace

// Returns the font for an operation, opening it the first time and keeping it in fonts_ for later
// bands and pages. The Dc owns the font; callers must not delete it. A font that fails to open is
// not remembered, so the next operation tries again.
engine::Font* Dc::FontFor(const Operation& op) {
  const auto& o = op.font;
  std::string key = op.fontFile + "|" + std::to_string(op.emPixels) + "|" + std::to_string(o.fsType) + "|" +
                    std::to_string(o.charset) + "|" + std::to_string(o.rotation) + "|" + std::to_string(o.mirrored) +
                    "|" + std::to_string(o.simulations) + "|";
  // The names are 16-bit and the key is a narrow string, so each character is written as a number:
  // "Ab" becomes "65,98,". This keeps names outside ASCII distinct.
  for (char16_t c : o.family + u"|" + o.face) key += std::to_string(c) + ",";
  for (auto& [k, font] : fonts_)
    if (k == key) return font.get();
  auto font = engine::Font::Open(op.fontFile, op.emPixels, o);
  if (!font) return nullptr;
  fonts_.emplace_back(key, std::move(font));
  return fonts_.back().second.get();
}

// Strokes, fills or does both, starting with the driver when it hooks the call. A driver that
// answers FALSE passes the work to the engine; one that answers DDI_ERROR ends it as a failure. A
// path without points succeeds without drawing.
bool Dc::DrawPath(SURFOBJ* so, const Operation& op, POINTL origin, CLIPOBJ* clip, FLONG hooks) {
  if (op.figures.empty() && op.points.empty()) return true;
  auto path = PathOf(op, origin);
  // Makes the stroke's brush, which is a hatch or a solid colour and never the operation's
  // pattern.
  auto solidOrHatch = [&](Rgb color) {
    auto brush = op.hatch >= 0 ? engine::Brush::Hatch(static_cast<ULONG>(op.hatch), DeviceColor(color),
                                                      DeviceColor({255, 255, 255}))
                               : SolidBrush(color, so);
    brush->SetTarget(so);
    if (op.hostIcm) brush->Get()->flColorType |= BR_HOST_ICM;
    return brush;
  };
  POINTL brushOrigin{-origin.x, -origin.y};
  // Zeroed attributes describe a cosmetic line. Explicit attributes in op.line win over op.width,
  // and a width alone gives a geometric line with mitred joins and flat ends.
  LINEATTRS la{};
  if (op.line) {
    la = *op.line;
  } else if (op.width > 0) {
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = op.width;
    la.iJoin = JOIN_MITER;
    la.iEndCap = ENDCAP_BUTT;
    la.eMiterLimit = 10;
  }
  // The line attributes point into this vector, so it has to live until the drawing calls below
  // have returned. A non-empty style replaces the one in op.line.
  std::vector<FLOAT_LONG> style = op.style;
  if (!style.empty()) {
    la.pstyle = style.data();
    la.cstyle = static_cast<ULONG>(style.size());
  }
  auto xform = engine::Xform::Create(op.xform);
  // DDI_ERROR: GDI reports the failure and draws nothing; FALSE: GDI draws it another way.
  auto take = [&](const char* hook, BOOL result) -> int {
    // Tested before the truth value: DDI_ERROR has all bits set, so as a BOOL it would pass for
    // TRUE.
    if (result == static_cast<BOOL>(DDI_ERROR)) {
      failures_.push_back(std::string(hook) + " answered DDI_ERROR");
      return 0;
    }
    // 1 means drawn and -1 means not taken, while the error above is 0. Callers return at once for
    // 0 or more and let the engine draw for -1.
    return result ? 1 : -1;
  };
  const ULONG white = DeviceColor({255, 255, 255});
  if (op.kind == Operation::Kind::FillPath) {
    auto brush = std::make_unique<OperationBrush>(op, so, DeviceColor(op.color), white, DevicePalette(), true,
                                                  SolidBrush(op.color, so));
    if (!brush->Get()) return false;
    if (hooks & HOOK_FILLPATH) {
      engine::Record("DrvFillPath");
      int r = take("DrvFillPath", As<PFN_DrvFillPath>(driver_.Hook(INDEX_DrvFillPath))(
                                      so, path->Get(), clip, brush->Get(), &brushOrigin, op.mix, op.fillMode));
      if (r >= 0) return r > 0;
    }
    // What the driver does not take, the engine breaks down.
    return EngFillPath(so, path->Get(), clip, brush->Get(), &brushOrigin, op.mix, op.fillMode);
  }
  if (op.kind == Operation::Kind::StrokeAndFillPath) {
    auto stroke = solidOrHatch(op.color);
    // Hatching is switched off here because op.hatch belongs to the stroke; the interior gets the
    // pattern or the solid fill colour.
    auto fill = std::make_unique<OperationBrush>(op, so, DeviceColor(op.fillColor), white, DevicePalette(), false,
                                                 SolidBrush(op.fillColor, so));
    if (!fill->Get()) return false;
    if (hooks & HOOK_STROKEANDFILLPATH) {
      engine::Record("DrvStrokeAndFillPath");
      int r = take("DrvStrokeAndFillPath",
                   As<PFN_DrvStrokeAndFillPath>(driver_.Hook(INDEX_DrvStrokeAndFillPath))(
                       so, path->Get(), clip, xform->Get(), stroke->Get(), &la, fill->Get(), &brushOrigin, op.mix,
                       op.fillMode));
      if (r >= 0) return r > 0;
    }
    return EngStrokeAndFillPath(so, path->Get(), clip, xform->Get(), stroke->Get(), &la, fill->Get(), &brushOrigin,
                                op.mix, op.fillMode);
  }
  // What remains is the plain stroke, with the same fall back to the engine.
  auto brush = solidOrHatch(op.color);
  if (hooks & HOOK_STROKEPATH) {
    engine::Record("DrvStrokePath");
    int r = take("DrvStrokePath", As<PFN_DrvStrokePath>(driver_.Hook(INDEX_DrvStrokePath))(
                                      so, path->Get(), clip, xform->Get(), brush->Get(), &brushOrigin, &la, op.mix));
    if (r >= 0) return r > 0;
  }
  return EngStrokePath(so, path->Get(), clip, xform->Get(), brush->Get(), &brushOrigin, &la, op.mix);
}

// Plays one page. A surface that is not a bitmap gets the operations once and then DrvSendPage; a
// bitmap surface gets them again for each band, until the driver reports the last one. Metafile
// playback skips the page events and DrvStartPage. The result is FALSE if any step or operation
// failed.
BOOL Dc::PlayPage(const Page& page, bool metafilePlayback) {
  SURFOBJ* so = EngLockSurface(surface_);
  if (!so) return FALSE;
  // Counted from 1 and raised even for a page that then fails, so picture file names keep matching
  // the order of the calls.
  ++pageNumber_;
  BOOL ok = TRUE;
  // Events come from the application's calls; a metafile played back has none.
  if (!metafilePlayback && Event(DOCUMENTEVENT_STARTPAGE) == DOCUMENTEVENT_FAILURE) ok = FALSE;
  if (!metafilePlayback && ok) {
    engine::Record("DrvStartPage");
    ok = As<PFN_DrvStartPage>(driver_.Hook(INDEX_DrvStartPage))(so);
  }
  // The region and its id are local, so each band starts unclipped and meets the clip changes in
  // the same order as the first band did.
  auto playOperations = [&](POINTL origin, const RECTL& bounds) {
    std::vector<RECTL> region;
    ULONG uniq = 0;
    for (size_t i = 0; i < page.operations.size(); ++i) {
      const Operation& op = page.operations[i];
      if (op.kind == Operation::Kind::Clip) {
        region = op.clip;
        // The id comes from the operation's position, so it is the same in each band: a clip at
        // index 3 gets 0x10003.
        uniq = op.clipUniq ? *op.clipUniq : kClipUniqBase + static_cast<ULONG>(i);
      }
      if (op.kind == Operation::Kind::NoClip) region.clear();
      // A failure is noted, but the remaining operations are still played.
      if (!Draw(so, op, origin, bounds, region, uniq)) ok = FALSE;
    }
  };
  // The application's EndPage: its event, then the page goes out (in bands when raster).
  auto endPage = [&] {
    if (!metafilePlayback) Event(DOCUMENTEVENT_ENDPAGE);
  };
  if (ok && !raster_) {
    RECTL bounds{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
    playOperations({0, 0}, bounds);
    endPage();
    engine::Record("DrvSendPage");
    // The call stands before `&& ok` so the page is sent even if an operation failed. DrvSendPage
    // takes the same single surface argument as DrvStartPage, so that function type serves for
    // both.
    ok = As<PFN_DrvStartPage>(driver_.Hook(INDEX_DrvSendPage))(so) && ok;
  } else if (ok) {
    POINTL origin{0, 0};
    // Without a picture prefix the size is zero, and the page picture then allocates nothing.
    PagePicture picture(picturePrefix_.empty() ? 0 : static_cast<int32_t>(gdi_.ulHorzRes), picturePrefix_.empty() ? 0 : static_cast<int32_t>(gdi_.ulVertRes));
    endPage();
    engine::Record("DrvStartBanding");
    // The driver stores the first band's position on the page in `origin`, and DrvNextBand updates
    // it.
    ok = As<PFN_DrvStartBanding>(driver_.Hook(INDEX_DrvStartBanding))(so, &origin);
    // The limit ends the loop for a driver that never reports its last band. Once `ok` turns
    // false, the current band is still finished with DrvNextBand, and no other follows.
    for (int band = 0; ok && band < 100000; ++band) {
      RECTL bounds{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
      // Kept in page coordinates, so the bands can be compared with the page layout.
      bands_.push_back(
          {origin.x, origin.y, origin.x + so->sizlBitmap.cx, origin.y + so->sizlBitmap.cy});
      playOperations(origin, bounds);
      if (!picturePrefix_.empty()) {
        // Read after the band is drawn and before DrvNextBand, which hands the same surface on to
        // the next band.
        raster::Surface pixels = engine::PixelsOf(so);
        pixels.palette = BandPalette(pixels.format);
        if (bandPictures_)
          raster::WritePng(pixels,
                           picturePrefix_ + "-" + std::to_string(pageNumber_) + "-" + std::to_string(band) + ".png");
        picture.Add(pixels, origin.y);
      }
      engine::Record("DrvNextBand");
      if (!As<PFN_DrvStartBanding>(driver_.Hook(INDEX_DrvNextBand))(so, &origin)) ok = FALSE;
      // An origin of (-1, -1) is the driver's sign that the page has no more bands.
      if (origin.x == -1 && origin.y == -1) break;
    }
    if (!picturePrefix_.empty()) picture.Write(picturePrefix_ + "-" + std::to_string(pageNumber_) + ".png");
  }
  EngUnlockSurface(so);
  return ok;
}

// Replaces a Dc in the middle of a document and takes ownership of the old one. On failure it
// returns null and the old Dc is destroyed; if the document is still marked open there, its
// destructor aborts it. Just the printer and the event setting are copied to the new Dc.
std::unique_ptr<Dc> Dc::Reset(std::unique_ptr<Dc> old, HANDLE printer, DEVMODEW* devmode,
                              const std::u16string& docName, DWORD jobId) {
  Driver& driver = old->driver_;
  const DocumentEvents events = old->events_;
  if (old->Event(DOCUMENTEVENT_RESETDCPRE) == DOCUMENTEVENT_FAILURE) return nullptr;
  // The new PDEV is made while the old one still exists, because DrvResetPDEV needs both to move
  // the document's state across.
  std::unique_ptr<Dc> fresh = EnablePdev(driver, printer, devmode);
  if (!fresh) return nullptr;
  fresh->printer_ = printer;
  fresh->events_ = events;
  engine::Record("DrvResetPDEV");
  if (!As<PFN_DrvResetPDEV>(driver.Hook(INDEX_DrvResetPDEV))(old->pdev_, fresh->pdev_)) return nullptr;
  old->documentOpen_ = false;  // the document went to the new PDEV with the reset
  old->events_ = DocumentEvents::Off;  // the application's DC lives on in the new one
  // The old surface and PDEV are released before the new surface is enabled.
  old.reset();
  if (!fresh->EnableSurface()) return nullptr;
  fresh->Event(DOCUMENTEVENT_RESETDCPOST);
  // The document goes on in the new DC: its driver starts it, with no new document event.
  const DocumentEvents raise = fresh->events_;
  // StartDoc raises events of its own, so they are switched off around it.
  fresh->events_ = DocumentEvents::Off;
  const BOOL started = fresh->StartDoc(docName, jobId);
  // Restored before the result is checked, so that a failed start still raises the delete event
  // when the new Dc is destroyed.
  fresh->events_ = raise;
  if (!started) return nullptr;
  return fresh;
}

}  // namespace zunt::harness

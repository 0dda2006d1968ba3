// The job player.
#include "harness.h"

#include <cstring>

#include "raster/png_writer.h"

namespace zunt::harness {

namespace {

template <class F>
F As(PFN pfn) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(pfn));
}
engine::PaletteInfo PaletteOfMode(ULONG mode) {
  engine::PaletteInfo p;
  p.mode = mode;
  return p;
}


RECTL Shift(const RECTL& r, POINTL origin) {
  return {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}
RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return {0, 0, 0, 0};
  return r;
}
bool Empty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }

// An engine bitmap of a picture, deleted with its owner.
struct PictureSurface {
  HSURF handle = nullptr;
  SURFOBJ* so = nullptr;
  explicit PictureSurface(const Picture& p) {
    handle = reinterpret_cast<HSURF>(EngCreateBitmap({p.width, p.height}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    if (!handle) return;
    so = EngLockSurface(handle);
    for (int32_t y = 0; y < p.height; ++y)
      std::memcpy(static_cast<BYTE*>(so->pvScan0) + y * so->lDelta, p.bgr.data() + static_cast<size_t>(y) * p.width * 3,
                  static_cast<size_t>(p.width) * 3);
  }
  ~PictureSurface() {
    if (so) EngUnlockSurface(so);
    if (handle) EngDeleteSurface(handle);
  }
};

}  // namespace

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

Driver::~Driver() {
  if (!module_) return;
  if (auto disable = As<PFN_DrvDisableDriver>(GetProcAddress(module_, "DrvDisableDriver"))) {
    engine::Record("DrvDisableDriver");
    disable();
  }
  FreeLibrary(module_);
}

PFN Driver::Hook(ULONG index) const {
  for (ULONG i = 0; i < data_.c; ++i)
    if (data_.pdrvfn[i].iFunc == index) return data_.pdrvfn[i].pfn;
  return nullptr;
}

std::unique_ptr<Dc> Dc::EnablePdev(Driver& driver, HANDLE printer, DEVMODEW* devmode) {
  std::unique_ptr<Dc> dc(new Dc(driver));
  auto enable = As<PFN_DrvEnablePDEV>(driver.Hook(INDEX_DrvEnablePDEV));
  if (!enable) return nullptr;
  HSURF patterns[HS_DDI_MAX] = {};
  engine::Record("DrvEnablePDEV");
  dc->pdev_ = enable(devmode, nullptr, HS_DDI_MAX, patterns, sizeof(dc->gdi_), reinterpret_cast<ULONG*>(&dc->gdi_),
                     sizeof(dc->dev_), &dc->dev_, nullptr, nullptr, printer);
  if (!dc->pdev_) return nullptr;
  dc->hdev_ = engine::CreateDevice(driver.Data());
  engine::SetDevicePdev(dc->hdev_, dc->pdev_);
  engine::SetDeviceHalftone(dc->hdev_, dc->gdi_.ulHTPatternSize);
  engine::Record("DrvCompletePDEV");
  As<PFN_DrvCompletePDEV>(driver.Hook(INDEX_DrvCompletePDEV))(dc->pdev_, dc->hdev_);
  return dc;
}

bool Dc::EnableSurface() {
  engine::Record("DrvEnableSurface");
  surface_ = As<PFN_DrvEnableSurface>(driver_.Hook(INDEX_DrvEnableSurface))(pdev_);
  if (!surface_) return false;
  SURFOBJ* so = EngLockSurface(surface_);
  raster_ = so && so->iType == STYPE_BITMAP;
  if (so) EngUnlockSurface(so);
  return true;
}

std::unique_ptr<Dc> Dc::Create(Driver& driver, HANDLE printer, DEVMODEW* devmode) {
  std::unique_ptr<Dc> dc = EnablePdev(driver, printer, devmode);
  if (!dc || !dc->EnableSurface()) return nullptr;
  return dc;
}

Dc::~Dc() {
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

ULONG Dc::Escape(ULONG code, const std::vector<uint8_t>& input, std::vector<uint8_t>* output) {
  SURFOBJ* so = EngLockSurface(surface_);
  std::vector<uint8_t> in = input;
  engine::Record("DrvEscape");
  ULONG result = As<PFN_DrvEscape>(driver_.Hook(INDEX_DrvEscape))(so, code, static_cast<ULONG>(in.size()),
                                                              in.empty() ? nullptr : in.data(),
                                                              output ? static_cast<ULONG>(output->size()) : 0,
                                                              output && !output->empty() ? output->data() : nullptr);
  EngUnlockSurface(so);
  return result;
}

BOOL Dc::StartDoc(const std::u16string& name, DWORD jobId) {
  SURFOBJ* so = EngLockSurface(surface_);
  std::u16string copy = name;
  engine::Record("DrvStartDoc");
  BOOL ok = As<PFN_DrvStartDoc>(driver_.Hook(INDEX_DrvStartDoc))(so, copy.data(), jobId);
  EngUnlockSurface(so);
  return ok;
}

BOOL Dc::EndDoc(bool abort) {
  SURFOBJ* so = EngLockSurface(surface_);
  engine::Record("DrvEndDoc");
  BOOL ok = As<PFN_DrvEndDoc>(driver_.Hook(INDEX_DrvEndDoc))(so, abort ? ED_ABORTDOC : 0);
  EngUnlockSurface(so);
  return ok;
}

ULONG Dc::DeviceColor(Rgb c) const {
  engine::PaletteInfo device;
  if (!engine::QueryPalette(dev_.hpalDefault, device)) device.mode = PAL_BGR;
  auto xlate = engine::Xlate::Between(PaletteOfMode(PAL_RGB), device);
  return XLATEOBJ_iXlate(xlate->Get(), c.r | (c.g << 8) | (static_cast<ULONG>(c.b) << 16));
}

bool Dc::Draw(SURFOBJ* so, const Operation& op, POINTL origin, const RECTL& bounds, const std::vector<RECTL>& region) {
  engine::SurfaceState state;
  engine::QuerySurface(surface_, state);
  const FLONG hooks = state.hooks;
  // The clip of this band: the region moved into band coordinates, or the band itself.
  std::unique_ptr<engine::Clip> clip;
  if (region.empty()) {
    clip = engine::Clip::Trivial(bounds);
  } else {
    std::vector<RECTL> rects;
    for (const RECTL& r : region) {
      RECTL in = Intersect(Shift(r, origin), bounds);
      if (!Empty(in)) rects.push_back(in);
    }
    if (rects.empty()) return true;
    clip = engine::Clip::Rectangles(rects);
  }
  POINTL brushOrigin{-origin.x, -origin.y};
  switch (op.kind) {
    case Operation::Kind::Fill: {
      RECTL target = Shift(op.rect, origin);
      if (Empty(Intersect(target, bounds))) return true;
      auto brush = engine::Brush::Solid(DeviceColor(op.color));
      brush->SetTarget(so);
      if (hooks & HOOK_BITBLT) {
        engine::Record("DrvBitBlt");
        return As<PFN_DrvBitBlt>(driver_.Hook(INDEX_DrvBitBlt))(so, nullptr, nullptr, clip->Get(), nullptr, &target, nullptr,
                                                           nullptr, brush->Get(), &brushOrigin, op.rop4);
      }
      return EngBitBlt(so, nullptr, nullptr, clip->Get(), nullptr, &target, nullptr, nullptr, brush->Get(),
                       &brushOrigin, op.rop4);
    }
    case Operation::Kind::Blit:
    case Operation::Kind::Stretch: {
      RECTL target = Shift(op.rect, origin);
      if (Empty(Intersect(target, bounds))) return true;
      PictureSurface picture(op.picture);
      if (!picture.so) return false;
      engine::PaletteInfo device;
      if (!engine::QueryPalette(dev_.hpalDefault, device)) device.mode = PAL_BGR;
      auto xlate = engine::Xlate::Between(PaletteOfMode(PAL_BGR), device);
      if (op.kind == Operation::Kind::Blit) {
        POINTL src{0, 0};
        if (hooks & HOOK_BITBLT) {
          engine::Record("DrvBitBlt");
          return As<PFN_DrvBitBlt>(driver_.Hook(INDEX_DrvBitBlt))(so, picture.so, nullptr, clip->Get(), xlate->Get(), &target,
                                                             &src, nullptr, nullptr, nullptr, op.rop4);
        }
        return EngBitBlt(so, picture.so, nullptr, clip->Get(), xlate->Get(), &target, &src, nullptr, nullptr, nullptr,
                         op.rop4);
      }
      RECTL source = op.source;
      POINTL htOrigin{-origin.x, -origin.y};
      if (hooks & HOOK_STRETCHBLTROP) {
        engine::Record("DrvStretchBltROP");
        return As<PFN_DrvStretchBltROP>(driver_.Hook(INDEX_DrvStretchBltROP))(
            so, picture.so, nullptr, clip->Get(), xlate->Get(), nullptr, &htOrigin, &target, &source, nullptr,
            op.stretchMode, nullptr, 0xCCCC);
      }
      if (hooks & HOOK_STRETCHBLT) {
        engine::Record("DrvStretchBlt");
        return As<PFN_DrvStretchBlt>(driver_.Hook(INDEX_DrvStretchBlt))(so, picture.so, nullptr, clip->Get(), xlate->Get(),
                                                                   nullptr, &htOrigin, &target, &source, nullptr,
                                                                   op.stretchMode);
      }
      return EngStretchBlt(so, picture.so, nullptr, clip->Get(), xlate->Get(), nullptr, &htOrigin, &target, &source,
                           nullptr, op.stretchMode);
    }
    case Operation::Kind::StrokePath:
    case Operation::Kind::FillPath: {
      if (op.points.empty()) return true;
      auto path = engine::Path::Create();
      path->MoveTo({LTOFX(op.points[0].x - origin.x), LTOFX(op.points[0].y - origin.y)});
      for (size_t i = 1; i < op.points.size(); ++i)
        path->LineTo({LTOFX(op.points[i].x - origin.x), LTOFX(op.points[i].y - origin.y)});
      if (op.closed) path->CloseFigure();
      auto brush = engine::Brush::Solid(DeviceColor(op.color));
      brush->SetTarget(so);
      if (op.kind == Operation::Kind::FillPath) {
        if (hooks & HOOK_FILLPATH) {
          engine::Record("DrvFillPath");
          if (As<PFN_DrvFillPath>(driver_.Hook(INDEX_DrvFillPath))(so, path->Get(), clip->Get(), brush->Get(), &brushOrigin,
                                                              R2_COPYPEN | (R2_COPYPEN << 8), op.fillMode))
            return true;
        }
        // What the driver does not take, the engine breaks down.
        return EngFillPath(so, path->Get(), clip->Get(), brush->Get(), &brushOrigin, R2_COPYPEN | (R2_COPYPEN << 8),
                           op.fillMode);
      }
      LINEATTRS la{};
      if (op.width > 0) {
        la.fl = LA_GEOMETRIC;
        la.elWidth.e = op.width;
        la.iJoin = JOIN_MITER;
        la.iEndCap = ENDCAP_BUTT;
        la.eMiterLimit = 10;
      }
      if (hooks & HOOK_STROKEPATH) {
        engine::Record("DrvStrokePath");
        if (As<PFN_DrvStrokePath>(driver_.Hook(INDEX_DrvStrokePath))(so, path->Get(), clip->Get(), nullptr, brush->Get(),
                                                                &brushOrigin, &la, R2_COPYPEN | (R2_COPYPEN << 8)))
          return true;
      }
      return EngStrokePath(so, path->Get(), clip->Get(), nullptr, brush->Get(), &brushOrigin, &la,
                           R2_COPYPEN | (R2_COPYPEN << 8));
    }
    case Operation::Kind::Text: {
      auto font = engine::Font::Open(op.fontFile, op.emPixels);
      if (!font) return false;
      auto text = engine::Text::Create(*font, op.text, {op.rect.left - origin.x, op.rect.top - origin.y}, true);
      auto brush = engine::Brush::Solid(DeviceColor(op.color));
      brush->SetTarget(so);
      const MIX mix = R2_COPYPEN | (R2_NOP << 8);
      if (hooks & HOOK_TEXTOUT) {
        engine::Record("DrvTextOut");
        if (As<PFN_DrvTextOut>(driver_.Hook(INDEX_DrvTextOut))(so, text->Get(), font->Get(), clip->Get(), nullptr, nullptr,
                                                          brush->Get(), nullptr, &brushOrigin, mix))
          return true;
        // A device surface has nothing the engine could draw text on.
        if (so->iType != STYPE_BITMAP) return false;
      }
      return EngTextOut(so, text->Get(), font->Get(), clip->Get(), nullptr, nullptr, brush->Get(), nullptr, &brushOrigin,
                        mix);
    }
    case Operation::Kind::Escape: {
      std::vector<uint8_t> in = op.escapeData;
      engine::Record("DrvEscape");
      As<PFN_DrvEscape>(driver_.Hook(INDEX_DrvEscape))(so, op.escape, static_cast<ULONG>(in.size()),
                                                  in.empty() ? nullptr : in.data(), 0, nullptr);
      return true;
    }
    case Operation::Kind::Clip:
    case Operation::Kind::NoClip:
      return true;
  }
  return true;
}

BOOL Dc::PlayPage(const Page& page, bool metafilePlayback) {
  SURFOBJ* so = EngLockSurface(surface_);
  if (!so) return FALSE;
  ++pageNumber_;
  BOOL ok = TRUE;
  if (!metafilePlayback) {
    engine::Record("DrvStartPage");
    ok = As<PFN_DrvStartPage>(driver_.Hook(INDEX_DrvStartPage))(so);
  }
  auto playOperations = [&](POINTL origin, const RECTL& bounds) {
    std::vector<RECTL> region;
    for (const Operation& op : page.operations) {
      if (op.kind == Operation::Kind::Clip) region = op.clip;
      if (op.kind == Operation::Kind::NoClip) region.clear();
      if (!Draw(so, op, origin, bounds, region)) ok = FALSE;
    }
  };
  if (ok && !raster_) {
    RECTL bounds{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
    playOperations({0, 0}, bounds);
    engine::Record("DrvSendPage");
    ok = As<PFN_DrvStartPage>(driver_.Hook(INDEX_DrvSendPage))(so) && ok;
  } else if (ok) {
    POINTL origin{0, 0};
    engine::Record("DrvStartBanding");
    ok = As<PFN_DrvStartBanding>(driver_.Hook(INDEX_DrvStartBanding))(so, &origin);
    for (int band = 0; ok && band < 100000; ++band) {
      RECTL bounds{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
      bands_.push_back(
          {origin.x, origin.y, origin.x + so->sizlBitmap.cx, origin.y + so->sizlBitmap.cy});
      playOperations(origin, bounds);
      if (!picturePrefix_.empty())
        raster::WritePng(engine::PixelsOf(so),
                         picturePrefix_ + "-" + std::to_string(pageNumber_) + "-" + std::to_string(band) + ".png");
      engine::Record("DrvNextBand");
      if (!As<PFN_DrvStartBanding>(driver_.Hook(INDEX_DrvNextBand))(so, &origin)) ok = FALSE;
      if (origin.x == -1 && origin.y == -1) break;
    }
  }
  EngUnlockSurface(so);
  return ok;
}

std::unique_ptr<Dc> Dc::Reset(std::unique_ptr<Dc> old, HANDLE printer, DEVMODEW* devmode,
                              const std::u16string& docName, DWORD jobId) {
  Driver& driver = old->driver_;
  std::unique_ptr<Dc> fresh = EnablePdev(driver, printer, devmode);
  if (!fresh) return nullptr;
  engine::Record("DrvResetPDEV");
  if (!As<PFN_DrvResetPDEV>(driver.Hook(INDEX_DrvResetPDEV))(old->pdev_, fresh->pdev_)) return nullptr;
  old.reset();
  if (!fresh->EnableSurface()) return nullptr;
  if (!fresh->StartDoc(docName, jobId)) return nullptr;
  return fresh;
}

}  // namespace zunt::harness

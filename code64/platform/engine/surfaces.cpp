// Engine bitmaps and device surfaces, their handles, locks and hooks; devices.
#include "base/errors.h"
#include "engine/engine_objects.h"
#include "host/large_pages.h"

#include <cstring>
#include <map>
#include <mutex>

namespace zunt::engine {

namespace {

// Bits of a bitmap created without zero fill, so that a read of rows nobody wrote shows.
constexpr uint8_t kPoisonByte = 0xCD;
// A bitmap of at least this many bytes (a band's or a page's) asks for large pages.
constexpr uint64_t kLargeBitmapBytes = uint64_t{4} << 20;
// The largest engine bitmap, well above any band or page temporary.
constexpr uint64_t kMaxBitmapBytes = uint64_t{1} << 31;

// A device starts with no pdev and the 8-pixel halftone cell. SetDevicePdev and SetDeviceHalftone
// fill these in once the handle exists.
struct Device {
  // A copy of the driver's function table, so the array passed to CreateDevice need not outlive
  // that call.
  std::vector<DRVFN> hooks;
  DHPDEV pdev = nullptr;
  int halftoneCell = 8;
};

// Surfaces and devices draw their handles from one counter, so a surface handle does not match an
// entry in the device map.
struct Tables {
  // Not recursive: a function that holds it must not call FindSurface or another function that
  // locks it again.
  std::mutex lock;
  // Held by pointer, so the SURFOBJ address given out by EngLockSurface stays the same until the
  // surface is erased.
  std::map<uintptr_t, std::unique_ptr<SurfaceObject>> surfaces;
  std::map<uintptr_t, std::unique_ptr<Device>> devices;
  uintptr_t nextHandle = 0x4000;
  ULONG nextUniq = 1;
  // Zero means no failure is planned.
  unsigned failCountdown = 0;
};

// The function-local static is built on first use, and the language makes that first call
// thread-safe.
Tables& State() {
  static Tables* tables = new Tables();  // outlives modules freed at exit
  return *tables;
}

// The caller holds the lock. The first handle is 0x4004 and values go up by 4, so a deleted
// handle's value is not given out again.
uintptr_t NewHandle(Tables& t) {
  t.nextHandle += 4;
  return t.nextHandle;
}

}  // namespace

// An unsupported format yields Bpp1 with known set to false; a caller that passes no flag cannot
// tell it from a real 1 bpp bitmap.
raster::Format FormatOf(ULONG iBitmapFormat, bool* known) {
  if (known) *known = true;
  switch (iBitmapFormat) {
    case BMF_1BPP: return raster::Format::Bpp1;
    case BMF_4BPP: return raster::Format::Bpp4;
    case BMF_8BPP: return raster::Format::Bpp8;
    case BMF_16BPP: return raster::Format::Bpp16;
    case BMF_24BPP: return raster::Format::Bpp24;
    case BMF_32BPP: return raster::Format::Bpp32;
  }
  if (known) *known = false;
  return raster::Format::Bpp1;
}

// Gives a view without copying pixels. A null or device surface, or one without a first scan,
// gives a default Surface, which EngTextOut recognises by its null bits.
raster::Surface PixelsOf(const SURFOBJ* so) {
  raster::Surface s;
  if (!so || so->iType != STYPE_BITMAP || !so->pvScan0) return s;
  s.format = FormatOf(so->iBitmapFormat);
  s.width = so->sizlBitmap.cx;
  s.height = so->sizlBitmap.cy;
  // Signed: negative for a bottom-up bitmap, where pvScan0 is the last row in memory.
  s.stride = so->lDelta;
  s.bits = static_cast<uint8_t*>(so->pvScan0);
  return s;
}

// With n = 3 the next two counted creations succeed, the third fails and the countdown is off
// again. Zero cancels a planned failure.
void FailSurfaceCreationAt(unsigned n) {
  std::lock_guard<std::mutex> g(State().lock);
  State().failCountdown = n;
}

// Takes no lock, because the creation functions call it while holding the mutex. Each call with a
// countdown running uses up one step.
bool ShouldFailSurfaceCreation() {
  Tables& t = State();
  if (!t.failCountdown) return false;
  return --t.failCountdown == 0;
}

// Locks for the lookup itself, so it must be called before the caller takes the mutex. An unknown
// handle gives null.
SurfaceObject* FindSurface(HSURF hsurf) {
  Tables& t = State();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.surfaces.find(reinterpret_cast<uintptr_t>(hsurf));
  return it == t.surfaces.end() ? nullptr : it->second.get();
}

size_t LiveSurfaceCount() {
  std::lock_guard<std::mutex> g(State().lock);
  return State().surfaces.size();
}

bool QuerySurface(HSURF hsurf, SurfaceState& out) {
  SurfaceObject* s = FindSurface(hsurf);
  if (!s) return false;
  out = {s->so.hdev, s->hooks, s->banding, s->locks};
  return true;
}

// The pdev is still null here. It has to be set before EngAssociateSurface, which copies it into
// the surface.
HDEV CreateDevice(const DRVENABLEDATA& driver) {
  auto d = std::make_unique<Device>();
  if (driver.pdrvfn) d->hooks.assign(driver.pdrvfn, driver.pdrvfn + driver.c);
  Tables& t = State();
  std::lock_guard<std::mutex> g(t.lock);
  uintptr_t h = NewHandle(t);
  t.devices[h] = std::move(d);
  return reinterpret_cast<HDEV>(h);
}

namespace {
// The caller must hold the lock, both for the lookup and for as long as it uses the returned
// pointer.
Device* FindDevice(HDEV hdev) {
  Tables& t = State();
  auto it = t.devices.find(reinterpret_cast<uintptr_t>(hdev));
  return it == t.devices.end() ? nullptr : it->second.get();
}
}  // namespace

void SetDevicePdev(HDEV hdev, DHPDEV pdev) {
  std::lock_guard<std::mutex> g(State().lock);
  if (Device* d = FindDevice(hdev)) d->pdev = pdev;
}

DHPDEV DevicePdev(HDEV hdev) {
  std::lock_guard<std::mutex> g(State().lock);
  Device* d = FindDevice(hdev);
  return d ? d->pdev : nullptr;
}

// Searches in table order, so the first entry wins if an index occurs twice. Null means the driver
// does not hook the function or the device is unknown.
PFN DeviceHook(HDEV hdev, ULONG index) {
  std::lock_guard<std::mutex> g(State().lock);
  Device* d = FindDevice(hdev);
  if (!d) return nullptr;
  for (const DRVFN& f : d->hooks)
    if (f.iFunc == index) return f.pfn;
  return nullptr;
}

// The integer division pairs the sizes: 6 and 7 both give 2 + 2 * 3 = 8, and 15 gives 2 + 2 * 7 =
// 16.
void SetDeviceHalftone(HDEV hdev, ULONG htPatternSize) {
  std::lock_guard<std::mutex> g(State().lock);
  // HT_PATSIZE_2x2 (0) to HT_PATSIZE_16x16_M (15): two sizes per cell, 2 to 16; the
  // super cell and user patterns get the 16 x 16 cell.
  if (Device* d = FindDevice(hdev)) d->halftoneCell = htPatternSize <= HT_PATSIZE_16x16_M ? 2 + 2 * static_cast<int>(htPatternSize / 2) : 16;
}

// An unknown device gets the same 8 that a new one starts with.
int DeviceHalftoneCell(HDEV hdev) {
  std::lock_guard<std::mutex> g(State().lock);
  Device* d = FindDevice(hdev);
  return d ? d->halftoneCell : 8;
}

void DeleteDevice(HDEV hdev) {
  std::lock_guard<std::mutex> g(State().lock);
  State().devices.erase(reinterpret_cast<uintptr_t>(hdev));
}

}  // namespace zunt::engine

using namespace zunt::engine;

// Checks the request, allocates and fills outside the lock, then registers the finished object
// under it. An early return frees what was allocated, through the unique_ptr.
WINAPI_EXPORT HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  Record("EngCreateBitmap");
  bool known = false;
  zunt::raster::Format format = FormatOf(iFormat, &known);
  if (!known || sizl.cx <= 0 || sizl.cy <= 0 || lWidth < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uint64_t minStride = zunt::raster::StrideFor(format, sizl.cx);
  uint64_t stride = static_cast<uint64_t>(lWidth) >= minStride ? static_cast<uint64_t>(lWidth) : minStride;
  // Caller-owned rows need at least the bytes their pixels occupy, without padding: 10 pixels at 1
  // bpp need (10 + 7) / 8 = 2.
  if (pvBits && static_cast<uint64_t>(lWidth) < (static_cast<uint64_t>(sizl.cx) * BitsPerPixel(format) + 7) / 8) {
    SetLastError(ERROR_INVALID_PARAMETER);  // the caller's rows would be read past their end
    return nullptr;
  }
  // The caller's memory already has its layout, so its row length is used as it is, even below
  // minStride.
  if (pvBits) stride = static_cast<uint64_t>(lWidth);
  const uint64_t bytes = stride * static_cast<uint64_t>(sizl.cy);
  // The stride has its own test because lDelta is a signed 32-bit value: one row of exactly 2^31
  // bytes passes the size limit but would not fit.
  if (bytes > kMaxBitmapBytes || stride > 0x7FFFFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto s = std::make_unique<SurfaceObject>();
  {
    std::lock_guard<std::mutex> g(State().lock);
    // Requests refused above for bad parameters or size do not use up a step of the countdown.
    if (ShouldFailSurfaceCreation()) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  uint8_t* bits = static_cast<uint8_t*>(pvBits);
  if (!bits) {
    s->storage.reset(new (std::nothrow) uint8_t[bytes]);
    if (!s->storage) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // The advice comes ahead of the memset, which is the first write to this memory.
    if (bytes >= kLargeBitmapBytes) zunt::win::AdviseLargePages(s->storage.get(), bytes);
    std::memset(s->storage.get(), (fl & BMF_NOZEROINIT) ? kPoisonByte : 0, bytes);
    bits = s->storage.get();
    s->ownsBits = true;
  }
  s->format = format;
  SURFOBJ& so = s->so;
  so.sizlBitmap = sizl;
  so.cjBits = static_cast<ULONG>(bytes);
  so.pvBits = bits;
  if (fl & BMF_TOPDOWN) {
    so.pvScan0 = bits;
    so.lDelta = static_cast<LONG>(stride);
  } else {
    // Bottom-up: three rows of 4 bytes make 12, so scan 0 starts at bits + 8 and lDelta is -4,
    // which brings scan 2 to bits.
    so.pvScan0 = bits + (bytes - stride);
    so.lDelta = -static_cast<LONG>(stride);
  }
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = static_cast<USHORT>(fl & (BMF_TOPDOWN | BMF_DONTCACHE | BMF_USERMEM | BMF_KMSECTION | BMF_NOTSYSMEM));
  Tables& t = State();
  std::lock_guard<std::mutex> g(t.lock);
  uintptr_t h = NewHandle(t);
  so.hsurf = reinterpret_cast<HSURF>(h);
  so.iUniq = t.nextUniq++;
  t.surfaces[h] = std::move(s);
  return reinterpret_cast<HBITMAP>(h);
}

// Registers a surface without pixels: pvScan0 stays unset and the type is STYPE_DEVICE, so
// PixelsOf returns an empty view for it.
WINAPI_EXPORT HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  Record("EngCreateDeviceSurface");
  bool known = false;
  zunt::raster::Format format = FormatOf(iFormatCompat, &known);
  if (!known || sizl.cx <= 0 || sizl.cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Tables& t = State();
  std::lock_guard<std::mutex> g(t.lock);
  if (ShouldFailSurfaceCreation()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto s = std::make_unique<SurfaceObject>();
  s->format = format;
  s->so.dhsurf = dhsurf;
  s->so.sizlBitmap = sizl;
  s->so.iBitmapFormat = iFormatCompat;
  s->so.iType = STYPE_DEVICE;
  uintptr_t h = NewHandle(t);
  s->so.hsurf = reinterpret_cast<HSURF>(h);
  s->so.iUniq = t.nextUniq++;
  t.surfaces[h] = std::move(s);
  return reinterpret_cast<HSURF>(h);
}

WINAPI_EXPORT BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  Record("EngAssociateSurface");
  // Looked up before the lock is taken below, since FindSurface locks the same mutex.
  SurfaceObject* s = FindSurface(hsurf);
  if (!s || !hdev || (flHooks & ~static_cast<FLONG>(HOOK_FLAGS))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(State().lock);
  Device* d = FindDevice(hdev);
  if (!d) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s->so.hdev = hdev;
  // Copied at this moment; a later SetDevicePdev does not reach surfaces already associated.
  s->so.dhpdev = d->pdev;
  s->hooks = flHooks;
  return TRUE;
}

WINAPI_EXPORT BOOL WINAPI EngMarkBandingSurface(HSURF hsurf) {
  Record("EngMarkBandingSurface");
  SurfaceObject* s = FindSurface(hsurf);
  if (!s) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s->banding = true;
  return TRUE;
}

// The result points into the registered object and is not a copy, so changes made through it are
// seen by the engine.
WINAPI_EXPORT SURFOBJ* WINAPI EngLockSurface(HSURF hsurf) {
  Record("EngLockSurface");
  SurfaceObject* s = FindSurface(hsurf);
  if (!s) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ++s->locks;
  return &s->so;
}

WINAPI_EXPORT VOID WINAPI EngUnlockSurface(SURFOBJ* pso) {
  Record("EngUnlockSurface");
  if (!pso) return;
  SurfaceObject* s = FindSurface(pso->hsurf);
  // The address must be that of the registered object, so unlocking through a copied SURFOBJ
  // changes nothing. The count does not go below zero.
  if (s && &s->so == pso && s->locks > 0) --s->locks;
}

WINAPI_EXPORT BOOL WINAPI EngDeleteSurface(HSURF hsurf) {
  Record("EngDeleteSurface");
  Tables& t = State();
  std::lock_guard<std::mutex> g(t.lock);
  // Erasing destroys the object and the pixel storage it allocated; bits supplied by the caller
  // were not put in storage and stay theirs.
  if (!t.surfaces.erase(reinterpret_cast<uintptr_t>(hsurf))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

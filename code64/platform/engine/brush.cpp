// Brush objects: solid colours, hatches and patterns, realised lazily by the driver's
// DrvRealizeBrush or by the engine for its own drawing.
#include "base/errors.h"
#include "engine/engine_objects.h"
#include "raster/stretch.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace zunt::engine {

namespace {

// A halftone has no kind of its own: it is a Pattern whose bitmap the brush owns.
enum class BrushKind { Solid, Hatch, Pattern };

typedef BOOL(WINAPI* RealizeBrushHook)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);

// An engine bitmap the brush owns (a halftone's tile), deleted with it.
struct OwnedSurface {
  HSURF handle = nullptr;
  SURFOBJ* so = nullptr;
  OwnedSurface() = default;
  // A copy would unlock and delete the same surface a second time.
  OwnedSurface(const OwnedSurface&) = delete;
  OwnedSurface& operator=(const OwnedSurface&) = delete;
  ~OwnedSurface() {
    if (so) EngUnlockSurface(so);
    if (handle) EngDeleteSurface(handle);
  }
};

// `bo` has to stay the first member, because ObjectOfBrush turns the BRUSHOBJ pointer a driver
// holds back into this object by a cast.
struct BrushObject {
  BRUSHOBJ bo{};
  BrushKind kind = BrushKind::Solid;
  ULONG style = 0, fore = 0, back = 0;
  // Borrowed from the caller, who must keep it alive as long as the brush, unless `owned` holds
  // the same surface.
  SURFOBJ* pattern = nullptr;
  SURFOBJ* target = nullptr;
  std::unique_ptr<Xlate> xlate;  // a pattern's values to device colours; none: identity
  std::unique_ptr<uint8_t[]> realized;  // BRUSHOBJ_pvAllocRbrush's block
  // Set while the driver's hook runs, so that a BRUSHOBJ_pvGetRbrush call from inside the hook
  // returns null instead of entering the hook again.
  bool realizing = false;
  std::unique_ptr<OwnedSurface> owned;  // the pattern, when the brush made it
};

class BrushImpl final : public Brush {
 public:
  BRUSHOBJ* Get() override { return &object_.bo; }
  void SetTarget(SURFOBJ* target) override { object_.target = target; }
  BrushObject object_;
};

std::atomic<unsigned> g_failAllocationCountdown{0};

// Counts down by one a call and reports true on the step from 1 to 0. Armed with 3, the calls see
// 3, 2 and 1, and the third fails; at 0 the loop ends at once and nothing fails. The exchange
// reloads `n` when another thread got in between, so two threads can't both take the same step.
bool ShouldFailAllocation() {
  unsigned n = g_failAllocationCountdown.load();
  while (n && !g_failAllocationCountdown.compare_exchange_weak(n, n - 1)) {
  }
  return n == 1;
}

// Valid only for a BRUSHOBJ that lives inside a BrushObject; the cast can't detect any other.
BrushObject* ObjectOfBrush(BRUSHOBJ* bo) { return reinterpret_cast<BrushObject*>(bo); }

// An 8x8 one-bit engine bitmap of the hatch (1 bits are the lines), deleted with its owner.
struct HatchSurface {
  HSURF handle = nullptr;
  SURFOBJ* so = nullptr;
  explicit HatchSurface(ULONG style) {
    handle = reinterpret_cast<HSURF>(EngCreateBitmap({8, 8}, 4, BMF_1BPP, BMF_TOPDOWN, nullptr));
    if (!handle) return;
    so = EngLockSurface(handle);
    const uint8_t* bits = raster::HatchBits(style);
    // Eight one-bit pixels fill one byte, so each row takes a single byte at its stride and the
    // rest of the row is padding.
    for (int y = 0; y < 8; ++y) static_cast<uint8_t*>(so->pvScan0)[y * so->lDelta] = bits[y];
  }
  ~HatchSurface() {
    if (so) EngUnlockSurface(so);
    if (handle) EngDeleteSurface(handle);
  }
};

}  // namespace

std::unique_ptr<Brush> Brush::Solid(ULONG color) {
  auto b = std::make_unique<BrushImpl>();
  // 0xFFFFFFFF is the mark of a brush that isn't solid, so it can't serve as a solid colour here:
  // RasterPattern would go on to look for a tile.
  b->object_.bo.iSolidColor = color;
  return b;
}

std::unique_ptr<Brush> Brush::Hatch(ULONG style, ULONG fore, ULONG back) {
  // Keeps the style within the hatches there are, and apart from HS_DDI_MAX, which
  // BRUSHOBJ_pvGetRbrush passes to the hook for a pattern.
  if (style >= HS_DDI_MAX) return nullptr;
  auto b = std::make_unique<BrushImpl>();
  b->object_.bo.iSolidColor = 0xFFFFFFFF;
  b->object_.kind = BrushKind::Hatch;
  b->object_.style = style;
  b->object_.fore = fore;
  b->object_.back = back;
  return b;
}

std::unique_ptr<Brush> Brush::Pattern(SURFOBJ* pattern, std::unique_ptr<Xlate> xlate) {
  if (!pattern || pattern->iType != STYPE_BITMAP) return nullptr;
  auto b = std::make_unique<BrushImpl>();
  b->object_.bo.iSolidColor = 0xFFFFFFFF;
  b->object_.kind = BrushKind::Pattern;
  b->object_.pattern = pattern;
  b->object_.xlate = std::move(xlate);
  return b;
}

std::unique_ptr<Brush> Brush::Halftone(int level, int cell, ULONG white) {
  cell = std::clamp(cell, 2, 16);
  level = std::clamp(level, 0, 255);
  // Holds the surface from the start, so that the early returns below release whatever was already
  // made.
  auto owned = std::make_unique<OwnedSurface>();
  owned->handle = reinterpret_cast<HSURF>(EngCreateBitmap({cell, cell}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
  if (!owned->handle) return nullptr;
  owned->so = EngLockSurface(owned->handle);
  if (!owned->so) return nullptr;
  // The lightest `level` share of the cell's ranks shows white, dispersed as the engine's
  // halftone of pictures is, so that a fill and a picture of one grey look alike.
  const std::vector<uint16_t> ranks = raster::DitherRanks(cell);
  const int n2 = cell * cell;
  auto* bits = static_cast<uint8_t*>(owned->so->pvScan0);
  for (int y = 0; y < cell; ++y)
    for (int x = 0; x < cell; ++x) {
      // Puts each threshold at the middle of its rank's share of 0 to 255. In a 2 x 2 cell, ranks
      // 0 to 3 give 31, 95, 159 and 223, so level 128 makes two of the four pixels white. Level 0
      // exceeds no threshold, and level 255 exceeds them all even in a 16 x 16 cell, where the
      // highest is 254.
      const int threshold = (2 * ranks[static_cast<size_t>(y * cell + x)] + 1) * 255 / (2 * n2);
      const bool isWhite = level > threshold;
      // A bit is set when the pixel's colour is the one that a 1 stands for, so `white` = 0
      // inverts the whole cell. The leftmost pixel is the high bit: x = 10 is bit 0x20 of the
      // second byte.
      if (isWhite == ((white & 1) != 0))
        bits[y * owned->so->lDelta + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      else
        bits[y * owned->so->lDelta + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    }
  auto b = std::make_unique<BrushImpl>();
  b->object_.bo.iSolidColor = 0xFFFFFFFF;
  b->object_.kind = BrushKind::Pattern;
  // Taken before the move below, which leaves `owned` null.
  b->object_.pattern = owned->so;
  b->object_.owned = std::move(owned);
  return b;
}

void FailBrushAllocationAt(unsigned n) { g_failAllocationCountdown = n; }

const void* AllocatedRbrush(BRUSHOBJ* brush) { return brush ? ObjectOfBrush(brush)->realized.get() : nullptr; }

// Leaves either a solid colour or a pointer into `tile` in `out`, so the caller must keep `tile`
// alive and unchanged while it uses `out`.
bool RasterPattern(BRUSHOBJ* brush, const SURFOBJ* target, const POINTL* origin, raster::Pattern& out,
                   raster::Bitmap& tile) {
  out = {};
  if (!brush) return false;
  // Solid brushes finish here, before the target's pixels or the fields behind the BRUSHOBJ are
  // needed.
  if (brush->iSolidColor != 0xFFFFFFFF) {
    out.solid = brush->iSolidColor;
    return true;
  }
  BrushObject* b = ObjectOfBrush(brush);
  raster::Surface dest = PixelsOf(target);
  if (!dest.bits) return false;
  if (b->kind == BrushKind::Hatch) {
    tile = raster::ExpandPattern(dest, raster::HatchBits(b->style), 8, 8, 1, b->fore, b->back);
  } else if (b->kind == BrushKind::Pattern) {
    raster::Surface p = PixelsOf(b->pattern);
    XLATEOBJ* xlo = b->xlate ? b->xlate->Get() : nullptr;
    if (!p.bits || p.width <= 0 || p.height <= 0) return false;
    if (IsTrivial(xlo) && p.format != dest.format) {
      // Untranslated direct colours of another depth (a 32-bit pattern on a 24-bit
      // device): GDI converts the pattern to the device's format, colour by colour.
      // Untranslated palette indices mean nothing in another format.
      if (raster::IsIndexed(p.format) || raster::IsIndexed(dest.format)) return false;
      tile = raster::Bitmap(dest.format, p.width, p.height);
      if (!tile.Valid()) return false;
      // The masks must be in place before the blit, as the conversion has to write the device's
      // own bit field layout.
      tile.SetMasks(dest.masks);
      raster::Blit copy;
      copy.dest = tile.View().Bounds();
      copy.source = &p;
      raster::BitBlt(tile.View(), copy);
    } else if (IsTrivial(xlo)) {
      // Format and values are already the device's, so the pixels are copied as they stand.
      tile = raster::Bitmap(p.format, p.width, p.height);
      raster::Blit copy;
      copy.dest = tile.View().Bounds();
      copy.source = &p;
      raster::BitBlt(tile.View(), copy);
    } else {
      tile = raster::Bitmap(dest.format, p.width, p.height);
      if (!tile.Valid()) return false;
      for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
          raster::WritePixel(tile.View(), x, y,
                             Translate(xlo, raster::ReadPixel(p, x, y)) & raster::PixelMask(dest.format));
    }
  } else {
    return false;
  }
  out.tile = &tile.View();
  if (origin) out.origin = {origin->x, origin->y};
  return true;
}

}  // namespace zunt::engine

using namespace zunt::engine;

WINAPI_EXPORT PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  Record("BRUSHOBJ_pvAllocRbrush");
  if (!pbo || !cj) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BrushObject* b = ObjectOfBrush(pbo);
  // Frees the block of an earlier call, whose pointer is then no longer valid. The nothrow form
  // turns a failed allocation into the null that the driver is told of below.
  b->realized.reset(ShouldFailAllocation() ? nullptr : new (std::nothrow) uint8_t[cj]);
  if (!b->realized) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memset(b->realized.get(), 0, cj);
  return b->realized.get();
}

WINAPI_EXPORT PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  Record("BRUSHOBJ_pvGetRbrush");
  if (!pbo) return nullptr;
  // After one success the hook isn't called again for this brush. After a failure pvRbrush stays
  // null, unless the hook set it itself, and the next call tries again.
  if (pbo->pvRbrush) return pbo->pvRbrush;
  BrushObject* b = ObjectOfBrush(pbo);
  // A solid brush has nothing to realise; nor a brush without a device to realise it.
  if (b->kind == BrushKind::Solid || !b->target || b->realizing) return nullptr;
  auto realize = HookAs<RealizeBrushHook>(DeviceHook(b->target->hdev, INDEX_DrvRealizeBrush));
  if (!realize) return nullptr;
  b->realizing = true;
  BOOL ok = FALSE;
  if (b->kind == BrushKind::Hatch) {
    // Exists only for the length of the hook call, so the driver has to take what it needs of the
    // bits into its own block.
    HatchSurface hatch(b->style);
    if (hatch.so) {
      const ULONG colors[2] = {b->back, b->fore};  // 0 bits are the gaps, 1 bits the lines
      auto xlate = Xlate::Table(colors);
      Record("DrvRealizeBrush");
      ok = realize(pbo, b->target, hatch.so, nullptr, xlate->Get(), b->style);
    }
  } else {
    // Made only when the brush has no translation, and held in a local so that it lives until the
    // hook returns. HS_DDI_MAX in place of a hatch number tells the driver to use the pattern
    // surface.
    std::unique_ptr<Xlate> identity = b->xlate ? nullptr : Xlate::Identity();
    Record("DrvRealizeBrush");
    ok = realize(pbo, b->target, b->pattern, nullptr, b->xlate ? b->xlate->Get() : identity->Get(), HS_DDI_MAX);
  }
  b->realizing = false;
  // The block counts as realised only if the hook reported success and had allocated one.
  // Otherwise it stays in `realized`, where AllocatedRbrush still finds it.
  if (ok && b->realized) pbo->pvRbrush = b->realized.get();
  return pbo->pvRbrush;
}

WINAPI_EXPORT ULONG WINAPI BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
  Record("BRUSHOBJ_ulGetBrushColor");
  return pbo ? pbo->iSolidColor : 0xFFFFFFFF;
}

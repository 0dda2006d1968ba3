// Engine palettes: indexed ones with their colours, bit fields, RGB and BGR.
#include "base/errors.h"
#include "engine/engine_objects.h"

#include <map>
#include <mutex>

namespace zunt::engine {

namespace {
// Keeps the live palettes as descriptions under numeric handles, in one state object that
// creation, lookup, counting and deletion share. EngCreatePalette checks its arguments, then
// stores the description and returns its number as the handle; QueryPalette and EngDeletePalette
// find it again by that number. The map and both counters are touched only while `lock` is held.
struct Palettes {
  std::mutex lock;
  std::map<uintptr_t, PaletteInfo> palettes;
  uintptr_t nextHandle = 0x8000;
  unsigned failCountdown = 0;
};
Palettes& State() {
  // Allocated once and never deleted, so palette calls made during static destruction at exit
  // still find it.
  static Palettes* p = new Palettes();
  return *p;
}
}  // namespace

void FailPaletteCreationAt(unsigned n) {
  std::lock_guard<std::mutex> g(State().lock);
  State().failCountdown = n;
}

size_t LivePaletteCount() {
  std::lock_guard<std::mutex> g(State().lock);
  return State().palettes.size();
}

bool QueryPalette(HPALETTE hpal, PaletteInfo& out) {
  std::lock_guard<std::mutex> g(State().lock);
  auto it = State().palettes.find(reinterpret_cast<uintptr_t>(hpal));
  if (it == State().palettes.end()) return false;
  // Copied while the lock is held, so the caller's description stays valid if the palette is
  // deleted afterwards.
  out = it->second;
  return true;
}

}  // namespace zunt::engine

using namespace zunt::engine;

WINAPI_EXPORT HPALETTE WINAPI EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                               FLONG flGreen, FLONG flBlue) {
  Record("EngCreatePalette");
  PaletteInfo info;
  info.mode = iMode;
  switch (iMode) {
    case PAL_INDEXED:
      // 65,536 entries is already beyond any indexed format.
      if (!cColors || cColors > 0x10000 || !pulColors) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      info.colors.assign(pulColors, pulColors + cColors);
      break;
    case PAL_BITFIELDS:
      if (!flRed || !flGreen || !flBlue) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      info.red = flRed;
      info.green = flGreen;
      info.blue = flBlue;
      break;
    case PAL_RGB:
    case PAL_BGR:
    case PAL_CMYK:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  Palettes& p = State();
  std::lock_guard<std::mutex> g(p.lock);
  // Set to 3, two creations pass and the third fails, after which 0 leaves the countdown off.
  // Calls with rejected arguments returned earlier and do not count.
  if (p.failCountdown && --p.failCountdown == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The handle only grows, so a deleted palette's number is not handed out again; the first one is
  // 0x8004.
  p.nextHandle += 4;
  p.palettes[p.nextHandle] = std::move(info);
  return reinterpret_cast<HPALETTE>(p.nextHandle);
}

WINAPI_EXPORT BOOL WINAPI EngDeletePalette(HPALETTE hpal) {
  Record("EngDeletePalette");
  Palettes& p = State();
  std::lock_guard<std::mutex> g(p.lock);
  if (!p.palettes.erase(reinterpret_cast<uintptr_t>(hpal))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

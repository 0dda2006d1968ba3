#include "image/blt_copy.h"

#include <algorithm>
#include <cstdlib>

#include "output/command_records.h"

namespace {

std::uint32_t EntriesOf(int format) { return format == 0 ? 2 : format == 1 ? 16 : format == 2 ? 256 : 0; }

std::uint32_t XlateEntry(XLATEOBJ* xlate, std::uint32_t i) {
  if (xlate->pulXlate && i < xlate->cEntries) return xlate->pulXlate[i];
  return XLATEOBJ_iXlate(xlate, i);
}

// The 3-byte palette of an indexed image from the translation, in the PDEV's pool; null
// when none is needed (no translation, 24 bits, grey identity). `failed` when the pool
// has no room.
std::uint8_t* PaletteOf(Pdev* pdev, XLATEOBJ* xlate, ULONG bitmapFormat, int format, bool& failed) {
  failed = false;
  const std::uint32_t entries = EntriesOf(format);
  if (!xlate || entries == 0 || BltGreyIdentity(xlate, bitmapFormat)) return nullptr;
  auto* palette = static_cast<std::uint8_t*>(PoolAlloc(pdev->pool, 3 * entries));
  if (!palette) {
    failed = true;
    return nullptr;
  }
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint32_t c = XlateEntry(xlate, i);
    palette[3 * i] = static_cast<std::uint8_t>(c);
    palette[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    palette[3 * i + 2] = static_cast<std::uint8_t>(c >> 16);
  }
  return palette;
}

std::int64_t SentStride(std::int64_t width, int format) {
  const std::int64_t bits = format == 0 ? 1 : format == 1 ? 4 : format == 2 ? 8 : 24;
  return (width * bits + 31) / 32 * 4;
}

}  // namespace

int BltRecordFormat(ULONG bitmapFormat) {
  switch (bitmapFormat) {
    case BMF_1BPP: return 0;
    case BMF_4BPP: return 1;
    case BMF_8BPP: return 2;
    case BMF_24BPP: return 4;
    default: return -1;
  }
}

bool BltGreyIdentity(XLATEOBJ* xlate, ULONG bitmapFormat) {
  const int format = BltRecordFormat(bitmapFormat);
  const std::uint32_t entries = format >= 0 ? EntriesOf(format) : 0;
  if (!xlate || entries == 0 || xlate->cEntries != entries) return false;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint32_t level = i * 255 / (entries - 1);
    if (XlateEntry(xlate, i) != (level << 16 | level << 8 | level)) return false;
  }
  return true;
}

BOOL BltCopyCore(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, const POINTL*, const RECTL* dest) {
  if (!source || !dest || source->iType != STYPE_BITMAP || !source->pvScan0) return FALSE;
  const std::int32_t x0 = std::min(dest->left, dest->right), y0 = std::min(dest->top, dest->bottom);
  const std::int64_t w = std::llabs(static_cast<std::int64_t>(dest->right) - dest->left);
  const std::int64_t h = std::llabs(static_cast<std::int64_t>(dest->bottom) - dest->top);
  const int format = BltRecordFormat(source->iBitmapFormat);
  // The whole bitmap in a format the printer takes, rows as the record lays them out,
  // goes out straight from the caller's bits.
  const bool whole = format >= 0 && w == source->sizlBitmap.cx && h == source->sizlBitmap.cy &&
                     std::llabs(source->lDelta) == SentStride(w, format);
  // Seam: a part of a bitmap, another format or another row layout needs the engine's
  // temporary bitmap of the image cores (bit-block transfers and images).
  if (!whole) return FALSE;
  bool failed = false;
  std::uint8_t* palette = PaletteOf(pdev, xlate, source->iBitmapFormat, format, failed);
  if (failed) return FALSE;
  std::uint32_t flags = static_cast<std::uint32_t>(format);
  if (xlate && (xlate->flXlate & XO_HOST_ICM)) flags |= IMAGE_HOST_ICM;
  const bool bottomUp = !(source->fjBitmap & BMF_TOPDOWN);
  // An image that cannot be written fails the page: a page that lacks it is not printed.
  const std::uint8_t* record = CmdImage(&pdev->output, x0, y0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 0, 0,
           static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), flags,
           static_cast<const std::uint8_t*>(source->pvScan0), palette, bottomUp ? TRUE : FALSE);
  if (!record) pdev->flags |= PDEV_OUTPUT_FAILED;
  PoolFree(pdev->pool, palette);
  return TRUE;
}

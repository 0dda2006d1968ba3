// What the image cores share: the palette of a record, the temporary bitmaps they own for
// one call, and the hand-over of a finished image to the record writers.
#pragma once

#include "image/blt_image.h"
#include "items/colour_adjustment.h"

#include <cstdint>
#include <utility>

// Entries of the palette of record format 0, 1 or 2; 0 for 24 bits.
std::uint32_t BltPaletteEntries(int recordFormat);
// Bits per pixel of an engine bitmap format (0 for one the engine does not draw).
std::uint32_t BltBitsOf(ULONG bitmapFormat);
// The engine bitmap format of a record format (24 bits for format 4).
ULONG BltBitmapFormatOf(int recordFormat);
// Bytes of one record row of `width` pixels at `bits` per pixel.
std::uint64_t BltRecordStride(std::uint64_t width, std::uint32_t bits);

// The 3-byte palette of an indexed image from the translation, in the PDEV's pool; null
// when none is needed (no translation, 24 bits, grey identity). *failed when the pool
// has no room.
std::uint8_t* BltPaletteOf(Pdev* pdev, XLATEOBJ* xlate, ULONG bitmapFormat, bool* failed);

// The flags every image of this translation carries: the format, and host colour
// management when the XLATEOBJ asks for it.
std::uint32_t BltImageFlags(int recordFormat, XLATEOBJ* xlate);

// TRUE when the bitmap's rows can be read as the record lays them out: a sent format,
// rows one record stride apart (down for a top-down bitmap, up for a bottom-up one).
bool BltRowsAsSent(const SURFOBJ* bitmap);
inline bool BltBottomUp(const SURFOBJ* bitmap) { return !(bitmap->fjBitmap & BMF_TOPDOWN); }

// A temporary bitmap of one call: unlocked and deleted when it goes.
class BltTemp {
 public:
  BltTemp() = default;
  BltTemp(Pdev* pdev, std::int32_t width, std::int32_t height, ULONG format) {
    so_ = BltTempSurface(pdev, &handle_, width, height, format);
  }
  BltTemp(const BltTemp&) = delete;
  BltTemp& operator=(const BltTemp&) = delete;
  ~BltTemp() { Release(); }
  void Release();
  void Swap(BltTemp& other) {
    std::swap(handle_, other.handle_);
    std::swap(so_, other.so_);
  }
  SURFOBJ* get() const { return so_; }
  explicit operator bool() const { return so_ != nullptr; }

 private:
  HSURF handle_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

// A pool buffer of one call, given back when it goes.
class BltPoolBuffer {
 public:
  BltPoolBuffer(Pdev* pdev, std::uint8_t* bytes) : pdev_(pdev), bytes_(bytes) {}
  BltPoolBuffer(const BltPoolBuffer&) = delete;
  BltPoolBuffer& operator=(const BltPoolBuffer&) = delete;
  ~BltPoolBuffer() { PoolFree(pdev_->pool, bytes_); }
  std::uint8_t* get() const { return bytes_; }

 private:
  Pdev* pdev_;
  std::uint8_t* bytes_;
};

// The colour balance in force for images (ItmColourAdjustment), and a run of blue, green,
// red pixels put under it in place.
ColourAdjustment BltImageBalance(Pdev* pdev);
void BltAdjustBgr(std::uint8_t* bgr, std::uint64_t pixels, const ColourAdjustment& balance);

// Hands a finished image to CmdImage, and to BltWriteImageRows when that writes nothing.
// An empty image writes nothing. When neither writer produces the record, the output is
// marked failed: the page fails rather than print without the image. Always TRUE.
BOOL BltHandOver(Pdev* pdev, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 std::int32_t sourceX, std::int32_t sourceY, std::uint32_t sourceWidth, std::uint32_t sourceRows,
                 std::uint32_t flags, const std::uint8_t* firstRow, const std::uint8_t* palette, BOOL bottomUp);
// The same for a whole bitmap (the source or a temporary): its top row and direction.
BOOL BltHandOverBitmap(Pdev* pdev, SURFOBJ* bitmap, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::int32_t sourceX, std::int32_t sourceY, std::uint32_t sourceWidth,
                       std::uint32_t sourceRows, std::uint32_t flags, const std::uint8_t* palette);

// The mask as a one-bit image of width x height before a masked transfer: sent under
// raster operation 0xEE, after which 0x88 is put in force for the image. `invert` for
// ROP4 0xCCAA. FALSE when any step fails.
BOOL BltMaskPrePass(Pdev* pdev, SURFOBJ* mask, const POINTL* maskPoint, bool invert, std::int32_t x, std::int32_t y,
                    std::int32_t destWidth, std::int32_t destHeight, std::int32_t width, std::int32_t height);
// ROP4 0xAACC or 0xCCAA with a mask: the transfers that send a mask image first.
inline bool BltMaskedRop(ROP4 rop4, const SURFOBJ* mask) {
  return mask && ((rop4 & 0xFFFF) == 0xAACC || (rop4 & 0xFFFF) == 0xCCAA);
}

// Character, outline and glyph-bitmap records of a text call.
#include "text/text_records.h"

#include "drawing/path_records.h"
#include "output/command_records.h"
#include "text/fixed_point.h"
#include "text/glyph_cache.h"
#include "text/glyph_compress.h"

#include <cstring>

namespace {

constexpr std::uint8_t kFlagsGlyphIndex = 4;
constexpr std::uint8_t kFlagsUnicode = 8;
constexpr std::uint8_t kFlagReference = 0x40;

// A block of the PDEV's pool, given back when it goes out of scope.
template <class T>
class PoolArray {
 public:
  PoolArray(Pdev* p, std::size_t count) : pdev_(p) {
    // The division guards the multiplication against overflow and leaves the pointer null instead.
    // A count of 0 asks for one byte, so an empty string is not mistaken for a failed allocation.
    if (count <= SIZE_MAX / sizeof(T)) data_ = static_cast<T*>(PoolAlloc(p->pool, count * sizeof(T) + (count == 0)));
  }
  ~PoolArray() { PoolFree(pdev_->pool, data_); }
  // Copying is barred because two owners would give the same block back twice.
  PoolArray(const PoolArray&) = delete;
  PoolArray& operator=(const PoolArray&) = delete;
  T* get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }
  T& operator[](std::size_t i) const { return data_[i]; }

 private:
  Pdev* pdev_;
  T* data_ = nullptr;
};

// A string that passes this test needs one advance for all its glyphs, and its later glyph
// positions are computed rather than read.
bool FixedPitch(const STROBJ* s) { return (s->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && s->ulCharInc != 0; }

// Gives 0 when the string carries no text or the index lies past its end, so callers need no check
// of their own.
std::uint16_t CodeOf(const STROBJ* s, ULONG i) {
  return s->pwszOrg && i < s->cGlyphs ? static_cast<std::uint16_t>(s->pwszOrg[i]) : 0;
}

// The glyphs of a string in enumeration order, batch after batch, at most cGlyphs of them.
// A fixed-pitch string has its first position alone: glyph i lies i × ulCharInc from
// glyph 0 along the text's axis (backwards when reversed), whatever batch it is in.
class GlyphWalk {
 public:
  // Restarts the string's enumeration. A string can therefore be walked several times in turn, but
  // two walks of it must not overlap.
  explicit GlyphWalk(STROBJ* s) : s_(s) { STROBJ_vEnumStart(s); }

  // The next glyph, its position and its index in the string; false after the last.
  bool Next(GLYPHPOS** glyph, POINTL* position, ULONG* index) {
    // A loop rather than a single test, because a batch may come back empty while others still
    // follow.
    while (at_ == count_) {
      if (!more_ || next_ >= s_->cGlyphs) return false;
      batch_ = nullptr;
      count_ = 0;
      more_ = STROBJ_bEnum(s_, &count_, &batch_) != FALSE;
      at_ = 0;
      // A missing batch counts as empty, so it is never indexed below.
      if (!batch_) count_ = 0;
      if (first_) firstBatchEmpty_ = count_ == 0, first_ = false;
    }
    GLYPHPOS* g = &batch_[at_++];
    const ULONG i = next_++;
    POINTL p = g->ptl;
    if (FixedPitch(s_)) {
      // Kept across batches, since each later position is measured from it. With glyph 0 at x =
      // 100 and an increment of 12, glyph 3 lies at 136, or at 64 when reversed.
      if (i == 0) origin_ = g->ptl;
      // The product is formed in 64 bits, and signed, so the reversed direction can go negative.
      const std::int64_t step = static_cast<std::int64_t>(s_->ulCharInc) * i * ((s_->flAccel & SO_REVERSED) ? -1 : 1);
      p = origin_;
      if (s_->flAccel & SO_HORIZONTAL) p.x = static_cast<LONG>(origin_.x + step);
      else p.y = static_cast<LONG>(origin_.y + step);
    }
    *glyph = g;
    *position = p;
    *index = i;
    return true;
  }
  bool FirstBatchEmpty() const { return firstBatchEmpty_; }

 private:
  STROBJ* s_;
  GLYPHPOS* batch_ = nullptr;
  ULONG count_ = 0, at_ = 0, next_ = 0;
  bool more_ = true, first_ = true, firstBatchEmpty_ = false;
  POINTL origin_{};
};

// The positions of the string, from pgp or enumerated; their count.
ULONG CollectPositions(STROBJ* s, POINTL* out, bool* firstBatchEmpty) {
  *firstBatchEmpty = false;
  // The array covers the whole string, so no enumeration is needed. In both branches `out` must
  // have room for cGlyphs points.
  if (s->pgp) {
    for (ULONG i = 0; i < s->cGlyphs; ++i) out[i] = s->pgp[i].ptl;
    *firstBatchEmpty = s->cGlyphs == 0;
    return s->cGlyphs;
  }
  GlyphWalk walk(s);
  GLYPHPOS* g;
  POINTL p;
  ULONG i, n = 0;
  while (walk.Next(&g, &p, &i)) out[n++] = p;
  *firstBatchEmpty = walk.FirstBatchEmpty() || n == 0;
  return n;
}

// The top of the character cell above a baseline point, along the turned up direction.
POINTL CellPoint(POINTL position, std::int32_t ascent, std::int16_t escapement) {
  // The shift by 14 removes the scale of 16384, and the product is taken in 64 bits before it.
  // With an ascent of 100, escapement 0 moves the point up by 100 and escapement 90 moves it left
  // by 100. The escapement must not be negative, as the sine and cosine take degrees from 0 on.
  const std::int64_t dx = (static_cast<std::int64_t>(ascent) * FxSinDeg(escapement)) >> 14;
  const std::int64_t dy = (static_cast<std::int64_t>(ascent) * FxCosDeg(escapement)) >> 14;
  return {static_cast<LONG>(position.x - dx), static_cast<LONG>(position.y - dy)};
}

std::uint8_t CallFlags(const TextFontDescriptor* d) {
  return d->textKind == TEXT_KIND_GLYPH_INDEX ? kFlagsGlyphIndex : kFlagsUnicode;
}

// A glyph's bitmap as a record carries it: compressed when that is smaller than the raw
// rows rounded up to 4 bytes, else raw.
struct GlyphData {
  // Points either into the buffer PrepareGlyph returns or at the engine's own bits, so that buffer
  // must stay allocated until the record is written.
  const std::uint8_t* data;
  std::uint32_t exact, padded;
  std::uint8_t compression;
};

// Rounds up to a multiple of 4: 5 becomes 8 and 8 stays 8.
std::uint32_t RoundUp4(std::uint32_t n) { return (n + 3) & ~3u; }

// Null when the buffer cannot be had; the buffer holds the compressed form and is the
// caller's to free.
std::uint8_t* PrepareGlyph(Pdev* p, const GLYPHBITS* bits, GlyphData* out) {
  // Rows are whole bytes: a bitmap 17 pixels wide takes 3 bytes a row, so 5 rows make 15 raw bytes
  // and a padded length of 16.
  const auto rowBytes = static_cast<std::uint32_t>((bits->sizlBitmap.cx + 7) / 8);
  const auto rows = static_cast<std::uint32_t>(bits->sizlBitmap.cy);
  const std::uint32_t raw = rowBytes * rows, length = RoundUp4(raw);
  // The extra 4 bytes keep the request above zero for a glyph without pixels, so null here means
  // that the pool gave nothing.
  auto* buffer = static_cast<std::uint8_t*>(PoolAlloc(p->pool, length + 4));
  if (!buffer) return nullptr;
  // Zeroed first so that the bytes between the exact and the padded length of the compressed form
  // are zeros.
  std::memset(buffer, 0, length + 4);
  // The capacity is the padded raw size, so a form that would outgrow it reports 0 and the raw
  // bits are used. A bitmap of zero bytes alone reports 0 too and goes raw.
  const std::int32_t m = GlyphCompressBitmap(p, bits->aj, buffer, length, rows, rowBytes);
  if (m > 0) *out = {buffer, static_cast<std::uint32_t>(m), RoundUp4(static_cast<std::uint32_t>(m)), 2};
  else *out = {bits->aj, raw, length, 0};
  return buffer;
}

// The limits keep PrepareGlyph's 32-bit sizes from overflowing: at most 8,192 bytes a row times
// 65,535 rows is 536,862,720 bytes.
bool ValidBitmap(const GLYPHBITS* b) {
  return b && b->sizlBitmap.cx >= 0 && b->sizlBitmap.cy >= 0 && b->sizlBitmap.cx <= 0xFFFF &&
         b->sizlBitmap.cy <= 0xFFFF;
}

GLYPHBITS* GlyphBits(FONTOBJ* font, GLYPHPOS* g) {
  GLYPHDATA* data = nullptr;
  HGLYPH hg = g->hg;
  // Glyphs are fetched one at a time, and the callers finish with each bitmap before asking for
  // the next. The bitmap belongs to the engine and is not freed here.
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1 || !data) return nullptr;
  return ValidBitmap(data->gdf.pgb) ? data->gdf.pgb : nullptr;
}

}  // namespace

// Sends the most compact record the layout allows: one string with a single advance for fixed
// pitch, one string with an advance per glyph when the glyphs lie on a straight axis, and
// otherwise one record per character.
BOOL TxtSendCharacterText(Pdev* p, FONTOBJ*, STROBJ* s, TextEm em, std::int32_t ascent,
                          const TextFontDescriptor* d) {
  if (FixedPitch(s)) {
    const std::int32_t step = static_cast<std::int32_t>(s->ulCharInc);
    const std::int16_t advance = static_cast<std::int16_t>((s->flAccel & SO_REVERSED) ? -step : step);
    return CmdCharString(&p->output, s->rclBkGround, s->rclBkGround.left, s->rclBkGround.top,
                         reinterpret_cast<const std::uint16_t*>(s->pwszOrg), &advance, s->cGlyphs, 1)
               ? TRUE
               : FALSE;
  }
  // Advances run along one axis only, so turned text, or text with neither axis flag, has to be
  // placed character by character.
  if (d->escapement != 0 || !(s->flAccel & (SO_HORIZONTAL | SO_VERTICAL)))
    return TxtSendCharacters(p, s, em, ascent, d, nullptr);

  PoolArray<POINTL> positions(p, s->cGlyphs);
  PoolArray<std::int16_t> advances(p, s->cGlyphs);
  if (!positions || !advances) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  bool firstBatchEmpty = false;
  const ULONG count = CollectPositions(s, positions.get(), &firstBatchEmpty);
  // Without an enumerated glyph positions[0] was never filled, so the background's corner serves
  // instead. Otherwise the baseline point is raised by the ascent; the escapement is 0 here, so
  // straight up is right.
  const POINTL origin = firstBatchEmpty ? POINTL{s->rclBkGround.left, s->rclBkGround.top}
                                        : POINTL{positions[0].x, positions[0].y - ascent};
  const bool vertical = s->flAccel & SO_VERTICAL;
  bool regular = count == s->cGlyphs;
  // Written as i + 1 < count because count − 1 would wrap for an empty string.
  for (ULONG i = 0; regular && i + 1 < count; ++i) {
    const POINTL a = positions[i], b = positions[i + 1];
    // Each advance is the distance to the next glyph: x positions 100, 112 and 121 give 12 and 9,
    // and the last glyph gets 0. A shift across the axis cannot be expressed and makes the string
    // irregular.
    const std::int64_t step = vertical ? static_cast<std::int64_t>(b.y) - a.y : static_cast<std::int64_t>(b.x) - a.x;
    if ((vertical ? a.x != b.x : a.y != b.y) || step >= 65536 || step <= -65536) regular = false;
    advances[i] = static_cast<std::int16_t>(step & 0xFFFF);
  }
  if (!regular) return TxtSendCharacters(p, s, em, ascent, d, positions.get());
  if (s->cGlyphs) advances[s->cGlyphs - 1] = 0;
  return CmdCharString(&p->output, s->rclBkGround, origin.x, origin.y,
                       reinterpret_cast<const std::uint16_t*>(s->pwszOrg), advances.get(), s->cGlyphs, s->cGlyphs)
             ? TRUE
             : FALSE;
}

// Sends one record per character, each with an em-sized box whose top left is the cell point. The
// box itself is not turned; only its corner follows the escapement.
BOOL TxtSendCharacters(Pdev* p, STROBJ* s, TextEm em, std::int32_t ascent, const TextFontDescriptor* d,
                       const POINTL* given) {
  // With positions given this is a one-byte placeholder, and its failure does not matter because
  // it is tested only when positions must be collected.
  PoolArray<POINTL> collected(p, given ? 0 : s->cGlyphs);
  ULONG count = s->cGlyphs;
  if (!given) {
    if (!collected) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    bool firstBatchEmpty = false;
    count = CollectPositions(s, collected.get(), &firstBatchEmpty);
    given = collected.get();
  }
  for (ULONG k = 0; k < count; ++k) {
    const POINTL cell = CellPoint(given[k], ascent, d->escapement);
    const RECTL box{cell.x, cell.y, cell.x + em.width, cell.y + em.height};
    if (!CmdChar(&p->output, box, cell.x, cell.y, CodeOf(s, k))) return FALSE;
  }
  return TRUE;
}

// Sends each glyph as a path record and stops at the first failure, so glyphs before it may
// already have been sent when this returns FALSE.
BOOL TxtSendOutlineGlyphs(Pdev* p, FONTOBJ* font, STROBJ* s) {
  GlyphWalk walk(s);
  GLYPHPOS* g;
  POINTL position;
  ULONG i;
  while (walk.Next(&g, &position, &i)) {
    GLYPHDATA* data = nullptr;
    HGLYPH hg = g->hg;
    if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1 || !data ||
        !data->gdf.ppo)
      return FALSE;
    PATHOBJ* path = data->gdf.ppo;
    RECTFX b{};
    PATHOBJ_vGetBounds(path, &b);
    // Path bounds are in sixteenths of a pixel, and the shift rounds down, also below zero: −24
    // (−1.5 pixels) becomes −2.
    const LONG left = position.x + (b.xLeft >> 4), top = position.y + (b.yTop >> 4);
    const RECTL box{left, top, left + ((b.xRight - b.xLeft) >> 4), top + ((b.yBottom - b.yTop) >> 4)};
    std::uint32_t size = 0;
    std::uint8_t* buffer = PathRecBufferAlloc(p, path->cCurves, &size);
    if (!buffer) return FALSE;
    // The negated bounds go along as offsets, still in sixteenths, to match the box's top left
    // corner.
    const std::uint32_t bytes = PathRecEncodeToBuffer(p, path, nullptr, buffer, size, -b.xLeft, -b.yTop);
    // A glyph without ink (a space) has no outline to send.
    const bool sent = bytes <= 4 || CmdCharOutline(&p->output, box, box.left, box.top, CodeOf(s, i), buffer, bytes);
    // Freed before the result is tested, so a failed record does not leak the buffer.
    PoolFree(p->pool, buffer);
    if (!sent) return FALSE;
  }
  return TRUE;
}

// Mirrored text and fonts named EUDC bypass the cache and send every bitmap. Turned or vertical
// text may use the cache but goes glyph by glyph. Only the remaining upright text is sent as
// downloads followed by one string record.
BOOL TxtChooseBitmapPath(Pdev* p, FONTOBJ* font, STROBJ* s, TextEm, std::int32_t ascent, std::int32_t descent,
                         const XFORML& xform, const TextFontDescriptor* d) {
  const bool eudc = std::strcmp(d->familyName, "EUDC") == 0 || std::strcmp(d->faceName, "EUDC") == 0;
  const bool cacheable = !eudc && !TxtMirrored(xform);
  if (!cacheable || d->escapement != 0 || (s->flAccel & SO_VERTICAL))
    return TxtSendBitmapGlyphs(p, font, s, ascent, cacheable ? TRUE : FALSE, d);
  return TxtSendGlyphString(p, font, s, ascent, descent, d);
}

// Sends one positioned record per glyph, with its bitmap or as a reference to one the printer
// holds. With useCache FALSE the cache is neither searched nor extended, which makes this the
// fallback when downloads fail.
BOOL TxtSendBitmapGlyphs(Pdev* p, FONTOBJ* font, STROBJ* s, std::int32_t ascent, BOOL useCache,
                         const TextFontDescriptor* d) {
  const std::uint8_t flags = CallFlags(d);
  GlyphWalk walk(s);
  GLYPHPOS* g;
  POINTL position;
  ULONG i;
  while (walk.Next(&g, &position, &i)) {
    const GLYPHBITS* bits = GlyphBits(font, g);
    if (!bits) continue;  // the engine cannot deliver it: left out
    const LONG left = position.x + bits->ptlOrigin.x, top = position.y + bits->ptlOrigin.y;
    const RECTL box{left, top, left + bits->sizlBitmap.cx, top + bits->sizlBitmap.cy};
    // Separate from the box: the cell comes from the baseline and the ascent, the box from the
    // bitmap's own origin and size.
    const POINTL cell = CellPoint(position, ascent, d->escapement);
    const std::uint16_t code = CodeOf(s, i);
    const std::uint32_t bucket = GlcHash(p, font->iUniq, p->glyphCacheGeneration, code);
    if (useCache && GlcContains(p, bucket, font->iUniq, p->glyphCacheGeneration, code, d->textKind)) {
      // The printer holds it: a reference without bitmap.
      if (!CmdGlyph(&p->output, TRUE, box, static_cast<std::uint8_t>((flags & ~1u) | kFlagReference), code, cell.x,
                    cell.y, left, top, bits->sizlBitmap.cx, bits->sizlBitmap.cy, nullptr, 0, 0, 0))
        return FALSE;
      continue;
    }
    GlyphData data{};
    std::uint8_t* buffer = PrepareGlyph(p, bits, &data);
    if (!buffer) {
      GlcFlush(p);  // gives the pool back its entries
      buffer = PrepareGlyph(p, bits, &data);
      if (!buffer) return FALSE;
    }
    // Each record carries its own flags: one sent with its bitmap is never a reference.
    const bool written = CmdGlyph(&p->output, useCache, box, flags, code, cell.x, cell.y, left, top,
                                  bits->sizlBitmap.cx, bits->sizlBitmap.cy, data.data, data.padded, data.exact,
                                  data.compression) != nullptr;
    PoolFree(p->pool, buffer);
    if (!written) return FALSE;
    // The key enters the cache only after its record was written. Hash and generation are computed
    // afresh because the flush above may have moved the generation on, which makes `bucket` stale.
    // If the insert fails, the glyph has still been sent, so the flush only means later ones are
    // sent again.
    if (useCache &&
        !GlcInsert(p, GlcHash(p, font->iUniq, p->glyphCacheGeneration, code), font->iUniq, p->glyphCacheGeneration,
                   code, d->textKind))
      GlcFlush(p);
  }
  return TRUE;
}

// Downloads the glyphs the cache lacks, without placing them. Keys are inserted during the walk,
// so a character that occurs twice in the string is downloaded once. On failure the keys already
// inserted remain, and the caller has to flush them.
BOOL TxtDownloadGlyphs(Pdev* p, FONTOBJ* font, STROBJ* s, const TextFontDescriptor* d) {
  const std::uint8_t flags = CallFlags(d);
  GlyphWalk walk(s);
  GLYPHPOS* g;
  POINTL position;
  ULONG i;
  while (walk.Next(&g, &position, &i)) {
    const GLYPHBITS* bits = GlyphBits(font, g);
    if (!bits) continue;
    const std::uint16_t code = CodeOf(s, i);
    // Can be held for the whole glyph, since nothing in this loop flushes the cache.
    const std::uint16_t generation = p->glyphCacheGeneration;
    const std::uint32_t bucket = GlcHash(p, font->iUniq, generation, code);
    if (GlcContains(p, bucket, font->iUniq, generation, code, d->textKind)) continue;
    if (bits->sizlBitmap.cx > 0 && bits->sizlBitmap.cy > 0) {
      GlyphData data{};
      std::uint8_t* buffer = PrepareGlyph(p, bits, &data);
      // No flush and retry here, unlike in TxtSendBitmapGlyphs: it would forget glyphs this string
      // has just downloaded and is about to refer to.
      if (!buffer) return FALSE;
      const bool written = CmdGlyphDownload(&p->output, flags, code, bits->sizlBitmap.cx, bits->sizlBitmap.cy,
                                            data.data, data.padded, data.exact, data.compression) != nullptr;
      PoolFree(p->pool, buffer);
      if (!written) return FALSE;
    }
    // A glyph without pixels needs no download but is held all the same.
    if (!GlcInsert(p, bucket, font->iUniq, generation, code, d->textKind)) return FALSE;
  }
  return TRUE;
}

// Works in two walks of the same string: the first makes sure the printer holds the glyphs, the
// second gathers codes and offsets for a single record. The order matters, because the string
// record carries no bitmaps.
BOOL TxtSendGlyphString(Pdev* p, FONTOBJ* font, STROBJ* s, std::int32_t ascent, std::int32_t,
                        const TextFontDescriptor* d) {
  if (!TxtDownloadGlyphs(p, font, s, d)) {
    // Never leave the printer referring to glyphs whose download failed.
    GlcFlush(p);
    return TxtSendBitmapGlyphs(p, font, s, ascent, FALSE, d);
  }
  PoolArray<GlyphStringItem> items(p, s->cGlyphs);
  if (!items) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // Zeroed so that a glyph without a bitmap keeps the offset (0, 0).
  std::memset(items.get(), 0, sizeof(GlyphStringItem) * s->cGlyphs);
  // The background's corner remains the start when the first glyph has no bitmap, and the next
  // offset is then measured from it.
  POINTL start{s->rclBkGround.left, s->rclBkGround.top}, previous = start;
  GlyphWalk walk(s);
  GLYPHPOS* g;
  POINTL position;
  ULONG i, count = 0;
  while (walk.Next(&g, &position, &i)) {
    // Set before the bitmap is fetched, so that skipped glyphs count as visited.
    count = i + 1;
    items[i].code = CodeOf(s, i);
    const GLYPHBITS* bits = GlyphBits(font, g);
    if (!bits) continue;  // item (0, 0): the previous point stays
    // The start point is kept whole: on a wide page a 16-bit one would wrap. The items'
    // offsets travel as 16 bits, the device's limit.
    const POINTL top{position.x + bits->ptlOrigin.x, position.y + bits->ptlOrigin.y};
    // Bitmap corners at (100, 50) and (112, 48) give the start (100, 50) and a second item of (12,
    // −2). Item 0 keeps a zero offset because the start already carries its position.
    if (i == 0) start = top;
    else items[i].dx = static_cast<std::int16_t>(top.x - previous.x), items[i].dy = static_cast<std::int16_t>(top.y - previous.y);
    previous = top;
  }
  // The record has cGlyphs items, so glyphs the enumeration did not deliver still get their codes,
  // with zero offsets.
  for (ULONG k = count; k < s->cGlyphs; ++k) items[k].code = CodeOf(s, k);
  return CmdGlyphString(&p->output, s->rclBkGround, CallFlags(d), start.x, start.y, items.get(), s->cGlyphs) ? TRUE
                                                                                                             : FALSE;
}

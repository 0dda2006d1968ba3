/*
 * Puts the clip of the next drawing in force and turns regions into span records. DrawSetClip
 * sorts a CLIPOBJ by its complexity: a rectangle goes out as one record, a complex region as a
 * clip path, and any other clip resets what was set. It asks the PDEV's clip cache first and
 * changes the cache only after a record is written, so the two stay in step. ClipRegionSpans does
 * not touch that cache: it enumerates the region's rectangles, cuts them into rows and passes
 * these through SpanWriter to ClipWriteSpans.
 */
#include "drawing/clip.h"

#include "drawing/path_records.h"
#include "output/command_records.h"
#include "output/record_bytes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::uint32_t kKindNone = 0, kKindRect = 1, kKindRegion = 3;

bool Fits16(std::int32_t v) { return v >= std::numeric_limits<std::int16_t>::min() && v <= 0x7FFF; }

// The buffer of span items, written out as a record whenever it is full.
struct SpanWriter {
  OutputStream* stream;
  RECTL target;
  bool wide;
  std::uint8_t* buffer;
  std::uint32_t count = 0;
  std::uint32_t records = 0;
  std::uint8_t* last = nullptr;

  std::uint32_t ItemSize() const { return wide ? 12 : 6; }
  // The record count rises only after a successful write, so it is still 0 for the first record. A
  // region that fits one record gets first and last together: 0x02 | 0x08 = 0x0A, or 0x1A with
  // wide items.
  std::uint8_t Flags(bool final) const {
    std::uint8_t f = records == 0 ? SPANS_FIRST : SPANS_NEXT;
    if (final) f |= SPANS_LAST;
    return wide ? static_cast<std::uint8_t>(f | SPANS_WIDE) : f;
  }
  bool Write(bool final) {
    last = ClipWriteSpans(stream, count * ItemSize(), Flags(final), target, buffer);
    if (!last) return false;
    ++records;
    count = 0;
    return true;
  }
  bool Add(std::int32_t y, std::int32_t left, std::int32_t right) {
    // The full buffer is written before item 2,001 is added, not after item 2,000. Some items are
    // thus still waiting when the region ends, and the final record can carry SPANS_LAST.
    if (count == kSpansPerRecord && !Write(false)) return false;
    std::uint8_t* at = buffer + count * ItemSize();
    const std::int32_t values[3] = {y, left, right};
    for (std::int32_t v : values) {
      if (wide) {
        PutI32(at, v);
        at += 4;
      } else {
        // Nothing is lost here: the narrow form is chosen only when all four target edges fit 16
        // bits, and every item was cut to that target.
        PutU16(at, static_cast<std::uint32_t>(v));
        at += 2;
      }
    }
    ++count;
    return true;
  }
};

}  // namespace

std::uint8_t* ClipWriteRect(Pdev* pdev, const RECTL& rect) { return CmdRect(&pdev->output, rect, rect, RECT_CLIP); }

std::intptr_t DrawSetClip(Pdev* pdev, CLIPOBJ* clip, std::uint32_t) {
  ClipCache* cache = pdev->clipCache;
  if (!cache) return kClipFailed;
  const ULONG complexity = clip ? clip->iDComplexity : DC_TRIVIAL;
  if (complexity == DC_RECT) {
    // For a rectangle the bounds decide and the clip id is ignored, so another CLIPOBJ with equal
    // bounds reuses the token.
    if (void* token = ClipCacheLookup(cache, clip->iUniq, kKindRect, &clip->rclBounds))
      return reinterpret_cast<std::intptr_t>(token);
    std::uint8_t* record = ClipWriteRect(pdev, clip->rclBounds);
    if (!record) return kClipFailed;
    ClipCacheStore(cache, clip->iUniq, record, kKindRect, &clip->rclBounds);
    return reinterpret_cast<std::intptr_t>(record);
  }
  if (complexity == DC_COMPLEX) {
    // A region of clip id 0 is never the same as one sent before.
    if (clip->iUniq != 0)
      if (void* token = ClipCacheLookup(cache, clip->iUniq, kKindRegion, nullptr))
        return reinterpret_cast<std::intptr_t>(token);
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    if (!path) return kClipFailed;
    std::uint8_t* record = PathRecEncode(pdev, path, PATH_MODE_CLIP);
    // The path belongs to this function, so it is deleted before the record is tested and both
    // outcomes release it.
    EngDeletePath(path);
    if (!record) return kClipFailed;
    // Id 0 is stored as well: the kind must become 3, or a later trivial clip would skip the
    // reset.
    ClipCacheStore(cache, clip->iUniq, record, kKindRegion, nullptr);
    return reinterpret_cast<std::intptr_t>(record);
  }
  // No clip (or a complexity this driver does not know: the clip is reset whatever it was).
  if (complexity == DC_TRIVIAL && cache->kind == kKindNone) return kNoClip;
  if (!CmdClipReset(&pdev->output)) return kClipFailed;
  // The old token and bounds stay, but kind 0 matches neither lookup above, so they cannot be
  // returned.
  cache->kind = kKindNone;
  return kNoClip;
}

std::uint8_t* ClipWriteSpans(OutputStream* stream, std::uint32_t length, std::uint8_t flags, const RECTL& target,
                             const std::uint8_t* items) {
  if (length == 0 || length > 0x7FFFFFF0u) return nullptr;
  // A header of 24 bytes, then the items padded to a multiple of 4: one narrow item of 6 bytes
  // gives 33 & ~3 = 32, with 2 zero bytes at the end.
  const std::uint32_t size = (length + 24 + 3) & ~3u;
  std::uint8_t* r = OutReserve(stream, size);
  if (!r) return nullptr;
  PutRecordStart(r, CMD_SPANS, flags);
  PutU32(r + 4, size);
  PutBox(r + 8, target);
  std::memcpy(r + 24, items, length);
  std::memset(r + 24 + length, 0, size - 24 - length);
  return r;
}

std::uint8_t* ClipRegionSpans(OutputStream* stream, CLIPOBJ* clip, const RECTL& target) {
  Pdev* pdev = stream->pdev;
  if (!pdev || !clip) return nullptr;
  // Wide items whenever a coordinate leaves the 16-bit range; every rectangle is cut to
  // the target, so no item lies outside it.
  const bool wide = !Fits16(target.left) || !Fits16(target.top) || !Fits16(target.right) || !Fits16(target.bottom);
  SpanWriter spans{stream, target, wide, nullptr};
  spans.buffer = static_cast<std::uint8_t*>(PoolAlloc(pdev->pool, kSpansPerRecord * spans.ItemSize()));
  if (!spans.buffer) return nullptr;
  const RECTL bounds{std::min(target.left, target.right), std::min(target.top, target.bottom),
                     std::max(target.left, target.right), std::max(target.top, target.bottom)};
  bool ok = true;
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
  for (bool more = true; ok && more;) {
    struct {
      ULONG c;
      RECTL rect;
    } one{};
    static_assert(sizeof(one) == 20);
    // The buffer has room for one rectangle, so each call yields at most one. It is zeroed on
    // every pass, and an empty answer only moves on to the next call while more remain.
    more = CLIPOBJ_bEnum(clip, sizeof(one), &one.c);
    if (one.c == 0) continue;
    const RECTL& r = one.rect;
    const std::int32_t top = std::max(std::min(r.top, r.bottom), bounds.top);
    // Right and bottom edges are exclusive, items inclusive: a rectangle from 10 to 13 gives rows
    // 10, 11 and 12. If no row is left the loop below does not run, so only the columns need a
    // test.
    const std::int32_t lastRow = std::min(std::max(r.top, r.bottom), bounds.bottom) - 1;
    const std::int32_t left = std::max(std::min(r.left, r.right), bounds.left);
    const std::int32_t lastColumn = std::min(std::max(r.left, r.right), bounds.right) - 1;
    if (lastColumn < left) continue;  // nothing of it inside the target
    for (std::int32_t y = top; ok && y <= lastRow; ++y) ok = spans.Add(y, left, lastColumn);
  }
  std::uint8_t* last = nullptr;
  if (ok && spans.count > 0 && spans.Write(true)) last = spans.last;
  PoolFree(pdev->pool, spans.buffer);
  return last;
}

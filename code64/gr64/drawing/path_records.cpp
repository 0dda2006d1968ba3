/*
 * Encodes a path, pulled batch by batch from the engine's PATHOBJ enumeration, into printer record
 * bytes or into a plain buffer. BodyWriter holds the write position and totals across batches,
 * because one subpath may span several. The record encoders reserve a worst-case size in the
 * output stream, write the body behind a blank header, then fill in the header once the totals are
 * known and trim the unused tail. On failure they take back what they reserved, so callers see a
 * whole result or null.
 */
#include "drawing/path_records.h"

#include "output/command_records.h"
#include "output/record_bytes.h"

#include <cstring>

namespace {

constexpr std::uint64_t kLargestReservation = 0x7FFFFFF0;

// The body of one path written into [at, end): every write checks its room first.
struct BodyWriter {
  std::uint8_t* at;
  std::uint8_t* end;
  FIX dx = 0, dy = 0;
  std::uint32_t lines = 0, beziers = 0;
  std::uint32_t subpaths = 0;  // begun
  bool closed = false, anyBezier = false;
  std::uint8_t* countWord = nullptr;  // of the open subpath
  std::uint32_t segments = 0;         // of the open subpath

  // Since at never passes end, the difference is not negative and the cast is sound.
  bool Room(std::uint32_t n) const { return static_cast<std::size_t>(end - at) >= n; }
  // Room is checked once for the whole group, so a segment is written entirely or not at all.
  bool Put(std::initializer_list<std::int32_t> words) {
    if (!Room(static_cast<std::uint32_t>(4 * words.size()))) return false;
    for (std::int32_t w : words) {
      PutI32(at, w);
      at += 4;
    }
    return true;
  }
  // The sum is made unsigned so that an extreme offset wraps instead of being a signed overflow.
  FIX X(const POINTFIX& p) const { return static_cast<FIX>(static_cast<std::uint32_t>(p.x) + static_cast<std::uint32_t>(dx)); }
  FIX Y(const POINTFIX& p) const { return static_cast<FIX>(static_cast<std::uint32_t>(p.y) + static_cast<std::uint32_t>(dy)); }
  // Fills in the segment count that was written as 0 when the subpath began. With no open subpath
  // it changes nothing in the output, so a second call is harmless.
  void EndSubpath() {
    if (countWord) PutU32(countWord, segments);
    countWord = nullptr;
    segments = 0;
  }
  // One batch; false when it is malformed or does not fit.
  bool Batch(const PATHDATA& data) {
    const POINTFIX* points = data.pptfx;
    ULONG count = data.count;
    if (count > 0 && !points) return false;
    if (data.flags & PD_BEGINSUBPATH) {
      // A subpath begins with its start point: a batch without one is malformed.
      if (count == 0) return false;
      EndSubpath();
      // The position is taken before Put advances it; EndSubpath writes the real count here.
      countWord = at;
      if (!Put({0, X(points[0]), Y(points[0])})) return false;
      ++subpaths;
      ++points;
      --count;
    } else if (!countWord) {
      return count == 0;  // segments outside any subpath are malformed
    }
    if (data.flags & PD_BEZIERS) {
      // Each Bézier takes three points, two controls and an end; the loop reads them in threes.
      if (count % 3 != 0) return false;
      for (ULONG i = 0; i < count; i += 3) {
        if (!Put({1, X(points[i]), Y(points[i]), X(points[i + 1]), Y(points[i + 1]), X(points[i + 2]),
                  Y(points[i + 2])}))
          return false;
        ++beziers;
        ++segments;
      }
      if (count) anyBezier = true;
    } else {
      for (ULONG i = 0; i < count; ++i) {
        if (!Put({0, X(points[i]), Y(points[i])})) return false;
        ++lines;
        ++segments;
      }
    }
    if (data.flags & PD_CLOSEFIGURE) closed = true;
    if (data.flags & PD_ENDSUBPATH) EndSubpath();
    return true;
  }
  // Body length in 32-bit words: 3 for a line, 7 for a Bézier and 3 for a subpath's start, with
  // `more` the subpaths beyond the first. One subpath of two lines gives 3 * 2 + 3 = 9 words, 36
  // bytes.
  std::uint32_t Words(std::uint32_t more) const {
    return 3 * lines + 7 * beziers + 3 * (more + 1) + (more > 0 ? 1 : 0);
  }
};

// The costliest curve is a Bézier that opens its own subpath: 28 bytes and 12 for the start make
// 40. The 64-bit product cannot wrap before the callers compare it with the limit.
std::uint64_t ReservationFor(PATHOBJ* path, std::uint64_t fixed) { return 40ull * path->cCurves + fixed; }

// The record's bounds in whole pixels (FIX rounded toward minus infinity).
void PutBounds(std::uint8_t* at, PATHOBJ* path) {
  // FIX has four fraction bits: 24 (1.5 pixels) gives 1, and -1 gives -1.
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  PutBox(at, RECTL{b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4});
}

// Called after the body is finished, since size and word count are known only then. The word count
// at offset 24 ends the 28 bytes of kPathHeaderSize.
void PutHeader(std::uint8_t* r, bool bezier, std::uint8_t modeByte, std::uint32_t size, PATHOBJ* path,
               std::uint32_t words) {
  PutRecordStart(r, bezier ? CMD_PATH_CURVES : CMD_PATH_LINES, modeByte);
  PutU32(r + 4, size);
  PutBounds(r + 8, path);
  PutU32(r + 24, words);
}

}  // namespace

BOOL PathRecFits(const Pdev* pdev, PATHOBJ* path) {
  return !(pdev->pathSizeSwitch && path && path->cCurves > kPathCurveLimit);
}

std::uint8_t* PathRecEncode(Pdev* pdev, PATHOBJ* path, std::uint8_t mode) {
  if (!path) return nullptr;
  const std::uint64_t reserved = ReservationFor(path, 40);
  // Below this limit the cast to 32 bits loses nothing.
  if (reserved > kLargestReservation) return nullptr;
  OutputStream* out = &pdev->output;
  std::uint8_t* r = OutReserve(out, static_cast<std::uint32_t>(reserved));
  if (!r) return nullptr;
  BodyWriter body{r + kPathHeaderSize, r + reserved};
  std::uint32_t ended = 0;  // subpaths that ended before the last batch
  PATHOBJ_vEnumStart(path);
  for (bool more = true; more;) {
    PATHDATA data{};
    more = PATHOBJ_bEnum(path, &data);
    if (!body.Batch(data)) {
      OutTrim(out, r);  // nothing of the record stays
      return nullptr;
    }
    // The last batch is left out, so `ended` counts the subpaths beyond the final one: two
    // subpaths of one batch each give 1.
    if ((data.flags & PD_ENDSUBPATH) && more) ++ended;
  }
  body.EndSubpath();
  // The closed flag covers a whole record, so a stroke with several subpaths is encoded again with
  // a flag for each. This record is trimmed away first, or both forms would stay in the stream.
  if (mode == PATH_MODE_STROKE && body.closed && ended > 0) {
    OutTrim(out, r);
    return PathRecEncodeBySubpath(pdev, path, mode);
  }
  const auto size = static_cast<std::uint32_t>(body.at - r);
  std::uint8_t modeByte = mode;
  if (ended > 0) modeByte |= PATH_SUBPATHS;
  if (body.closed) modeByte |= PATH_CLOSED;
  PutHeader(r, body.anyBezier, modeByte, size, path, body.Words(ended));
  OutTrim(out, body.at);
  return r;
}

std::uint8_t* PathRecEncodeBySubpath(Pdev* pdev, PATHOBJ* path, std::uint8_t mode) {
  if (!path) return nullptr;
  const std::uint64_t reserved = ReservationFor(path, 40);
  if (reserved > kLargestReservation) return nullptr;
  OutputStream* out = &pdev->output;
  // Finished records lie behind this mark, so one failure can drop them together.
  const OutMark mark = OutTakeMark(out);
  std::uint8_t* record = nullptr;  // the subpath's record being written
  std::uint8_t* last = nullptr;
  BodyWriter body{nullptr, nullptr};
  // Once a Bézier has been met, the later records are also written as curve records, even if they
  // hold only lines.
  bool bezierSeen = false;  // kept from record to record
  auto finish = [&]() {
    body.EndSubpath();
    bezierSeen = bezierSeen || body.anyBezier;
    const auto size = static_cast<std::uint32_t>(body.at - record);
    PutHeader(record, bezierSeen, static_cast<std::uint8_t>(mode | (body.closed ? PATH_CLOSED : 0)), size, path,
              body.Words(0));
    OutTrim(out, body.at);
    last = record;
    record = nullptr;
  };
  // The open reservation is given back first, then the records already finished.
  auto fail = [&]() -> std::uint8_t* {
    if (record) OutTrim(out, record);
    OutDropSinceMark(out, mark);
    return nullptr;
  };
  PATHOBJ_vEnumStart(path);
  for (bool more = true; more;) {
    PATHDATA data{};
    more = PATHOBJ_bEnum(path, &data);
    if (data.flags & PD_BEGINSUBPATH) {
      // A new subpath also ends one that had no PD_ENDSUBPATH.
      if (record) finish();
      // The curves of a single subpath are not known in advance, so each record reserves for the
      // whole path; finish trims it.
      record = OutReserve(out, static_cast<std::uint32_t>(reserved));
      if (!record) return fail();
      // A fresh writer restarts the counts and the closed flag for this subpath.
      body = BodyWriter{record + kPathHeaderSize, record + reserved};
    } else if (!record) {
      if (data.count == 0) continue;
      return fail();
    }
    if (!body.Batch(data)) return fail();
    if (data.flags & PD_ENDSUBPATH) finish();
  }
  if (record) finish();
  return last;
}

std::uint32_t PathRecEncodeToBuffer(Pdev*, PATHOBJ* path, BOOL* closed, std::uint8_t* buffer,
                                    std::uint32_t bufferSize, FIX dx, FIX dy) {
  if (closed) *closed = FALSE;
  if (!path || !buffer || bufferSize < 4) return 0;
  BodyWriter body{buffer + 4, buffer + bufferSize, dx, dy};
  std::uint32_t ended = 0;
  PATHOBJ_vEnumStart(path);
  for (bool more = true; more;) {
    PATHDATA data{};
    more = PATHOBJ_bEnum(path, &data);
    // An empty batch is a failure here, while PathRecEncode accepts one that begins no subpath.
    if (data.count == 0 || !body.Batch(data)) return 0;
    if ((data.flags & PD_ENDSUBPATH) && more) ++ended;
  }
  body.EndSubpath();
  // The first four bytes were kept free for this count, and the returned size includes them.
  PutU32(buffer, body.Words(ended));
  if (closed) *closed = body.closed ? TRUE : FALSE;
  return static_cast<std::uint32_t>(body.at - buffer);
}

std::uint8_t* PathRecBufferAlloc(Pdev* pdev, ULONG curves, std::uint32_t* size) {
  // The 16 bytes are the count word and one subpath start: 10 curves need 416 bytes.
  const std::uint64_t bytes = 40ull * curves + 16;
  if (bytes > kLargestReservation) return nullptr;
  auto* buffer = static_cast<std::uint8_t*>(PoolAlloc(pdev->pool, static_cast<std::size_t>(bytes)));
  if (buffer && size) *size = static_cast<std::uint32_t>(bytes);
  return buffer;
}

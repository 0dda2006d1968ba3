// The chunk list, the framed blocks and the one writer to the output channel.
#include "output/out_stream.h"

#include "entry/pdev.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// Gathers records in a linked list of chunks and sends them, along with blocks built elsewhere, to
// the bound channel. OutReserve hands out room at the end of the list; OutFlush has OutWriteChunks
// frame each chunk as a block and then empties the list. Framed and raw bytes alike go out through
// OutWrite, which marks the PDEV when the channel fails. Text and ready-made blocks bypass the
// list, so records still pending leave after them unless the caller flushes first.
static_assert(offsetof(OutInlineChunk, room) == sizeof(OutChunk), "a chunk's room follows its three pointers");

namespace {

// Serves pool chunks and the inline chunk alike, since the assertion above pins the inline room
// directly behind its header.
std::uint8_t* RoomOf(OutChunk* chunk) { return reinterpret_cast<std::uint8_t*>(chunk + 1); }

bool ListReady(const OutputStream* stream) { return stream->head && stream->last; }

// An emptied chunk: kept for reuse when there is a free slot and it is not too large,
// else back to the pool.
void ReleaseChunk(OutputStream* stream, OutChunk* chunk) {
  // The inline chunk is part of the stream, not a pool block, and must not be released.
  // FreeChunksAfter spares it by starting behind the chunk it keeps.
  if (chunk->capacity <= kOutSpareRoomLimit)
    for (OutChunk*& slot : stream->spare)
      if (!slot) {
        slot = chunk;
        return;
      }
  PoolFree(stream->pdev ? stream->pdev->pool : nullptr, chunk);
}

// A chunk with at least `room` bytes: a kept one when one is large enough, else a new
// pool block (null when there is no memory).
OutChunk* AcquireChunk(OutputStream* stream, std::size_t room) {
  for (OutChunk*& slot : stream->spare)
    if (slot && slot->capacity >= room) {
      OutChunk* chunk = slot;
      // Clearing the slot leaves the list as the chunk's owner. Its capacity stays as allocated,
      // so it can serve a larger request later.
      slot = nullptr;
      return chunk;
    }
  if (!stream->pdev) return nullptr;
  auto* chunk = static_cast<OutChunk*>(PoolAlloc(stream->pdev->pool, sizeof(OutChunk) + room));
  if (chunk) chunk->capacity = room;
  return chunk;
}

void FreeChunksAfter(OutputStream* stream, OutChunk* keep) {
  for (OutChunk* chunk = keep->next; chunk;) {
    // The link is read first because ReleaseChunk may return the block to the pool.
    OutChunk* next = chunk->next;
    ReleaseChunk(stream, chunk);
    chunk = next;
  }
  keep->next = nullptr;
  stream->last = keep;
}

}  // namespace

void OutPutBlockHeader(std::uint8_t* header, std::uint8_t opcode, std::uint32_t length) {
  header[0] = opcode;
  header[1] = header[2] = header[3] = 0;
  // A length of 10240 (0x2800) is stored as 00 28 00 00.
  header[4] = static_cast<std::uint8_t>(length);
  header[5] = static_cast<std::uint8_t>(length >> 8);
  header[6] = static_cast<std::uint8_t>(length >> 16);
  header[7] = static_cast<std::uint8_t>(length >> 24);
}

void OutReset(OutputStream* stream) {
  // A zero-filled stream has a null head, so nothing is released for it. Otherwise the release
  // must come before next is cleared, as that link is the way to the other chunks.
  OutChunk* first = &stream->inlineChunk.header;
  // Chunks of an earlier list go back to the pool rather than wait for the PDEV's end.
  if (stream->head == first) FreeChunksAfter(stream, first);
  first->next = nullptr;
  first->position = stream->inlineChunk.room;
  first->end = stream->inlineChunk.room + kOutChunkRoom;
  first->capacity = kOutChunkRoom;
  stream->head = stream->last = first;
  stream->pending = 0;
  // Marks taken earlier become stale here, because their positions no longer describe the list.
  ++stream->emptied;
}

std::uint8_t* OutReserve(OutputStream* stream, std::uint32_t n) {
  if (!ListReady(stream)) OutReset(stream);
  OutChunk* last = stream->last;
  // An exact fit counts as too small: with 56 bytes left, a request for 56 opens a new chunk.
  if (static_cast<std::size_t>(last->end - last->position) <= n) {
    // The flush moves stream->last back to the inline chunk, so the code below must read
    // stream->last again instead of using the local copy.
    if (stream->pending > kOutPendingLimit && !OutFlush(stream)) return nullptr;
    // 10240 bytes need one unit and 10241 need two, a room of 20480. Zero is handled apart because
    // n - 1 would wrap.
    std::size_t units = n == 0 ? 1 : (static_cast<std::size_t>(n) - 1) / kOutChunkRoom + 1;
    std::size_t room = units * kOutChunkRoom;
    OutChunk* chunk = AcquireChunk(stream, room);
    if (!chunk) return nullptr;
    chunk->next = nullptr;
    chunk->position = RoomOf(chunk);
    chunk->end = chunk->position + room;
    stream->last->next = chunk;
    stream->last = chunk;
  }
  std::uint8_t* record = stream->last->position;
  stream->last->position += n;
  stream->pending += n;
  return record;
}

void OutTrim(OutputStream* stream, std::uint8_t* recordEnd) {
  if (!ListReady(stream)) return;
  OutChunk* last = stream->last;
  std::uint8_t* room = RoomOf(last);
  if (recordEnd < room || recordEnd > last->end) return;
  // Rounding counts from the start of the room, so 13 used bytes become 16; the minimum below
  // keeps the position from passing the end.
  std::size_t used = (static_cast<std::size_t>(recordEnd - room) + 3) & ~static_cast<std::size_t>(3);
  last->position = room + std::min(used, static_cast<std::size_t>(last->end - room));
}

BOOL OutWrite(OutputStream* stream, const void* bytes, std::size_t n) {
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  while (n > 0) {
    DWORD piece = static_cast<DWORD>(std::min<std::size_t>(n, kOutWritePiece));
    // Counted before the call, so a refused piece is included. 10000 bytes go out as 4096, 4096
    // and 1808.
    stream->sent += piece;
    if (stream->library && stream->write) {
      DWORD written = 0;
      const BOOL accepted = stream->write(stream->job, at, piece, &written);
      // Pieces accepted before a failure have already left and cannot be taken back.
      if (!accepted || written != piece) {
        // A channel that took less than it was given says nothing of why: the write failed.
        if (accepted) SetLastError(ERROR_WRITE_FAULT);
        if (stream->pdev) stream->pdev->flags |= PDEV_OUTPUT_FAILED;
        return FALSE;
      }
    }
    at += piece;
    n -= piece;
  }
  return TRUE;
}

BOOL OutWriteChunks(OutputStream* stream) {
  if (!ListReady(stream)) return TRUE;
  // Stopping early on the passthrough page still reports success, and OutFlush then empties the
  // list, which discards those records.
  for (OutChunk* chunk = stream->head; chunk; chunk = chunk->next) {
    // Nothing of the first page of a passthrough job is written.
    if (stream->pdev && stream->pdev->passthrough && stream->pdev->pageCount == 1) return TRUE;
    std::uint8_t* room = RoomOf(chunk);
    auto used = static_cast<std::uint32_t>(chunk->position - room);
    std::uint8_t header[kOutBlockHeaderSize];
    OutPutBlockHeader(header, OUT_BLOCK_RECORDS, used);
    if (!OutWrite(stream, header, sizeof header) || !OutWrite(stream, room, used)) return FALSE;
  }
  return TRUE;
}

void OutFreeChunks(OutputStream* stream) {
  if (ListReady(stream)) FreeChunksAfter(stream, stream->head);
}

BOOL OutFlush(OutputStream* stream) {
  // Returning before the reset leaves the emptied count alone, so marks survive a flush with
  // nothing pending.
  if (stream->pending == 0) return TRUE;
  BOOL written = OutWriteChunks(stream);
  // The list is emptied whatever the result, so a failed flush is not sent a second time.
  OutFreeChunks(stream);
  OutReset(stream);
  return written;
}

void OutBindChannel(OutputStream* stream, HMODULE library, HANDLE job, OutWriteEntry write) {
  stream->library = library;
  stream->job = job;
  stream->write = write;
}

// Pending records are not flushed here. Without a channel, a later flush drops them and still
// succeeds.
void OutUnbindChannel(OutputStream* stream) { OutBindChannel(stream, nullptr, nullptr, nullptr); }

OutMark OutTakeMark(OutputStream* stream) {
  // Without this reset the first reservation would do it, raising the emptied count and making the
  // mark stale at once.
  if (!ListReady(stream)) OutReset(stream);
  return OutMark{stream->last, stream->last->position, stream->pending, stream->emptied};
}

OutMark OutMarkRecord(const OutputStream* stream, std::uint8_t* record, std::uint32_t reserved) {
  // Call this before any further reservation, since it takes the current last chunk. If pending is
  // 500 after reserving 56, the mark holds 444.
  return OutMark{stream->last, record, stream->pending - reserved, stream->emptied};
}

BOOL OutDropSinceMark(OutputStream* stream, const OutMark& mark) {
  // The count is compared before the chunk is touched, because a chunk from an emptied list may
  // already be back in the pool.
  if (mark.emptied == stream->emptied && mark.chunk) {
    FreeChunksAfter(stream, mark.chunk);
    mark.chunk->position = mark.position;
    stream->pending = mark.pending;
    return TRUE;
  }
  if (stream->pdev) stream->pdev->flags |= PDEV_OUTPUT_FAILED;
  return FALSE;
}

BOOL OutWriteTextBlock(OutputStream* stream, DriverContext* context, std::uint8_t opcode,
                       OutTextGenerator generator, OutTextTail tail, std::int32_t page) {
  std::uint32_t size = 0;
  if (!generator || generator(context, 0, nullptr, &size) < 0) return FALSE;
  if (!stream->pdev) return FALSE;
  PjlOutput measured;
  if (tail) tail(context, page, measured);
  // With 120 bytes of text and a 30-byte tail, the total is 150, the tail starts at block + 128
  // and 158 bytes are sent.
  const std::uint32_t total = size + measured.position;
  auto* block = static_cast<std::uint8_t*>(PoolAlloc(stream->pdev->pool, static_cast<std::size_t>(total) + 12));
  if (!block) return FALSE;
  OutPutBlockHeader(block, opcode, total);
  std::uint32_t written = 0;
  BOOL ok = FALSE;
  // The two passes must agree: a short fill would send bytes the generator never wrote.
  if (size == 0 || (generator(context, size, reinterpret_cast<char*>(block + kOutBlockHeaderSize), &written) >= 0 &&
                    written == size)) {
    // The tail must end exactly where it did when measured, or nothing is sent, since the header
    // already states the total.
    PjlOutput filled{0, reinterpret_cast<char*>(block + kOutBlockHeaderSize + size), measured.position, false};
    if (tail && measured.position) tail(context, page, filled);
    if (filled.position == measured.position && !filled.overflow)
      ok = OutWrite(stream, block, static_cast<std::size_t>(total) + kOutBlockHeaderSize);
  }
  PoolFree(stream->pdev->pool, block);
  return ok;
}

BOOL OutWriteBlock(OutputStream* stream, std::uint8_t opcode, const void* body, std::uint32_t length) {
  std::uint8_t header[kOutBlockHeaderSize];
  OutPutBlockHeader(header, opcode, length);
  // With length 0 the second call returns at once without reading body.
  return OutWrite(stream, header, sizeof header) && OutWrite(stream, body, length);
}

BOOL OutWritePassthrough(OutputStream* stream, const void* bytes, std::size_t n) {
  if (!OutFlush(stream)) return FALSE;
  return OutWrite(stream, bytes, n);
}

// The output stream of a PDEV: the chunk list in which a page's command records are built,
// the framed blocks the stream writes, and the binding to the output channel through which
// every byte leaves.
//
// Framing: every block is an 8-byte header {opcode, three 0 bytes, u32 little-endian body
// length} followed by the body. Records are reserved in the chunk list (OutReserve), filled
// in place and written as 0xF5 blocks, one per chunk, when the page is sent (OutFlush) or
// when more than 1 MiB is pending. Text blocks go to the channel at once.
//
// The channel: whoever opens the document (DrvStartDoc) binds the loaded library (spool
// library or filter plug-in), the job handle its start call returned and its write entry
// with OutBindChannel; DrvResetPDEV moves the binding to the new PDEV and DrvEndDoc drops
// it with OutUnbindChannel. The stream only ever calls the write entry; the library handle
// is only tested for null (no library: the bytes are dropped and the write succeeds).
// Tests bind a recording write entry with any non-null library handle.
#pragma once

#include "pjl/pjl_output.h"

#include "windows.h"

#include <cstddef>
#include <cstdint>

struct DriverContext;
struct Pdev;

// Block opcodes.
inline constexpr std::uint8_t OUT_BLOCK_PAGE_MARK = 0xF0;      // no body; follows every page header
inline constexpr std::uint8_t OUT_BLOCK_PAGE_TRAILER = 0xF1;   // page trailer text
inline constexpr std::uint8_t OUT_BLOCK_JOB_HEADER = 0xF3;     // job header text, and the job-name line
inline constexpr std::uint8_t OUT_BLOCK_PAGE_HEADER = 0xF4;    // page header text
inline constexpr std::uint8_t OUT_BLOCK_RECORDS = 0xF5;        // command records: the bytes of one chunk
inline constexpr std::uint8_t OUT_BLOCK_SETTINGS = 0xF7;       // the driver's device-mode record

inline constexpr std::uint32_t kOutBlockHeaderSize = 8;
inline constexpr std::uint32_t kOutChunkRoom = 10240;        // room of the inline chunk, and the rounding unit
inline constexpr std::uint32_t kOutPendingLimit = 0x100000;  // above this, a reservation flushes first
inline constexpr std::uint32_t kOutWritePiece = 4096;        // the channel gets at most this much per call

// Writes the 8-byte block header {opcode, 0, 0, 0, u32 LE length} at `header`.
void OutPutBlockHeader(std::uint8_t* header, std::uint8_t opcode, std::uint32_t length);

// The channel's write entry: the spool library's "DrvSplWritePrinter" or the filter
// plug-in's Write. TRUE with *written == count is a complete write; anything else fails.
using OutWriteEntry = BOOL(WINAPI*)(HANDLE job, const void* bytes, DWORD count, DWORD* written);

// A chunk: the next chunk, the write position and the end of its room, then the record
// bytes. `end` marks the room the reservation rule gives; `capacity` is what was
// allocated, which is more when a kept chunk is used again for a smaller reservation.
struct OutChunk {
  OutChunk* next;
  std::uint8_t* position;  // where the next record goes
  std::uint8_t* end;       // one past the room
  std::size_t capacity;
};

// Emptied chunks of up to this room are kept (four at most) for the next reservations:
// handing a 1 MiB chunk back to the allocator after every flush and asking again costs
// fresh pages each time. Four hold what one flush cycle of band-sized records uses (the
// bands of a one-bit raster page are about 320 KB each). They go with the PDEV's pool.
inline constexpr int kOutSpareChunks = 4;
inline constexpr std::size_t kOutSpareRoomLimit = kOutPendingLimit + kOutChunkRoom;

struct OutInlineChunk {
  OutChunk header;
  alignas(8) std::uint8_t room[kOutChunkRoom];
};

struct OutputStream {
  HANDLE printer;     // set at DrvEnablePDEV
  Pdev* pdev;         // back pointer: pool, output-failed bit, passthrough and page count
  OutInlineChunk inlineChunk;
  OutChunk* head;     // always the inline chunk once reset
  OutChunk* last;     // receives new records
  std::uint32_t pending;   // bytes reserved since the list was last emptied
  HMODULE library;    // the loaded spool library or filter plug-in; null when none
  HANDLE job;         // the channel's job handle
  OutWriteEntry write;  // the channel's write entry; null when none
  std::uint32_t emptied;  // times the list was emptied; a mark holds only while this stays
  OutChunk* spare[kOutSpareChunks];  // emptied chunks kept for reuse; null when none
  std::uint64_t sent;  // bytes handed to the channel (or dropped without one) by this stream
};

// Empties the list: the inline chunk alone and empty, nothing pending. A stream whose
// list was never set up (a zero-filled PDEV) is reset by its first reservation.
void OutReset(OutputStream* stream);
// n bytes for a record in the last chunk, or null (no memory, or a flush that failed).
// A reservation never fills a chunk to its last byte: when it would, a chunk of
// ((n - 1) / 10240 + 1) * 10240 bytes is added, after a flush when more than 1 MiB is pending.
std::uint8_t* OutReserve(OutputStream* stream, std::uint32_t n);
// Sets the last chunk's write position back to `recordEnd` rounded up to 4 bytes (for a
// builder that reserved the most it could need); pending is not reduced.
void OutTrim(OutputStream* stream, std::uint8_t* recordEnd);
// Hands n bytes to the channel in pieces of at most 4096 bytes. A failed or short write
// sets the PDEV's output-failed bit and fails. Without a library or write entry the bytes
// are dropped and the call succeeds. Either way they count in `sent`.
BOOL OutWrite(OutputStream* stream, const void* bytes, std::size_t n);
// Writes every chunk as a 0xF5 block (nothing on page 1 of a passthrough job).
BOOL OutWriteChunks(OutputStream* stream);
// Frees every chunk after the inline one.
void OutFreeChunks(OutputStream* stream);
// Writes what is pending and empties the list, also when the writing failed.
BOOL OutFlush(OutputStream* stream);

// Binds the channel (the document's start) and drops it (the document's end).
void OutBindChannel(OutputStream* stream, HMODULE library, HANDLE job, OutWriteEntry write);
void OutUnbindChannel(OutputStream* stream);

// A record's starting point, taken before its first reservation, so that a record that
// fails half-way can be taken out again.
struct OutMark {
  OutChunk* chunk;
  std::uint8_t* position;
  std::uint32_t pending;
  std::uint32_t emptied;
};
OutMark OutTakeMark(OutputStream* stream);
// The mark of a record whose first reservation of `reserved` bytes just returned `record`
// (any flush that reservation made lies before the record).
OutMark OutMarkRecord(const OutputStream* stream, std::uint8_t* record, std::uint32_t reserved);
// Takes back everything reserved since the mark when nothing was flushed since (TRUE);
// otherwise part of the record has left already, and the output-failed bit is set so the
// page fails rather than send a record its header does not match (FALSE).
BOOL OutDropSinceMark(OutputStream* stream, const OutMark& mark);

// A text generator: measuring call (fill size 0, no buffer) then filling call; returns a
// negative value on failure and gives the byte count in *count.
using OutTextGenerator = int (*)(DriverContext* context, std::uint32_t fillSize, char* buffer,
                                 std::uint32_t* count);

// Lines put after a generator's text (the lines of a page's number), in the measuring
// and the filling pass alike.
using OutTextTail = void (*)(DriverContext* context, std::int32_t page, PjlOutput& out);

// A text block of `opcode` whose body the generator makes (and the tail for `page`, when
// given), written at once.
BOOL OutWriteTextBlock(OutputStream* stream, DriverContext* context, std::uint8_t opcode,
                       OutTextGenerator generator, OutTextTail tail = nullptr, std::int32_t page = 0);
// A block with a body given whole (the job-name line, the settings block).
BOOL OutWriteBlock(OutputStream* stream, std::uint8_t opcode, const void* body, std::uint32_t length);
// 0xF3 with the job header text.
BOOL OutWriteJobHeader(OutputStream* stream, DriverContext* context);
// 0xF4 with the page header text (and the start of a chapter at page `page`, from 1),
// then the 0xF0 marker.
BOOL OutWritePageHeader(OutputStream* stream, DriverContext* context, std::int32_t page);
// 0xF1 with the page trailer text.
BOOL OutWritePageTrailer(OutputStream* stream, DriverContext* context);
// Data the application sends itself: the pending records first, then the bytes unframed.
BOOL OutWritePassthrough(OutputStream* stream, const void* bytes, std::size_t n);

// The PJL header generator's three groups (defined with the generator).
int PjlBuildJobStart(DriverContext* context, std::uint32_t fillSize, char* buffer, std::uint32_t* count);
int PjlBuildPageStart(DriverContext* context, std::uint32_t fillSize, char* buffer, std::uint32_t* count);
int PjlBuildPageEnd(DriverContext* context, std::uint32_t fillSize, char* buffer, std::uint32_t* count);

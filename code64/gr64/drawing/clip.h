// The clip of each vector drawing: put in force before its record, written only when it
// differs from the clip the printer holds; and the span lists in which large complex
// regions are sent.
#pragma once

#include "drawing/clip_cache.h"

#include <cstdint>

// DrawSetClip's answers besides a token.
inline constexpr std::intptr_t kClipFailed = -1;
inline constexpr std::intptr_t kNoClip = 0;

// -1 when a clip record cannot be written (or the region cannot be had as a path); 0 when
// no clip is in force after the call; otherwise the token of the record that set the clip.
std::intptr_t DrawSetClip(Pdev* pdev, CLIPOBJ* clip, std::uint32_t reserved);
// The clip rectangle record (0x10, kind 5), or null.
std::uint8_t* ClipWriteRect(Pdev* pdev, const RECTL& rect);
// The region as span-list records of at most 2,000 rows each, every rectangle cut to the
// target first; the last record, or null (no memory, a record that cannot be written, or
// a region without rectangles).
std::uint8_t* ClipRegionSpans(OutputStream* stream, CLIPOBJ* clip, const RECTL& target);
// One span-list record (0x13) of `length` payload bytes; null for no payload.
std::uint8_t* ClipWriteSpans(OutputStream* stream, std::uint32_t length, std::uint8_t flags, const RECTL& target,
                             const std::uint8_t* items);

// Span-list flags.
inline constexpr std::uint8_t SPANS_FIRST = 0x02;
inline constexpr std::uint8_t SPANS_NEXT = 0x04;
inline constexpr std::uint8_t SPANS_LAST = 0x08;
inline constexpr std::uint8_t SPANS_WIDE = 0x10;  // items of three i32, not three i16
inline constexpr std::uint32_t kSpansPerRecord = 2000;

// Where generated PJL text goes. Every piece is put through the same calls in both
// passes: the measuring pass has no buffer and only advances the position; the filling
// pass writes at the position, never beyond the size it was given.
#pragma once

#include "description/image.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

struct PjlOutput {
  std::uint32_t position = 0;  // bytes produced so far
  char* buffer = nullptr;      // null while measuring
  std::uint32_t size = 0;      // bytes the filling pass may write
  bool overflow = false;       // the filling pass was asked for more than `size`
};

// Who wrote a text decides whether it may carry control bytes. The description's own
// prefixes, suffixes and literals go out as they stand (they hold the CR LF and ESC of
// the PJL framing); values from settings, applications and stored lists have every
// byte below 0x20 and 0x7F made a space, so they can neither end a PJL line nor leave
// PJL. No trail byte of the supported double-byte code pages lies in that range.
enum class PjlText { Description, Value };

inline bool PjlIsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Puts `text` at the position and advances it.
void PjlPut(PjlOutput& out, std::string_view text, PjlText kind = PjlText::Description);
// An ANSI text of the description (null: nothing).
void PjlPutDescriptionText(PjlOutput& out, std::uint64_t textLink);
// A signed decimal number.
void PjlPutNumber(PjlOutput& out, std::int32_t number);

// The option's prefix, the value text and the option's suffix, each only when present;
// no separator of its own. `commands` is the node's OptionCommands link (0: none).
void PjlPutCommand(std::uint64_t commands, std::string_view text, PjlOutput& out, PjlText kind);

// The number of bytes of `text` (at most `limit`) that hold whole characters of the
// system code page: a lead byte whose trail byte would fall beyond the limit, or beyond
// the text, is left out.
std::size_t PjlWholeCharacterLength(std::string_view text, std::size_t limit);

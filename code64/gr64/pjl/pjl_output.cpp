/*
 * Appends pieces of PJL text to an output that either counts or writes. The other put functions
 * end in PjlPut, which alone touches the buffer and advances the position, so both passes count
 * alike. Replacements swap one byte for one byte and never change a length.
 */
#include "pjl/pjl_output.h"

#include "windows.h"

#include <cstdio>
#include <cstring>
#include <string>

void PjlPut(PjlOutput& out, std::string_view text, PjlText kind) {
  if (text.empty()) return;
  if (out.buffer) {
    // While there is no overflow the position never exceeds the size, so the subtraction cannot
    // wrap. Once set, the flag also blocks later pieces that would fit, though the position keeps
    // advancing.
    if (out.overflow || text.size() > out.size - out.position) {
      out.overflow = true;
    } else {
      char* at = out.buffer + out.position;
      std::memcpy(at, text.data(), text.size());
      if (kind == PjlText::Value)
        for (std::size_t i = 0; i < text.size(); ++i)
          if (PjlIsControlByte(static_cast<unsigned char>(at[i]))) at[i] = ' ';
    }
  }
  out.position += static_cast<std::uint32_t>(text.size());
}

void PjlPutDescriptionText(PjlOutput& out, std::uint64_t textLink) {
  if (const char* text = DescText(textLink)) PjlPut(out, text);
}

void PjlPutNumber(PjlOutput& out, std::int32_t number) {
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", number);
  PjlPut(out, std::string_view(digits, static_cast<std::size_t>(n)));
}

void PjlPutCommand(std::uint64_t commands, std::string_view text, PjlOutput& out, PjlText kind) {
  const OptionCommands* pair = DescLink<OptionCommands>(commands);
  const char* before = pair ? DescText(pair->first) : nullptr;
  if (before) PjlPut(out, before);
  // A value the command puts between quotation marks must not end the PJL string early
  // (a watermark text may hold one): it becomes an apostrophe.
  const std::size_t opened = before ? std::strlen(before) : 0;
  if (kind == PjlText::Value && opened && before[opened - 1] == '"' && text.find('"') != std::string_view::npos) {
    std::string quoted(text);
    for (char& c : quoted)
      if (c == '"') c = '\'';
    PjlPut(out, quoted, kind);
  } else {
    PjlPut(out, text, kind);
  }
  if (pair) PjlPutDescriptionText(out, pair->second);
}

// Must start at a character boundary, since a trail byte can look like a lead byte. Two
// double-byte characters with a limit of 3 give 2.
std::size_t PjlWholeCharacterLength(std::string_view text, std::size_t limit) {
  const std::size_t end = text.size() < limit ? text.size() : limit;
  const UINT codePage = GetACP();
  std::size_t taken = 0;
  while (taken < end) {
    const std::size_t width = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[taken])) ? 2 : 1;
    if (taken + width > end) break;
    taken += width;
  }
  return taken;
}

/*
 * Converts text one UTF-16 unit at a time, so the halves of a surrogate pair are converted
 * separately; no terminator is written after the result.
 */
#include "text/text_convert.h"

#include "engine/winddi.h"

std::uint32_t TxtWideToAnsi(char* dest, const WCHAR* source, std::uint32_t sourceBytes, std::uint32_t) {
  if (!dest || !source) return 0;
  std::uint32_t written = 0;
  for (std::uint32_t i = 0; i < sourceBytes / sizeof(WCHAR); ++i) {
    WCHAR c = source[i];
    if (c <= 0x80) {
      dest[written++] = static_cast<char>(c);
      continue;
    }
    ULONG bytes = 0;
    EngUnicodeToMultiByteN(dest + written, 2, &bytes, &c, sizeof(WCHAR));
    written += bytes;
  }
  return written;
}

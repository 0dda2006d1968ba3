// Text between the system code page and UTF-16, in the buffers the driver's records give.
#pragma once
#include "base/wintypes.h"

#include <cstdint>

// System code page -> UTF-16 into at most `count` units, always terminated (count below
// 1: the text's length + 1). Returns the buffer.
WCHAR* ResAnsiToWide(WCHAR* buffer, const char* text, std::int32_t count);
// UTF-16 -> system code page within `count` bytes, the buffer zero-filled first (count
// of 0 or less: the text's length + 1). A text that needs all count bytes is left
// without a terminating zero; a double-byte character is never split. Returns the buffer.
char* ResWideToAnsi(char* buffer, const WCHAR* text, std::int32_t count);

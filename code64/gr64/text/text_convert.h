// UTF-16 to the system's ANSI code page, as the library sends names and texts.
#pragma once

#include "windows.h"

#include <cstdint>

inline constexpr std::uint32_t kTextModeAnsi = 0x80;

// Writes the conversion of `sourceBytes` bytes of UTF-16 (no terminator) and returns the
// bytes written: codes up to U+0080 as their own byte, every other one converted alone
// into at most two bytes. The caller sizes the destination for two bytes a character.
std::uint32_t TxtWideToAnsi(char* dest, const WCHAR* source, std::uint32_t sourceBytes, std::uint32_t mode);

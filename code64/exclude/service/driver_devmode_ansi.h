// A printer's whole device mode handed to an outside application in the ANSI layout:
// the wide record that the settings API's device-mode call builds, with the two name
// fields narrowed, so every field after dmDeviceName moves 32 bytes forward and every
// field after dmFormName 64.
#pragma once
#include "windows.h"
#include "winspool.h"

#include <cstddef>
#include <cstdint>

// Bytes of the wide record and of its ANSI form (the private part follows the public one
// unchanged).
inline constexpr std::size_t kWideDevmodeBytes = 1236;
inline constexpr std::size_t kAnsiDevmodeBytes = kWideDevmodeBytes - 64;
static_assert(sizeof(DEVMODEW) - sizeof(DEVMODEA) == 64);

// ExcQueryDriverDevmode's only flag: the record rebuilt from the defaults and the stored
// settings.
inline constexpr std::int32_t kExcDevmodeReset = 1;

// Lays out `wide` (`wideBytes` of it are valid) in `ansi` (kAnsiDevmodeBytes, zeroed
// first): dmSpecVersion to dmCollate, the form name in the system code page, dmLogPixels
// to the end of the private part as dmSize and dmDriverExtra say (never more than either
// buffer holds), dmSize 64 less, and dmDeviceName the printer name cut to 31 bytes at a
// character boundary.
void ExcLayOutAnsiDevmode(const std::uint8_t* wide, std::size_t wideBytes, const char* printerName,
                          std::uint8_t* ansi);

// The printer's device mode as a DEVMODEA: *length := kAnsiDevmodeBytes; 1 when the
// buffer is null or smaller (also the size query, whatever the flags); -1 for flags
// other than kExcDevmodeReset, a printer that cannot be opened, no context or no memory,
// or a failed rebuild; else 0 with the record written.
std::int32_t ExcQueryDriverDevmode(const char* printerName, std::int32_t flags, std::int32_t size, void* buffer,
                                 std::int32_t* length);

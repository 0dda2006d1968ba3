// DrvDeviceCapabilities: one DC_* index at a time. The fixed indexes answer from the
// model's constants and the printer's stored data without a context; the others from a
// capabilities context with the caller's device mode merged in, parked in the context
// cache afterwards so that the next query of a burst finds it.
#pragma once
#include "zunt/context/driver_context.h"

#include "windows.h"

#include <cstdint>

inline constexpr DWORD kCapUnsupported = 0xFFFFFFFFu;

// The printer's stored device mode (PRINTER_INFO_2), at most 1236 bytes and at most its
// own dmSize + dmDriverExtra, into a zero-filled record; false when it has none.
bool UiGetPrinterDevmode(HANDLE hPrinter, DevmodeRecord* out);

// DC_DUPLEX: -1 without the "Duplex" printer data; 1 with a duplex unit or the default
// lock bit 0x20; else 0.
DWORD UiCapDuplex(HANDLE hPrinter);
// DC_COLORDEVICE from the colour lock bits and the stored device mode; -1 without one.
DWORD UiCapColorDevice(HANDLE hPrinter);
// DC_NUP: pages per sheet into `out` (DWORDs, may be null). Unlocked N-up: all five rows,
// 5. Locked: the rows of kind 0 and of the stored device mode's N-up kind; the number
// of entries (the same with or without `out`), 0 without a stored device mode.
DWORD UiCapNup(HANDLE hPrinter, std::uint8_t defaultLockBits, DWORD* out);
// DC_MEDIAREADY: the papers loaded in the trays, each once, as 64-character names.
DWORD UiCapMediaReady(DriverContext* ctx, WCHAR* out);
// DC_PRINTRATE, DC_PRINTRATEPPM: "PPM" of the driver's section of the model INI (0).
DWORD UiReadModelPpm(HANDLE hPrinter);

// The bidirectional device query: the printer itself says, through the maker's library
// tv4man64.dll in the driver directory, which trays it has and what they hold, which
// options are installed, its memory and its system and emulation versions. The answers
// become the device items of the context's record; a full query that succeeds stores them
// in printer data (or, for a caller that may not write printer data, in the
// device-information cache) and marks "BidiFlag" and "BidiFunc".
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// Query flags: bit 0 shows the progress window, bit 1 asks for the device data alone,
// bit 2 asks for no window, bit 3 lets a 9x system load the 32-bit library (never here).
inline constexpr std::uint32_t kBidiShowProgress = 1;
inline constexpr std::uint32_t kBidiDeviceDataOnly = 2;
inline constexpr std::uint32_t kBidiNoWindow = 4;
inline constexpr std::uint32_t kBidiLegacyLibrary = 8;

// The window a query shows while the device answers, given by the interface library;
// without one (or with a query that shows none) nothing is shown.
struct BidiProgressWindow {
    void* (*open)(DriverContext* ctx, void* owner);
    void (*close)(void* window);
};

// The full query. TRUE also when the query is switched off or a print-server connection
// is in force; FALSE when the device could not be asked or its answer could not be held
// (the device items then as before, the system and emulation versions emptied).
BOOL QueryDeviceInformation(DriverContext* ctx, void* window, std::uint32_t flags,
                            const BidiProgressWindow* progress = nullptr);
// The device-data-only query (system and emulation versions): the device-information
// flag, the printer-data marks and the cache stay as they are.
BOOL BidiQueryDeviceDataWith(DriverContext* ctx, void* window, const BidiProgressWindow* progress);
// The silent full query of the device-mode core and the settings service (no window).
std::int32_t BidiQueryDeviceQuietly(DriverContext* ctx);

// The system error of the last step that failed on this thread's last query (opening the
// device, its model name, the channel, a request); 0 when none did.
std::uint32_t BidiLastQueryError();

// The interface of the maker's bidirectional library tv4man64.dll in the driver
// directory: it asks a printer over the spooler's bidirectional channel. Its one entry,
// TavikInitializeBidiApiV2W, fills a table of operations; the driver never writes the
// table itself.
#pragma once
#include "base/wintypes.h"

#include <cstddef>
#include <cstdint>

inline constexpr char kBidiInitializeEntry[] = "TavikInitializeBidiApiV2W";
inline constexpr std::uint32_t kBidiModelNameCapacity = 33;  // UTF-16 units with the terminator
// Channel modes: the device data alone, every class.
inline constexpr std::uint32_t kBidiChannelDeviceData = 0x104;
inline constexpr std::uint32_t kBidiChannelFull = 0x2011C;
// A start or prepare that fails with this last error has already been done: success.
inline constexpr std::uint32_t kBidiAlreadyStarted = 102;  // ERROR_SEM_IS_SET

// Request classes.
inline constexpr std::uint32_t kBidiClassTrays = 1;
inline constexpr std::uint32_t kBidiClassOptions = 2;
inline constexpr std::uint32_t kBidiClassSystemVersion = 8;
inline constexpr std::uint32_t kBidiClassMemory = 11;
inline constexpr std::uint32_t kBidiClassDetails = 15;
inline constexpr std::uint32_t kBidiClassTrayPaper = 20;
inline constexpr std::uint32_t kBidiClassTrayMedia = 21;
inline constexpr std::uint32_t kBidiClassTrayAttributes = 23;
// Sub ids of class 15.
inline constexpr std::uint32_t kBidiDetailEmulationVersion = 2;
inline constexpr std::uint32_t kBidiDetailMemoryType = 258;
inline constexpr std::uint32_t kBidiDetailOther = 259;

extern "C" {
struct BidiApiTable {
    std::uint8_t header[8];
    BOOL (*BidiOpen)(const WCHAR* printerName, void** handle, BOOL* answers);
    void (*BidiClose)(void* handle);
    BOOL (*BidiStartChannel)(void* handle, void** channel, std::uint32_t mode, std::uintptr_t* reserved);
    BOOL (*BidiPrepareRequest)(void* handle, void** channel, std::uint16_t requestClass, std::uint32_t one);
    BOOL (*BidiGetModelName)(void* handle, std::uint32_t zero, WCHAR* buffer, std::uint32_t capacity);
    void* reserved6;
    // The number of 32-bit entries written (for text: non-zero when text was written);
    // -1 or 0 when nothing was. A null buffer of size 0 asks for the size needed.
    std::int32_t (*BidiQuery)(void* channel, std::uint32_t requestClass, void* buffer, std::uint32_t size,
                              std::uint32_t* needed);
    BOOL (*BidiQueryEx)(void* channel, std::uint16_t requestClass, std::uint32_t sub, void* buffer,
                        std::uint32_t size, std::uint32_t* needed);
};
using BidiInitializeProc = BOOL (*)(BidiApiTable* table);
}

static_assert(sizeof(BidiApiTable) == 72);
static_assert(offsetof(BidiApiTable, BidiOpen) == 8);
static_assert(offsetof(BidiApiTable, BidiQuery) == 56);
static_assert(offsetof(BidiApiTable, BidiQueryEx) == 64);

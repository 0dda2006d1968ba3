// The maker's print-server configuration library QLBIDISS.dll in the system directory, as
// the driver calls it: fifteen entries looked up by name, each answering 0 on success
// (QLGetServerType answers the server type in its low byte). Narrow texts are in the
// system code page.
#pragma once
#include "base/wintypes.h"
#include "system/system.h"

#include <cstdint>

inline constexpr char16_t kPrintServerLibrary[] = u"QLBIDISS.dll";

// Server types of QLGetServerType.
inline constexpr std::uint8_t kServerOffersConfiguration = 17;
inline constexpr std::uint8_t kServerOffersDevmode = 18;  // as 17, and the device mode too
inline constexpr std::uint8_t kServerClearsOnly = 19;     // cleared as 17, nothing fetched

// Buffer sizes the driver hands the library.
inline constexpr std::uint32_t kServerPrinterNameChars = 260;
inline constexpr std::uint32_t kServerInformationBytes = 512;
inline constexpr std::uint32_t kServerConnectionBytes = 514;

using QLGetServerTypeFn = std::int32_t (*)(const WCHAR* printer, std::uint32_t nameBytes, std::uint32_t infoBytes,
                                           WCHAR* serverPrinter, BYTE* serverInformation);
using QLSaveInformationClearFn = std::int32_t (*)(const WCHAR* printer, std::uint32_t type);
using QLPrintConfigConnectExFn = std::int32_t (*)(std::uint32_t type, void** connection, BYTE* connectionInformation,
                                                  BYTE* serverInformation, std::uint32_t* unused);
using QLClientOSTypeFn = std::int32_t (*)(void* connection, std::uint32_t type, OSVERSIONINFOW* version);
using QLRegFileGetSizeFn = std::int32_t (*)(void* connection, std::uint32_t type, const char* source,
                                            std::uint8_t flag, const char* serverPrinter, std::uint32_t* size);
using QLGetDataFileFn = std::int32_t (*)(void* connection, std::uint32_t type, const char* source,
                                         const char* destination, void* reserved1, void* reserved2,
                                         std::uint32_t size);
using QLGetPrinterDataSizeFn = std::int32_t (*)(void* connection, std::uint32_t type, const char* serverPrinter,
                                                const char* key, const char* value, std::uint32_t* size);
using QLGetPrinterDataFn = std::int32_t (*)(void* connection, std::uint32_t type, const char* serverPrinter,
                                            const char* key, const char* value, std::uint32_t size, void* buffer);
using QLDevmodeSizeFn = std::int32_t (*)(void* connection, std::uint32_t type, const char* serverPrinter,
                                         std::uint32_t* size);
using QLDevmodeFn = std::int32_t (*)(void* connection, std::uint32_t type, const char* serverPrinter,
                                     std::uint32_t size, void* buffer);
using QLSetDevmodeFn = std::int32_t (*)(std::uint32_t type, const WCHAR* printer, const WCHAR* library,
                                        const WCHAR* entry, std::uint32_t reserved1, std::uint32_t reserved2);
using QLPrintConfigDisConnectFn = std::int32_t (*)(void* connection, BYTE* connectionInformation,
                                                   std::uint32_t type);
// Present in the library but never called by the driver.
using QLUnusedFn = std::int32_t (*)();

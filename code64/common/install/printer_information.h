// The printer information a fresh installation takes from the model INI into the settings
// INI: the default free sizes and stamps (when the settings INI is new or of another major
// settings version), the model's language keys, "TAVIKINFO", and the free sizes of the
// model's package default file.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

// The record of module event 15 (the colour-matching module answers it).
inline constexpr std::uint32_t kInstEventPrinterInfoCopied = 15;
struct PrinterInfoCopyRecord {
    const WCHAR* source;     // the model INI
    const WCHAR* target;     // the settings INI written
    std::int32_t upToDate;   // 1: the target was up to date; 0: freshly copied
};

// The free-size and stamp keys copied, in their order (member keys of these items).
inline constexpr std::uint16_t kInstFreeSizeItems[] = {915, 916, 917, 918, 919};
inline constexpr std::uint16_t kInstStampItems[] = {117, 935, 936, 937, 938, 939, 940, 941, 942, 943,
                                                    944, 118, 945, 946, 947, 948, 949, 950, 951, 952,
                                                    929, 930, 931, 932, 933, 1081, 1098};

// With `versionOnly` only "ZstVersion" of the language section goes over; otherwise the
// user lists (when needed), the printer information and the package default file's free
// sizes. The target is the context's settings INI for selector 1, else the model's
// settings INI name in the machine data folder. 1, or 0 when a path is missing.
int InstCopyPrinterInformationEx(HANDLE hPrinter, std::int32_t versionOnly, DriverContext* ctx,
                                 std::int32_t selector);
int InstCopyPrinterInformation(HANDLE hPrinter, std::int32_t versionOnly, DriverContext* ctx);

// Quick tests of public device-mode values against their options (with the fallbacks
// used when no option governs the field), and the paper-code and list-index helpers.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

bool DmIsValidDefaultSource(DriverContext* ctx, std::int32_t value);
bool DmIsValidOrientation(DriverContext* ctx, std::int32_t value);
bool DmIsValidPaperSize(DriverContext* ctx, std::int32_t value);
bool DmIsValidFormName(DriverContext* ctx, std::int32_t value);
bool DmIsValidPrintQuality(DriverContext* ctx, std::int32_t value);
bool DmIsValidDuplex(DriverContext* ctx, std::int32_t value);
bool DmIsValidColor(DriverContext* ctx, std::int32_t value);
bool DmIsValidTTOption(DriverContext* ctx, std::int32_t value);
bool DmIsValidICMMethod(DriverContext* ctx, std::int32_t value);
bool DmIsValidICMIntent(DriverContext* ctx, std::int32_t value);
bool DmIsValidMediaType(DriverContext* ctx, std::int32_t value);
bool DmIsValidDitherType(DriverContext* ctx, std::int32_t value);
// The public length and width of a paper (0.1 mm): only positive extents are sizes.
bool DmIsValidPaperExtent(std::int32_t value);

// Fallbacks: 1-15 or a supported value of dmDefaultSource; a supported dmPrintQuality;
// the DMRES codes -4 to -1; 1-118 or a supported dmPaperSize.
bool DmIsKnownDefaultSource(std::int32_t value);
bool DmIsKnownPrintQuality(std::int32_t value);
bool DmIsStandardResolution(std::int32_t value);
bool DmIsKnownPaperSize(std::int32_t value);

// Paper codes: the free sizes 384-393 and the custom sizes 256 and 448; 1024 is the
// output paper "same as the input".
bool ItmIsUserPaperCode(std::uint32_t value, DriverContext* ctx);
bool ItmIsSameAsOriginal(std::uint32_t value, DriverContext* ctx);
bool ItmIsCustomPaperCode(std::uint32_t value, DriverContext* ctx);

// List indexes; -1 when the setting selects no entry.
std::int32_t ItmGetPaperFreeSizeIndex(DriverContext* ctx);
std::int32_t ItmGetOutputFreeSizeIndex(DriverContext* ctx);
std::int32_t ItmGetStampIndex(DriverContext* ctx);
std::int32_t ItmGetUserQualityIndex(DriverContext* ctx);

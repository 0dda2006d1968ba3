// The device-capability lists: what the printer offers, as the printer description's
// options and the current rules allow it, in the forms DrvDeviceCapabilities and the
// settings service hand out (DMBIN and DMPAPER codes, names, sizes in 0.1 mm,
// resolutions), and the custom-paper extents of the model.
//
// A list operation takes an output array that may be null (then it only counts), writes
// one entry per offered value in the option's value order and returns the number of
// entries; -1 when there is no suitable option, when a value lacks the table entry it
// needs, or when no value qualifies. Values the rules exclude are left out unless a
// feature module asks for all of them.
#pragma once
#include "zunt/context/driver_context.h"
#include "zunt/model/model_tables.h"

#include <cstdint>

// Module events: a module that sets the 64-bit slot to non-zero makes the bins (33) or
// the resolutions (30) list the values the rules exclude as well.
inline constexpr std::uint32_t kEventListAllBins = 33;
inline constexpr std::uint32_t kEventListAllResolutions = 30;

// Characters per name the device-capabilities worker asks for.
inline constexpr std::int32_t kCapBinNameChars = 24;
inline constexpr std::int32_t kCapPaperNameChars = 64;

// DC_BINS: DMBIN codes of the default-source option's offered values.
std::int32_t CapGetBins(DriverContext* ctx, std::uint16_t* out);
// DC_BINNAMES: the values' strings, each in a zero-filled slot of `charsPerName`.
std::int32_t CapGetBinNames(DriverContext* ctx, WCHAR* names, std::int32_t charsPerName);

// Item 8 reads the description's paper option (PickPage; excluded values left out); any
// other item its active option node (PickOne; every value).
// DC_PAPERS: DMPAPER codes.
std::int32_t CapGetPapers(DriverContext* ctx, std::uint16_t* out, std::uint16_t item);
// DC_PAPERNAMES: a free size's own list name, any other paper its string.
std::int32_t CapGetPaperNames(DriverContext* ctx, WCHAR* names, std::int32_t charsPerName, std::uint16_t item);
// DC_PAPERSIZE: width and length in 0.1 mm (free and custom sizes from the free-size
// cache, other papers from the description's entry). POINTL has the layout of the
// POINT array the caller hands in.
std::int32_t CapGetPaperSizes(DriverContext* ctx, POINTL* out, std::uint16_t item);

// DC_ORIENTATION: the model's landscape angle (90).
std::int32_t CapGetOrientationAngle(const DriverContext* ctx);

// The model's custom-paper limits in 1/1200 inch. A null context reads the template's.
std::int32_t CapGetMinWidth(const DriverContext* ctx);
std::int32_t CapGetMinLength(const DriverContext* ctx);
std::int32_t CapGetMaxWidth(const DriverContext* ctx);
std::int32_t CapGetMaxLength(const DriverContext* ctx);
// min := {width, length}, max := {width, length}; either may be null.
void CapGetCustomLimits(const DriverContext* ctx, std::int32_t* min, std::int32_t* max);
// DC_MINEXTENT (which 4) or DC_MAXEXTENT (any other): width and length in 0.1 mm, held
// within the free-size limits in 0.1 mm and at most 32,767 each (the largest value the
// signed 16-bit halves hold). out[0] := width, out[1] := length when given; the answer
// is (length << 16) | width.
std::int32_t CapGetExtentCore(const DriverContext* ctx, std::int16_t* out, std::int32_t which);
std::int32_t CapGetExtent(const DriverContext* ctx, std::int16_t* out, std::int32_t which);

// DC_ENUMRESOLUTIONS. Mode 0: pairs of 32-bit x, y dpi; mode 1: resolution codes
// (32-bit entries). The answer is the number of entries; with no option, a failure or
// nothing offered one pair of the model's default resolution (600, 600) and 1, in
// either mode.
std::int32_t CapListResolutions(DriverContext* ctx, std::int32_t* out, std::int32_t mode);
// Mode 0, or mode 1 in the service library.
std::int32_t CapGetResolutions(DriverContext* ctx, std::int32_t* out);

// The combined-resolution option lists square rows only, one pair per run of rows with
// the same x resolution: Take answers whether a row gives a pair.
class CapSquareRunFilter {
public:
    bool Take(const ResolutionRow& row);

private:
    std::uint16_t lastSquareX_ = 0;
};

// Bit n of the value's low byte.
int CapTestBit(std::uint32_t value, int n);
// A duplex unit is installed: item 10014 zdmSourceOptionTypeDuplex is non-zero.
int CapHasDuplex(DriverContext* ctx);
// DC_COLORDEVICE of a stored device mode: 0 on a machine without colour, 0 when the
// colour lock (bit 0 of the lock bits) holds the record at monochrome, else 1.
int CapIsColorDevice(std::uint32_t lockBits, const DevmodeRecord* record);

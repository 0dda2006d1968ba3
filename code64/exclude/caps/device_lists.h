// The device-capability lists of the printer (bins, papers and their names and sizes,
// resolutions, duplex unit) in the shapes the capability handlers ask for: the core's
// lists, with the sizes as plain {width, length} pairs.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {

std::int32_t ApiDeviceBins(DriverContext* ctx, std::uint16_t* out);
std::int32_t ApiDeviceBinNames(DriverContext* ctx, WCHAR* names, std::int32_t charsPerName);
std::int32_t ApiDevicePapers(DriverContext* ctx, std::uint16_t* out, std::uint16_t item);
std::int32_t ApiDevicePaperNames(DriverContext* ctx, WCHAR* names, std::int32_t charsPerName, std::uint16_t item);
// Sizes in 0.1 mm as {i32 width, i32 length}.
std::int32_t ApiDevicePaperSizes(DriverContext* ctx, std::int32_t* out, std::uint16_t item);
std::int32_t ApiDeviceResolutions(DriverContext* ctx, std::int32_t* out);
// {i16 width, i16 length} in 0.1 mm of the largest (5) or smallest (4) custom paper.
std::int32_t ApiDeviceExtent(DriverContext* ctx, std::int16_t* out, std::int32_t which);
// Custom paper limits in 1/1200 inch: min width, min length, max width, max length.
bool ApiDeviceCustomLimits(DriverContext* ctx, std::int32_t limits[4]);
std::int32_t ApiDeviceOrientationAngle(DriverContext* ctx);
int ApiDeviceHasDuplex(DriverContext* ctx);

}  // namespace zunt::api

/*
 * Reshapes the core's printer capability queries for the capability handlers. Most calls go
 * straight through, so counts, failure codes and the treatment of a null buffer are the core's
 * own. Only two do more: the custom limits are gathered from four separate calls, and the paper
 * sizes are unpacked from POINTL records into a flat list of numbers.
 */
#include "caps/device_lists.h"

#include "caps/device_caps.h"

#include <vector>

namespace zunt::api {

std::int32_t ApiDeviceBins(DriverContext* ctx, std::uint16_t* out) { return CapGetBins(ctx, out); }
std::int32_t ApiDeviceBinNames(DriverContext* ctx, WCHAR* names, std::int32_t charsPerName) {
    return CapGetBinNames(ctx, names, charsPerName);
}
std::int32_t ApiDevicePapers(DriverContext* ctx, std::uint16_t* out, std::uint16_t item) {
    return CapGetPapers(ctx, out, item);
}
std::int32_t ApiDevicePaperNames(DriverContext* ctx, WCHAR* names, std::int32_t charsPerName, std::uint16_t item) {
    return CapGetPaperNames(ctx, names, charsPerName, item);
}
std::int32_t ApiDevicePaperSizes(DriverContext* ctx, std::int32_t* out, std::uint16_t item) {
    if (!out) return CapGetPaperSizes(ctx, nullptr, item);
    // The count sizes the temporary array; zero or a negative answer goes back as it is, with out
    // untouched.
    const std::int32_t n = CapGetPaperSizes(ctx, nullptr, item);
    if (n <= 0) return n;
    std::vector<POINTL> sizes(static_cast<std::size_t>(n));
    const std::int32_t got = CapGetPaperSizes(ctx, sizes.data(), item);
    // A second answer that differs from the first fails before anything reaches out.
    if (got != n) return -1;
    for (std::int32_t i = 0; i < n; ++i) {
        // Paper 1 lands in out[2] and out[3], so out needs room for 2 * n values.
        out[2 * i] = sizes[static_cast<std::size_t>(i)].x;
        out[2 * i + 1] = sizes[static_cast<std::size_t>(i)].y;
    }
    return n;
}
std::int32_t ApiDeviceResolutions(DriverContext* ctx, std::int32_t* out) { return CapListResolutions(ctx, out, 1); }
std::int32_t ApiDeviceExtent(DriverContext* ctx, std::int16_t* out, std::int32_t which) {
    return CapGetExtent(ctx, out, which);
}
bool ApiDeviceCustomLimits(DriverContext* ctx, std::int32_t limits[4]) {
    limits[0] = CapGetMinWidth(ctx);
    limits[1] = CapGetMinLength(ctx);
    limits[2] = CapGetMaxWidth(ctx);
    limits[3] = CapGetMaxLength(ctx);
    return true;
}
std::int32_t ApiDeviceOrientationAngle(DriverContext* ctx) { return CapGetOrientationAngle(ctx); }
int ApiDeviceHasDuplex(DriverContext* ctx) { return CapHasDuplex(ctx) ? 1 : 0; }

}  // namespace zunt::api

// The rows of the settings API's status items and capabilities: which ids exist, at
// which structure version, which item gates a change, and the handlers that read and
// write them.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::api {

using StatusSetHandler = std::int32_t (*)(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t* changed,
                                          std::int32_t mode);
using StatusGetHandler = std::int32_t (*)(DriverContext* ctx, std::uint32_t id, void* record,
                                          std::uint32_t callerVersion);
using CapsHandler = std::int32_t (*)(DriverContext* ctx, std::uint32_t id, void* buffer);

struct StatusRow {
    std::uint32_t id;
    std::uint32_t enabled;
    std::uint32_t version;  // structure version of the record the handlers use
    std::uint16_t primary;  // item whose option rules gate a change; 0 none
    CapsHandler caps;
    StatusSetHandler set;
    StatusSetHandler verify;
    StatusGetHandler get;
    std::uint16_t related[8];  // items whose change marks the status changed; 0 ends
};

// The row within the current version's ranges, or null.
const StatusRow* ApiFindStatusRow(std::uint32_t id);
const StatusRow* ApiFindCapsRow(std::uint32_t id);

// Constant bitmaps of the ids the model can offer at all.
bool ApiModelHasStatus(std::uint32_t id);
bool ApiModelHasCaps(std::uint32_t id);

struct FunctionSelectRow {
    std::uint32_t status;
    std::uint16_t item;
    std::uint32_t flags;
};
// The function-select item of a status (0 when it has none).
std::uint16_t ApiFindFunctionSelect(std::uint32_t status, const FunctionSelectRow** row = nullptr);

// Process-wide supported-id bitmaps (rebuilt at every enable at the offered version).
void ApiBuildSupportedBitmaps();
// kind 1 status, 0 capability (0x30000 always).
bool ApiIsIdSupported(int kind, std::uint32_t id);
// Size of the bitmaps handed to callers at the current version (32 or 64).
std::int32_t ApiBitmapSize();
std::int32_t ApiGetSupportedStatusBitmap(std::uint8_t* buffer);

inline void ApiSetBit(std::uint8_t* bitmap, std::uint32_t id) {
    if (id >= 1 && id <= 512) bitmap[(id - 1) / 8] |= static_cast<std::uint8_t>(0x80u >> ((id - 1) % 8));
}
inline void ApiClearBit(std::uint8_t* bitmap, std::uint32_t id) {
    if (id >= 1 && id <= 512) bitmap[(id - 1) / 8] &= static_cast<std::uint8_t>(~(0x80u >> ((id - 1) % 8)));
}
inline bool ApiHasBit(const std::uint8_t* bitmap, std::uint32_t id) {
    return id >= 1 && id <= 512 && (bitmap[(id - 1) / 8] & (0x80u >> ((id - 1) % 8)));
}

}  // namespace zunt::api

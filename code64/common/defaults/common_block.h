// The common finishing block of the private part: a model-independent request that
// another program writes into a device mode (duplex, sorting, punching, stapling, output
// tray, resolution, print area, scaling, N-up, output paper size, reset, device query)
// and the capability record that tells it what this printer offers. The request and the
// capabilities use small codes of their own; this unit translates a request into the
// model's items. Only the interface library applies requests.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The request (zdmZcomMember). A choice byte of 0 leaves its setting alone.
struct CommonBlockRequest {
    std::uint8_t command;     // 2 reset, 3 query the device, 4 reset + reload + query
    std::uint8_t present;     // the request is honoured only when 1
    std::uint8_t duplex;
    std::uint8_t sort;
    std::uint8_t punch;
    std::uint8_t staple;
    std::uint8_t outputTray;
    std::uint8_t resolution;
    std::uint8_t printArea;
    std::uint8_t unused9;
    std::uint8_t scale[2];    // u16, little-endian
    std::uint8_t nup;
    std::uint8_t outPaperSize;
    std::uint8_t unused14[18];
};
static_assert(sizeof(CommonBlockRequest) == 32);
static_assert(offsetof(CommonBlockRequest, present) == 1);
static_assert(offsetof(CommonBlockRequest, duplex) == 2);
static_assert(offsetof(CommonBlockRequest, outputTray) == 6);
static_assert(offsetof(CommonBlockRequest, resolution) == 7);
static_assert(offsetof(CommonBlockRequest, scale) == 10);
static_assert(offsetof(CommonBlockRequest, nup) == 12);
static_assert(offsetof(CommonBlockRequest, outPaperSize) == 13);

// The capabilities (zdmZcomCaps): bits of the choices the printer offers.
struct CommonBlockCaps {
    std::uint8_t bytes[32];
};
static_assert(sizeof(CommonBlockCaps) == 32);

// The block at private offsets +56 to +128 (record bytes 276-348).
struct CommonBlock {
    char mark[8];                 // zdmZcomMark: "ZCOMMON" and a NUL
    std::uint8_t version;         // zdmZcomVersion: 5
    CommonBlockRequest request;   // zdmZcomMember
    CommonBlockCaps caps;         // zdmZcomCaps
};
static_assert(sizeof(CommonBlock) == 73);
static_assert(offsetof(CommonBlock, version) == 8);
static_assert(offsetof(CommonBlock, request) == 9);
static_assert(offsetof(CommonBlock, caps) == 41);

#pragma pack(pop)

// Private-part offset of the block and the versions of its mark.
inline constexpr std::size_t kCommonBlockAt = 56;
inline constexpr std::uint8_t kCommonBlockVersion = 5;

// Request commands.
inline constexpr std::uint8_t kCommonCommandReset = 2;
inline constexpr std::uint8_t kCommonCommandQuery = 3;
inline constexpr std::uint8_t kCommonCommandResetAndQuery = 4;

// The merge flag a request adds while it is applied.
inline constexpr std::int32_t kMergeFlagCommonRequest = 0x40000000;

// The items a request may set; position k is bit 1 << k of a change mask; ended by -1.
inline constexpr std::int16_t CommonItemList[] = {704, 38, 46, 53, 55, 56, 58, 61, 62, 63,
                                                  87, 89, 91, 92, 94, 119, 120, 121, 173, -1};

// Applies the request of `record` (a stored-section buffer: only its first 1236 bytes
// are read and written, the merge's working copy). The context's own record is the
// workspace: what the items' actions change outside the stored section stays there.
// Returns 1, or 0 when the device query fails, memory runs out or an argument is
// missing. The other libraries apply nothing and return 1.
int DmApplyCommonBlock(DriverContext* ctx, DevmodeRecord* record);
// Raw-sets an item of CommonItemList and returns its bit; 0 (nothing written) for any
// other item.
std::uint32_t DmSetCommonItem(DriverContext* ctx, std::uint16_t item, std::uint64_t value);
// The actions of the active option node of each item whose bit is in the mask, in list order.
void DmRunCommonItemActions(DriverContext* ctx, std::uint32_t mask);

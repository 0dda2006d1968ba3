/*
 * Holds the fixed tables that turn a status or capability id into its row of handlers, and the
 * bitmaps that say which ids are on offer. The find functions index the tables within the limits
 * that ApiGetLastStatusId and ApiGetLastCapsId report. ApiBuildSupportedBitmaps combines those
 * lookups with each row's enabled flag and the model's constant id ranges, then publishes both
 * maps under one lock. ApiIsIdSupported answers from the published maps, so a change in those
 * limits shows there only after the next build.
 */
#include "status/status_table.h"

#include "api/api_state.h"
#include "caps/caps_handlers.h"
#include "status/colour_status.h"
#include "status/document_status.h"
#include "status/finishing_status.h"
#include "status/layout_status.h"
#include "status/paper_status.h"
#include "status/print_method_status.h"
#include "status/service_record.h"
#include "status/single_value.h"
#include "status/user_status.h"
#include "status/watermark_status.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace zunt::api {
namespace {

// Status rows: ids 1-79 (row n - 1), then 257-269 (row n - 257 of the second run). Rows
// whose handlers are not built yet answer as rows without handlers.
const StatusRow kStatusRows[] = {
    {1, 1, 1, 0, nullptr, Status1Set, StatusVerifyAlways, Status1Get, {}},
    {2, 1, 1, 13, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {13}},
    {3, 1, 1, 54, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {54}},
    {4, 1, 1, 53, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {53}},
    {5, 1, 1, 15, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {15}},
    {6, 1, 1, 7, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {7}},
    {7, 1, 2, 8, nullptr, Status7Set, Status7Verify, Status7Get, {8, 10, 9}},
    {8, 1, 3, 46, nullptr, Status8Set, Status8Verify, Status8Get, {46}},
    {9, 1, 1, 12, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {12}},
    {10, 1, 3, 209, nullptr, Status10Set, Status10Verify, Status10Get, {209, 202, 207, 208, 204, 206, 205, 953}},
    {11, 1, 2, 55, nullptr, FinishingSet, FinishingVerify, FinishingGet, {55, 87, 89, 90}},
    {12, 1, 1, 65, nullptr, FinishingSet, FinishingVerify, FinishingGet, {65, 124, 125}},
    {13, 1, 1, 64, nullptr, FinishingSet, FinishingVerify, FinishingGet, {64, 122, 123}},
    {14, 1, 2, 56, nullptr, FinishingSet, FinishingVerify, FinishingGet, {56, 91, 92}},
    {15, 1, 1, 58, nullptr, FinishingSet, FinishingVerify, FinishingGet, {58, 94}},
    {16, 1, 3, 117, nullptr, Status16Set, StatusVerifyAlways, Status16Get, {}},
    {17, 1, 1, 60, nullptr, FinishingSet, FinishingVerify, FinishingGet, {60, 118}},
    {18, 1, 1, 67, nullptr, FinishingSet, FinishingVerify, FinishingGet, {67, 95}},
    {19, 1, 2, 61, nullptr, FinishingSet, FinishingVerify, FinishingGet, {61, 119, 388, 411}},
    {20, 1, 1, 63, nullptr, FinishingSet, FinishingVerify, FinishingGet, {63, 121}},
    {21, 1, 1, 62, nullptr, FinishingSet, FinishingVerify, FinishingGet, {62, 120}},
    {22, 1, 1, 183, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {183}},
    {23, 1, 1, 184, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {184}},
    {24, 1, 1, 187, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {187}},
    {25, 1, 1, 201, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {201}},
    {26, 1, 1, 202, nullptr, UserSet, UserVerify, UserGet, {202}},
    {27, 1, 1, 173, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {173}},
    {28, 1, 3, 194, nullptr, LayoutSet, LayoutVerify, LayoutGet, {194, 602, 679, 680}},
    {29, 1, 1, 215, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {215}},
    {30, 1, 1, 212, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {212}},
    {31, 1, 1, 211, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {211}},
    {32, 1, 1, 213, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {213}},
    {33, 1, 1, 217, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {217}},
    {34, 1, 1, 38, nullptr, Status34Set, StatusVerifyAlways, Status34Get, {38, 152}},
    {35, 1, 1, 144, nullptr, ColourSet, ColourVerify, ColourGet, {144, 145, 146, 147}},
    {36, 1, 1, 0, nullptr, nullptr, nullptr, nullptr, {}},
    {37, 0, 1, 0, nullptr, nullptr, nullptr, nullptr, {}},
    {38, 1, 1, 128, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {128}},
    {39, 1, 1, 134, nullptr, ColourSet, ColourVerify, ColourGet, {134}},
    {40, 1, 1, 138, nullptr, ColourSet, ColourVerify, ColourGet, {138}},
    {41, 1, 1, 139, nullptr, ColourSet, ColourVerify, ColourGet, {139}},
    {42, 1, 1, 140, nullptr, ColourSet, ColourVerify, ColourGet, {140}},
    {43, 1, 1, 141, nullptr, ColourSet, ColourVerify, ColourGet, {141, 142, 143}},
    {44, 0, 1, 0, nullptr, nullptr, nullptr, nullptr, {}},
    {45, 1, 1, 383, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {383}},
    {46, 1, 1, 163, nullptr, ColourSet, ColourVerify, ColourGet, {163}},
    {47, 1, 2, 100, nullptr, DocumentSet, DocumentVerify, DocumentGet, {100, 101, 102, 108, 110, 112, 103, 114}},
    {48, 1, 1, 193, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {193}},
    {49, 1, 1, 174, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {174}},
    {50, 1, 1, 0, nullptr, UserSet, UserVerify, UserGet, {}},
    {51, 1, 1, 78, nullptr, LayoutSet, LayoutVerify, LayoutGet, {78, 511}},
    {52, 1, 1, 530, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {530}},
    {53, 1, 1, 531, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {531}},
    {54, 1, 1, 10354, nullptr, nullptr, nullptr, UserGet, {10354, 10355}},
    {55, 1, 1, 79, nullptr, DocumentSet, DocumentVerify, DocumentGet, {79}},
    {56, 1, 2, 37, nullptr, UserSet, UserVerify, UserGet, {37}},
    {57, 1, 1, 601, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {601}},
    {58, 1, 1, 386, nullptr, LayoutSet, LayoutVerify, LayoutGet, {386, 403}},
    {59, 1, 1, 10354, nullptr, UserSet, UserVerify, UserGet, {10354, 10355, 1112, 1113}},
    {60, 1, 1, 10354, nullptr, UserSet, UserVerify, UserGet, {10354, 10355, 1114}},
    {61, 1, 1, 227, nullptr, UserSet, UserVerify, UserGet, {227}},
    {62, 1, 1, 197, nullptr, LayoutSet, LayoutVerify, LayoutGet, {197, 195}},
    {63, 1, 1, 0, nullptr, nullptr, nullptr, UserGet, {}},
    {64, 1, 1, 66, nullptr, LayoutSet, LayoutVerify, LayoutGet, {66, 126, 127}},
    {65, 1, 1, 70, nullptr, LayoutSet, LayoutVerify, LayoutGet, {70, 410, 408}},
    {66, 1, 1, 0, nullptr, LayoutSet, LayoutVerify, LayoutGet, {404, 405, 406, 407, 409}},
    {67, 1, 2, 69, nullptr, DocumentSet, DocumentVerify, DocumentGet, {69, 997, 998, 999, 1005, 1006, 1007, 1008}},
    {68, 1, 1, 537, nullptr, LayoutSet, LayoutVerify, LayoutGet, {537, 690}},
    {69, 1, 1, 80, nullptr, LayoutSet, LayoutVerify, LayoutGet, {80}},
    {70, 1, 1, 81, nullptr, LayoutSet, LayoutVerify, LayoutGet, {81, 82}},
    {71, 1, 1, 691, nullptr, LayoutSet, LayoutVerify, LayoutGet, {691, 692}},
    {72, 1, 1, 393, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {393}},
    {73, 1, 1, 539, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {539}},
    {74, 1, 1, 394, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {394}},
    {75, 1, 1, 10358, nullptr, nullptr, nullptr, SingleValueGet, {10358}},
    {76, 1, 1, 218, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {218}},
    {77, 1, 1, 219, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {219}},
    {78, 1, 1, 220, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {220}},
    {79, 1, 1, 543, nullptr, LayoutSet, LayoutVerify, LayoutGet, {543, 544, 545, 693, 694, 695, 696}},
    {257, 1, 1, 129, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {129}},
    {258, 1, 1, 176, nullptr, nullptr, nullptr, nullptr, {}},
    {259, 1, 1, 177, nullptr, nullptr, nullptr, nullptr, {}},
    {260, 1, 1, 178, nullptr, nullptr, nullptr, nullptr, {}},
    {261, 1, 1, 179, nullptr, nullptr, nullptr, nullptr, {}},
    {262, 1, 1, 0, nullptr, ColourSet, ColourVerify, ColourGet, {176, 177, 178, 179}},
    {263, 1, 1, 154, nullptr, nullptr, nullptr, nullptr, {154}},
    {264, 1, 1, 68, nullptr, ColourSet, ColourVerify, ColourGet, {68, 200}},
    {265, 1, 1, 130, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {130}},
    {266, 1, 1, 131, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {131}},
    {267, 1, 1, 132, nullptr, ColourSet, ColourVerify, ColourGet, {132}},
    {268, 1, 1, 196, nullptr, SingleValueSet, SingleValueVerify, SingleValueGet, {196}},
    {269, 1, 1, 133, nullptr, ColourSet, ColourVerify, ColourGet, {133}},
};
// Length of the first run, and so the index of id 257. The lookup computes positions instead of
// comparing ids, so no row may be dropped or moved: an id that is not offered keeps its place with
// enabled 0, as 37 and 44 do.
constexpr std::size_t kLowStatusRows = 79;
// 79 rows plus 13 for ids 257 to 269 make 92. The check catches a missing or extra row, but not
// two rows in the wrong order.
static_assert(sizeof kStatusRows / sizeof kStatusRows[0] == kLowStatusRows + 13);

// Capability rows: every enabled row is answered by the capability handlers; rows 58, 59
// and 68 are disabled. The feature items are those the dispatch tests (ids 8, 55, 61, 64,
// 65, 70, 72, 75, 126 and 262-269) and those the rows carry without a test.
constexpr std::uint16_t CapsFeature(std::uint32_t id) {
    // Several ids can share an item: 64, 262 and 263 all give 140, and 65, 264 and 265 all give
    // 141.
    switch (id) {
        case 8: return 15;
        case 55: return 144;
        case 61: return 134;
        case 64: return 140;
        case 65: return 141;
        case 70: return 163;
        case 72: return 193;
        case 75: return 78;
        case 126: return 543;
        case 262: case 263: return 140;
        case 264: case 265: return 141;
        case 266: case 267: return 177;
        case 268: case 269: return 178;
        case 76: return 388;
        case 77: return 1081;
        case 78: return 1098;
        case 79: return 103;
        case 80: return 530;
        case 81: return 531;
        case 82: return 10354;
        case 84: return 79;
        case 85: return 37;
        case 101: return 679;
        case 102: return 680;
        case 276: return 130;
        case 277: return 131;
        case 278: case 279: return 132;
        case 280: return 196;
        case 281: case 282: return 133;
        // An id without a case gets 0, which the row's primary field takes as no item.
        default: return 0;
    }
}

// Follows the index rule of the status table: low[id - 1] for 1 to 127 and high[id - 257] for 257
// to 282, hence 127 and 26 entries. Id 0x30000 lies far outside both runs and has a member of its
// own.
struct CapsRows {
    StatusRow low[127];
    StatusRow high[26];
    StatusRow extra;
    CapsRows() : low(), high(), extra() {
        for (std::uint32_t id = 1; id <= 127; ++id) {
            // The three disabled ids still get a row, so that the ids behind them stay at id - 1,
            // but its handler is null.
            const bool on = id != 58 && id != 59 && id != 68;
            low[id - 1] = StatusRow{id, on ? 1u : 0u, 1, CapsFeature(id), on ? CapsHandleById : nullptr,
                                    nullptr, nullptr, nullptr, {}};
        }
        // Id 273 gets an enabled row here like its neighbours; it is ApiModelHasCaps that keeps it
        // out of the bitmap.
        for (std::uint32_t id = 257; id <= 282; ++id)
            high[id - 257] = StatusRow{id, 1, 1, CapsFeature(id), CapsHandleById, nullptr, nullptr, nullptr, {}};
        extra = StatusRow{0x30000, 1, 1, 0, CapsHandleById, nullptr, nullptr, nullptr, {}};
    }
};
// Built by the first call. The language initialises a local static once even when several threads
// arrive together, and the rows are const afterwards, so pointers into them can be handed out
// without a lock.
const CapsRows& Caps() {
    static const CapsRows rows;
    return rows;
}

// Not interchangeable with the primary item of the status row: for 262 this table gives 176, while
// the row's primary is 0. The entries are not sorted by status, so the lookup has to scan them.
constexpr FunctionSelectRow kFunctionSelectTable[16] = {
    {11, 55, 0}, {12, 65, 3}, {13, 64, 2}, {14, 56, 0},  {15, 58, 0},  {17, 60, 0},  {18, 67, 0},  {19, 61, 0},
    {20, 63, 0}, {21, 62, 0}, {262, 176, 0}, {264, 68, 0}, {51, 78, 0}, {55, 79, 0}, {58, 386, 0}, {79, 543, 0}};

// The supported-id bitmaps, built under a lock so a reader never sees half of a build.
std::mutex gBitmapLock;
// One bit per id up to 512, in the layout of ApiSetBit: id 1 is 0x80 of byte 0, id 269 is 0x08 of
// byte 33. Both maps are zero until the first build, so before it no id counts as supported
// through its bit.
std::uint8_t gStatusBitmap[64];
std::uint8_t gCapsBitmap[64];

}  // namespace

// Within the two runs this leaves out 37, 44 and 263. The first two are disabled in the table as
// well, but 263 has an enabled row without handlers, so only this test keeps its bit clear.
bool ApiModelHasStatus(std::uint32_t id) {
    return (id >= 1 && id <= 36) || (id >= 38 && id <= 43) || (id >= 45 && id <= 79) || (id >= 257 && id <= 262) ||
           (id >= 264 && id <= 269);
}

// Within the two runs this leaves out 58, 59, 68 and 273. The first three repeat what the rows
// say; for 273 this is the only exclusion.
bool ApiModelHasCaps(std::uint32_t id) {
    return (id >= 1 && id <= 57) || (id >= 60 && id <= 67) || (id >= 69 && id <= 127) || (id >= 257 && id <= 272) ||
           (id >= 274 && id <= 282);
}

// Finding a row does not mean the id is usable. Disabled rows are returned too, and handlers can
// be null: 54, 63 and 75 have only a get handler, so callers must test what they are about to
// call.
const StatusRow* ApiFindStatusRow(std::uint32_t id) {
    const std::uint32_t low = ApiGetLastStatusId(0), high = ApiGetLastStatusId(1);
    // The second bound keeps the index inside the first run even if the reported last id is larger
    // than the table.
    if (id >= 1 && id <= low && id <= kLowStatusRows) return &kStatusRows[id - 1];
    // Equal limits mean there is no second run, and then no id from 257 up is found. Otherwise the
    // run follows the first one directly: id 262 is at 79 + 5 = 84.
    if (high != low && id >= 257 && id <= high && id <= 269) return &kStatusRows[kLowStatusRows + (id - 257)];
    return nullptr;
}

const StatusRow* ApiFindCapsRow(std::uint32_t id) {
    const std::uint32_t low = ApiGetLastCapsId(0), high = ApiGetLastCapsId(1);
    if (id >= 1 && id <= low && id <= 127) return &Caps().low[id - 1];
    if (high != low && id >= 257 && id <= high && id <= 282) return &Caps().high[id - 257];
    // Compared by id and outside the limits above, so this row is found at whatever last ids are
    // reported.
    if (id == Caps().extra.id) return &Caps().extra;
    return nullptr;
}

// Returns the item and, if asked, the whole entry. The entry pointer refers to the constant table,
// so the caller does not own it and it stays valid.
std::uint16_t ApiFindFunctionSelect(std::uint32_t status, const FunctionSelectRow** row) {
    for (const auto& r : kFunctionSelectTable)
        if (r.status == status) {
            if (row) *row = &r;
            return r.item;
        }
    // Cleared on a miss, so a caller that reuses its pointer does not keep the entry of an earlier
    // lookup.
    if (row) *row = nullptr;
    return 0;
}

// An id gets its bit only if all three agree: the lookup finds a row, the row is enabled, and the
// model has the id.
void ApiBuildSupportedBitmaps() {
    // Filled locally, so the lookups run without the lock and readers wait only for the two
    // copies.
    std::uint8_t status[64] = {}, caps[64] = {};
    // The loop runs straight through the gap from 128 to 256, where the lookup returns null. Id
    // 0x30000 is not covered, as the map has no bit for it.
    for (std::uint32_t id = 1; id <= 282; ++id) {
        const StatusRow* row = ApiFindCapsRow(id);
        if (row && row->enabled && ApiModelHasCaps(id)) ApiSetBit(caps, id);
    }
    for (std::uint32_t id = 1; id <= 269; ++id) {
        const StatusRow* row = ApiFindStatusRow(id);
        if (row && row->enabled && ApiModelHasStatus(id)) ApiSetBit(status, id);
    }
    // Both maps are replaced under a single lock, so they come from the same build.
    std::lock_guard lock(gBitmapLock);
    std::memcpy(gStatusBitmap, status, 64);
    std::memcpy(gCapsBitmap, caps, 64);
}

bool ApiIsIdSupported(int kind, std::uint32_t id) {
    // Must come before the range test, which would refuse this id. For status, kind 1, it is not
    // supported.
    if (kind == 0 && id == 0x30000) return true;
    if (id < 1 || id > 512) return false;
    std::lock_guard lock(gBitmapLock);
    // Any kind other than 1 reads the capability map. The lock covers one id, so two calls in a
    // row may see different builds.
    return ApiHasBit(kind == 1 ? gStatusBitmap : gCapsBitmap, id);
}

// 32 bytes hold ids 1 to 256, so below version 6 the run from 257 has no room in a caller's
// buffer.
std::int32_t ApiBitmapSize() { return ApiGetVersion() < 6 ? 32 : 64; }

std::int32_t ApiGetSupportedStatusBitmap(std::uint8_t* buffer) {
    const std::int32_t size = ApiBitmapSize();
    // A null buffer asks for the size only. Otherwise the caller must provide at least that many
    // bytes, because nothing here checks the length.
    if (!buffer) return size;
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    ApiForEachStatusId(ApiGetVersion(), [&](std::uint32_t id) {
        // The size test keeps the write inside the buffer: with 32 bytes id 256 is the last one
        // accepted, while id 257 would land in byte 32.
        if (id <= static_cast<std::uint32_t>(size) * 8 && ApiIsIdSupported(1, id)) ApiSetBit(buffer, id);
    });
    return size;
}

}  // namespace zunt::api

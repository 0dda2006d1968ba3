/*
 * Builds one flat record of capability answers and frees it again, both driven by the table
 * kFields. GatherAllCaps first fetches the bit field of supported statuses, then walks the table
 * in order and lets GatherField fetch each row that passes the status, version and dependency
 * tests. Answers land at byte offsets inside the record, and counted lists get their own heap
 * array whose pointer is stored there too. The record starts zeroed, so FreeAllCaps can release it
 * at any stage of filling. A row may depend only on an earlier row, because its test reads the
 * answer already stored in the record.
 */
#include "caps/all_caps.h"

#include "api/api_state.h"
#include "caps/caps_handlers.h"
#include "status/status_engine.h"
#include "status/status_table.h"

#include <cstdlib>
#include <cstring>

namespace zunt::api {
namespace {

// Scalar stores the returned number itself. List, Names and Pairs are fetched alike, as a count
// plus an allocated array, and differ only in what an element holds. Pair16 and Pair32 store two
// numbers inside the record, 4 or 8 bytes in all, and own no memory.
enum class AllCapsKind { Scalar, List, Names, Pairs, Pair16, Pair32 };

// One field of the record: the capability, where its count (or value) and its array go,
// the element size, the status whose support asks for it, the lowest interface version,
// and the capability whose non-zero answer it depends on.
struct AllCapsField {
    AllCapsKind kind;
    std::uint32_t caps;
    // Byte offset from the start of AllCapsRecord, so it has to agree with the layout of that
    // struct.
    std::uint32_t at;
    // Byte offset of the array pointer; 0 in rows that have no array, which is why FreeAllCaps
    // looks at the kind before it reads this.
    std::uint32_t pointerAt;
    // Bytes per array element, used to size the allocation. The pair kinds carry 4 or 8 here, but
    // GatherField takes their size from the kind.
    std::uint32_t elementSize;
    // Status id whose bit must be set in supportedStatus. Several capabilities may share one
    // status, as 10 to 14 do with 7.
    std::uint32_t status;
    std::int32_t minVersion;
    // 0 means no dependency. Otherwise it names a Scalar capability whose row stands higher up in
    // the table.
    std::uint32_t dependsOn;
};

// A 4-byte count is followed by its pointer on the next multiple of 8: capability 2 counts at 12
// and points at 16, while capability 3 counts at 24 and points at 32, leaving 28 to 31 as padding.
// New rows must keep these offsets apart and must come after the row they depend on.
constexpr AllCapsField kFields[] = {
    {AllCapsKind::Scalar, 1, 8, 0, 0, 1, 0, 0},
    {AllCapsKind::List, 2, 12, 16, 4, 2, 0, 0},
    {AllCapsKind::Names, 3, 24, 32, 24, 2, 0, 0},
    {AllCapsKind::List, 4, 40, 48, 4, 3, 0, 0},
    {AllCapsKind::Names, 5, 56, 64, 64, 3, 0, 0},
    {AllCapsKind::List, 6, 72, 80, 4, 4, 0, 0},
    {AllCapsKind::Names, 7, 88, 96, 64, 4, 0, 0},
    {AllCapsKind::Scalar, 8, 104, 0, 0, 5, 0, 0},
    {AllCapsKind::Scalar, 9, 108, 0, 0, 6, 0, 0},
    {AllCapsKind::List, 10, 112, 120, 4, 7, 0, 0},
    {AllCapsKind::Names, 11, 128, 136, 64, 7, 0, 0},
    {AllCapsKind::Pairs, 12, 144, 152, 8, 7, 0, 0},
    {AllCapsKind::Pair16, 13, 160, 0, 4, 7, 0, 0},
    {AllCapsKind::Pair16, 14, 164, 0, 4, 7, 0, 0},
    {AllCapsKind::List, 15, 168, 176, 4, 8, 0, 0},
    {AllCapsKind::Names, 16, 184, 192, 64, 8, 0, 0},
    {AllCapsKind::Scalar, 17, 200, 0, 0, 9, 0, 0},
    {AllCapsKind::List, 18, 204, 208, 4, 10, 0, 0},
    {AllCapsKind::Scalar, 19, 216, 0, 0, 11, 0, 0},
    {AllCapsKind::Pair16, 20, 220, 0, 4, 11, 0, 0},
    {AllCapsKind::Pair16, 21, 224, 0, 4, 11, 0, 0},
    {AllCapsKind::Scalar, 22, 228, 0, 0, 12, 0, 0},
    {AllCapsKind::Scalar, 23, 232, 0, 0, 13, 0, 0},
    {AllCapsKind::Scalar, 24, 236, 0, 0, 14, 0, 0},
    {AllCapsKind::Scalar, 25, 240, 0, 0, 15, 0, 0},
    {AllCapsKind::Scalar, 26, 244, 0, 0, 15, 0, 0},
    {AllCapsKind::Scalar, 27, 248, 0, 0, 15, 0, 0},
    {AllCapsKind::Scalar, 28, 252, 0, 0, 15, 0, 0},
    {AllCapsKind::Scalar, 29, 256, 0, 0, 15, 0, 0},
    {AllCapsKind::List, 30, 260, 264, 4, 16, 0, 0},
    {AllCapsKind::Scalar, 31, 272, 0, 0, 17, 0, 0},
    {AllCapsKind::List, 32, 276, 280, 4, 17, 0, 0},
    {AllCapsKind::Names, 33, 288, 296, 64, 17, 0, 0},
    {AllCapsKind::Scalar, 34, 304, 0, 0, 18, 0, 0},
    {AllCapsKind::Scalar, 35, 308, 0, 0, 18, 0, 34},
    {AllCapsKind::Scalar, 36, 312, 0, 0, 18, 0, 34},
    {AllCapsKind::Scalar, 37, 316, 0, 0, 18, 0, 34},
    {AllCapsKind::Scalar, 38, 320, 0, 0, 18, 0, 34},
    {AllCapsKind::List, 39, 324, 328, 4, 19, 0, 0},
    {AllCapsKind::List, 40, 336, 344, 4, 20, 0, 0},
    {AllCapsKind::List, 41, 352, 360, 4, 21, 0, 0},
    {AllCapsKind::Scalar, 42, 368, 0, 0, 22, 0, 0},
    {AllCapsKind::Scalar, 43, 372, 0, 0, 23, 0, 0},
    {AllCapsKind::Scalar, 44, 376, 0, 0, 24, 0, 0},
    {AllCapsKind::List, 45, 380, 384, 4, 25, 0, 0},
    {AllCapsKind::Scalar, 46, 392, 0, 0, 26, 0, 0},
    {AllCapsKind::List, 47, 396, 400, 4, 27, 0, 0},
    {AllCapsKind::Scalar, 48, 408, 0, 0, 28, 0, 0},
    {AllCapsKind::Scalar, 49, 412, 0, 0, 29, 0, 0},
    {AllCapsKind::Scalar, 50, 416, 0, 0, 30, 0, 0},
    {AllCapsKind::Scalar, 51, 420, 0, 0, 31, 0, 0},
    {AllCapsKind::Scalar, 52, 424, 0, 0, 32, 0, 0},
    {AllCapsKind::Scalar, 53, 428, 0, 0, 33, 0, 0},
    {AllCapsKind::List, 54, 432, 440, 4, 34, 0, 0},
    {AllCapsKind::Scalar, 55, 448, 0, 0, 35, 0, 0},
    {AllCapsKind::List, 56, 452, 456, 4, 13, 0, 0},
    {AllCapsKind::Scalar, 57, 464, 0, 0, 36, 0, 0},
    {AllCapsKind::List, 66, 468, 472, 4, 20, 6, 0},
    {AllCapsKind::List, 67, 480, 488, 4, 21, 6, 0},
    {AllCapsKind::Scalar, 60, 496, 0, 0, 38, 6, 0},
    {AllCapsKind::Scalar, 257, 500, 0, 0, 257, 6, 0},
    {AllCapsKind::List, 61, 504, 512, 4, 39, 6, 0},
    {AllCapsKind::Scalar, 62, 520, 0, 0, 40, 6, 0},
    {AllCapsKind::Scalar, 258, 524, 0, 0, 40, 6, 0},
    {AllCapsKind::Scalar, 259, 528, 0, 0, 40, 6, 0},
    {AllCapsKind::Scalar, 63, 532, 0, 0, 41, 6, 0},
    {AllCapsKind::Scalar, 260, 536, 0, 0, 41, 6, 0},
    {AllCapsKind::Scalar, 261, 540, 0, 0, 41, 6, 0},
    {AllCapsKind::Scalar, 64, 544, 0, 0, 42, 6, 0},
    {AllCapsKind::Scalar, 262, 548, 0, 0, 42, 6, 0},
    {AllCapsKind::Scalar, 263, 552, 0, 0, 42, 6, 0},
    {AllCapsKind::Scalar, 65, 556, 0, 0, 43, 6, 0},
    {AllCapsKind::Scalar, 264, 560, 0, 0, 43, 6, 0},
    {AllCapsKind::Scalar, 265, 564, 0, 0, 43, 6, 0},
    {AllCapsKind::List, 266, 568, 576, 4, 259, 6, 0},
    {AllCapsKind::Names, 267, 584, 592, 64, 259, 6, 0},
    {AllCapsKind::List, 268, 600, 608, 4, 260, 6, 0},
    {AllCapsKind::Names, 269, 616, 624, 64, 260, 6, 0},
    {AllCapsKind::Scalar, 270, 632, 0, 0, 258, 6, 0},
    {AllCapsKind::List, 271, 636, 640, 4, 261, 6, 0},
    {AllCapsKind::Names, 272, 648, 656, 64, 261, 6, 0},
    {AllCapsKind::Scalar, 69, 664, 0, 0, 45, 6, 0},
    {AllCapsKind::Scalar, 273, 668, 0, 0, 263, 6, 0},
    {AllCapsKind::Scalar, 274, 672, 0, 0, 264, 6, 0},
    {AllCapsKind::List, 275, 676, 680, 4, 264, 6, 0},
    {AllCapsKind::Scalar, 70, 688, 0, 0, 46, 6, 0},
    {AllCapsKind::Scalar, 71, 692, 0, 0, 47, 6, 0},
    {AllCapsKind::Scalar, 72, 696, 0, 0, 48, 6, 0},
    {AllCapsKind::Scalar, 73, 700, 0, 0, 49, 6, 0},
    {AllCapsKind::Scalar, 74, 704, 0, 0, 50, 6, 0},
    {AllCapsKind::List, 75, 708, 712, 4, 51, 6, 0},
    {AllCapsKind::Scalar, 76, 720, 0, 0, 19, 6, 0},
    {AllCapsKind::List, 77, 724, 728, 4, 16, 6, 0},
    {AllCapsKind::Scalar, 78, 736, 0, 0, 16, 6, 0},
    {AllCapsKind::Scalar, 79, 740, 0, 0, 47, 6, 0},
    {AllCapsKind::Scalar, 80, 744, 0, 0, 52, 6, 0},
    {AllCapsKind::Scalar, 81, 748, 0, 0, 53, 6, 0},
    {AllCapsKind::Scalar, 82, 752, 0, 0, 54, 6, 0},
    {AllCapsKind::Scalar, 83, 756, 0, 0, 10, 6, 0},
    {AllCapsKind::Scalar, 276, 760, 0, 0, 265, 6, 0},
    {AllCapsKind::List, 277, 764, 768, 4, 266, 6, 0},
    {AllCapsKind::List, 278, 776, 784, 4, 267, 6, 0},
    {AllCapsKind::Names, 279, 792, 800, 64, 267, 6, 0},
    {AllCapsKind::Scalar, 280, 808, 0, 0, 268, 6, 0},
    {AllCapsKind::List, 281, 812, 816, 4, 269, 6, 0},
    {AllCapsKind::Names, 282, 824, 832, 64, 269, 6, 0},
    {AllCapsKind::List, 85, 840, 848, 4, 56, 6, 0},
    {AllCapsKind::Names, 86, 856, 864, 64, 56, 6, 0},
    {AllCapsKind::Scalar, 84, 872, 0, 0, 55, 6, 0},
    {AllCapsKind::Scalar, 87, 876, 0, 0, 57, 6, 0},
    {AllCapsKind::Scalar, 88, 880, 0, 0, 58, 6, 0},
    {AllCapsKind::Scalar, 89, 884, 0, 0, 59, 6, 0},
    {AllCapsKind::Scalar, 90, 888, 0, 0, 59, 6, 0},
    {AllCapsKind::Scalar, 91, 892, 0, 0, 59, 6, 0},
    {AllCapsKind::List, 92, 896, 904, 4, 60, 6, 0},
    {AllCapsKind::List, 93, 912, 920, 4, 61, 6, 0},
    {AllCapsKind::Scalar, 94, 928, 0, 0, 62, 6, 0},
    {AllCapsKind::Scalar, 95, 932, 0, 0, 63, 6, 0},
    {AllCapsKind::Scalar, 96, 936, 0, 0, 64, 6, 0},
    {AllCapsKind::Scalar, 97, 940, 0, 0, 65, 6, 0},
    {AllCapsKind::Scalar, 98, 944, 0, 0, 66, 6, 0},
    {AllCapsKind::Scalar, 99, 948, 0, 0, 67, 6, 0},
    {AllCapsKind::Scalar, 100, 952, 0, 0, 67, 6, 0},
    {AllCapsKind::Scalar, 101, 956, 0, 0, 28, 14, 0},
    {AllCapsKind::Scalar, 102, 960, 0, 0, 28, 14, 0},
    {AllCapsKind::List, 103, 964, 968, 4, 15, 14, 0},
    {AllCapsKind::List, 104, 976, 984, 4, 15, 14, 0},
    {AllCapsKind::List, 105, 992, 1000, 4, 14, 14, 0},
    {AllCapsKind::List, 106, 1008, 1016, 4, 14, 14, 0},
    {AllCapsKind::List, 107, 1024, 1032, 4, 5, 14, 0},
    {AllCapsKind::Scalar, 108, 1040, 0, 0, 68, 6, 0},
    {AllCapsKind::List, 109, 1044, 1048, 4, 68, 6, 0},
    {AllCapsKind::Scalar, 110, 1056, 0, 0, 69, 6, 0},
    {AllCapsKind::Scalar, 111, 1060, 0, 0, 70, 6, 0},
    {AllCapsKind::Scalar, 112, 1064, 0, 0, 71, 6, 0},
    {AllCapsKind::Scalar, 113, 1068, 0, 0, 71, 6, 112},
    {AllCapsKind::Scalar, 114, 1072, 0, 0, 71, 6, 112},
    {AllCapsKind::Scalar, 115, 1076, 0, 0, 71, 6, 112},
    {AllCapsKind::Scalar, 116, 1080, 0, 0, 71, 6, 112},
    {AllCapsKind::Scalar, 117, 1084, 0, 0, 72, 6, 0},
    {AllCapsKind::Scalar, 118, 1088, 0, 0, 73, 6, 0},
    {AllCapsKind::Scalar, 119, 1092, 0, 0, 74, 6, 0},
    {AllCapsKind::Scalar, 120, 1096, 0, 0, 75, 6, 0},
    {AllCapsKind::Scalar, 121, 1100, 0, 0, 76, 6, 0},
    {AllCapsKind::Scalar, 122, 1104, 0, 0, 77, 6, 0},
    {AllCapsKind::Scalar, 123, 1108, 0, 0, 78, 6, 0},
    {AllCapsKind::Pair32, 124, 1112, 0, 8, 7, 16, 0},
    {AllCapsKind::Pair32, 125, 1120, 0, 8, 7, 16, 0},
    {AllCapsKind::Scalar, 126, 1128, 0, 0, 79, 6, 0},
    {AllCapsKind::Names, 127, 1132, 1136, 260, 3, 16, 0},
};

// The offset is counted in bytes, hence the cast; memcpy writes the value without treating the
// record as an array of integers.
void PutI32(AllCapsRecord* r, std::uint32_t at, std::int32_t v) { std::memcpy(reinterpret_cast<std::uint8_t*>(r) + at, &v, 4); }
std::int32_t GetI32(const AllCapsRecord* r, std::uint32_t at) {
    std::int32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(r) + at, 4);
    return v;
}
// Writes a whole pointer, 8 bytes in a 64-bit build, which is the room the table leaves at each
// pointerAt.
void PutPointer(AllCapsRecord* r, std::uint32_t at, void* p) { std::memcpy(reinterpret_cast<std::uint8_t*>(r) + at, &p, sizeof p); }

// The scalar answer of a capability the dependent fields look at.
std::int32_t AnswerOf(const AllCapsRecord* r, std::uint32_t caps) {
    // Finds the capability's Scalar row and reads back what was stored there. A row that was
    // skipped still reads 0 from the zeroed record, so its dependents are skipped as well.
    for (const auto& f : kFields)
        if (f.caps == caps && f.kind == AllCapsKind::Scalar) return GetI32(r, f.at);
    // A capability without a Scalar row counts as unanswered.
    return 0;
}

// Fetches one row into the record; false makes GatherAllCaps throw the whole record away.
bool GatherField(DriverContext* ctx, AllCapsRecord* r, const AllCapsField& f) {
    switch (f.kind) {
        case AllCapsKind::Scalar:
            // The answer is stored as it comes, a negative one included, so a scalar row cannot
            // fail the gathering.
            PutI32(r, f.at, static_cast<std::int32_t>(ApiGetCapsOfContext(ctx, f.caps, nullptr)));
            return true;
        case AllCapsKind::Pair16:
        case AllCapsKind::Pair32: {
            // Zeroed first and the return value is not looked at: if the call writes nothing, the
            // record gets zeros.
            std::uint8_t pair[8] = {};
            ApiGetCapsOfContext(ctx, f.caps, pair);
            std::memcpy(reinterpret_cast<std::uint8_t*>(r) + f.at, pair, f.kind == AllCapsKind::Pair16 ? 4 : 8);
            return true;
        }
        default: break;
    }
    // Counted kinds need two calls, one for the size and one to fill. They go through
    // CapsGetForCaller because it remembers the size answer of the user-list capabilities, which
    // then bounds the fill.
    const auto n = static_cast<std::int32_t>(CapsGetForCaller(ctx, f.caps, nullptr));
    if (n < 0) return f.caps == 45;  // the model does not offer this list: left empty
    if (n == 0) {
        // These two are only asked after capability 31 answered non-zero, and their list then has
        // at least the entry 256, so an empty answer means something went wrong.
        if (f.caps == 32 || f.caps == 33) return false;
        return true;
    }
    // One extra element of room: a list that grows between the two calls is refused, never
    // written past its array.
    auto* array = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(n) + 1, f.elementSize));
    if (!array) return false;
    const auto second = static_cast<std::int32_t>(CapsGetForCaller(ctx, f.caps, array));
    // Fewer elements than announced are accepted, none or more are not: after a first answer of 5,
    // a second of 4 is stored as 4, while 0, 6 or -1 fails.
    if (second < 1 || second > n) {
        // The record does not own the array yet, so FreeAllCaps would not find it.
        std::free(array);
        return false;
    }
    // Count and pointer are stored together, after the checks; from here on the record owns the
    // array.
    PutI32(r, f.at, second);
    PutPointer(r, f.pointerAt, array);
    return true;
}

}  // namespace

std::int32_t FreeAllCaps(AllCapsRecord* record) {
    if (!record) return 1;
    // The bit field has no row in kFields, so it is released by name.
    std::free(record->supportedStatus);
    for (const auto& f : kFields) {
        // The other kinds have pointerAt 0, and reading a pointer there would free whatever lies
        // at the start of the record.
        if (f.kind != AllCapsKind::List && f.kind != AllCapsKind::Names && f.kind != AllCapsKind::Pairs) continue;
        void* p = nullptr;
        std::memcpy(&p, reinterpret_cast<std::uint8_t*>(record) + f.pointerAt, sizeof p);
        // Rows that were skipped or came back empty hold a null pointer, which free ignores.
        std::free(p);
    }
    std::free(record);
    return 1;
}

AllCapsRecord* GatherAllCaps(DriverContext* ctx) {
    // The zero fill is relied on throughout: untouched rows read as count 0 with a null array, and
    // AnswerOf reads 0 for them.
    auto* r = static_cast<AllCapsRecord*>(std::calloc(1, sizeof(AllCapsRecord)));
    if (!r) return nullptr;
    // Shared exit for failures once the record exists: it frees what was gathered so far before
    // the error is set.
    auto fail = [&]() -> AllCapsRecord* {
        FreeAllCaps(r);
        SetApiLastError(ctx, 100);
        return nullptr;
    };
    // Capability 0 with a null buffer answers the size of the bit field in bytes.
    const auto size = static_cast<std::int32_t>(ApiGetCapsOfContext(ctx, 0, nullptr));
    if (size < 1) return fail();
    r->supportedStatus = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(size), 1));
    if (!r->supportedStatus || ApiGetCapsOfContext(ctx, 0, r->supportedStatus) < 1) return fail();
    // Read once, so that all rows are judged against the same version.
    const std::int32_t version = ApiGetVersion();
    for (const auto& f : kFields) {
        // The range test must come first, as it keeps ApiHasBit off ids beyond the answered bytes:
        // with 32 bytes, ids above 256 count as unsupported.
        if (f.status > static_cast<std::uint32_t>(size) * 8 || !ApiHasBit(r->supportedStatus, f.status)) continue;
        // The row stays zero for an older interface; at version 5 every row with a minimum of 6 is
        // left empty.
        if (version < f.minVersion) continue;
        if (f.dependsOn && AnswerOf(r, f.dependsOn) == 0) continue;
        // Stamp lists need capability 31, though their dependsOn column is 0. Without this test a
        // printer with no stamps would reach GatherField, where an empty stamp list fails
        // everything.
        if ((f.caps == 32 || f.caps == 33) && AnswerOf(r, 31) == 0) continue;
        if (!GatherField(ctx, r, f)) return fail();
    }
    // Ownership passes to the caller, who gives the record back through FreeAllCaps.
    return r;
}

}  // namespace zunt::api

// The all-capabilities record of the sample printer as installed from the package, read
// at its fixed offsets as an application reads it: every field the printer's statuses and
// the interface version call for holds what its own capability call answers, every other
// field stays zero.
#include "settings_api_fixture.h"

#include <cstring>

namespace zunt::e2e {
namespace {

// A Scalar is a 4-byte value held in the record itself, Pair16 and Pair32 are two numbers held
// there as 4 or 8 bytes. List, Names and Pairs are a count in the record with a pointer to an
// array, and differ for the check just in element size, so they share one branch of CheckRecord.
enum class Kind { Scalar, List, Names, Pairs, Pair16, Pair32 };

// One row ties a capability number to its place in the record and to the conditions under which
// the gather fills it. A new row needs its offset worked out from the row before, including the
// pointer and any padding of a list.
struct Field {
    Kind kind;
    std::uint32_t caps;
    std::uint32_t at;       // the value or count
    // For the pairs this is the width of both numbers together, 4 or 8, and the length compared in
    // place. Scalars don't use it, as I32 reads 4 bytes.
    std::uint32_t size;     // element bytes (slot size for names)
    // Several rows may hang on one status: 15, for example, asks for capabilities 25 to 29 at any
    // version and for 103 and 104 from version 14.
    std::uint32_t status;   // the status whose support asks for it
    std::int32_t version;   // the lowest interface version
    // The capability that must answer non-zero before this one is expected in the record; 0 means
    // there is none. Capabilities 32 and 33 hang on 31 in this way, and 113 to 116 on 112.
    std::uint32_t dependsOn = 0;
};

// The record's layout as the interface documents it.
constexpr Field kFields[] = {
    {Kind::Scalar, 1, 8, 4, 1, 0}, {Kind::List, 2, 12, 4, 2, 0}, {Kind::Names, 3, 24, 24, 2, 0},
    {Kind::List, 4, 40, 4, 3, 0}, {Kind::Names, 5, 56, 64, 3, 0}, {Kind::List, 6, 72, 4, 4, 0},
    {Kind::Names, 7, 88, 64, 4, 0}, {Kind::Scalar, 8, 104, 4, 5, 0}, {Kind::Scalar, 9, 108, 4, 6, 0},
    {Kind::List, 10, 112, 4, 7, 0}, {Kind::Names, 11, 128, 64, 7, 0}, {Kind::Pairs, 12, 144, 8, 7, 0},
    {Kind::Pair16, 13, 160, 4, 7, 0}, {Kind::Pair16, 14, 164, 4, 7, 0}, {Kind::List, 15, 168, 4, 8, 0},
    {Kind::Names, 16, 184, 64, 8, 0}, {Kind::Scalar, 17, 200, 4, 9, 0}, {Kind::List, 18, 204, 4, 10, 0},
    {Kind::Scalar, 19, 216, 4, 11, 0}, {Kind::Pair16, 20, 220, 4, 11, 0}, {Kind::Pair16, 21, 224, 4, 11, 0},
    {Kind::Scalar, 22, 228, 4, 12, 0}, {Kind::Scalar, 23, 232, 4, 13, 0}, {Kind::Scalar, 24, 236, 4, 14, 0},
    {Kind::Scalar, 25, 240, 4, 15, 0}, {Kind::Scalar, 26, 244, 4, 15, 0}, {Kind::Scalar, 27, 248, 4, 15, 0},
    {Kind::Scalar, 28, 252, 4, 15, 0}, {Kind::Scalar, 29, 256, 4, 15, 0}, {Kind::List, 30, 260, 4, 16, 0},
    {Kind::Scalar, 31, 272, 4, 17, 0}, {Kind::List, 32, 276, 4, 17, 0, 31}, {Kind::Names, 33, 288, 64, 17, 0, 31},
    {Kind::Scalar, 34, 304, 4, 18, 0}, {Kind::Scalar, 35, 308, 4, 18, 0, 34}, {Kind::Scalar, 36, 312, 4, 18, 0, 34},
    {Kind::Scalar, 37, 316, 4, 18, 0, 34}, {Kind::Scalar, 38, 320, 4, 18, 0, 34}, {Kind::List, 39, 324, 4, 19, 0},
    {Kind::List, 40, 336, 4, 20, 0}, {Kind::List, 41, 352, 4, 21, 0}, {Kind::Scalar, 42, 368, 4, 22, 0},
    {Kind::Scalar, 43, 372, 4, 23, 0}, {Kind::Scalar, 44, 376, 4, 24, 0}, {Kind::List, 45, 380, 4, 25, 0},
    {Kind::Scalar, 46, 392, 4, 26, 0}, {Kind::List, 47, 396, 4, 27, 0}, {Kind::Scalar, 48, 408, 4, 28, 0},
    {Kind::Scalar, 49, 412, 4, 29, 0}, {Kind::Scalar, 50, 416, 4, 30, 0}, {Kind::Scalar, 51, 420, 4, 31, 0},
    {Kind::Scalar, 52, 424, 4, 32, 0}, {Kind::Scalar, 53, 428, 4, 33, 0}, {Kind::List, 54, 432, 4, 34, 0},
    {Kind::Scalar, 55, 448, 4, 35, 0}, {Kind::List, 56, 452, 4, 13, 0}, {Kind::Scalar, 57, 464, 4, 36, 0},
    {Kind::List, 66, 468, 4, 20, 6}, {Kind::List, 67, 480, 4, 21, 6}, {Kind::Scalar, 60, 496, 4, 38, 6},
    {Kind::Scalar, 257, 500, 4, 257, 6}, {Kind::List, 61, 504, 4, 39, 6}, {Kind::Scalar, 62, 520, 4, 40, 6},
    {Kind::Scalar, 258, 524, 4, 40, 6}, {Kind::Scalar, 259, 528, 4, 40, 6}, {Kind::Scalar, 63, 532, 4, 41, 6},
    {Kind::Scalar, 260, 536, 4, 41, 6}, {Kind::Scalar, 261, 540, 4, 41, 6}, {Kind::Scalar, 64, 544, 4, 42, 6},
    {Kind::Scalar, 262, 548, 4, 42, 6}, {Kind::Scalar, 263, 552, 4, 42, 6}, {Kind::Scalar, 65, 556, 4, 43, 6},
    {Kind::Scalar, 264, 560, 4, 43, 6}, {Kind::Scalar, 265, 564, 4, 43, 6}, {Kind::List, 266, 568, 4, 259, 6},
    {Kind::Names, 267, 584, 64, 259, 6}, {Kind::List, 268, 600, 4, 260, 6}, {Kind::Names, 269, 616, 64, 260, 6},
    {Kind::Scalar, 270, 632, 4, 258, 6}, {Kind::List, 271, 636, 4, 261, 6}, {Kind::Names, 272, 648, 64, 261, 6},
    {Kind::Scalar, 69, 664, 4, 45, 6}, {Kind::Scalar, 273, 668, 4, 263, 6}, {Kind::Scalar, 274, 672, 4, 264, 6},
    {Kind::List, 275, 676, 4, 264, 6}, {Kind::Scalar, 70, 688, 4, 46, 6}, {Kind::Scalar, 71, 692, 4, 47, 6},
    {Kind::Scalar, 72, 696, 4, 48, 6}, {Kind::Scalar, 73, 700, 4, 49, 6}, {Kind::Scalar, 74, 704, 4, 50, 6},
    {Kind::List, 75, 708, 4, 51, 6}, {Kind::Scalar, 76, 720, 4, 19, 6}, {Kind::List, 77, 724, 4, 16, 6},
    {Kind::Scalar, 78, 736, 4, 16, 6}, {Kind::Scalar, 79, 740, 4, 47, 6}, {Kind::Scalar, 80, 744, 4, 52, 6},
    {Kind::Scalar, 81, 748, 4, 53, 6}, {Kind::Scalar, 82, 752, 4, 54, 6}, {Kind::Scalar, 83, 756, 4, 10, 6},
    {Kind::Scalar, 276, 760, 4, 265, 6}, {Kind::List, 277, 764, 4, 266, 6}, {Kind::List, 278, 776, 4, 267, 6},
    {Kind::Names, 279, 792, 64, 267, 6}, {Kind::Scalar, 280, 808, 4, 268, 6}, {Kind::List, 281, 812, 4, 269, 6},
    {Kind::Names, 282, 824, 64, 269, 6}, {Kind::List, 85, 840, 4, 56, 6}, {Kind::Names, 86, 856, 64, 56, 6},
    {Kind::Scalar, 84, 872, 4, 55, 6}, {Kind::Scalar, 87, 876, 4, 57, 6}, {Kind::Scalar, 88, 880, 4, 58, 6},
    {Kind::Scalar, 89, 884, 4, 59, 6}, {Kind::Scalar, 90, 888, 4, 59, 6}, {Kind::Scalar, 91, 892, 4, 59, 6},
    {Kind::List, 92, 896, 4, 60, 6}, {Kind::List, 93, 912, 4, 61, 6}, {Kind::Scalar, 94, 928, 4, 62, 6},
    {Kind::Scalar, 95, 932, 4, 63, 6}, {Kind::Scalar, 96, 936, 4, 64, 6}, {Kind::Scalar, 97, 940, 4, 65, 6},
    {Kind::Scalar, 98, 944, 4, 66, 6}, {Kind::Scalar, 99, 948, 4, 67, 6}, {Kind::Scalar, 100, 952, 4, 67, 6},
    {Kind::Scalar, 101, 956, 4, 28, 14}, {Kind::Scalar, 102, 960, 4, 28, 14}, {Kind::List, 103, 964, 4, 15, 14},
    {Kind::List, 104, 976, 4, 15, 14}, {Kind::List, 105, 992, 4, 14, 14}, {Kind::List, 106, 1008, 4, 14, 14},
    {Kind::List, 107, 1024, 4, 5, 14}, {Kind::Scalar, 108, 1040, 4, 68, 6}, {Kind::List, 109, 1044, 4, 68, 6},
    {Kind::Scalar, 110, 1056, 4, 69, 6}, {Kind::Scalar, 111, 1060, 4, 70, 6}, {Kind::Scalar, 112, 1064, 4, 71, 6},
    {Kind::Scalar, 113, 1068, 4, 71, 6, 112}, {Kind::Scalar, 114, 1072, 4, 71, 6, 112},
    {Kind::Scalar, 115, 1076, 4, 71, 6, 112}, {Kind::Scalar, 116, 1080, 4, 71, 6, 112},
    {Kind::Scalar, 117, 1084, 4, 72, 6}, {Kind::Scalar, 118, 1088, 4, 73, 6}, {Kind::Scalar, 119, 1092, 4, 74, 6},
    {Kind::Scalar, 120, 1096, 4, 75, 6}, {Kind::Scalar, 121, 1100, 4, 76, 6}, {Kind::Scalar, 122, 1104, 4, 77, 6},
    {Kind::Scalar, 123, 1108, 4, 78, 6}, {Kind::Pair32, 124, 1112, 8, 7, 16}, {Kind::Pair32, 125, 1120, 8, 7, 16},
    {Kind::Scalar, 126, 1128, 4, 79, 6}, {Kind::Names, 127, 1132, 260, 3, 16},
};

// Copying the bytes avoids reading an integer through a byte pointer, which the language's
// aliasing rules don't promise to work.
std::int32_t I32(const std::uint8_t* record, std::uint32_t at) {
    std::int32_t v = 0;
    std::memcpy(&v, record + at, 4);
    return v;
}

// The offsets in the table leave 8 bytes for a pointer, so the checks hold for a 64-bit build.
const std::uint8_t* Pointer(const std::uint8_t* record, std::uint32_t at) {
    const std::uint8_t* p = nullptr;
    std::memcpy(&p, record + at, sizeof p);
    return p;
}

// The pointer of a list sits 8 bytes on from its count when the count is 8-aligned, else 4.
std::uint32_t PointerAt(std::uint32_t countAt) { return countAt % 8 == 0 ? countAt + 8 : countAt + 4; }

class AllCapsTest : public SettingsApiTest {
 protected:
    // Checks the gathered record field by field against each capability's own call.
    void CheckRecord(ZuntDrvHandle h, std::int32_t version) {
        // The gather answers the record's address as a number, hence the cast. The record belongs
        // to the caller until it is handed back with kZuntDrvCapsFreeAll.
        const auto* record = reinterpret_cast<const std::uint8_t*>(api_.GetCaps(h, kZuntDrvCapsGatherAll, nullptr));
        // A fatal failure here leaves CheckRecord but not the test that called it, which then goes
        // on to its own gather and its own null check.
        ASSERT_NE(record, nullptr) << "code " << api_.GetLastError(h);
        const auto bitmap = Bitmap(h);
        // The record starts with a pointer to its own copy of the status bitmap, which is why the
        // first capability sits at offset 8.
        const std::uint8_t* own = Pointer(record, 0);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(std::memcmp(own, bitmap.data(), bitmap.size()), 0);
        // The size test has to come first, as it keeps the lookup inside the bitmap. With 32 bytes
        // the last status let through is 256, so a row on status 257 answers false without the
        // bitmap being read.
        auto asked = [&](const Field& f) {
            if (f.status > bitmap.size() * 8 || !ZuntDrvBitmapHas(bitmap.data(), f.status)) return false;
            if (version < f.version) return false;
            return f.dependsOn == 0 || api_.GetCaps(h, f.dependsOn, nullptr) != 0;
        };
        std::size_t gathered = 0;
        for (const Field& f : kFields) {
            SCOPED_TRACE(f.caps);
            // Worked out once per row, since the answer may cost a capability call and both the
            // count and the comparison need it.
            const bool ask = asked(f);
            gathered += ask;
            switch (f.kind) {
                case Kind::Scalar:
                    // The call's answer is narrowed to the field's 4 bytes. A scalar that is asked
                    // for and answers -1 is expected as -1, unlike a list, whose failure is
                    // expected as an empty field.
                    EXPECT_EQ(I32(record, f.at), ask ? static_cast<std::int32_t>(api_.GetCaps(h, f.caps, nullptr)) : 0);
                    break;
                case Kind::Pair16:
                case Kind::Pair32: {
                    // Eight zero bytes serve both widths. When the row isn't asked for they stay
                    // zero and become the expected value themselves.
                    std::uint8_t pair[8] = {};
                    if (ask) api_.GetCaps(h, f.caps, pair);
                    EXPECT_EQ(std::memcmp(record + f.at, pair, f.size), 0);
                    break;
                }
                default: {
                    const std::int32_t count = I32(record, f.at);
                    // The table gives just the count's offset. Capability 2 counts at 12, so its
                    // pointer is at 16; capability 3 counts at 24, which is 8-aligned, so its
                    // pointer is at 32 and capability 4 can start at 40.
                    const std::uint8_t* array = Pointer(record, PointerAt(f.at));
                    if (!ask) {
                        EXPECT_EQ(count, 0);
                        EXPECT_EQ(array, nullptr);
                        break;
                    }
                    const auto n = api_.GetCaps(h, f.caps, nullptr);
                    // An empty list and a refused one look the same in the record. The emulation
                    // list, 45, may answer -1 to its own call, yet its count must be 0 and its
                    // pointer null.
                    if (n <= 0) {
                        EXPECT_EQ(count, 0);
                        EXPECT_EQ(array, nullptr);
                        break;
                    }
                    std::vector<std::uint8_t> expected(static_cast<std::size_t>(n) * f.size);
                    // The first call gave the count to size the buffer, this one fills it and must
                    // answer the same count. Six stamp names, for instance, take 6 * 64 = 384
                    // bytes.
                    ASSERT_EQ(api_.GetCaps(h, f.caps, expected.data()), n);
                    // The count must match before the arrays are compared, because the comparison
                    // below reads n elements from the record's array.
                    ASSERT_EQ(count, n);
                    ASSERT_NE(array, nullptr);
                    // Name slots are compared whole, so the bytes behind a name's terminator have
                    // to agree as well.
                    EXPECT_EQ(std::memcmp(array, expected.data(), expected.size()), 0);
                }
            }
        }
        // If no row were asked for, the loop would compare zeros with zeros and pass; this makes
        // sure that something was really checked.
        EXPECT_GT(gathered, 0u);
        EXPECT_EQ(api_.GetCaps(h, kZuntDrvCapsFreeAll, const_cast<std::uint8_t*>(record)), 1);
    }
};

// At version 16 the version condition shuts out no row of the table. CheckRecord frees the record
// it gathers, so the test gathers another to look at through the struct's named members.
TEST_F(AllCapsTest, TheRecordAtTheNewestVersion) {
    ZuntDrvHandle h = Open(16);
    CheckRecord(h, 16);
    // The sample's layout page switches the watermark: 32 and 33 list its stamps, by number
    // and by name.
    auto* record = reinterpret_cast<AllCapsRecord*>(api_.GetCaps(h, kZuntDrvCapsGatherAll, nullptr));
    ASSERT_NE(record, nullptr);
    // Status 17 is what rows 31 to 33 hang on, and 31 must also answer non-zero for the two lists
    // to be filled.
    EXPECT_TRUE(ZuntDrvBitmapHas(record->supportedStatus, 17));
    EXPECT_EQ(record->caps31, 1);
    ASSERT_EQ(record->caps32Count, 6);
    ASSERT_NE(record->caps32List, nullptr);
    ASSERT_EQ(record->caps33Count, 6);
    ASSERT_NE(record->caps33List, nullptr);
    const std::vector<std::uint32_t> stamps(record->caps32List, record->caps32List + 6);
    EXPECT_EQ(stamps, (std::vector<std::uint32_t>{256, 1, 2, 3, 4, 5}));  // 256: no stamp, unnamed
    // Name slot i belongs to code i of the number list and starts at byte i * 64. The first slot
    // is empty for code 256, and "As built" at byte 320 is stamp 5.
    EXPECT_STREQ(record->caps33List, "");
    EXPECT_STREQ(record->caps33List + 64, "Draft");
    EXPECT_STREQ(record->caps33List + 5 * 64, "As built");
    // The output trays and printed sizes are named code by code: the trays' leading 0 as the
    // printer's default, each bin by its own name; the printed sizes by their paper names.
    ASSERT_EQ(record->caps6Count, 3);
    ASSERT_EQ(record->caps7Count, 3);
    const std::vector<std::uint32_t> trays(record->caps6List, record->caps6List + 3);
    EXPECT_EQ(trays, (std::vector<std::uint32_t>{0, 40, 41}));
    EXPECT_STREQ(record->caps7List, "Printer default");
    EXPECT_STREQ(record->caps7List + 64, "Top stacker");
    EXPECT_STREQ(record->caps7List + 2 * 64, "Rear basket");
    // Makes sure the slots read below exist; the last of them is slot 2, at byte 128.
    ASSERT_GT(record->caps16Count, 3);
    EXPECT_EQ(record->caps15List[0], 1024u);
    EXPECT_STREQ(record->caps16List, "Same as input size");
    EXPECT_STREQ(record->caps16List + 2 * 64, "A1");
    // The model's variant leaves the emulation list out without failing the gather.
    EXPECT_EQ(record->caps45Count, 0);
    EXPECT_NE(record->caps127Count, 0);
    EXPECT_EQ(api_.GetCaps(h, kZuntDrvCapsFreeAll, record), 1);
    api_.Disable(h);
}

// Version 15 lies between the rows that need 14 and those that need 16, so 103 to 107 may be
// filled while 124, 125 and 127 must stay zero.
TEST_F(AllCapsTest, VersionFifteenLeavesTheNewestFieldsOut) {
    ZuntDrvHandle h = Open(15);
    CheckRecord(h, 15);
    auto* record = reinterpret_cast<AllCapsRecord*>(api_.GetCaps(h, kZuntDrvCapsGatherAll, nullptr));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->caps124Width, 0);
    EXPECT_EQ(record->caps124Length, 0);
    EXPECT_EQ(record->caps125Width, 0);
    EXPECT_EQ(record->caps125Length, 0);
    EXPECT_EQ(record->caps127Count, 0);
    EXPECT_EQ(record->caps127List, nullptr);
    // The sum shows that at least one of the version-14 lists has entries, without saying which.
    EXPECT_NE(record->caps103Count + record->caps104Count + record->caps105Count + record->caps106Count +
                  record->caps107Count,
              0);
    EXPECT_EQ(api_.GetCaps(h, kZuntDrvCapsFreeAll, record), 1);
    api_.Disable(h);
}

// The version is declared through Init before the printer is enabled, so this test calls Enable
// itself instead of using Open.
TEST_F(AllCapsTest, VersionFiveHoldsNothingPastCapability57) {
    SetModelVersion(u"5");
    ASSERT_EQ(api_.CheckAPIVer(kPrinter), 5);
    // A version-5 application declares its version; the version in force is the process's.
    ZuntDrvInitRecord init{0, 5};
    ASSERT_EQ(api_.Init(1, &init), 1);
    ZuntDrvHandle h = api_.Enable(kPrinter);
    ASSERT_NE(h, 0);
    CheckRecord(h, 5);
    auto* record = reinterpret_cast<std::uint8_t*>(api_.GetCaps(h, kZuntDrvCapsGatherAll, nullptr));
    ASSERT_NE(record, nullptr);
    // The bitmap is 32 bytes; nothing past capability 57's field is written.
    EXPECT_EQ(api_.GetCaps(h, 0, nullptr), 32);
    // Capability 57 is a 4-byte value at 464, so 468 is the first byte after it. Going byte by
    // byte also covers padding the table has no row for, such as 484 to 487 between the count and
    // the pointer of capability 67.
    for (std::size_t i = 468; i < sizeof(AllCapsRecord); ++i) ASSERT_EQ(record[i], 0) << i;
    EXPECT_EQ(api_.GetCaps(h, kZuntDrvCapsFreeAll, record), 1);
    api_.Disable(h);
}

// A null record is accepted and gets the same answer, 1, as freeing a gathered one.
TEST_F(AllCapsTest, FreeingNothingAnswersOne) {
    ZuntDrvHandle h = Open();
    EXPECT_EQ(api_.GetCaps(h, kZuntDrvCapsFreeAll, nullptr), 1);
    api_.Disable(h);
}

}  // namespace
}  // namespace zunt::e2e

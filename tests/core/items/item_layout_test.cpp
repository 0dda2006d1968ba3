// The layout of every item row against the device-mode record: the counts the
// stored formats rely on, every member inside its section, no overlaps except
// bits of one word, and the rows whose place the stored record fixes.
#include "items/item_table.h"
#include "zunt/devmode/devmode_record.h"

#include "winspool.h"

#include <gtest/gtest.h>
#include <map>
#include <tuple>
#include <vector>

namespace {

// A section number outside 1 to 3 gets size 0, so a row that carries one cannot pass a bounds
// check against it.
std::size_t SectionSize(std::uint32_t section) {
    switch (section) {
        case 1: return kDmStoredSectionSize;
        case 2: return kDmExtensionSize;
        case 3: return kDmWorkSize;
    }
    return 0;
}

// The totals are exact, so adding, removing or retyping a row means changing them here as well.
// They can be checked against each other: the plain value types add up to 616, and 616 + 1373 bit
// rows = 1989.
TEST(ItemLayout, CountsMatchTheStoredFormat) {
    std::map<int, int> types;
    int bits = 0, printerData = 0, settingsIni = 0, preset = 0, quality = 0, stamp = 0, presetStamp = 0, writers = 0;
    for (std::int64_t i = 0; i < ItmStaticTable().count; ++i) {
        const StaticItemRow& r = ItmStaticTable().rows[i];
        const auto vt = ItmTypeValueType(r.type);
        // Bit rows are counted apart because their value type holds the bit number on top of
        // kValueFirstBit; counted by type they would scatter over up to 32 map entries.
        if (ItmTypeIsBit(r.type)) ++bits;
        else ++types[static_cast<int>(vt)];
        // Bits 16 to 23 of the type word, and everything above bit 31, have to stay clear.
        EXPECT_EQ(r.type & 0xFF0000u, 0u) << r.id;
        EXPECT_EQ(r.type >> 32, 0u) << r.id;
        printerData += r.storageKind == kStoragePrinterData;
        settingsIni += r.storageKind == kStorageSettingsIni;
        // A storage kind and a storage name come together or not at all, so neither a nameless
        // stored row nor a name without a store gets through.
        EXPECT_EQ(r.storageKind != kStorageNone, r.storageName != nullptr) << r.id;
        // The masked groups are compared for equality, so a row in two groups is counted in
        // neither single total. zdmWmID, in both preset and stamp, is the one row that presetStamp
        // counts.
        const auto g = r.groups & (kGroupPreset | kGroupQuality | kGroupStamp);
        preset += g == kGroupPreset;
        quality += g == kGroupQuality;
        stamp += g == kGroupStamp;
        presetStamp += g == (kGroupPreset | kGroupStamp);
        // A static row carries no group bit beyond these three.
        EXPECT_EQ(r.groups & ~(kGroupPreset | kGroupQuality | kGroupStamp), 0u) << r.id;
        writers += r.writerKind != 0;
    }
    EXPECT_EQ(ItmStaticTable().count, 1989);
    EXPECT_EQ(types, (std::map<int, int>{{1, 35}, {2, 61}, {3, 1}, {4, 150}, {5, 155}, {6, 136}, {10, 76}, {11, 2}}));
    EXPECT_EQ(bits, 1373);
    EXPECT_EQ(printerData, 105);  // with the office model's large-capacity tray paper and medium
    EXPECT_EQ(settingsIni, 17);
    EXPECT_EQ(preset, 77);
    EXPECT_EQ(quality, 29);
    EXPECT_EQ(stamp, 25);
    EXPECT_EQ(presetStamp, 1);
    EXPECT_EQ(writers, 12);
}

TEST(ItemLayout, MembersStayInTheirSectionsWithoutOverlap) {
    // Owner of each byte per section; bit rows of one word share it.
    std::map<std::uint32_t, std::vector<std::int64_t>> owner;
    // In these maps 0 is a free byte, -1 a reserved one, and any other value the id of the item
    // that owns the byte.
    for (std::uint32_t s = 1; s <= 3; ++s) owner[s].assign(SectionSize(s), 0);
    // The private header and the reserved bytes of section 1 belong to no item row
    // except the header members (items 697-704).
    for (auto [from, to] : {std::pair{220, 224}, {349, 368}, {1188, 1218}})
        for (int b = from; b < to; ++b) owner[1][b] = -1;
    // The key is section and offset. The second number collects the bits already taken, so two
    // rows that claim one bit of a word are noticed although they share its bytes legitimately.
    std::map<std::tuple<std::uint32_t, std::int64_t>, std::pair<std::uint32_t, std::uint32_t>> words;  // size, bits
    for (std::int64_t i = 0; i < ItmStaticTable().count; ++i) {
        const StaticItemRow& r = ItmStaticTable().rows[i];
        const auto section = ItmTypeSection(r.type);
        const auto size = ItmTypeSize(r.type);
        ASSERT_GE(section, 1u) << r.id;
        // This has to come before the owner lookups below, which index the vector without any
        // check. As an ASSERT it ends the test at the first row that reaches past its section.
        ASSERT_LE(r.offset + size, SectionSize(section)) << r.id;
        if (ItmTypeIsBit(r.type)) {
            // Item 226 has value type 31 and the first bit type is 16, so it is bit 15 of its
            // two-byte word.
            const auto bit = ItmTypeValueType(r.type) - kValueFirstBit;
            ASSERT_TRUE(size == 1 || size == 2 || size == 4) << r.id;
            ASSERT_LT(bit, size * 8) << r.id;
            // try_emplace leaves an existing entry alone, so the first bit row at an offset sets
            // the word size and the later ones must agree with it.
            auto [it, fresh] = words.try_emplace({section, r.offset}, size, 0u);
            ASSERT_EQ(it->second.first, size) << r.id;
            ASSERT_EQ(it->second.second & (1u << bit), 0u) << "bit used twice by " << r.id;
            it->second.second |= 1u << bit;
            // Only the first bit row claims the bytes; a later one would collide with that claim.
            // Words that overlap at different offsets are still caught: a new word at 735 would
            // meet the byte that the word at 734 owns.
            if (!fresh) continue;
        }
        // The whole range is tested before any byte is claimed, so the reported byte belongs to an
        // earlier row or to the reserved ranges, never to this row itself.
        for (std::uint32_t b = 0; b < size; ++b)
            ASSERT_EQ(owner[section][r.offset + b], 0) << "item " << r.id << " overlaps at byte " << r.offset + b;
        for (std::uint32_t b = 0; b < size; ++b) owner[section][r.offset + b] = r.id;
    }
}

TEST(ItemLayout, SectionsOfTheIdGroups) {
    for (std::int64_t i = 0; i < ItmStaticTable().count; ++i) {
        const StaticItemRow& r = ItmStaticTable().rows[i];
        // Section 3 is the default and takes what the two ranges below leave over: ids 723 to 1452
        // and 1544 to 1555.
        std::uint32_t want = 3;
        if (r.id <= 722) want = 1;
        else if ((r.id >= 1453 && r.id <= 1543) || r.id > 10000) want = 2;
        EXPECT_EQ(ItmTypeSection(r.type), want) << r.id;
        // The private items fill the room between the end of the header at 368 and the reserved
        // bytes from 1188 on, so a new one must fit there without moving either end.
        if (r.id >= 35 && r.id <= 696) {
            EXPECT_GE(r.offset, 368) << r.id;
            EXPECT_LE(r.offset + ItmTypeSize(r.type), 1188u) << r.id;
        }
    }
}

// One expected placement. The offset counts from the start of the section, not of the record: item
// 723 at offset 0 of section 3 lies at record byte 6500. For a bit row, valueType is 16 plus the
// bit number.
struct ToldRow {
    std::uint16_t id;
    std::uint32_t section, offset, size, valueType, mapRows;
};

// The end of a map is the row with option 0. The stored value cannot mark it, since 0 is a valid
// stored code, as in the preset map. A null map counts as 0 rows.
int MapRows(const ValueMapRow* map) {
    int n = 0;
    while (map && map[n].option) ++n;
    return n;
}

// A row is read as id, section, offset, size, value type and map length. {365, 1, 856, 4, 32, 0}
// is bit 16 of the four-byte word at byte 856 of section 1, with no map.
TEST(ItemLayout, RowsWhosePlaceIsFixed) {
    // mapRows: -1 = not checked (the map's contents grow with the description). The punch
    // and staple kinds (120, 121) map their stored codes to names of their own.
    const ToldRow told[] = {
        {1, 1, 0, 64, 11, 0},       {7, 1, 76, 2, 2, 2},       {8, 1, 78, 2, 2, ~0u},     {12, 1, 86, 2, 2, 0},
        {13, 1, 88, 2, 2, ~0u},     {14, 1, 90, 2, 2, 0},      {15, 1, 92, 2, 2, 2},      {29, 1, 196, 4, 6, 0},
        {35, 1, 368, 1, 4, 0},      {36, 1, 369, 1, 4, 2},     {37, 1, 370, 1, 1, 16},    {38, 1, 372, 2, 2, 7},
        {39, 1, 374, 2, 2, 0},      {46, 1, 400, 2, 2, ~0u},   {53, 1, 428, 2, 5, ~0u},   {54, 1, 432, 4, 6, ~0u},
        {55, 1, 436, 4, 16, 0},     {87, 1, 440, 1, 4, 4},     {89, 1, 442, 2, 5, 0},     {90, 1, 444, 2, 5, 0},
        {92, 1, 448, 2, 5, ~0u},    {94, 1, 451, 1, 4, ~0u},   {117, 1, 536, 1, 4, 0},    {118, 1, 538, 2, 5, 0},
        {119, 1, 540, 1, 4, ~0u},   {120, 1, 541, 1, 4, 3},    {121, 1, 542, 2, 5, 5},    {169, 1, 578, 1, 4, 0},
        {170, 1, 579, 1, 4, 0},     {171, 1, 580, 1, 4, 2},    {172, 1, 581, 1, 4, 0},    {173, 1, 582, 1, 4, ~0u},
        {203, 1, 606, 9, 10, 0},    {209, 1, 732, 1, 4, ~0u},  {211, 1, 734, 2, 16, 0},   {226, 1, 734, 2, 31, 0},
        {233, 1, 808, 2, 5, 0},     {242, 1, 811, 1, 4, 0},    {348, 1, 852, 4, 6, 0},    {365, 1, 856, 4, 32, 0},
        {383, 1, 860, 2, 18, 0},    {530, 1, 1016, 4, 16, 0},  {531, 1, 1016, 4, 17, 0},  {562, 1, 1020, 4, 16, 0},
        {563, 1, 1020, 4, 17, 0},   {613, 1, 1122, 2, 5, 0},   {614, 1, 1124, 2, 5, 0},   {684, 1, 1170, 1, 4, 0},
        {697, 1, 228, 16, 10, 0},   {704, 1, 224, 4, 6, 0},    {722, 1, 1235, 1, 4, 0},   {723, 3, 0, 4, 16, 0},
        {916, 3, 60, 4, 6, 0},      {917, 3, 64, 4, 6, 0},     {918, 3, 68, 2, 5, ~0u},   {919, 3, 70, 2, 5, 2},
        {1018, 3, 2506, 2, 5, 0},   {1019, 3, 2508, 1, 4, 0},  {1020, 3, 2510, 2, 5, 0},  {1112, 3, 2544, 129, 10, 0},
        {1113, 3, 2673, 193, 10, 0}, {1114, 3, 2866, 33, 10, 0}, {1260, 3, 3488, 2, 16, 0}, {1420, 3, 3508, 4, 16, 0},
        {1453, 2, 860, 17, 10, 0},  {10001, 2, 0, 1, 4, 0},    {10004, 2, 12, 2, 2, 0},   {10005, 2, 16, 4, 6, 0},
        {10012, 2, 44, 4, 6, ~0u},  {10274, 2, 249, 33, 10, 0}, {10275, 2, 284, 4, 6, 0}, {10354, 2, 332, 4, 16, 0},
        {10355, 2, 332, 4, 17, 0},  {10386, 2, 336, 4, 16, 0}, {10417, 2, 336, 4, 47, 0}, {10418, 2, 340, 1, 16, 0},
        {10425, 2, 340, 1, 23, 0},  {10426, 2, 341, 1, 16, 0}, {10434, 2, 342, 2, 5, ~0u},
    };
    for (const ToldRow& t : told) {
        const StaticItemRow* r = ItmFindStaticRow(t.id);
        // A missing id ends the test here, before the row is used.
        ASSERT_NE(r, nullptr) << t.id;
        EXPECT_EQ(ItmTypeSection(r->type), t.section) << t.id;
        EXPECT_EQ(r->offset, t.offset) << t.id;
        EXPECT_EQ(ItmTypeSize(r->type), t.size) << t.id;
        EXPECT_EQ(ItmTypeValueType(r->type), t.valueType) << t.id;
        // ~0u still demands that the map exists and leaves only its length open. Any other number
        // is the exact length, where 0 fits a null map as well as an empty one.
        if (t.mapRows == ~0u) EXPECT_NE(r->map, nullptr) << t.id;
        else EXPECT_EQ(MapRows(r->map), static_cast<int>(t.mapRows)) << t.id;
    }
    // The environment flags: one unsigned byte each at 1218-1235, no key.
    for (std::uint16_t id = 705; id <= 722; ++id) {
        const StaticItemRow* r = ItmFindStaticRow(id);
        // The run ends at 1218 + 17 = 1235 for item 722, the last byte before section 2 starts at
        // 1236.
        EXPECT_EQ(r->offset, 1218 + (id - 705)) << id;
        EXPECT_EQ(ItmTypeValueType(r->type), kValueUnsigned8) << id;
        EXPECT_EQ(r->memberKey, nullptr) << id;
    }
    // zdmPresetNo: stored 0-15 read as presets 119-134.
    const ValueMapRow* preset = ItmFindStaticRow(ITM_zdmPresetNo)->map;
    // Position and stored code are the same in this map, so stored 3 is row 3 and gives preset
    // 122.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(preset[i].stored, static_cast<std::uint32_t>(i));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(preset[i].option, 119 + i);
    // dmPaperSize: A4 (9) reads as 41, Letter (1) as 48.
    std::map<std::uint32_t, int> paper;
    for (const ValueMapRow* m = ItmFindStaticRow(ITM_dmPaperSize)->map; m->option; ++m) paper[m->stored] = m->option;
    // A code missing from the map would be inserted here with 0 and fail the comparison, so no
    // separate lookup check is needed.
    EXPECT_EQ(paper[9], 41);
    EXPECT_EQ(paper[1], 48);
}

TEST(ItemLayout, WidthsThatOtherRecordsRelyOn) {
    // Members whose width or kind is shared with a record, a store or a peer outside
    // the item table: the job values and their rooms, the status records, the chapter
    // list, the font lists, the preset and quality names, the lock snapshots.
    struct Width {
        // Both ends are included, and a single item is written with its id twice, as in {91, 91}.
        std::uint16_t first, last;
        std::uint32_t size, valueType;
    };
    const Width widths[] = {
        {91, 91, 1, kValueUnsigned8},           {202, 202, 9, kValueNarrowString},      {204, 204, 17, kValueNarrowString},
        {205, 205, 65, kValueNarrowString},     {206, 206, 17, kValueNarrowString},     {207, 208, 9, kValueNarrowString},
        {231, 231, 65, kValueNarrowString},     {404, 407, 2, kValueSigned16},          {409, 409, 2, kValueSigned16},
        {411, 411, 2, kValueSigned16},          {524, 524, 65, kValueNarrowString},     {598, 598, 21, kValueNarrowString},
        {681, 681, 4, kValueUnsigned32},        {686, 686, 2, kValueSigned16},          {689, 689, 1, kValueUnsigned8},
        {915, 915, 33, kValueNarrowString},     {916, 917, 4, kValueUnsigned32},        {918, 919, 2, kValueUnsigned16},
        {920, 920, 33, kValueNarrowString},     {925, 925, 37, kValueNarrowString},     {926, 926, 513, kValueNarrowString},
        {927, 927, 33, kValueNarrowString},     {930, 930, 260, kValueNarrowString},    {945, 945, 32, kValueNarrowString},
        {994, 996, 2, kValueUnsigned16},        {997, 999, 2, kValueSigned16},          {1000, 1000, 2, kValueUnsigned16},
        {1002, 1002, 1, kValueUnsigned8},       {1003, 1003, 2, kValueSigned16},        {1004, 1004, 1, kValueUnsigned8},
        {1005, 1009, 2, kValueSigned16},        {1021, 1021, 1, kValueUnsigned8},       {1115, 1115, 193, kValueNarrowString},
        {1116, 1116, 33, kValueNarrowString},   {1202, 1209, 4, kValueUnsigned32},      {1250, 1250, 9, kValueNarrowString},
        {10002, 10002, 1, kValueUnsigned8},     {10003, 10003, 9, kValueNarrowString},  {10006, 10006, 2, kValueSigned16},
        {10008, 10008, 2, kValueSigned16},      {10271, 10272, 16, kValueNarrowString}, {10273, 10273, 9, kValueNarrowString},
        {10276, 10280, 2, kValueSigned16},      {10285, 10287, 4, kValueUnsigned32},    {10288, 10288, 2, kValueSigned16},
    };
    for (const Width& w : widths)
        for (std::uint16_t id = w.first; id <= w.last; ++id) {
            const StaticItemRow* r = ItmFindStaticRow(id);
            // Every id inside a range has to exist; a gap ends the test instead of being skipped.
            ASSERT_NE(r, nullptr) << id;
            EXPECT_EQ(ItmTypeSize(r->type), w.size) << id;
            EXPECT_EQ(ItmTypeValueType(r->type), w.valueType) << id;
        }

    // The paper-fit type holds 1027 after every check pass: wider than a byte.
    const StaticItemRow* fit = ItmFindStaticRow(ITM_zdmPaperFitType);
    // The kinds below kValueNarrowString are the numeric ones, which rules out strings and bits.
    // 1027 needs 11 bits, so the size must be at least 2.
    EXPECT_LT(ItmTypeValueType(fit->type), static_cast<std::uint32_t>(kValueNarrowString));
    EXPECT_GE(ItmTypeSize(fit->type), 2u);

    // The members that the record accessors read at fixed record bytes.
    EXPECT_EQ(ItmFindStaticRow(ITM_zdmNUPPOSTKind)->offset, 446u);
    EXPECT_EQ(ItmFindStaticRow(ITM_zdmLockPrnMethod)->offset, 1178u);

    // Runs of bit items that are read, stored or compared as one word: bit n of the run
    // is bit n of the word. offset 0 = placed by the layout.
    struct Word {
        std::uint16_t first, last;
        std::uint32_t size, offset;
    };
    // Each run fills its word completely: 447 to 478 are 32 items for 4 bytes, 234 to 241 are 8
    // items for 1 byte. An item added inside a run would therefore push the last one out of the
    // word.
    const Word words[] = {
        {144, 151, 1, 0},     {153, 168, 2, 576},     {211, 226, 2, 734},     {234, 241, 1, 810},
        {447, 478, 4, 896},   {10111, 10142, 4, 0},   {10386, 10417, 4, 336}, {10418, 10425, 1, 340},
        {10426, 10433, 1, 341},
    };
    for (const Word& w : words) {
        // The first row stands for the whole run. Where no offset is given, the others only have
        // to agree with this one, so the layout may move the word as a unit.
        const StaticItemRow* head = ItmFindStaticRow(w.first);
        if (w.offset) {
            EXPECT_EQ(head->offset, w.offset) << w.first;
        }
        for (std::uint16_t id = w.first; id <= w.last; ++id) {
            const StaticItemRow* r = ItmFindStaticRow(id);
            ASSERT_TRUE(ItmTypeIsBit(r->type)) << id;
            EXPECT_EQ(ItmTypeSize(r->type), w.size) << id;
            EXPECT_EQ(r->offset, head->offset) << id;
            // Item 10417 is 31 places after 10386, so it must be bit 31, which is value type 16 +
            // 31 = 47.
            EXPECT_EQ(ItmTypeValueType(r->type) - kValueFirstBit, static_cast<std::uint32_t>(id - w.first)) << id;
        }
    }
    // Single bits that share a byte with neighbours they are merged apart from.
    for (std::uint16_t id : {135, 176}) {
        // Only the kind and the one-byte width are fixed for these two; their place is left open.
        const StaticItemRow* r = ItmFindStaticRow(id);
        EXPECT_TRUE(ItmTypeIsBit(r->type)) << id;
        EXPECT_EQ(ItmTypeSize(r->type), 1u) << id;
    }
}

TEST(ItemLayout, PublicRowsAreTheDevmodeFields) {
    struct Field {
        std::uint16_t id;
        std::size_t offset, size;
    };
// Offset and size come from the structure the platform header declares, so the rows are compared
// with the real DEVMODEW and not with a second list of numbers.
#define FIELD(id, name) {id, offsetof(DEVMODEW, name), sizeof(DEVMODEW::name)}
    const Field fields[] = {
        FIELD(1, dmDeviceName),   FIELD(2, dmSpecVersion),  FIELD(3, dmDriverVersion),  FIELD(4, dmSize),
        FIELD(5, dmDriverExtra),  FIELD(6, dmFields),       FIELD(7, dmOrientation),    FIELD(8, dmPaperSize),
        FIELD(9, dmPaperLength),  FIELD(10, dmPaperWidth),  FIELD(11, dmScale),         FIELD(12, dmCopies),
        FIELD(13, dmDefaultSource), FIELD(14, dmPrintQuality), FIELD(15, dmColor),      FIELD(16, dmDuplex),
        FIELD(17, dmYResolution), FIELD(18, dmTTOption),    FIELD(19, dmCollate),       FIELD(20, dmFormName),
        FIELD(21, dmLogPixels),   FIELD(22, dmBitsPerPel),  FIELD(23, dmPelsWidth),     FIELD(24, dmPelsHeight),
        FIELD(25, dmDisplayFlags), FIELD(26, dmDisplayFrequency), FIELD(27, dmICMMethod), FIELD(28, dmICMIntent),
        FIELD(29, dmMediaType),   FIELD(30, dmDitherType),  FIELD(31, dmICCManufacturer), FIELD(32, dmICCModel),
        FIELD(33, dmPanningWidth), FIELD(34, dmPanningHeight),
    };
#undef FIELD
    for (const Field& f : fields) {
        const StaticItemRow* r = ItmFindStaticRow(f.id);
        // The public part opens section 1, which starts at byte 0, so a row's offset can be
        // compared with offsetof directly.
        EXPECT_EQ(static_cast<std::size_t>(r->offset), f.offset) << f.id;
        EXPECT_EQ(ItmTypeSize(r->type), f.size) << f.id;
    }
}

// The second list follows the first in the same array, each closed by its own row with option 0.
// After 4 rows and their end row at index 4, the second list would begin at index 5, hence first +
// 1. Both must have the same length.
TEST(ItemLayout, MapsWithALandscapeListCarryBoth) {
    for (std::uint16_t id : {ITM_zdmNUPType, ITM_zdmDuplexType}) {
        const ValueMapRow* m = ItmFindStaticRow(id)->map;
        const int first = MapRows(m);
        // With an empty first list the comparison below could pass on two end rows alone.
        ASSERT_GT(first, 0);
        EXPECT_EQ(MapRows(m + first + 1), first) << id;
    }
}

// The member key names the item, while the storage name is what the store uses: zdmPrnMethod is
// kept as PrnMethod. Deriving one from the other fails for the tray name, which is kept as Tray1
// under BINNAME.
TEST(ItemLayout, StorageNamesDifferFromMemberKeys) {
    const StaticItemRow* method = ItmFindStaticRow(ITM_zdmPrnMethod);
    EXPECT_EQ(method->storageKind, kStorageSettingsIni);
    EXPECT_EQ(std::u16string(method->storageName), u"PrnMethod");
    // Null means that the row names no section of its own.
    EXPECT_EQ(method->storageSection, nullptr);
    const StaticItemRow* tray = ItmFindStaticRow(ITM_wdmPrintPostTray1Name);
    EXPECT_EQ(tray->storageKind, kStoragePrinterData);
    EXPECT_EQ(std::u16string(tray->storageName), u"Tray1");
    EXPECT_EQ(std::u16string(tray->storageSection), u"BINNAME");
}

}  // namespace

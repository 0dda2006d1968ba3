// The supported-value index: the stored values each listed item may take. Items with a
// value map take the stored values that its first list offers (rows marked 0xFFFF are
// values the driver knows but this model does not take); the others take the lists below. The lists of items
// 14, 17, 39, 117, 938, 939, 947, 951, 1023-1025, 1030 and 1032 are the driver's; the
// remaining ones are authored for the sample model's engine.
#include "items/item_table.h"
#include "zunt/model/model_tables.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

namespace {

// The items that have a row, in the index's order.
constexpr std::int32_t kIndexedItems[] = {
    8,     13,    14,    17,    29,    36,    38,    39,    46,    53,    54,    87,    88,    91,    92,    94,
    95,    108,   109,   110,   111,   112,   113,   117,   119,   120,   121,   122,   123,   124,   125,   126,
    127,   128,   129,   130,   131,   132,   133,   134,   136,   137,   152,   169,   170,   171,   173,   175,   176,   177,
    178,   179,   180,   181,   182,   199,   200,   201,   209,   227,   228,   229,   232,   242,   243,   342,   343,   346,
    347,   398,   403,   404,   405,   406,   407,   408,   409,   410,   444,   511,   512,   522,   523,   526,
    600,   602,   603,   611,   612,   679,   680,   685,   687,   688,   689,   690,   693,   694,   695,   696,
    918,   919,   923,   924,   935,   936,   938,   939,   941,   947,   951,   954,   955,   956,   957,   958,
    959,   960,   961,   962,   963,   964,   965,   966,   967,   968,   969,   997,   998,   999,   1002,  1003,
    1004,  1005,  1006,  1007,  1008,  1009,  1018,  1023,  1024,  1025,  1030,  1031,  1032,  1097,  1110,  1117,
    1120,  1121,  1124,  1125,  1128,  1129,  1132,  1133,  1136,  1137,  1140,  1141,  1144,  1145,  1148,  1149,
    1152,  1153,  1156,  1157,  1158,  1162,  1163,  1164,  1165,  1166,  1167,  1168,  1496,  1497,  1498,  1499,
    1500,  1501,  1502,  1503,  1504,  1505,  1506,  1507,  1508,  1509,  1510,  1511,  10175, 10176, 10177, 10178,
    10179, 10180, 10181, 10182, 10183, 10184, 10185, 10186, 10187, 10188, 10189, 10190, 10191, 10192, 10193, 10194,
    10195, 10196, 10197, 10198, 10199, 10200, 10201, 10202, 10203, 10204, 10205, 10206, 10207, 10208, 10209, 10210,
    10211, 10212, 10213, 10214, 10215, 10216, 10217, 10218, 10219, 10220, 10221, 10222, 10223, 10224, 10225, 10226,
    10227, 10228, 10229, 10230, 10231, 10232, 10233, 10234, 10235, 10236, 10237, 10238, 10276, 10277, 10278, 10279,
    10280, 10288, 10434,
};
// The count must match the constant in the header, so adding an item means raising
// kSupportedValueRowCount too. The end row is not part of it.
static_assert(std::size(kIndexedItems) == kSupportedValueRowCount);

// The distinct sizes of the resolution table in model_tables.cpp; the next list holds that table's
// 15 codes. A resolution added there is not accepted as a value until it is listed here as well.
constexpr std::int32_t kResolutions[] = {150, 200, 300, 400, 600, 1200, 2400};
constexpr std::int32_t kResolutionCodes[] = {1, 2, 3, 4, 5, 6, 17, 18, 19, 20, 33, 34, 35, 36, 37};
constexpr std::int32_t kOffOn[] = {0, 1};
constexpr std::int32_t k0to2[] = {0, 1, 2};
constexpr std::int32_t k0to3[] = {0, 1, 2, 3};
constexpr std::int32_t k0to4[] = {0, 1, 2, 3, 4};
constexpr std::int32_t k0to5[] = {0, 1, 2, 3, 4, 5};
constexpr std::int32_t k0to7[] = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr std::int32_t k0to8[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::int32_t k0to10[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr std::int32_t kPublicMedia[] = {1, 2, 3};
constexpr std::int32_t kWmKinds[] = {0, 1, 2, 3, 128};
constexpr std::int32_t kWmPositions[] = {0, 1, 2, 4, 8, 16, 32, 64, 65, 66, 68, 72, 80, 96};
constexpr std::int32_t kStapleTypes[] = {0, 33, 34, 49, 50, 65, 66, 67};
constexpr std::int32_t kIcmIntents[] = {1, 2, 3, 4};
constexpr std::int32_t kMatchingModes[] = {1, 2, 3};
// Covers the ids 0 to 18 of the language table in model_constants.cpp.
constexpr std::int32_t kLanguageIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
constexpr std::int32_t kPrintMacros[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// The two values that ItmSetBalanceMacro writes.
constexpr std::int32_t kBalanceMacros[] = {17, 18};
constexpr std::int32_t kUserMacros[] = {135, 136, 137, 138, 139, 140, 141, 142,
                                        143, 144, 145, 146, 147, 148, 149, 150};
constexpr std::int32_t kTelLines[] = {1, 2};
// Colour matching: off, by the driver, by the printer.
constexpr std::int32_t kColorMatchings[] = {0, 1, 2};
// The sources that have rows in the free-size limit table: the two rolls and the manual feed.
constexpr std::int32_t kFreeSizeTrays[] = {287, 288, 4};
constexpr std::int32_t kFitTypes[] = {1024, 1025, 1026, 1027, 1028};
constexpr std::int32_t kTileRotations[] = {-45, 0, 45, 90};
constexpr std::int32_t kBuiltInFunctions[] = {1, 2, 3, 4, 312, 318, 319, 320, 321, 322, 323, 326};
// 0 and the paper-source values of both tray tables in model_tables.cpp, without repeats: trays 7
// and 11, for example, share the single 11.
constexpr std::int32_t kDefaultTrays[] = {0,   1,   2,   3,   4,   5,   11,  256, 262,
                                          263, 286, 287, 288, 289, 290, 295, 298};

// The lists the rows below name, each row keeping its list's place here: the rows hold no
// addresses, so loading a library writes none of their pages.
constexpr std::span<const std::int32_t> kLists[] = {
    {},           kResolutions,   kResolutionCodes, kOffOn,      k0to2,          k0to3,
    k0to4,        k0to5,          k0to7,            k0to8,       k0to10,         kPublicMedia,
    kWmKinds,     kWmPositions,   kStapleTypes,     kIcmIntents, kMatchingModes, kLanguageIds,
    kPrintMacros, kBalanceMacros, kUserMacros,      kTelLines,   kColorMatchings, kFreeSizeTrays,
    kFitTypes,    kTileRotations, kBuiltInFunctions, kDefaultTrays};

// Finds the list's place by address and length, not by contents, so a row has to name an array
// that stands in kLists; an equal copy is not found. An empty list matches entry 0.
consteval std::uint8_t ListPlace(std::span<const std::int32_t> values) {
    for (std::size_t i = 0; i < std::size(kLists); ++i)
        if (kLists[i].data() == values.data() && kLists[i].size() == values.size()) return static_cast<std::uint8_t>(i);
    // Reaching a throw in a consteval function is a compile error, so a list left out of kLists
    // stops the build.
    throw "a row names a list that kLists lacks";
}

// An item's values: a list of its own, or the values of another item (`sameAs`).
struct AuthoredRow {
    std::int32_t item;
    std::uint8_t list;
    // 0 stands for no other item; the values are then the row's own list.
    std::int32_t sameAs;

    consteval AuthoredRow(std::int32_t item, std::span<const std::int32_t> values, std::int32_t sameAs = 0)
        : item(item), list(ListPlace(values)), sameAs(sameAs) {}
    std::span<const std::int32_t> values() const { return kLists[list]; }
};

// ValuesOf looks here before it looks at the value map, so giving a row to a mapped item replaces
// its map. The items named by sameAs (13, 54, 92, 94, 343, 347 and 919) have no row of their own
// and are looked up in their maps, which keeps 404, for example, in step with 54.
constexpr AuthoredRow kAuthored[] = {
    {14, kResolutions},       {17, kResolutions},    {29, kPublicMedia},       {39, kResolutions},
    {88, kOffOn},             {91, k0to4},           {95, k0to3},              {108, k0to5},
    {109, k0to7},             {110, k0to5},          {111, k0to3},             {112, k0to5},
    {113, kOffOn},            {117, kWmKinds},       {120, k0to3},             {121, kStapleTypes},
    {122, k0to2},             {124, k0to2},          {126, k0to2},             {128, k0to2},
    {129, k0to3},             {131, k0to2},          {132, kIcmIntents},       {133, kMatchingModes},
    {134, k0to3},             {137, k0to4},          {152, kResolutionCodes},  {169, kLanguageIds},
    {170, kLanguageIds},      {175, k0to2},          {176, kOffOn},            {177, kPrintMacros},
    {178, kBalanceMacros},    {179, kUserMacros},    {180, k0to2},             {181, kOffOn},
    {182, k0to2},             {200, kOffOn},         {201, k0to2},             {227, kOffOn},
    {229, k0to2},             {232, kTelLines},      {242, kOffOn},            {243, kOffOn},
    {342, kFreeSizeTrays},    {346, kFreeSizeTrays},
    {398, k0to3},             {403, kOffOn},         {404, {}, 54},            {405, {}, 54},
    {406, {}, 54},            {407, {}, 54},         {409, {}, 54},            {410, k0to2},
    {444, kResolutionCodes},  {511, k0to4},          {512, k0to7},             {522, k0to10},
    {523, k0to8},             {526, k0to3},          {600, k0to2},             {602, k0to2},
    {603, k0to3},             {611, kFitTypes},      {612, k0to2},             {679, k0to7},
    {680, k0to3},             {685, kOffOn},         {687, k0to3},             {688, k0to3},
    {689, k0to7},             {690, k0to3},          {693, k0to4},             {694, k0to4},
    {695, k0to4},             {696, k0to4},          {923, kFreeSizeTrays},    {924, kOffOn},
    {935, kOffOn},            {936, kOffOn},         {938, k0to4},             {939, kWmPositions},
    {941, k0to2},             {947, k0to7},          {951, k0to3},             {954, {}, 92},
    {955, {}, 94},            {956, k0to3},          {957, kStapleTypes},      {958, kIcmIntents},
    {959, kIcmIntents},       {960, kIcmIntents},    {961, kMatchingModes},    {962, kMatchingModes},
    {963, kMatchingModes},    {964, k0to3},          {965, k0to3},             {966, k0to3},
    {967, k0to4},             {968, k0to4},          {969, k0to4},             {997, {}, 13},
    {998, {}, 13},            {999, {}, 13},         {1002, k0to3},            {1003, {}, 13},
    {1004, kOffOn},           {1005, {}, 13},        {1006, {}, 13},           {1007, {}, 13},
    {1008, {}, 13},           {1009, {}, 13},        {1018, kBuiltInFunctions}, {1023, k0to10},
    {1024, k0to10},           {1025, k0to7},         {1030, k0to10},           {1031, kTileRotations},
    {1032, k0to7},            {1097, k0to4},         {1110, k0to10},           {1117, kOffOn},
    {1158, k0to3},            {1162, kOffOn},
    // The second and third views of the free-size orientations share their source's member.
    {1163, {}, 343},          {1164, {}, 343},       {1165, {}, 347},          {1166, {}, 347},
    {1167, {}, 919},          {1168, {}, 919},
    // Colour matching, photo correction, cosmetic lines and remote printing.
    {130, kColorMatchings},  {136, kOffOn},         {199, kOffOn},            {228, kOffOn},
    {10276, kDefaultTrays},   {10277, kDefaultTrays}, {10278, kDefaultTrays},  {10279, kDefaultTrays},
    {10280, kDefaultTrays},   {10288, kDefaultTrays},
};

const AuthoredRow* FindAuthored(std::int32_t item) {
    for (const AuthoredRow& row : kAuthored)
        if (row.item == item) return &row;
    return nullptr;
}

// The free-size slots 1-10 (tray and orientation every fourth item from 1120) and the
// custom-media quotation items.
bool IsFreeSizeTrayItem(std::int32_t item) { return item >= 1120 && item <= 1156 && (item - 1120) % 4 == 0; }
// Slots are four ids apart: 1121, 1125 and so on to 1157, ten in all. The remainder test keeps out
// the ids between, such as 1123, and the upper bound keeps 1161 from counting as an eleventh slot.
bool IsFreeSizeOrientItem(std::int32_t item) { return item >= 1121 && item <= 1157 && (item - 1121) % 4 == 0; }

// Tries the sources in a fixed order: an authored row, the two free-size patterns, the range
// 1496-1511, then the item's value map. An item that none of them covers gets an empty vector,
// which leaves it without a supported value.
std::vector<std::int32_t> ValuesOf(std::int32_t item, int depth = 0) {
    if (const AuthoredRow* row = FindAuthored(item)) {
        // Follows a reference once: 954 calls this again for 92 with depth 1. A row that pointed
        // on to a further reference would then return its own list, which is empty for the rows
        // written with {}. The limit also keeps two rows that name each other from recursing
        // without end.
        if (row->sameAs && depth == 0) return ValuesOf(row->sameAs, 1);
        const std::span<const std::int32_t> values = row->values();
        return {values.begin(), values.end()};
    }
    if (IsFreeSizeTrayItem(item)) return {std::begin(kFreeSizeTrays), std::end(kFreeSizeTrays)};
    if (IsFreeSizeOrientItem(item)) return {std::begin(kOffOn), std::end(kOffOn)};
    // The same 16 ids as the third column of the custom-media table, 1496 + 0 to 1496 + 15.
    if (item >= 1496 && item <= 1511) return {std::begin(k0to3), std::end(k0to3)};
    std::vector<std::int32_t> values;
    // Reached by the items without a row, among them the tray papers and media 10175-10238. The
    // cast loses nothing, as the ids in the index go no higher than 10434.
    const StaticItemRow* row = ItmFindStaticRow(static_cast<std::uint16_t>(item));
    if (row && row->map)
        for (const ValueMapRow* m = row->map; m->option != 0; ++m) {
            const auto stored = static_cast<std::int32_t>(m->stored);
            // A stored value with two names (the manual feed) is listed once.
            if (m->option != kOptionValueNotOffered && std::ranges::find(values, stored) == values.end())
                values.push_back(stored);
        }
    return values;
}

// Built once, never changed afterwards.
struct SupportedValueIndex {
    // Owns the values. The rows keep raw pointers into these vectors, so changing a vector after
    // its row is written could leave the row stale, and a copy of the whole struct would still
    // point into the original.
    std::vector<std::vector<std::int32_t>> lists;
    std::vector<SupportedValueRow> rows;

    SupportedValueIndex() {
        lists.reserve(std::size(kIndexedItems));
        rows.reserve(std::size(kIndexedItems) + 1);
        for (std::int32_t item : kIndexedItems) {
            // An item without values still gets a row, with count 0, so it can be told from an
            // item that is not in the index.
            const auto& list = lists.emplace_back(ValuesOf(item));
            rows.push_back({item, static_cast<std::int32_t>(list.size()), list.data()});
        }
        // Item 0 ends the loop in ItmFindSupportedValues, so 0 cannot be an item's id here.
        rows.push_back({0, 0, nullptr});
    }
};

// The first call pays for building the whole index, and later calls only read it. The language
// makes threads that arrive during the build wait for it, so there is no lock here.
const SupportedValueIndex& Index() {
    static const SupportedValueIndex index;
    return index;
}

}  // namespace

const SupportedValueRow* ItmGetSupportedValueIndex() { return Index().rows.data(); }

// Null means that the item has no row; an item with a row but no values gives a row with count 0.
const SupportedValueRow* ItmFindSupportedValues(std::int32_t item) {
    if (item == 0) return nullptr;
    for (const SupportedValueRow* row = ItmGetSupportedValueIndex(); row->item; ++row)
        if (row->item == item) return row;
    return nullptr;
}

// A null row is allowed, so the result of ItmFindSupportedValues can be passed on unchecked.
bool ItmListContains(const SupportedValueRow* row, std::int32_t value) {
    if (!row || !row->values) return false;
    const std::span<const std::int32_t> values(row->values, static_cast<std::size_t>(row->count));
    return std::ranges::find(values, value) != values.end();
}

// An item outside the index gives false for every value, the same answer as for a value that is
// not taken; callers that need the difference have to ask ItmFindSupportedValues. For item 14, 600
// gives true and 250 gives false.
bool ItmIsSupportedValue(std::int32_t item, std::int32_t value) { return ItmListContains(ItmFindSupportedValues(item), value); }

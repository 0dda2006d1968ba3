/*
 * Holds the model's fixed tables and the lookups over them: resolutions, tray items, device codes,
 * free-size limits, finishers and id lists. The rows defined here are compile-time constants, and
 * several tables are worked out from a shorter source table so that related columns stay in step.
 * Callers get a pointer to the first row and walk to an end row, whose mark differs by table (a
 * zero code, a zero pair or -1), or use a count where there is no end row. Nothing here is written
 * at run time, and only the search for the active finisher reads a context.
 */
#include "zunt/model/model_tables.h"

#include "items/item_access.h"

#include <algorithm>
#include <array>
#include <span>

// These arrays are declared outside the unnamed namespace because inside it they would have
// internal linkage and could not refer to definitions in another source file. Their length is
// unknown here, so std::size does not work on them.
extern const MeasureItemRow g_measureItemRows[];
extern const BitmapPlacementRow g_bitmapPlacementRows[];
extern const HotSpotRow g_inTrayHotSpots[];
extern const HotSpotRow g_outTrayHotSpots[];

namespace {

// --- Resolutions -------------------------------------------------------------------

constexpr ResolutionRow kResolutions[] = {
    {6, 200, 200},   {1, 300, 300},   {2, 400, 400},   {3, 600, 600},   {4, 1200, 1200},
    {5, 2400, 2400}, {17, 600, 600},  {18, 600, 600},  {19, 600, 600},  {33, 150, 150},
    {34, 300, 300},  {35, 300, 300},  {36, 600, 600},  {37, 1200, 1200}, {20, 600, 600},
    {0, 0, 0},
};

// --- Tray maps ------------------------------------------------------------------------

// One device tray with its five tray items and its paper-source value.
struct TrayItems {
    std::uint16_t tray;
    // The five item ids of a tray lie 32 apart in both tables, as in 10111, 10143, 10175, 10207
    // and 10239 for tray 3. A new row has to keep that step, because kList8 takes 10111-10174 as
    // the fields and orientations.
    std::uint16_t field;
    std::uint16_t orient;
    std::uint16_t paper;
    std::uint16_t media;
    std::uint16_t lock;
    // Not unique: trays 7 and 11 both carry 11, and trays 1 and 2 both carry 4.
    std::uint16_t source;
};

// Trays 4 and 12 share all five items but keep different sources, 3 and 5; trays 7 and 11 share
// the items and the source. Two device codes can thus lead to one item, and a first-match search
// from item to tray finds the earlier row.
constexpr TrayItems kDefaultTrays[] = {
    {3, 10111, 10143, 10175, 10207, 10239, 1},     {4, 10112, 10144, 10176, 10208, 10240, 3},
    {12, 10112, 10144, 10176, 10208, 10240, 5},    {5, 10113, 10145, 10177, 10209, 10241, 2},
    {6, 10114, 10146, 10178, 10210, 10242, 256},   {8, 10116, 10148, 10180, 10212, 10244, 262},
    {9, 10117, 10149, 10181, 10213, 10245, 263},   {7, 10136, 10168, 10200, 10232, 10264, 11},
    {11, 10136, 10168, 10200, 10232, 10264, 11},   {1, 10138, 10170, 10202, 10234, 10266, 4},
    {2, 10139, 10171, 10203, 10235, 10267, 4},     {101, 10140, 10172, 10204, 10236, 10268, 286},
    {70, 10124, 10156, 10188, 10220, 10252, 298},
};
// The paper-source map lists tray 11 before tray 7 (both give 11).
constexpr std::uint16_t kDefaultSourceOrder[] = {3, 4, 12, 5, 6, 8, 9, 11, 7, 1, 2, 101, 70};

// Tray 1 stands in both tables with the same items and source, so a change to it must be made
// twice.
constexpr TrayItems kModelTrays[] = {
    {51, 10127, 10159, 10191, 10223, 10255, 287}, {52, 10128, 10160, 10192, 10224, 10256, 288},
    {53, 10129, 10161, 10193, 10225, 10257, 289}, {54, 10130, 10162, 10194, 10226, 10258, 290},
    {60, 10125, 10157, 10189, 10221, 10253, 295}, {1, 10138, 10170, 10202, 10234, 10266, 4},
};

template <std::size_t N>
constexpr std::array<DeviceCodeRow, N + 1> TrayMap(const TrayItems (&trays)[N], std::uint16_t TrayItems::*column) {
    // One row more than the trays: value-initialisation leaves the last row zero, which is the end
    // row that IsEndRow looks for.
    std::array<DeviceCodeRow, N + 1> map{};
    // For the field column, tray 3 becomes {10111, 0, 3}: item first, device code last.
    for (std::size_t i = 0; i < N; ++i) map[i] = {trays[i].*column, 0, trays[i].tray};
    return map;
}

// Looks each tray of kDefaultSourceOrder up in kDefaultTrays. A code that no tray has would leave
// a zero row in the middle, and readers would take it for the end of the map.
constexpr auto SourceMapInOrder() {
    std::array<DeviceCodeRow, std::size(kDefaultTrays) + 1> map{};
    for (std::size_t i = 0; i < std::size(kDefaultSourceOrder); ++i)
        for (const TrayItems& t : kDefaultTrays)
            if (t.tray == kDefaultSourceOrder[i]) map[i] = {t.source, 0, t.tray};
    return map;
}

constexpr auto kTrayFieldMap = TrayMap(kDefaultTrays, &TrayItems::field);
constexpr auto kTrayOrientMap = TrayMap(kDefaultTrays, &TrayItems::orient);
constexpr auto kTrayPaperMap = TrayMap(kDefaultTrays, &TrayItems::paper);
constexpr auto kTrayMediaMap = TrayMap(kDefaultTrays, &TrayItems::media);
constexpr auto kTrayLockMap = TrayMap(kDefaultTrays, &TrayItems::lock);
constexpr auto kTraySourceMap = SourceMapInOrder();
constexpr auto kModelTrayFieldMap = TrayMap(kModelTrays, &TrayItems::field);
constexpr auto kModelTrayOrientMap = TrayMap(kModelTrays, &TrayItems::orient);
constexpr auto kModelTrayPaperMap = TrayMap(kModelTrays, &TrayItems::paper);
constexpr auto kModelTrayMediaMap = TrayMap(kModelTrays, &TrayItems::media);
constexpr auto kModelTrayLockMap = TrayMap(kModelTrays, &TrayItems::lock);
constexpr auto kModelTraySourceMap = TrayMap(kModelTrays, &TrayItems::source);
static_assert(kTraySourceMap[7].deviceCode == 11 && kTraySourceMap[8].deviceCode == 7);

// --- Device code maps -----------------------------------------------------------------

constexpr DeviceCodeRow kDevicePaperMap[] = {
    {2048, 0, 0}, {1, 0, 23}, {3, 0, 58}, {5, 0, 21}, {6, 0, 27}, {7, 0, 25}, {512, 0, 69},
    {66, 0, 72}, {8, 0, 5}, {9, 0, 9}, {11, 0, 13}, {269, 0, 73}, {12, 0, 7}, {13, 0, 11},
    {518, 0, 75}, {14, 0, 62}, {28, 0, 31}, {31, 0, 33}, {37, 0, 52}, {43, 0, 34}, {82, 0, 70},
    {70, 0, 17}, {88, 0, 15}, {513, 0, 28}, {514, 0, 60}, {20, 0, 53}, {27, 0, 32}, {517, 0, 64},
    {93, 0, 66}, {2049, 0, 1}, {449, 0, 2}, {267, 0, 90}, {268, 0, 91}, {270, 0, 92}, {271, 0, 93},
    {538, 0, 257}, {533, 0, 258}, {529, 0, 259}, {527, 0, 260}, {525, 0, 261}, {536, 0, 270},
    {532, 0, 271}, {528, 0, 272}, {526, 0, 273}, {541, 0, 103}, {542, 0, 104}, {544, 0, 106},
    {545, 0, 108}, {546, 0, 110}, {547, 0, 111}, {548, 0, 112}, {552, 0, 274}, {553, 0, 275},
    {554, 0, 276}, {555, 0, 277}, {556, 0, 278}, {557, 0, 279}, {558, 0, 280}, {559, 0, 281},
    {560, 0, 282}, {561, 0, 283}, {562, 0, 284}, {0, 0, 0}
};
// Lists papers under other codes than the map above: A4 (9) is code 9 there and 8 here, A3 (8) is
// 5 there and 4 here. Codes 0, 1 and 2 give the same paper in both. Some papers, such as 513, have
// no row here.
constexpr DeviceCodeRow kDevicePaperMapRotated[] = {
    {2048, 0, 0}, {1, 0, 22}, {3, 0, 57}, {5, 0, 20}, {6, 0, 26}, {7, 0, 24}, {512, 0, 56},
    {268, 0, 88}, {66, 0, 86}, {8, 0, 4}, {9, 0, 8}, {11, 0, 12}, {271, 0, 89}, {269, 0, 87},
    {12, 0, 6}, {13, 0, 10}, {14, 0, 61}, {28, 0, 81}, {31, 0, 82}, {37, 0, 80}, {43, 0, 78},
    {82, 0, 71}, {70, 0, 16}, {88, 0, 14}, {514, 0, 59}, {20, 0, 79}, {27, 0, 83}, {517, 0, 63},
    {93, 0, 65}, {542, 0, 105}, {544, 0, 107}, {545, 0, 109}, {518, 0, 74}, {2049, 0, 1}, {449, 0, 2}, {0, 0, 0}
};
// Codes 4 and 6 appear twice; the first row wins.
constexpr DeviceCodeRow kDeviceMediaMap[] = {
    {2048, 0, 0}, {1, 0, 1}, {2, 0, 3}, {257, 0, 6}, {258, 0, 5}, {260, 0, 2}, {262, 0, 13},
    {263, 0, 4}, {264, 0, 9}, {265, 0, 10}, {266, 0, 11}, {267, 0, 12}, {268, 0, 14}, {269, 0, 15},
    {270, 0, 16}, {271, 0, 20}, {513, 0, 18}, {515, 0, 19}, {272, 0, 8}, {3, 0, 21}, {264, 0, 22},
    {279, 0, 23}, {263, 0, 4}, {274, 0, 24}, {517, 0, 25}, {280, 0, 26}, {281, 0, 27}, {282, 0, 28},
    {283, 0, 29}, {284, 0, 30}, {285, 0, 31}, {286, 0, 32}, {287, 0, 33}, {288, 0, 34}, {294, 0, 7},
    {292, 0, 6}, {293, 0, 17}, {297, 0, 39}, {291, 0, 40}, {298, 0, 41}, {276, 0, 36}, {275, 0, 37},
    {259, 0, 38}, {302, 0, 43}, {519, 0, 44}, {299, 0, 42}, {520, 0, 45}, {1025, 0, 100},
    {1026, 0, 101}, {1027, 0, 102}, {1028, 0, 103}, {1029, 0, 104}, {1030, 0, 105}, {1031, 0, 106},
    {1032, 0, 107}, {1033, 0, 108}, {1034, 0, 109}, {1035, 0, 110}, {1036, 0, 111}, {1037, 0, 112},
    {1038, 0, 113}, {1039, 0, 114}, {1040, 0, 115}, {0, 0, 0}
};
// The sizes include the end row, so ItmCountDeviceCodeRows gives 62, 35 and 63 for these maps. A
// row added or dropped by mistake stops the build here.
static_assert(std::size(kDevicePaperMap) == 63 && std::size(kDevicePaperMapRotated) == 36 &&
              std::size(kDeviceMediaMap) == 64);

constexpr DeviceCodeRow kOptionCodeMap[] = {
    {10022, 0, 16}, {10070, 0, 3},   {10036, 0, 42},  {10035, 0, 116}, {10034, 0, 35},
    {10295, 0, 12}, {10296, 0, 126}, {10297, 0, 127}, {0, 0, 0},
};

constexpr std::uint32_t kKeyOptionCodes[] = {132, 133, 134, 142, 137, 138, 12, 145};

// --- Custom media ---------------------------------------------------------------------

constexpr auto MakeCustomMedia() {
    std::array<CustomMediaRow, 17> rows{};
    // Three blocks of 16 item ids follow each other without a gap: the first row has 1496, 1512
    // and 1528, the 16th has 1511, 1527 and 1543. A 17th medium would run into the next block, so
    // the count cannot simply be raised. The last row of the array stays zero.
    for (std::uint16_t i = 0; i < 16; ++i)
        rows[i] = {static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(13708 + i),
                   static_cast<std::uint16_t>(1496 + i), static_cast<std::uint16_t>(1512 + i),
                   static_cast<std::uint16_t>(1528 + i)};
    return rows;
}
constexpr auto kCustomMedia = MakeCustomMedia();

// --- Restore codes ------------------------------------------------------------------

// Authored for the sample model: the "BF_" codes number the items of the stored private
// part from 10000 on (code = 10000 + item - 35), and the rows list the items that the
// printer description's default lock restores: the lock groups' items and the other
// layout items a locked default must keep.
constexpr std::uint16_t kRestoredItems[] = {
    37, 38, 39, 40, 46, 53, 54, 55, 56, 58, 60, 61, 64, 65, 67, 71, 87, 88, 89, 90,
    91, 92, 93, 94, 95, 96, 97, 98, 99, 118, 119, 134, 152, 173, 176, 179, 209,
};
constexpr auto MakeRestoreCodes() {
    std::array<RestoreCodeRow, std::size(kRestoredItems) + 1> rows{};
    for (std::size_t i = 0; i < std::size(kRestoredItems); ++i)
        rows[i] = {static_cast<std::uint16_t>(10000 + kRestoredItems[i] - 35), kRestoredItems[i]};
    return rows;
}
constexpr auto kRestoreCodes = MakeRestoreCodes();
static_assert(kRestoreCodes[3].code == 10005 && kRestoreCodes[3].item == 40);

// --- Settings pictures ----------------------------------------------------------------

// The measure-item rows, the placements of the settings pictures and the hot spots of the
// tray pictures are data of the pages (items/data/measure.tsv, pictures.tsv,
// hotspots.tsv), generated with the page table by tools/gen/gen_pages.py.

// --- Installable options ----------------------------------------------------------------

constexpr OptionItemValue kFanOn[] = {{10295, 0}, {10297, 0}, {0, 0}};
// The lists cross over in kOptionChecks: the row of item 10034 carries the two lists that name
// 10036, and the row of 10036 carries those that name 10034. The other item has 0 in the On lists
// and 1 in the Off lists.
constexpr OptionItemValue kRollOn[] = {{10036, 0}, {0, 0}};
constexpr OptionItemValue kRollOff[] = {{10036, 1}, {0, 0}};
constexpr OptionItemValue kSingleOn[] = {{10034, 0}, {0, 0}};
constexpr OptionItemValue kSingleOff[] = {{10034, 1}, {0, 0}};

constexpr OptionCheckRow kOptionChecks[] = {
    {13223, 10012, 13223, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1, 0},
    {13669, 10296, 1, 0, 0, nullptr, nullptr, kFanOn, nullptr, 0, 1, 0},
    {13665, 10034, 1, 0, 0, nullptr, nullptr, kRollOn, kRollOff, 1, 1, 0},
    {13666, 10036, 1, 0, 0, nullptr, nullptr, kSingleOn, kSingleOff, 1, 1, 0},
    {13667, 10035, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, 1, 1, 0},
    {0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0},
};

// --- Free sizes -------------------------------------------------------------------------

// The 8 rows of the rolls (287, 288) and the manual feed (4), for both paper kinds;
// lengths up to 708,660 (15 m), widths up to 43,200 (36 inch). Limits of the sample
// engine: rolls from 210 mm (9,920) wide and 257 mm (12,140) long, the manual feed
// from A4 up to 914 x 1,219 mm.
constexpr FreeSizeLimitRow kFreeSizeLimits[] = {
    {3, 287, 1, 0, {708660, 12140}, {43200, 9920}, {708660, 12140}, {43200, 9920}},
    {3, 287, 2, 0, {708660, 12140}, {43200, 9920}, {708660, 12000}, {43200, 9600}},
    {3, 288, 1, 0, {708660, 12140}, {43200, 9920}, {708660, 12140}, {43200, 9920}},
    {3, 288, 2, 0, {708660, 12140}, {43200, 9920}, {708660, 12000}, {43200, 9600}},
    {2, 4, 1, 0, {57600, 12140}, {43200, 9920}, {57600, 12140}, {43200, 9920}},
    {2, 4, 2, 0, {57600, 12140}, {43200, 9920}, {57600, 12000}, {43200, 9600}},
    {2, 4, 3, 0, {14030, 12140}, {9920, 9920}, {13200, 12000}, {10200, 9600}},
    {2, 4, 4, 0, {19840, 14030}, {14030, 9920}, {20400, 13200}, {13200, 9600}},
    {0, 0, 0, 0, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
};

// This table and the next hold just an end row, so callers can walk them like the others and find
// nothing.
constexpr ModelFreeSizeLimits kModelFreeSizeLimits[] = {{0, nullptr}};
constexpr ValueSubstitutionRow kValueSubstitutions[] = {{0, 0, 0}};

// --- Finishers, N-up, fit sizes, controls ------------------------------------------------

// The output options that act as finishers, grouped by unit: the variants of one unit
// (its punch patterns) share its output-tray code, and each unit has a blank-form tray
// beside it. The codes follow the fixed output-tray codes 0-23: unit n (from 0) has
// 24 + 2n and 25 + 2n, so the output-tray map ends at 51. The cover feeder is no finisher.
constexpr std::int16_t kFinisherItemOrder[] = {
    10049, 10050, 10058, 10059, 10060, 10061, 10074, 10075, 10076, 10077, 10078, 10079, 10080, 10081, 10082,
    10083, 10084, 10086, 10087, 10088, 10089, 10090, 10091, 10092, 10093, 10094, 10095, 10096, 10097, 10098,
    10099, 10100, 10101, 10102, 10103, 10104, 10105,
};
// Finds the unit whose list holds the item and turns the unit's place into an output-tray code:
// 10082 is in unit 6, so it gets 24 + 2 * 6 = 36. The order of the units therefore fixes the
// codes, and a unit put in the middle would shift those after it.
constexpr std::int16_t FinisherUnitCode(std::int16_t item) {
    // Fin1000, Fin3000, Fin2000, FinBF, type 14, type 15, FinMF (FIN1), Fin50, Fin100
    // (FIN3), FIN2, Fin1Dom (FIN4), Fin2Dom, Fin3Dom, Fin4Dom.
    constexpr std::int16_t kUnitOf[][6] = {
        {10049}, {10050, 10078, 10079, 10080, 10081}, {10058, 10074, 10075, 10076, 10077}, {10059}, {10060},
        {10061}, {10082, 10086, 10087, 10088, 10089}, {10083}, {10084, 10094, 10095, 10096, 10097},
        {10090, 10091, 10092, 10093}, {10102, 10098, 10099, 10100, 10101}, {10103}, {10104}, {10105},
    };
    // Short unit lists are filled up with 0, so item 0 would match in unit 0; kFinisherItemOrder
    // must not contain it.
    for (std::size_t unit = 0; unit < std::size(kUnitOf); ++unit)
        for (std::int16_t member : kUnitOf[unit])
            if (member == item) return static_cast<std::int16_t>(24 + 2 * unit);
    // An item that no unit lists gets -1 here and so a blank-form code of 0.
    return -1;
}
constexpr auto MakeFinishers() {
    std::array<FinisherRow, std::size(kFinisherItemOrder) + 1> rows{};
    for (std::size_t i = 0; i < std::size(kFinisherItemOrder); ++i) {
        const std::int16_t code = FinisherUnitCode(kFinisherItemOrder[i]);
        rows[i] = {kFinisherItemOrder[i], code, static_cast<std::int16_t>(code + 1)};
    }
    // Set explicitly because the zero row left by initialisation would not stop the loops, which
    // test for item -1.
    rows.back() = {-1, 0, 0};
    return rows;
}
constexpr auto kFinishersTable = MakeFinishers();
constexpr const FinisherRow* kFinishers = kFinishersTable.data();
static_assert(kFinishersTable[0].deviceCode == 24 && kFinishersTable[36].blankCode == 51);

// There is no end row, since step 0 is a real value; CapGetNupTable hands out the length instead.
constexpr NupRow kNupSteps[] = {{0, 1}, {1, 2}, {2, 4}, {3, 9}, {4, 16}};

// A3, B4 and Tabloid. Without a separator these papers are fitted to A4 or Letter only, and the
// part for other fit papers is empty.
constexpr std::int32_t kFitSources[] = {8, 12, 3, 0};

constexpr ItemControlRow kItemControls[] = {
    {13, 1002, 2007}, {54, 1002, 2064}, {53, 1004, 2066},  {8, 1002, 2017},   {46, 1002, 2053}, {209, 1002, 2041},
    {65, 1042, 2071}, {64, 1042, 2073}, {128, 1038, 2633}, {129, 1038, 2635}, {37, 1001, 2001},
};

// --- Fixed id lists ---------------------------------------------------------------------

template <std::size_t N>
constexpr std::array<std::int32_t, N> IdRange(std::int32_t first) {
    std::array<std::int32_t, N> ids{};
    for (std::size_t i = 0; i < N; ++i) ids[i] = first + static_cast<std::int32_t>(i);
    return ids;
}

// Lists 0-8 are the driver's: the duplex kinds bound at the top (0) and at a side (1),
// which decide dmDuplex with the orientation; the font-table items that the defaults
// leave alone (2); the header members (3, 4); the items the device-item selection leaves
// out (5); the input options (6), output options (7) and tray fields and orientations
// (8) that a device query clears. Lists 9-12 are authored for the sample model: the
// device-information version texts (9), the lock bits (10), the chapter trays (11) and
// the free-size trays and orientations (12).
constexpr std::int32_t kList0[] = {1, 17, 20};
constexpr std::int32_t kList1[] = {2, 3, 18, 19, 21, 22};
constexpr auto kList2 = IdRange<6>(10004);
constexpr std::int32_t kList3[] = {1, 2, 3, 4, 5};
constexpr std::int32_t kList5[] = {10001, 10002, 10003, 10004, 10005, 10006, 10007,
                                   10008, 10009, 10010, 10011, 10354, 10355};
constexpr auto kList6 = IdRange<32>(10014);
// Two separate runs of 64 ids, 10046-10109 and 10290-10353. The tray items lie in the gap, and a
// single range would take them in as well.
constexpr auto MakeList7() {
    std::array<std::int32_t, 128> ids{};
    for (std::int32_t i = 0; i < 64; ++i) ids[static_cast<std::size_t>(i)] = 10046 + i;
    for (std::int32_t i = 0; i < 64; ++i) ids[static_cast<std::size_t>(64 + i)] = 10290 + i;
    return ids;
}
constexpr auto kList7 = MakeList7();
// 32 tray fields from 10111 and, right after them, 32 orientations from 10143, so 10174 is the
// last id.
constexpr auto kList8 = IdRange<64>(10111);
constexpr std::int32_t kList9[] = {10271, 10272, 10274};
constexpr auto kList10 = IdRange<16>(10418);
constexpr std::int32_t kList11[] = {997, 998, 999, 1005, 1006, 1007, 1008, 1009};
constexpr std::int32_t kList12[] = {342, 343, 346, 347, 923, 924};

template <typename List>
constexpr IdListRow IdList(const List& list) {
    // Stores a pointer to the list's own array, so the argument must have static storage; a
    // temporary would leave the row with a dangling pointer.
    return {-1, static_cast<std::int32_t>(std::size(list)), std::data(list)};
}

// A list's number is its place here, so moving a row changes what callers get for a number. Lists
// 3 and 4 share one array, and a change to kList3 changes both.
constexpr IdListRow kIdLists[kIdListCount] = {
    IdList(kList0), IdList(kList1), IdList(kList2), IdList(kList3),  IdList(kList3),  IdList(kList5),  IdList(kList6),
    IdList(kList7), IdList(kList8), IdList(kList9), IdList(kList10), IdList(kList11), IdList(kList12), {-1, 0, nullptr},
};
static_assert(kIdLists[7].count == 128 && kIdLists[8].count == 64);

constexpr std::size_t kModelCodeTextLength = 14;
// Fourteen characters and a terminator, which std::strlen in ItmStoreModelCodeText needs; the two
// texts differ in the fourth character alone.
constexpr char kModelCodeTexts[2][kModelCodeTextLength + 1] = {"a7c5e8150b9f26", "a7c4e8150b9f26"};

template <typename Row, typename End>
std::size_t RowsBefore(const Row* rows, End isEnd) {
    // The count has no bound of its own and relies on the end row; an array without one would be
    // read past its end.
    std::size_t n = 0;
    while (!isEnd(rows[n])) ++n;
    return n;
}

}  // namespace

const ResolutionRow* ItmGetResolutionTable() { return kResolutions; }

const ResolutionRow* ItmFindResolution(std::uint16_t code) {
    if (code == 0) return nullptr;
    for (const ResolutionRow* row = kResolutions; row->code; ++row)
        if (row->code == code) return row;
    return nullptr;
}

// Several codes have the same size, and the first row wins: 600 x 600 gives 3, not 17, 18, 19, 20
// or 36, and 300 x 300 gives 1, not 34 or 35. Moving rows in kResolutions can change these
// answers. A result of 0 means that no row has the size.
std::uint16_t ItmFindResolutionCode(std::uint16_t x, std::uint16_t y) {
    if (x == 0 || y == 0) return 0;
    for (const ResolutionRow* row = kResolutions; row->code; ++row)
        if (row->x == x && row->y == y) return row->code;
    return 0;
}

// The argument of these map getters is unused: the table is the same whatever number is passed.
const DeviceCodeRow* ItmGetTrayFieldMap(std::int32_t) { return kTrayFieldMap.data(); }
const DeviceCodeRow* ItmGetTrayOrientMap(std::int32_t) { return kTrayOrientMap.data(); }
const DeviceCodeRow* ItmGetTrayPaperMap(std::int32_t) { return kTrayPaperMap.data(); }
const DeviceCodeRow* ItmGetTrayMediaMap(std::int32_t) { return kTrayMediaMap.data(); }
const DeviceCodeRow* ItmGetTrayLockMap(std::int32_t) { return kTrayLockMap.data(); }
const DeviceCodeRow* ItmGetTraySourceMap(std::int32_t) { return kTraySourceMap.data(); }
const DeviceCodeRow* ItmGetModelTrayFieldMap(std::int32_t) { return kModelTrayFieldMap.data(); }
const DeviceCodeRow* ItmGetModelTrayOrientMap(std::int32_t) { return kModelTrayOrientMap.data(); }
const DeviceCodeRow* ItmGetModelTrayPaperMap(std::int32_t) { return kModelTrayPaperMap.data(); }
const DeviceCodeRow* ItmGetModelTrayMediaMap(std::int32_t) { return kModelTrayMediaMap.data(); }
const DeviceCodeRow* ItmGetModelTrayLockMap(std::int32_t) { return kModelTrayLockMap.data(); }
const DeviceCodeRow* ItmGetModelTraySourceMap(std::int32_t) { return kModelTraySourceMap.data(); }
const DeviceCodeRow* ItmGetDevicePaperMap(std::int32_t) { return kDevicePaperMap; }
const DeviceCodeRow* ItmGetDevicePaperMapRotated(std::int32_t) { return kDevicePaperMapRotated; }
const DeviceCodeRow* ItmGetDeviceMediaMap(std::int32_t) { return kDeviceMediaMap; }
const DeviceCodeRow* ItmGetOptionCodeMap(std::int32_t) { return kOptionCodeMap; }

namespace {
// Both columns have to be 0. The paper and media maps open with {2048, 0, 0}, whose device code 0
// is real, and testing the code alone would end them at the first row.
bool IsEndRow(const DeviceCodeRow& row) { return row.value == 0 && row.deviceCode == 0; }
}  // namespace

std::size_t ItmCountDeviceCodeRows(const DeviceCodeRow* map) { return map ? RowsBefore(map, IsEndRow) : 0; }

// Takes the first row with the code, so media code 6 gives 257 and not the later 292. A result of
// 0 means a null map or an unknown code, as no row before the end has the value 0.
std::uint16_t ItmLookupDeviceCode(const DeviceCodeRow* map, std::uint32_t deviceCode) {
    if (!map) return 0;
    for (const DeviceCodeRow* row = map; !IsEndRow(*row); ++row)
        if (row->deviceCode == deviceCode) return row->value;
    return 0;
}

bool ItmIsKeyOptionCode(std::uint32_t code) { return std::ranges::find(kKeyOptionCodes, code) != std::end(kKeyOptionCodes); }

const CustomMediaRow* ItmGetCustomMediaTable() { return kCustomMedia.data(); }
const RestoreCodeRow* ItmGetRestoreCodeTable() { return kRestoreCodes.data(); }
const MeasureItemRow* ItmGetMeasureItemTable() { return g_measureItemRows; }
const BitmapPlacementRow* ItmGetBitmapPlacementTable() { return g_bitmapPlacementRows; }
const HotSpotRow* ItmGetInTrayPictureAreas(std::int32_t) { return g_inTrayHotSpots; }
const HotSpotRow* ItmGetOutTrayPictureAreas(std::int32_t) { return g_outTrayHotSpots; }
const OptionCheckRow* ItmGetOptionCheckTable(std::int32_t) { return kOptionChecks; }
const FreeSizeLimitRow* ItmGetFreeSizeLimitTable() { return kFreeSizeLimits; }
const ModelFreeSizeLimits* ItmGetModelFreeSizeLimits() { return kModelFreeSizeLimits; }
const ValueSubstitutionRow* ItmGetValueSubstitutions() { return kValueSubstitutions; }
const FinisherRow* ItmGetFinisherTable() { return kFinishers; }

// Goes through the finishers in table order and stops at the first whose item is not 0. If none is
// set, the result is the end row with item -1, not null, so callers have to test the item.
const FinisherRow* ItmFindActiveFinisher(DriverContext* ctx) {
    const FinisherRow* row = kFinishers;
    for (; row->item != -1; ++row)
        if (ItmGetRawValue(ctx, static_cast<std::uint16_t>(row->item))) break;
    return row;
}

// Matches the output tray and the blank-form tray, so the answer is true for 24 to 51. The end row
// is not compared, or its zero codes would make 0 a finisher code.
bool ItmIsFinisherCode(std::int32_t code) {
    for (const FinisherRow* row = kFinishers; row->item != -1; ++row)
        if (row->deviceCode == code || row->blankCode == code) return true;
    return false;
}

const NupRow* CapGetNupTable(std::int32_t* count) {
    if (count) *count = static_cast<std::int32_t>(std::size(kNupSteps));
    return kNupSteps;
}

const std::int32_t* ItmGetFitSourceList() { return kFitSources; }

const ItemControlRow* ItmGetItemControlTable() { return kItemControls; }
std::int32_t ItmGetItemControlCount() { return static_cast<std::int32_t>(std::size(kItemControls)); }

const ItemControlRow* ItmFindItemControl(std::uint16_t item) {
    const auto* row = std::ranges::find(kItemControls, item, &ItemControlRow::item);
    return row == std::end(kItemControls) ? nullptr : row;
}

const IdListRow* ItmGetIdListTable() { return kIdLists; }

// The last row only closes the table, so its number is refused like one that is too high.
const IdListRow* ItmGetIdList(std::uint16_t n) { return n < kIdListCount - 1 ? &kIdLists[n] : nullptr; }

// False also for a list number out of range, so a wrong number looks the same as a value that is
// not in the list.
bool ItmIsInIdList(std::uint16_t n, std::int32_t value) {
    const IdListRow* list = ItmGetIdList(n);
    if (!list || !list->ids) return false;
    const std::span<const std::int32_t> ids(list->ids, static_cast<std::size_t>(list->count));
    return std::ranges::find(ids, value) != ids.end();
}

// Only the low byte counts: 0x100 picks the first text just as 0 does, and 1 picks the second.
const char* ItmGetModelCodeText(std::uint32_t driverType) { return kModelCodeTexts[(driverType & 0xFF) == 0 ? 0 : 1]; }

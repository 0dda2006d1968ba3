/*
 * Turns numbers reported by the device into item ids and stored values by searching constant
 * tables from front to back. Each search stops at a row whose key fields are zero, and the first
 * matching row wins, so row order matters where a code is repeated. Tray lookups first choose one
 * of two tray tables and then scan it; the choice of a default tray uses a separate list of ids in
 * which position is rank. A result of 0 stands for "not found". The tables are constant and no
 * state is kept, so the calls may come in any order.
 */
#include "bidi/device_maps.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// The arguments come in the reverse of the struct's order: Row(23, 1) becomes {1, 0, 23}, that is
// value 1 for device code 23.
constexpr BidiCodeRow Row(std::uint32_t code, std::uint16_t value) { return {value, 0, code}; }

// Device paper code -> paper value.
constexpr BidiCodeRow kPaper[] = {
    Row(0, 2048),   Row(23, 1),     Row(58, 3),     Row(21, 5),     Row(27, 6),     Row(25, 7),     Row(69, 512),
    Row(72, 66),    Row(5, 8),      Row(9, 9),      Row(13, 11),    Row(73, 269),   Row(7, 12),     Row(11, 13),
    Row(75, 518),   Row(62, 14),    Row(31, 28),    Row(33, 31),    Row(52, 37),    Row(34, 43),    Row(70, 82),
    Row(17, 70),    Row(15, 88),    Row(28, 513),   Row(60, 514),   Row(53, 20),    Row(32, 27),    Row(64, 517),
    Row(66, 93),    Row(1, 2049),   Row(2, 449),    Row(90, 267),   Row(91, 268),   Row(92, 270),   Row(93, 271),
    Row(257, 538),  Row(258, 533),  Row(259, 529),  Row(260, 527),  Row(261, 525),  Row(270, 536),  Row(271, 532),
    Row(272, 528),  Row(273, 526),  Row(103, 541),  Row(104, 542),  Row(106, 544),  Row(108, 545),  Row(110, 546),
    Row(111, 547),  Row(112, 548),  Row(274, 552),  Row(275, 553),  Row(276, 554),  Row(277, 555),  Row(278, 556),
    Row(279, 557),  Row(280, 558),  Row(281, 559),  Row(282, 560),  Row(283, 561),  Row(284, 562),  {},
};
// Ties the table to its count of 62 codes plus the end row. A scan has no length to go by, so the
// end row must stay last.
static_assert(std::size(kPaper) == 62 + 1);

// Codes of the sizes fed turned.
constexpr BidiCodeRow kRotatedPaper[] = {
    Row(0, 2048), Row(22, 1),   Row(57, 3),   Row(20, 5),   Row(26, 6),   Row(24, 7),   Row(56, 512),
    Row(88, 268), Row(86, 66),  Row(4, 8),    Row(8, 9),    Row(12, 11),  Row(89, 271), Row(87, 269),
    Row(6, 12),   Row(10, 13),  Row(61, 14),  Row(81, 28),  Row(82, 31),  Row(80, 37),  Row(78, 43),
    Row(71, 82),  Row(16, 70),  Row(14, 88),  Row(59, 514), Row(79, 20),  Row(83, 27),  Row(63, 517),
    Row(65, 93),  Row(105, 542), Row(107, 544), Row(109, 545), Row(74, 518), Row(1, 2049), Row(2, 449),
    {},
};
// Codes 0, 1 and 2 stand in this map and in kPaper with the same values; the other codes here are
// not in kPaper.
static_assert(std::size(kRotatedPaper) == 35 + 1);

// Device media code -> zdmMediaType value. Codes 4 and 6 are listed twice: the first row
// wins.
constexpr BidiCodeRow kMedia[] = {
    Row(0, 2048),  Row(1, 1),     Row(3, 2),     Row(6, 257),   Row(5, 258),   Row(2, 260),   Row(13, 262),
    Row(4, 263),   Row(9, 264),   Row(10, 265),  Row(11, 266),  Row(12, 267),  Row(14, 268),  Row(15, 269),
    Row(16, 270),  Row(20, 271),  Row(18, 513),  Row(19, 515),  Row(8, 272),   Row(21, 3),    Row(22, 264),
    Row(23, 279),  Row(4, 263),   Row(24, 274),  Row(25, 517),  Row(26, 280),  Row(27, 281),  Row(28, 282),
    Row(29, 283),  Row(30, 284),  Row(31, 285),  Row(32, 286),  Row(33, 287),  Row(34, 288),  Row(7, 294),
    Row(6, 292),   Row(17, 293),  Row(39, 297),  Row(40, 291),  Row(41, 298),  Row(36, 276),  Row(37, 275),
    Row(38, 259),  Row(43, 302),  Row(44, 519),  Row(42, 299),  Row(45, 520),  Row(100, 1025), Row(101, 1026),
    Row(102, 1027), Row(103, 1028), Row(104, 1029), Row(105, 1030), Row(106, 1031), Row(107, 1032), Row(108, 1033),
    Row(109, 1034), Row(110, 1035), Row(111, 1036), Row(112, 1037), Row(113, 1038), Row(114, 1039), Row(115, 1040),
    {},
};
// The count includes both rows of a repeated code. Code 6 therefore answers 257, and its later row
// with 292 is not reached; the two rows for code 4 agree on 263.
static_assert(std::size(kMedia) == 63 + 1);

// Option code -> the model's option item.
constexpr BidiCodeRow kOptions[] = {
    Row(16, 10022), Row(3, 10070),   Row(42, 10036),  Row(116, 10035),
    Row(35, 10034), Row(12, 10295),  Row(126, 10296), Row(127, 10297),
    {},
};
static_assert(std::size(kOptions) == 8 + 1);

// One device tray: its items and paper-source value.
struct TrayRow {
    // No real row may use 0 here together with source 0, since that pair ends the scan.
    std::uint32_t tray;
    // Indexed by the numeric value of BidiTrayItem, so this order and the enum's order must change
    // together.
    std::array<std::uint16_t, 5> items;  // presence, orientation, paper, media, lock
    std::uint16_t source;
};

// The model's trays: the roll and sheet units of the wide-format printer, and the bypass.
constexpr TrayRow kModelTrays[] = {
    {51, {10127, 10159, 10191, 10223, 10255}, 287}, {52, {10128, 10160, 10192, 10224, 10256}, 288},
    {53, {10129, 10161, 10193, 10225, 10257}, 289}, {54, {10130, 10162, 10194, 10226, 10258}, 290},
    {60, {10125, 10157, 10189, 10221, 10253}, 295}, {1, {10138, 10170, 10202, 10234, 10266}, 4},
    {},
};

// The family's default trays, used when a model has no table of its own.
constexpr TrayRow kDefaultTrays[] = {
    {3, {10111, 10143, 10175, 10207, 10239}, 1},     {4, {10112, 10144, 10176, 10208, 10240}, 3},
    {12, {10112, 10144, 10176, 10208, 10240}, 5},    {5, {10113, 10145, 10177, 10209, 10241}, 2},
    {6, {10114, 10146, 10178, 10210, 10242}, 256},   {8, {10116, 10148, 10180, 10212, 10244}, 262},
    {9, {10117, 10149, 10181, 10213, 10245}, 263},   {7, {10136, 10168, 10200, 10232, 10264}, 11},
    {11, {10136, 10168, 10200, 10232, 10264}, 11},   {1, {10138, 10170, 10202, 10234, 10266}, 4},
    {2, {10139, 10171, 10203, 10235, 10267}, 4},     {101, {10140, 10172, 10204, 10236, 10268}, 286},
    {70, {10124, 10156, 10188, 10220, 10252}, 298},  {},
};

// Position is rank: 4 at index 1 beats 8 at index 5. An id that is absent, such as 70, cannot be
// picked.
constexpr std::uint32_t kPriority[] = {3, 4, 5, 6, 7, 8, 9, 11, 2, 1, 10, 12, 51, 52, 53, 54, 60, 61, 101};
static_assert(std::size(kPriority) == 19);

// The choice is for a whole table and rows of the two are not mixed. The first model row names
// tray 51, so the model table is searched, and an id listed only among the defaults, such as 70,
// finds no row.
const TrayRow* TrayTable() {
    const TrayRow& first = kModelTrays[0];
    // The item ids are tested too, so a first row with a single id filled in already counts as a
    // model table.
    const bool empty = first.tray == 0 && first.source == 0 &&
                       std::all_of(first.items.begin(), first.items.end(), [](std::uint16_t id) { return id == 0; });
    return empty ? kDefaultTrays : kModelTrays;
}

const TrayRow* FindTray(std::uint32_t tray) {
    // The end test reads the tray and source but not the items. Tray 0 matches no row and falls
    // through to null.
    for (const TrayRow* row = TrayTable(); row->tray || row->source; ++row)
        if (row->tray == tray) return row;
    return nullptr;
}

}  // namespace

std::uint16_t BidiLookupCode(const BidiCodeRow* map, std::uint32_t code) {
    // Both fields must be zero to stop, because code 0 is a real code in the paper and media maps,
    // where it gives 2048. A null map answers 0.
    for (; map && (map->value || map->code); ++map)
        if (map->code == code) return map->value;
    return 0;
}

const BidiCodeRow* BidiPaperMap() { return kPaper; }
const BidiCodeRow* BidiRotatedPaperMap() { return kRotatedPaper; }
const BidiCodeRow* BidiMediaMap() { return kMedia; }
const BidiCodeRow* BidiOptionMap() { return kOptions; }

std::uint16_t BidiTrayItemId(std::uint32_t tray, BidiTrayItem which) {
    const TrayRow* row = FindTray(tray);
    // Callers take 0 as "this tray has no such item" and skip the write.
    return row ? row->items[static_cast<std::size_t>(which)] : 0;
}

std::uint16_t BidiMapDeviceTray(std::uint32_t tray) {
    const TrayRow* row = FindTray(tray);
    return row ? row->source : 0;
}

std::span<const std::uint32_t> BidiDefaultTrayPriority() { return kPriority; }

std::uint32_t BidiPickDefaultTray(std::span<const std::uint32_t> trays) {
    // Starts one past the last rank, which means that nothing has been found yet.
    std::size_t best = std::size(kPriority);
    for (const std::uint32_t tray : trays) {
        if (!tray) continue;
        const auto at = std::find(std::begin(kPriority), std::end(kPriority), tray);
        // An id missing from the list gives the end position, 19, and so cannot lower the best
        // rank. For trays 8, 4 and 6 the ranks are 5, 1 and 3, and the answer is tray 4.
        best = std::min(best, static_cast<std::size_t>(at - std::begin(kPriority)));
    }
    return best < std::size(kPriority) ? kPriority[best] : 0;
}

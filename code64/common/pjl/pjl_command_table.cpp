#include "core/row_pool.h"
#include "zunt/pjl/pjl_commands.h"

#include <algorithm>
#include <array>

// The rows are stored without addresses (texts kept in the rows, chains and lists as places
// in pools), so a library loads them without the loader writing a page; the first ask of
// the table resolves them into the pointer rows the callers read, once per process.
namespace {

constexpr std::uint16_t kNone = 0;
constexpr std::uint16_t kNoValue = kPjlValueNoValue;
constexpr std::uint16_t kOutputOnly = kPjlValueOutputOnly;

// One term of a chain in the pool; `more` says the next term of the pool follows it in its chain.
struct PackedLink {
    std::uint8_t more;
    std::uint8_t join;
    std::uint16_t item;
    std::uint16_t value;
};

// Link and condition chains. A term joined with 1 is ANDed with the next one; a term
// with 0 ends its group, and the next term starts an alternative. A chain is known by
// the place of its first term in the pool.
enum Chain : std::uint8_t {
    kNoChain = 0,
    kSortOn,
    kSortOff,
    kNoFolderNoFan,
    kFolderOrFan = kNoFolderNoFan + 2,
    kSingleUnit = kFolderOrFan + 2,
    kRollAndCut,
    kSingleAndCut = kRollAndCut + 2,
    kScaleOn = kSingleAndCut + 2,
    kScaleOff,
    kNup2in1,
    kNup4in1 = kNup2in1 + 2,
    kNup9in1 = kNup4in1 + 2,
    kNup16in1 = kNup9in1 + 2,
    kNupOff = kNup16in1 + 2,
    kNupOn,
    kMacro300,
    kMacro600 = kMacro300 + 2,
    kScaleTypeOne = kMacro600 + 2,
    kChainEnd,
};

constexpr PackedLink kLinkPool[kChainEnd] = {
    {},                                     // no chain
    {0, 0, 61, 1},                          // kSortOn
    {0, 0, 61, 0},                          // kSortOff
    {1, 1, 10297, 0}, {0, 0, 10296, 0},     // kNoFolderNoFan
    {1, 0, 10297, 1}, {0, 0, 10296, 1},     // kFolderOrFan
    {0, 0, 10036, 1},                       // kSingleUnit
    {1, 1, 10034, 1}, {0, 0, 10035, 1},     // kRollAndCut
    {1, 1, 10036, 1}, {0, 0, 10035, 1},     // kSingleAndCut
    {0, 0, 55, 1},                          // kScaleOn
    {0, 0, 55, 0},                          // kScaleOff
    {1, 1, 91, 1},    {0, 0, 56, 1},        // kNup2in1
    {1, 1, 91, 2},    {0, 0, 56, 1},        // kNup4in1
    {1, 1, 91, 3},    {0, 0, 56, 1},        // kNup9in1
    {1, 1, 91, 4},    {0, 0, 56, 1},        // kNup16in1
    {0, 0, 56, 0},                          // kNupOff
    {0, 0, 56, 1},                          // kNupOn
    {1, 1, 178, 18},  {0, 0, 176, 0},       // kMacro300
    {1, 1, 178, 17},  {0, 0, 176, 0},       // kMacro600
    {0, 0, 87, 1},                          // kScaleTypeOne
};

// Each named chain starts where the one before it ended.
consteval bool ChainsLieApart() {
    for (Chain c : {kSortOn, kSortOff, kNoFolderNoFan, kFolderOrFan, kSingleUnit, kRollAndCut, kSingleAndCut, kScaleOn,
                    kScaleOff, kNup2in1, kNup4in1, kNup9in1, kNup16in1, kNupOff, kNupOn, kMacro300, kMacro600,
                    kScaleTypeOne})
        if (c > 1 && kLinkPool[c - 1].more) return false;
    return !kLinkPool[kChainEnd - 1].more;
}
static_assert(ChainsLieApart());

// A value row as stored; the text is kept in the row.
struct PackedValue {
    char text[16]{};
    std::uint16_t value = 0;
    std::uint16_t flags = 0;
    Chain links = kNoChain;
    Chain condition = kNoChain;

    constexpr PackedValue() = default;
    template <std::size_t N>
    consteval PackedValue(const char (&word)[N], std::uint16_t value, Chain links, Chain condition, std::uint16_t flags)
        : value(value), flags(flags), links(links), condition(condition) {
        static_assert(N <= sizeof text, "the word is longer than the row has room for");
        for (std::size_t i = 0; i < N; ++i) text[i] = word[i];
    }
};

template <std::size_t N>
consteval PackedValue Value(const char (&text)[N], std::uint16_t value, Chain links = kNoChain,
                            Chain condition = kNoChain, std::uint16_t flags = kNone) {
    return PackedValue(text, value, links, condition, flags);
}

constexpr PackedValue kListA[] = {
    Value("SORT", 1, kSortOn), Value("ROTATEALL", 6, kSortOn), Value("OFF", 0, kSortOff, kNoChain, kNoValue)};
constexpr PackedValue kListB[] = {
    Value("UPPER", 40), Value("LOWER", 41, kNoChain, kNoFolderNoFan), Value("LOWER", 49, kNoChain, kFolderOrFan),
    Value("UPPER", 0, kNoChain, kNoChain, kOutputOnly)};
constexpr PackedValue kListC[] = {
    Value("ALL", 7),  Value("ROLL1", 287), Value("ROLL2", 288, kNoChain, kSingleUnit),
    Value("TRAY2", 295, kNoChain, kRollAndCut), Value("TRAY3", 295, kNoChain, kSingleAndCut), Value("MANUAL", 4)};
constexpr PackedValue kListD[] = {
    Value("NONE", 0),        Value("A0", 538),        Value("A1", 533),        Value("A2", 529),
    Value("A3", 527),        Value("A4", 525),        Value("JISB1", 536),     Value("JISB2", 532),
    Value("JISB3", 528),     Value("JISB4", 526),     Value("LETTER", 1),      Value("LEGAL", 5),
    Value("INCH9x12", 541),  Value("LEDGER", 3),      Value("A3WIDE", 512),    Value("ANSIC", 518),
    Value("INCH18x24", 542), Value("INCH21x30", 543), Value("INCH22x34", 544), Value("INCH24x36", 545),
    Value("INCH30x42", 546), Value("INCH34x44", 547), Value("INCH36x48", 548), Value("CUSTOM", 256)};
constexpr PackedValue kListE[] = {
    Value("NONE", 0),     Value("A3", 8),      Value("A4", 9),      Value("JISB4", 12),     Value("LETTER", 1),
    Value("LEGAL", 5),    Value("FOOLSCAP", 14), Value("LEDGER", 3), Value("A3WIDE", 512),  Value("CUSTOM", 256)};
constexpr PackedValue kListF[] = {Value("PORTRAIT", 0), Value("LANDSCAPE", 1)};
// The family's six media words, then the wide-format media the printer's own job header
// names (its description sends these words): without them the service would refuse a
// MEDIATYPE line of the driver's own jobs and list fewer media than the printer takes.
constexpr PackedValue kListG[] = {
    Value("PLAINORRECYCLED", 300), Value("AUTO", 301),          Value("PLAIN", 1),
    Value("RECYCLED", 260),        Value("FILM", 294),          Value("TRANSLUCENT", 263),
    Value("COATED", 257),          Value("HEAVYCOATED", 271),   Value("GLOSSYPHOTO", 264),
    Value("SEMIGLOSSPHOTO", 265),  Value("VELLUM", 275)};

// The application page sizes; list J repeats all but the last between its own rows.
#define ZUNT_PJL_APPLICATION_SIZES                                                                          \
    Value("A0", 267), Value("A1", 268), Value("A2", 66), Value("A3", 8), Value("A4", 9), Value("JISB1", 270), \
        Value("JISB2", 271), Value("JISB3", 269), Value("JISB4", 12), Value("LETTER", 1), Value("LEGAL", 5), \
        Value("FOOLSCAP", 14), Value("INCH9x12", 541), Value("LEDGER", 3), Value("A3WIDE", 512),            \
        Value("ANSIC", 518), Value("INCH18x24", 542), Value("INCH21x30", 543), Value("INCH22x34", 544),     \
        Value("INCH24x36", 545), Value("INCH30x42", 546), Value("INCH34x44", 547), Value("INCH36x48", 548)
constexpr PackedValue kListH[] = {ZUNT_PJL_APPLICATION_SIZES, Value("CUSTOM", 256)};
constexpr PackedValue kListI[] = {Value("PORTRAIT", 1), Value("LANDSCAPE", 2)};
constexpr PackedValue kListJ[] = {
    Value("SAME", 1024),
    ZUNT_PJL_APPLICATION_SIZES,
    Value("CUSTOM", 448),
    Value("CUSTOM", 384, kNoChain, kNoChain, kOutputOnly),
    Value("CUSTOM", 385, kNoChain, kNoChain, kOutputOnly),
    Value("CUSTOM", 386, kNoChain, kNoChain, kOutputOnly),
    Value("CUSTOM", 387, kNoChain, kNoChain, kOutputOnly),
    Value("CUSTOM", 388, kNoChain, kNoChain, kOutputOnly),
    Value("CUSTOM", 389, kNoChain, kNoChain, kOutputOnly),
    Value("CUSTOM", 390, kNoChain, kNoChain, kOutputOnly),
    Value("CUSTOM", 391, kNoChain, kNoChain, kOutputOnly),
    Value("CUSTOM", 392, kNoChain, kNoChain, kOutputOnly),
    Value("CUSTOM", 393, kNoChain, kNoChain, kOutputOnly),
};
#undef ZUNT_PJL_APPLICATION_SIZES
constexpr PackedValue kListK[] = {
    Value("PAPERDEFSCALE", 2, kScaleOn), Value("PAPERSCALE", 1, kScaleOn), Value("OFF", 0, kScaleOff, kNoChain, kNoValue)};
constexpr PackedValue kListL[] = {
    Value("2IN1P1", 1, kNup2in1),    Value("2IN1P2", 2, kNup2in1),     Value("2IN1P1", 3, kNup2in1, kNoChain, kOutputOnly),
    Value("4IN1P1", 33, kNup4in1),   Value("4IN1P2", 37, kNup4in1),    Value("4IN1P3", 34, kNup4in1),
    Value("4IN1P4", 38, kNup4in1),   Value("9IN1P1", 65, kNup9in1),    Value("9IN1P2", 69, kNup9in1),
    Value("9IN1P3", 66, kNup9in1),   Value("9IN1P4", 70, kNup9in1),    Value("16IN1P1", 97, kNup16in1),
    Value("16IN1P2", 101, kNup16in1), Value("16IN1P3", 98, kNup16in1), Value("16IN1P4", 102, kNup16in1),
    Value("OFF", 0, kNupOff, kNoChain, kNoValue)};
constexpr PackedValue kListM[] = {Value("CHAINSTITCH", 1, kNoChain, kNupOn), Value("OFF", 0, kNoChain, kNupOn)};
constexpr PackedValue kListN[] = {Value("300", 300, kMacro300), Value("600", 600, kMacro600)};
constexpr PackedValue kListN2[] = {Value("300", 300, kMacro300), Value("600", 600, kMacro600)};
constexpr PackedValue kListO[] = {Value("MONO", 1)};

// The lists in table order (A, B, C, ..., N, N2, O, and R: the range of the scale rows).
enum ListId : std::uint8_t { kNoList, kA, kB, kC, kD, kE, kF, kG, kH, kI, kJ, kK, kL, kM, kN, kN2, kO, kR };
static_assert(kR == kPjlValueListCount);

// A list as stored: the place of its first row in the pool of rows, its count, and the
// condition of its range.
struct PackedList {
    std::uint16_t start;
    std::uint16_t count;
    Chain range;
};

#define ZUNT_PJL_LISTED_ROWS \
    kListA, kListB, kListC, kListD, kListE, kListF, kListG, kListH, kListI, kListJ, kListK, kListL, kListM, kListN, \
        kListN2, kListO

constexpr auto kValuePool = JoinRows(ZUNT_PJL_LISTED_ROWS);
constexpr auto kRowPlaces = RowPlaces(ZUNT_PJL_LISTED_ROWS);
#undef ZUNT_PJL_LISTED_ROWS

// The lists in table order: the listed ones, then R, which has no rows of its own.
consteval auto ListPlaces() {
    std::array<PackedList, kPjlValueListCount> places{};
    for (std::size_t i = 0; i < kRowPlaces.size(); ++i)
        places[i] = {static_cast<std::uint16_t>(kRowPlaces[i].start), static_cast<std::uint16_t>(kRowPlaces[i].count),
                     kNoChain};
    places[kR - 1] = {0, 0, kScaleTypeOne};
    return places;
}
constexpr auto kListPlaces = ListPlaces();
static_assert(kListPlaces.size() == kPjlValueListCount);
static_assert(kListPlaces[kD - 1].count == 24 && kListPlaces[kE - 1].count == 10 && kListPlaces[kG - 1].count == 11 &&
              kListPlaces[kH - 1].count == 24 && kListPlaces[kJ - 1].count == 35 && kListPlaces[kL - 1].count == 16);

// A command row as stored; the name is kept in the row, the list is its place.
struct PackedCommand {
    std::uint16_t item = 0;
    std::uint8_t source = 0;
    std::uint8_t usage = 0;
    std::uint8_t kind = 0;
    ListId values = kNoList;
    char name[18]{};

    constexpr PackedCommand() = default;
    template <std::size_t N>
    consteval PackedCommand(std::uint16_t item, std::uint8_t source, std::uint8_t usage, std::uint8_t kind,
                            const char (&word)[N], ListId values)
        : item(item), source(source), usage(usage), kind(kind), values(values) {
        static_assert(N <= sizeof name, "the name is longer than the row has room for");
        for (std::size_t i = 0; i < N; ++i) name[i] = word[i];
    }
};

template <std::size_t N>
consteval PackedCommand Listed(std::uint16_t item, std::uint8_t usage, const char (&name)[N], ListId values) {
    return PackedCommand(item, kPjlSourceList, usage, kPjlKindChoice, name, values);
}
template <std::size_t N>
consteval PackedCommand FromNode(std::uint16_t item, std::uint8_t usage, std::uint8_t kind, const char (&name)[N],
                                 ListId range = kNoList) {
    return PackedCommand(item, kPjlSourceNode, usage, kind, name, range);
}

constexpr std::uint8_t kCommandOption = kPjlUseCommand | kPjlUsePrinterOption;

constexpr PackedCommand kCommands[kPjlCommandCount + 1] = {
    Listed(119, kCommandOption, "COLLATE", kA),
    Listed(53, kCommandOption, "OUTBIN", kB),
    Listed(13, kCommandOption, "TRAY", kC),
    FromNode(10012, kPjlUsePrinterValue, kPjlKindChoice, "MEMORYSIZE"),
    FromNode(203, kPjlUsePrinterValue, kPjlKindText, "USERCODE"),
    Listed(10191, kPjlUsePrinterValue, "ROLLPAPER1", kD),
    Listed(10192, kPjlUsePrinterValue, "ROLLPAPER2", kD),
    Listed(10189, kPjlUsePrinterValue, "TRAYPAPER2", kE),
    Listed(10159, kPjlUsePrinterValue, "ROLLPAPERORIENT1", kF),
    Listed(10160, kPjlUsePrinterValue, "ROLLPAPERORIENT2", kF),
    Listed(10157, kPjlUsePrinterValue, "TRAYPAPERORIENT1", kF),
    Listed(10158, kPjlUsePrinterValue, "TRAYPAPERORIENT2", kF),
    Listed(10170, kPjlUsePrinterValue, "MANUALPAPERORIENT", kF),
    Listed(10223, kPjlUsePrinterValue, "ROLLPAPERMEDIA1", kG),
    Listed(10224, kPjlUsePrinterValue, "ROLLPAPERMEDIA2", kG),
    Listed(10221, kPjlUsePrinterValue, "TRAYPAPERMEDIA1", kG),
    Listed(10222, kPjlUsePrinterValue, "TRAYPAPERMEDIA2", kG),
    Listed(10234, kPjlUsePrinterValue, "MANUALPAPERMEDIA", kG),
    Listed(8, kPjlUseCommand, "APLPAGESIZE", kH),
    Listed(7, kPjlUseCommand, "APLPAGELAYOUT", kI),
    Listed(46, kCommandOption, "PAPER", kJ),
    FromNode(12, kPjlUseCommand, kPjlKindNumber, "COPIES"),
    Listed(87, kPjlUseCommand, "SCALETYPE", kK),
    FromNode(90, kPjlUseCommand, kPjlKindNumber, "PAPERSCALEH", kR),
    FromNode(89, kPjlUseCommand, kPjlKindNumber, "PAPERSCALEW", kR),
    FromNode(98, kPjlUseCommand, kPjlKindNumber, "MARGINODD"),
    FromNode(99, kPjlUseCommand, kPjlKindNumber, "MARGINEVEN"),
    Listed(92, kPjlUseCommand, "NUP", kL),
    Listed(93, kPjlUseCommand, "NUPENCLOSURE", kM),
    Listed(54, kPjlUseCommand, "MEDIATYPE", kG),
    Listed(39, kPjlUseCommand, "DSTRESOLUTIONH", kN),
    Listed(38, kPjlUseCommand, "DSTRESOLUTIONW", kN2),
    Listed(17, kPjlUseCommand, "SRCRESOLUTIONH", kN),
    Listed(14, kPjlUseCommand, "SRCRESOLUTIONW", kN),
    Listed(15, kPjlUseCommand, "COLORSELECT", kO),
    {},
};

// The rows the callers read, resolved from the stored ones at the first ask; zero pages until then.
struct ResolvedTables {
    PjlValueLink links[kChainEnd];
    PjlValueRow rows[kValuePool.size()];
    PjlValueList lists[kPjlValueListCount];
    const PjlValueList* listAddresses[kPjlValueListCount];
    PjlCommandRow commands[kPjlCommandCount + 1];
    PjlCommandTable table;
};
ResolvedTables g_resolved;

void Resolve(ResolvedTables& r) {
    auto chain = [&r](Chain at) -> const PjlValueLink* { return at == kNoChain ? nullptr : &r.links[at]; };
    for (std::size_t i = 1; i < kChainEnd; ++i) {
        const PackedLink& p = kLinkPool[i];
        r.links[i] = {p.more ? &r.links[i + 1] : nullptr, p.join, p.item, p.value};
    }
    for (std::size_t i = 0; i < kValuePool.size(); ++i) {
        const PackedValue& p = kValuePool[i];
        r.rows[i] = {p.flags, p.value, p.text, nullptr, chain(p.links), chain(p.condition), nullptr};
    }
    for (std::size_t i = 0; i < kListPlaces.size(); ++i) {
        const PackedList& p = kListPlaces[i];
        r.lists[i] = {p.count, p.count ? &r.rows[p.start] : nullptr, chain(p.range)};
        r.listAddresses[i] = &r.lists[i];
    }
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        const PackedCommand& p = kCommands[i];
        r.commands[i] = {p.item,         0,       p.source, p.usage,
                         p.kind,         p.name[0] ? p.name : nullptr,
                         nullptr,        p.values == kNoList ? nullptr : &r.lists[p.values - 1],
                         nullptr};
    }
    r.table = {kPjlCommandCount + 1, r.commands};
}

const ResolvedTables& Tables() {
    static const bool resolved = (Resolve(g_resolved), true);
    (void)resolved;
    return g_resolved;
}

}  // namespace

const PjlCommandTable& ItmGetPjlCommandTable() { return Tables().table; }

std::int32_t ItmGetPjlCommandCount() { return kPjlCommandCount; }

std::int32_t ItmGetPjlValueCount(const void* list) {
    if (!list) return 0;
    // A list is known by its record or by its rows.
    const ResolvedTables& tables = Tables();
    const auto* found = std::ranges::find_if(tables.listAddresses, [list](const PjlValueList* known) {
        return known == list || (known->rows && known->rows == list);
    });
    return found == std::end(tables.listAddresses) ? 0 : (*found)->count;
}

const PjlValueList* const* ItmGetPjlValueLists() { return Tables().listAddresses; }

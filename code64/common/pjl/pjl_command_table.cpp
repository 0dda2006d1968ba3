#include "zunt/pjl/pjl_commands.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint64_t kNone = 0;
constexpr std::uint64_t kNoValue = kPjlValueNoValue;
constexpr std::uint64_t kOutputOnly = kPjlValueOutputOnly;

// Link and condition chains. A term joined with 1 is ANDed with the next one; a term
// with 0 ends its group, and the next term starts an alternative.
constexpr PjlValueLink kSortOn[] = {{nullptr, 0, 61, 1}};
constexpr PjlValueLink kSortOff[] = {{nullptr, 0, 61, 0}};
constexpr PjlValueLink kNoFolderNoFan[2] = {{&kNoFolderNoFan[1], 1, 10297, 0}, {nullptr, 0, 10296, 0}};
constexpr PjlValueLink kFolderOrFan[2] = {{&kFolderOrFan[1], 0, 10297, 1}, {nullptr, 0, 10296, 1}};
constexpr PjlValueLink kSingleUnit[] = {{nullptr, 0, 10036, 1}};
constexpr PjlValueLink kRollAndCut[2] = {{&kRollAndCut[1], 1, 10034, 1}, {nullptr, 0, 10035, 1}};
constexpr PjlValueLink kSingleAndCut[2] = {{&kSingleAndCut[1], 1, 10036, 1}, {nullptr, 0, 10035, 1}};
constexpr PjlValueLink kScaleOn[] = {{nullptr, 0, 55, 1}};
constexpr PjlValueLink kScaleOff[] = {{nullptr, 0, 55, 0}};
constexpr PjlValueLink kNup2in1[2] = {{&kNup2in1[1], 1, 91, 1}, {nullptr, 0, 56, 1}};
constexpr PjlValueLink kNup4in1[2] = {{&kNup4in1[1], 1, 91, 2}, {nullptr, 0, 56, 1}};
constexpr PjlValueLink kNup9in1[2] = {{&kNup9in1[1], 1, 91, 3}, {nullptr, 0, 56, 1}};
constexpr PjlValueLink kNup16in1[2] = {{&kNup16in1[1], 1, 91, 4}, {nullptr, 0, 56, 1}};
constexpr PjlValueLink kNupOff[] = {{nullptr, 0, 56, 0}};
constexpr PjlValueLink kNupOn[] = {{nullptr, 0, 56, 1}};
constexpr PjlValueLink kMacro300[2] = {{&kMacro300[1], 1, 178, 18}, {nullptr, 0, 176, 0}};
constexpr PjlValueLink kMacro600[2] = {{&kMacro600[1], 1, 178, 17}, {nullptr, 0, 176, 0}};
constexpr PjlValueLink kScaleTypeOne[] = {{nullptr, 0, 87, 1}};

constexpr PjlValueRow Value(const char* text, std::uint64_t value, const PjlValueLink* links = nullptr,
                            const PjlValueLink* condition = nullptr, std::uint64_t flags = kNone) {
    return {flags, value, text, nullptr, links, condition, nullptr};
}

constexpr PjlValueRow kListA[] = {
    Value("SORT", 1, kSortOn), Value("ROTATEALL", 6, kSortOn), Value("OFF", 0, kSortOff, nullptr, kNoValue)};
constexpr PjlValueRow kListB[] = {
    Value("UPPER", 40), Value("LOWER", 41, nullptr, kNoFolderNoFan), Value("LOWER", 49, nullptr, kFolderOrFan),
    Value("UPPER", 0, nullptr, nullptr, kOutputOnly)};
constexpr PjlValueRow kListC[] = {
    Value("ALL", 7),  Value("ROLL1", 287), Value("ROLL2", 288, nullptr, kSingleUnit),
    Value("TRAY2", 295, nullptr, kRollAndCut), Value("TRAY3", 295, nullptr, kSingleAndCut), Value("MANUAL", 4)};
constexpr PjlValueRow kListD[] = {
    Value("NONE", 0),        Value("A0", 538),        Value("A1", 533),        Value("A2", 529),
    Value("A3", 527),        Value("A4", 525),        Value("JISB1", 536),     Value("JISB2", 532),
    Value("JISB3", 528),     Value("JISB4", 526),     Value("LETTER", 1),      Value("LEGAL", 5),
    Value("INCH9x12", 541),  Value("LEDGER", 3),      Value("A3WIDE", 512),    Value("ANSIC", 518),
    Value("INCH18x24", 542), Value("INCH21x30", 543), Value("INCH22x34", 544), Value("INCH24x36", 545),
    Value("INCH30x42", 546), Value("INCH34x44", 547), Value("INCH36x48", 548), Value("CUSTOM", 256)};
constexpr PjlValueRow kListE[] = {
    Value("NONE", 0),     Value("A3", 8),      Value("A4", 9),      Value("JISB4", 12),     Value("LETTER", 1),
    Value("LEGAL", 5),    Value("FOOLSCAP", 14), Value("LEDGER", 3), Value("A3WIDE", 512),  Value("CUSTOM", 256)};
constexpr PjlValueRow kListF[] = {Value("PORTRAIT", 0), Value("LANDSCAPE", 1)};
// The family's six media words, then the wide-format media the printer's own job header
// names (its description sends these words): without them the service would refuse a
// MEDIATYPE line of the driver's own jobs and list fewer media than the printer takes.
constexpr PjlValueRow kListG[] = {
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
constexpr PjlValueRow kListH[] = {ZUNT_PJL_APPLICATION_SIZES, Value("CUSTOM", 256)};
constexpr PjlValueRow kListI[] = {Value("PORTRAIT", 1), Value("LANDSCAPE", 2)};
constexpr PjlValueRow kListJ[] = {
    Value("SAME", 1024),
    ZUNT_PJL_APPLICATION_SIZES,
    Value("CUSTOM", 448),
    Value("CUSTOM", 384, nullptr, nullptr, kOutputOnly),
    Value("CUSTOM", 385, nullptr, nullptr, kOutputOnly),
    Value("CUSTOM", 386, nullptr, nullptr, kOutputOnly),
    Value("CUSTOM", 387, nullptr, nullptr, kOutputOnly),
    Value("CUSTOM", 388, nullptr, nullptr, kOutputOnly),
    Value("CUSTOM", 389, nullptr, nullptr, kOutputOnly),
    Value("CUSTOM", 390, nullptr, nullptr, kOutputOnly),
    Value("CUSTOM", 391, nullptr, nullptr, kOutputOnly),
    Value("CUSTOM", 392, nullptr, nullptr, kOutputOnly),
    Value("CUSTOM", 393, nullptr, nullptr, kOutputOnly),
};
#undef ZUNT_PJL_APPLICATION_SIZES
constexpr PjlValueRow kListK[] = {
    Value("PAPERDEFSCALE", 2, kScaleOn), Value("PAPERSCALE", 1, kScaleOn), Value("OFF", 0, kScaleOff, nullptr, kNoValue)};
constexpr PjlValueRow kListL[] = {
    Value("2IN1P1", 1, kNup2in1),    Value("2IN1P2", 2, kNup2in1),     Value("2IN1P1", 3, kNup2in1, nullptr, kOutputOnly),
    Value("4IN1P1", 33, kNup4in1),   Value("4IN1P2", 37, kNup4in1),    Value("4IN1P3", 34, kNup4in1),
    Value("4IN1P4", 38, kNup4in1),   Value("9IN1P1", 65, kNup9in1),    Value("9IN1P2", 69, kNup9in1),
    Value("9IN1P3", 66, kNup9in1),   Value("9IN1P4", 70, kNup9in1),    Value("16IN1P1", 97, kNup16in1),
    Value("16IN1P2", 101, kNup16in1), Value("16IN1P3", 98, kNup16in1), Value("16IN1P4", 102, kNup16in1),
    Value("OFF", 0, kNupOff, nullptr, kNoValue)};
constexpr PjlValueRow kListM[] = {Value("CHAINSTITCH", 1, nullptr, kNupOn), Value("OFF", 0, nullptr, kNupOn)};
constexpr PjlValueRow kListN[] = {Value("300", 300, kMacro300), Value("600", 600, kMacro600)};
constexpr PjlValueRow kListN2[] = {Value("300", 300, kMacro300), Value("600", 600, kMacro600)};
constexpr PjlValueRow kListO[] = {Value("MONO", 1)};

template <std::size_t N>
constexpr PjlValueList List(const PjlValueRow (&rows)[N]) {
    return {static_cast<std::int32_t>(N), rows, nullptr};
}

constexpr PjlValueList kA = List(kListA), kB = List(kListB), kC = List(kListC), kD = List(kListD), kE = List(kListE),
                       kF = List(kListF), kG = List(kListG), kH = List(kListH), kI = List(kListI), kJ = List(kListJ),
                       kK = List(kListK), kL = List(kListL), kM = List(kListM), kN = List(kListN), kN2 = List(kListN2),
                       kO = List(kListO);
constexpr PjlValueList kR = {0, nullptr, kScaleTypeOne};
static_assert(kD.count == 24 && kE.count == 10 && kG.count == 11 && kH.count == 24 && kJ.count == 35 && kL.count == 16);

constexpr const PjlValueList* kValueLists[kPjlValueListCount] = {&kA, &kB, &kC, &kD, &kE,  &kF, &kG, &kH, &kI,
                                                                  &kJ, &kK, &kL, &kM, &kN, &kN2, &kO, &kR};

constexpr PjlCommandRow Listed(std::uint64_t item, std::uint64_t usage, const char* name, const PjlValueList& values) {
    return {item, 0, kPjlSourceList, usage, kPjlKindChoice, name, nullptr, &values, nullptr};
}
constexpr PjlCommandRow FromNode(std::uint64_t item, std::uint64_t usage, std::uint64_t kind, const char* name,
                                 const PjlValueList* range = nullptr) {
    return {item, 0, kPjlSourceNode, usage, kind, name, nullptr, range, nullptr};
}

constexpr std::uint64_t kCommandOption = kPjlUseCommand | kPjlUsePrinterOption;

constexpr PjlCommandRow kCommands[kPjlCommandCount + 1] = {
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
    FromNode(90, kPjlUseCommand, kPjlKindNumber, "PAPERSCALEH", &kR),
    FromNode(89, kPjlUseCommand, kPjlKindNumber, "PAPERSCALEW", &kR),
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

constexpr PjlCommandTable kTable = {kPjlCommandCount + 1, kCommands};

}  // namespace

const PjlCommandTable& ItmGetPjlCommandTable() { return kTable; }

std::int32_t ItmGetPjlCommandCount() { return kPjlCommandCount; }

std::int32_t ItmGetPjlValueCount(const void* list) {
    if (!list) return 0;
    // A list is known by its record or by its rows.
    const auto* found = std::ranges::find_if(
        kValueLists, [list](const PjlValueList* known) { return known == list || (known->rows && known->rows == list); });
    return found == std::end(kValueLists) ? 0 : (*found)->count;
}

const PjlValueList* const* ItmGetPjlValueLists() { return kValueLists; }

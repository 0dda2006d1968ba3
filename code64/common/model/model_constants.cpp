/*
 * Builds the driver's model constants, an array of 64-bit slots that mixes plain numbers with the
 * addresses of static texts, and holds the model list and the language table beside it. The
 * numbers go in first, and the addresses then replace the zeros left for them.
 * CtxGetModelConstants builds the array on its first call and gives out that same object from then
 * on.
 */
#include "zunt/model/model_constants.h"

namespace {


const ModelListEntry kModelRows[kModelListCount] = {
    {u"TAVIK Vornel TX 510 ZUNT", 0, 0, 0, 0}, {u"TAVIK Vornel TX 730 ZUNT", 0, 0, 0, 0},
    {u"PELLO 5107KL ZUNT", 0, 0, 0, 0},        {u"PELLO 7307KL ZUNT", 0, 0, 0, 0},
    {u"Quenbrook HSX5100 ZUNT", 0, 0, 0, 0},   {u"Quenbrook HSX7300 ZUNT", 0, 0, 0, 0},
    {u"MORDAX MK510 ZUNT", 0, 0, 0, 0},        {u"MORDAX MK730 ZUNT", 0, 0, 0, 0},
    {u"VBX TX 510 ZUNT", 0, 0, 0, 0},          {u"VBX TX 730 ZUNT", 0, 0, 0, 0},
    // The family's A3 office model, served by the same driver files.
    {u"TAVIK Vornel OX 3045 ZUNT", 0, 0, 0, 0},
};
const ModelList kModelList = {kModelListCount, kModelRows};

std::uint64_t P(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

ModelConstants MakeConstants() {
    // The four letters pack to 0x76697270, which lies in little-endian memory as the bytes p, r,
    // i, v.
    const std::uint32_t privateSignature = 'p' | ('r' << 8) | ('i' << 16) | (std::uint32_t{'v'} << 24);
    ModelConstants m{};
    const std::uint64_t numbers[65] = {
        0x401, 0x400, 0, 0, 0x7F03, 999, 1, 4, 90, 600, 0,
        1, 9, 0, 0, 100, 1, 7, 600, 1, 1, 600, 3, 0,  // 11-23
        0,                                            // 24 text
        1, 1, 1, 1, 1, 1000, 1, 999,                  // 25-32
        privateSignature, 0, 322, 89, 1, 600, 600, 1, 1, 1, 1, 0, 16, 32,  // 33-46
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // 47-57 texts and 54
        322, 9920, 43200, 12140, 708660, 0, 0,        // 58-64
    };
    // This copy has to come before the address lines below, since it would set the text slots back
    // to 0.
    for (int i = 0; i < 65; ++i) m.slot[i] = numbers[i];
    m.slot[2] = P(u"zuntuser.ini");
    m.slot[3] = P(u"zuntspl.dll");
    m.slot[24] = P(u"A4");
    m.slot[47] = P(u"01.00");
    m.slot[48] = P(u"01.00");
    m.slot[49] = P(u"US");
    m.slot[50] = P(u"");
    m.slot[51] = P(u"zuntmodel.ini");
    m.slot[52] = P(u"zuntaux.dll");
    m.slot[53] = P(u"zuntexc.DLL");
    m.slot[54] = 0;
    m.slot[55] = P(u"zuntmx64.dll");
    m.slot[56] = P(u"");
    m.slot[57] = P(u"8.61");
    m.slot[63] = P(u"zuntsetup.ini");
    m.slot[kModelListSlot] = P(&kModelList);
    return m;
}

// The first column is no row index: 15 stands after 18, so a row has to be found by search. The
// list ends at -1 because 0 is the first row's value. Primary language 0x04 has two rows, told
// apart by the third column: 2 gives cs, 1 gives ct.
const LanguageRow kLanguages[] = {
    {0, 0x11, 0, 0, u"jp"},  {1, 0x09, 0, 0, u"us"},  {2, 0x05, 0, 0, u"cz"},  {3, 0x06, 0, 0, u"dn"},
    {4, 0x07, 0, 0, u"gm"},  {5, 0x0A, 0, 0, u"sp"},  {6, 0x0C, 0, 0, u"fr"},  {7, 0x10, 0, 0, u"it"},
    {8, 0x0E, 0, 0, u"hn"},  {9, 0x13, 0, 0, u"dt"},  {10, 0x14, 0, 0, u"nw"}, {11, 0x15, 0, 0, u"pl"},
    {12, 0x16, 0, 0, u"pr"}, {13, 0x0B, 0, 0, u"fn"}, {14, 0x1D, 0, 0, u"sw"}, {16, 0x04, 2, 0, u"cs"},
    {17, 0x04, 1, 0, u"ct"}, {18, 0x12, 0, 0, u"kr"}, {15, 0x19, 0, 0, u"ru"}, {-1, 0, 0, 0, nullptr},
};

}  // namespace

const ModelConstants& CtxGetModelConstants() {
    static const ModelConstants constants = MakeConstants();
    return constants;
}

const ModelList& CtxGetModelList() { return kModelList; }

const LanguageRow* ItmGetLanguageTable() { return kLanguages; }

/*
 * Finds a paper's printable area and size by walking the linked records of the description: the
 * paper option node, its page entry, then a geometry record that fits the resolution, the
 * orientation and the record's condition. Free and custom paper codes take another path, through
 * the free-size items, the cache rows or the public size items. The output-paper query reuses the
 * input-paper query with the output code held in dmPaperSize. Free-size queries are not pure
 * reads: they can refill a cache row and the current free-size items on the way.
 */
#include "userlists/paper_queries.h"

#include "core/library_kind.h"
#include "description/image.h"
#include "description/option_nodes.h"
#include "items/held_value.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/units.h"
#include "userlists/free_sizes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr std::uint64_t kDmPaperSizeField = 0x2;  // DM_PAPERSIZE of dmFields
constexpr std::uint64_t kLandscape = 2;           // stored dmOrientation
constexpr std::uint32_t kPaperUser = 256;         // DMPAPER_USER: the custom size
constexpr std::uint32_t kPaperPrintCustom = 448;
constexpr std::uint32_t kPaperSameAsInput = 1024;

// Free sizes 384-393 and the two custom sizes.
bool IsUserPaperCode(std::uint64_t paper) {
    return (paper >= 384 && paper <= 393) || paper == kPaperUser || paper == kPaperPrintCustom;
}

// The paper option: the node in dmPaperSize's slot, when its values are page entries.
// A node of another kind has records too short to be read as page entries.
const OptionNode* PaperNode(const DriverContext* ctx) {
    const OptionNode* node = DescFindOptionNode(ITM_dmPaperSize, ctx);
    return node && (node->type & kOptionTypeMask) == kOptionPickPage ? node : nullptr;
}

// The id is compared as an unsigned 16-bit number, so a value above 65535 matches no entry. The
// first match in list order wins.
const PageEntry* FindPageEntry(const OptionNode* node, std::uint64_t value) {
    for (const PageEntry* entry = DescLink<PageEntry>(node->values); entry; entry = DescLink<PageEntry>(entry->next))
        if (static_cast<std::uint16_t>(entry->valueId) == value) return entry;
    return nullptr;
}

// A record with condUiNumber 0 applies unconditionally. Otherwise the current option value of that
// node must equal condValue in the low 16 bits.
bool GeometryConditionHolds(DriverContext* ctx, const PageGeometry& g) {
    if (g.condUiNumber == 0) return true;
    return static_cast<std::uint16_t>(ItmGetOptionValueByNode(ctx, g.condUiNumber)) ==
           static_cast<std::uint16_t>(g.condValue);
}

bool Landscape(DriverContext* ctx) { return ItmGetRawValue(ctx, ITM_dmOrientation) == kLandscape; }

// Takes lengths counted at 1200 per inch, the unit of the free sizes: 1200 gives 254, one inch in
// 0.1 mm.
std::int32_t ToTenthMm(std::uint64_t dots) {
    return static_cast<std::int32_t>(ItmDotsToUnits(kUnitTenthMm, static_cast<std::uint32_t>(dots), 1200));
}

// The row is plain bytes, so a field is copied out rather than read through a cast pointer, which
// could break alignment and aliasing rules. The offset must leave room for the whole type.
template <class T>
T RowField(const FreeSizeEntry& row, std::size_t at) {
    T value;
    std::memcpy(&value, row.bytes + at, sizeof value);
    return value;
}

// Width and length of a free-size cache row, converted to 0.1 mm.
DescPaperExtent RowExtent(const FreeSizeEntry& row) {
    return {ToTenthMm(RowField<std::uint32_t>(row, kFreeSizeRowWidthAt)),
            ToTenthMm(RowField<std::uint32_t>(row, kFreeSizeRowLengthAt))};
}

// The free size being edited or printed (items 916 and 917), converted to 0.1 mm.
DescPaperExtent CurrentFreeSizeExtent(DriverContext* ctx) {
    return {ToTenthMm(ItmGetValue(ctx, ITM_wdmFreeSizeWidth)), ToTenthMm(ItmGetValue(ctx, ITM_wdmFreeSizeLength))};
}

// A free size is loaded into items 916 and 917; the custom sizes have no stored size
// to load and are read from their cache row, which the custom-size items just filled.
DescPaperExtent LoadedExtent(DriverContext* ctx, std::uint16_t index) {
    // Indexes 0-9 are the stored free sizes. Loading one overwrites items 915-919, so the caller
    // loses whatever free size they held.
    if (index < 10) {
        UlistLoadFreeSize(ctx, index);
        return CurrentFreeSizeExtent(ctx);
    }
    return RowExtent(ctx->work->freeSizes[index]);
}

}  // namespace

int DescGetPaperGeometry(DriverContext* ctx, DescPaperArea* area, DescPaperExtent* extent, std::uint16_t paper) {
    const OptionNode* node = PaperNode(ctx);
    if (!node) return 0;
    // Resolution and orientation are read here as option values, not as stored values such as a
    // dpi, because the geometry records name them that way.
    const std::uint16_t resolution = static_cast<std::uint16_t>(ItmGetValue(ctx, ITM_zdmDstResolutionW));
    const std::uint16_t orientation = static_cast<std::uint16_t>(ItmGetValue(ctx, ITM_dmOrientation));
    const PageEntry* entry = FindPageEntry(node, paper);
    if (!entry) return 0;
    // The first record that passes wins, so list order decides between several with the same
    // resolution and orientation.
    auto find = [&](bool sameOrientation) -> const PageGeometry* {
        for (const PageGeometry* g = DescLink<PageGeometry>(entry->geometry); g; g = DescLink<PageGeometry>(g->next))
            if (static_cast<std::uint16_t>(g->resolution) == resolution &&
                (!sameOrientation || static_cast<std::uint16_t>(g->orientation) == orientation) &&
                GeometryConditionHolds(ctx, *g))
                return g;
        return nullptr;
    };
    // The far edges of an area whose numbers (from a description or a .BCS file) pass
    // the 32-bit range stop at its bounds.
    auto edge = [](std::int32_t start, std::int32_t length) {
        // Added in 64 bits, since a 32-bit sum could overflow before the clamp: 2147483647 + 1
        // stops at 2147483647.
        const std::int64_t end = std::int64_t{start} + length;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(end, INT32_MIN, INT32_MAX));
    };
    if (const PageGeometry* g = find(true)) {
        if (area) *area = {g->areaX, g->areaY, edge(g->areaX, g->areaW), edge(g->areaY, g->areaH)};
        if (extent) *extent = {g->paperW, g->paperL};
        return 1;
    }
    // Kept only for the other orientation: the same record, turned.
    if (const PageGeometry* g = find(false)) {
        // Turning swaps the axes of both start and size. An area at (100, 50) of 4000 by 6000
        // becomes left 50, top 100, right 6050, bottom 4100.
        if (area) *area = {g->areaY, g->areaX, edge(g->areaY, g->areaH), edge(g->areaX, g->areaW)};
        if (extent) *extent = {g->paperL, g->paperW};
        return 1;
    }
    return 0;
}

int DescGetScaledPaperGeometry(DriverContext* ctx, DescPaperArea* area, DescPaperExtent* extent, std::uint16_t paper) {
    // An exact record needs no scaling. When this call fails it has written neither output, so the
    // fallback starts clean.
    if (DescGetPaperGeometry(ctx, area, extent, paper)) return 1;
    const OptionNode* node = PaperNode(ctx);
    const PageEntry* entry = node ? FindPageEntry(node, paper) : nullptr;
    if (!entry) return 0;
    // Records name their resolution by the destination resolution's option value.
    const ItemDescriptor* resolutionItem = ItmFindDescriptor(ctx, ITM_zdmDstResolutionW);
    const auto dpiOf = [&](std::int16_t value) {
        return resolutionItem ? ItmToStoredValue(ctx, resolutionItem, static_cast<std::uint16_t>(value))
                              : static_cast<std::uint16_t>(value);
    };
    // The stored value is the dpi itself, in the same terms as dpiOf gives for the records, so the
    // two can be divided.
    const std::uint64_t dpi = static_cast<std::uint16_t>(ItmGetRawValue(ctx, ITM_zdmDstResolutionW));
    if (dpi == 0) return 0;
    const auto orientation = static_cast<std::uint16_t>(ItmGetValue(ctx, ITM_dmOrientation));
    const PageGeometry* best = nullptr;
    std::uint64_t bestDpi = 0;
    bool bestTurned = false;
    for (const PageGeometry* g = DescLink<PageGeometry>(entry->geometry); g; g = DescLink<PageGeometry>(g->next)) {
        const std::uint64_t at = static_cast<std::uint16_t>(dpiOf(g->resolution));
        const bool turned = static_cast<std::uint16_t>(g->orientation) != orientation;
        // A record without a known dpi is passed over, because bestDpi later serves as a divisor.
        if (at == 0 || !GeometryConditionHolds(ctx, *g)) continue;
        // Orientation outranks resolution: an unturned record at 300 dpi replaces a turned one at
        // 600. With equal orientation the higher dpi wins, and a tie keeps the earlier record.
        if (!best || (bestTurned && !turned) || (bestTurned == turned && at > bestDpi)) {
            best = g;
            bestDpi = at;
            bestTurned = turned;
        }
    }
    // Truncated as the description's own records at lower resolutions are.
    const auto scale = [&](std::int64_t v, std::uint64_t from) {
        // Multiplies before dividing to keep precision: 100 dots at 600 dpi become 100 * 400 / 600
        // = 66 at 400 dpi.
        return v * static_cast<std::int64_t>(dpi) / static_cast<std::int64_t>(from);
    };
    const auto fit = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
    if (best) {
        // Start and size are scaled apart and added afterwards in 64 bits, then clamped. The far
        // edge is thus the sum of two truncated numbers: 101 + 101 at half the resolution gives 50
        // + 50 = 100, not 101.
        const std::int64_t x = scale(best->areaX, bestDpi), y = scale(best->areaY, bestDpi);
        const std::int64_t w = scale(best->areaW, bestDpi), h = scale(best->areaH, bestDpi);
        const std::int32_t pw = fit(scale(best->paperW, bestDpi)), pl = fit(scale(best->paperL, bestDpi));
        if (area)
            *area = bestTurned ? DescPaperArea{fit(y), fit(x), fit(y + h), fit(x + w)}
                               : DescPaperArea{fit(x), fit(y), fit(x + w), fit(y + h)};
        if (extent) *extent = bestTurned ? DescPaperExtent{pl, pw} : DescPaperExtent{pw, pl};
        return 1;
    }
    // Only a size in 0.1 mm: the whole sheet.
    if (entry->sizeW <= 0 || entry->sizeL <= 0) return 0;
    // An inch is 254 units of 0.1 mm, so 254 stands in as the source dpi: 2100 at 600 dpi gives
    // 2100 * 600 / 254 = 4960 dots.
    const std::int32_t w = fit(scale(entry->sizeW, 254)), l = fit(scale(entry->sizeL, 254));
    const DescPaperExtent sheet = Landscape(ctx) ? DescPaperExtent{l, w} : DescPaperExtent{w, l};
    if (area) *area = {0, 0, sheet.width, sheet.length};
    if (extent) *extent = sheet;
    return 1;
}

int DescGetPaperExtent(DriverContext* ctx, DescPaperExtent* extent, std::uint16_t item) {
    const OptionNode* node = PaperNode(ctx);
    if (!node) return 0;
    // Entries are matched by option value, so both branches read option values. With item 0 the
    // value comes from the node's own item.
    const std::uint64_t value = item != 0 ? ItmGetValue(ctx, item) : ItmGetOptionValueByNode(ctx, node->uiNumber);
    const PageEntry* entry = FindPageEntry(node, value);
    if (!entry) return 0;
    if (extent) *extent = Landscape(ctx) ? DescPaperExtent{entry->sizeL, entry->sizeW} : DescPaperExtent{entry->sizeW, entry->sizeL};
    return 1;
}

int DescGetSelectedPaperExtent(DriverContext* ctx, DescPaperExtent* extent) {
    const OptionNode* node = PaperNode(ctx);
    if (!node) return 0;
    // The stored value is read here, because the free and custom codes are paper codes and not
    // option values. They go to the free-size path as input paper; other codes are looked up in
    // the description.
    const std::uint64_t paper = ItmReadMember(ctx, ItmFindDescriptorByNode(ctx, node->uiNumber));
    if (IsUserPaperCode(paper)) return DescGetFreePaperExtent(ctx, extent, static_cast<std::uint32_t>(paper), 1);
    return DescGetPaperExtent(ctx, extent, 0);
}

int DescGetOutputPaperExtent(DriverContext* ctx, DescPaperExtent* extent) {
    const std::uint64_t paper = ItmGetRawValue(ctx, ITM_zdmOutPaperSize);
    if (paper == kPaperSameAsInput) return DescGetSelectedPaperExtent(ctx, extent);
    if (IsUserPaperCode(paper)) return DescGetFreePaperExtent(ctx, extent, static_cast<std::uint32_t>(paper), 0);
    // The held value must be a named object that lives until the return: the query below reads the
    // paper through the dmPaperSize slot and has to find the output code there.
    ItmHeldRawValue asInput(ctx, ITM_dmPaperSize, paper);
    return DescGetSelectedPaperExtent(ctx, extent);
}

int DescGetFreePaperExtent(DriverContext* ctx, DescPaperExtent* extent, std::uint32_t paper, int input) {
    // Without a work area there are no cache rows to read. The result is still 1 and the extent
    // stays unwritten, so a caller needs a preset value in it.
    if (!ctx || !ctx->work) return 1;
    const zunt::LibraryKind library = zunt::CoreLibraryKind();
    // The index is 0-11 and so fits the cache; a code outside the table gives 0, the first free
    // size.
    const std::uint16_t index = UlistPaperToFreeSizeIndex(paper, ctx);
    DescPaperExtent size{};
    if (input) {
        const std::uint64_t fields = ItmGetRawValue(ctx, ITM_dmFields);
        bool turn = Landscape(ctx);
        // The input side has three sources: the stored or cached size when dmFields marks a paper
        // size other than 256, the cache row when the select item is 1, and otherwise the public
        // width and length.
        if ((fields & kDmPaperSizeField) && ItmGetRawValue(ctx, ITM_dmPaperSize) != kPaperUser) {
            // Fills the row from the custom-size items before it is read. This matters for codes
            // 256 and 448; for 384-393 the call changes nothing and LoadedExtent loads the stored
            // size.
            UlistFreeSizeFromCustom(ctx, paper, index);
            size = LoadedExtent(ctx, index);
        } else if (ItmGetRawValue(ctx, ITM_zdmFuncSelectFreeShortOver) == 1) {
            UlistFreeSizeFromCustom(ctx, paper, index);
            size = RowExtent(ctx->work->freeSizes[index]);
        } else {
            // The public fields are already in 0.1 mm, so they skip the conversion the cache rows
            // need.
            size = {static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_dmPaperWidth)),
                    static_cast<std::int32_t>(ItmGetRawValue(ctx, ITM_dmPaperLength))};
            // The service and graphics libraries take the public size as it stands.
            if (library != zunt::LibraryKind::Interface) turn = false;
        }
        if (turn) std::swap(size.width, size.length);
    } else {
        UlistFreeSizeFromCustom(ctx, paper, index);
        size = paper == kPaperPrintCustom ? RowExtent(ctx->work->freeSizes[index]) : LoadedExtent(ctx, index);
        // On the output side the turn follows the orientation kept in the cache row, not
        // dmOrientation, and is made in the graphics library alone.
        if (library == zunt::LibraryKind::Graphics &&
            RowField<std::uint16_t>(ctx->work->freeSizes[index], kFreeSizeRowOrientAt) == kLandscape)
            std::swap(size.width, size.length);
    }
    if (extent) *extent = size;
    return 1;
}

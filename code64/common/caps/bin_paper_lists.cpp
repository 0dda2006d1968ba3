// Bins and papers: the default-source option and the paper option as the rules allow
// them, turned into DMBIN and DMPAPER codes, names and sizes.
#include "caps/device_caps.h"
#include "context/feature_modules.h"
#include "description/image.h"
#include "description/option_nodes.h"
#include "items/item_ids.h"
#include "items/name_tables.h"
#include "items/units.h"
#include "language/resource_strings.h"
#include "rules/active_option_node.h"
#include "rules/condition_slots.h"
#include "userlists/free_sizes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint64_t kPaperUser = 256;  // DMPAPER_USER: the custom size
constexpr std::uint64_t kFirstFreeSize = 384;
constexpr std::uint64_t kLastFreeSize = 393;
constexpr std::int32_t kFreeSizeNameBytes = 64;  // the list name at the start of a cache row

// One value of an option, with what the lists need of it.
struct OfferedValue {
    std::uint16_t id;
    const ValueSymbolRow* name;  // value-name entry of the list's item, or null
    const void* entry;           // the description's value entry
};

// The option a list reads, its item for the value names, and its values in order.
struct OptionList {
    const OptionNode* node = nullptr;
    std::uint16_t item = 0;
    std::vector<OfferedValue> values;  // offered ones only
    bool everyValueListed = true;      // every value (offered or not) has a listed entry
};

std::uint16_t BaseType(const OptionNode* node) { return node->type & kOptionTypeMask; }

bool ModulesWantAll(DriverContext* ctx, std::uint32_t event) {
    std::uint64_t slot = 0;
    CtxFireModuleEvent(ctx, event, &slot);
    return slot != 0;
}

// Walks the node's value entries (all start with {next, valueId}); `dropExcluded`
// leaves out what the rules exclude.
bool Collect(DriverContext* ctx, const OptionNode* node, std::uint16_t item, bool dropExcluded, OptionList* list) {
    if (!node || item == 0 || !node->values) return false;
    list->node = node;
    list->item = item;
    for (const ValueEntry* e = DescLink<ValueEntry>(node->values); e; e = DescLink<ValueEntry>(e->next)) {
        const auto id = static_cast<std::uint16_t>(e->valueId);
        const ValueSymbolRow* name = CtxFindValueName(static_cast<std::int16_t>(item), static_cast<std::int16_t>(id));
        if (!name || !name->listed) list->everyValueListed = false;
        if (dropExcluded && RuleIsExcluded(node, id, ctx)) continue;
        list->values.push_back({id, name, e});
    }
    return true;
}

// The default-source option: the node in dmDefaultSource's slot, a PickSlot with values.
bool BinList(DriverContext* ctx, OptionList* list) {
    const bool all = ModulesWantAll(ctx, kEventListAllBins);
    const OptionNode* node = DescFindOptionNode(ITM_dmDefaultSource, ctx);
    if (!node || node->itemId == 0 || BaseType(node) != kOptionPickSlot) return false;
    return Collect(ctx, node, ITM_dmDefaultSource, !all, list);
}

// Item 8: the paper option (PickPage), excluded values left out; any other item: its
// active node (PickOne), every value.
bool PaperList(DriverContext* ctx, std::uint16_t item, OptionList* list) {
    if (item == ITM_dmPaperSize) {
        const OptionNode* node = DescFindOptionNode(ITM_dmPaperSize, ctx);
        if (!node || BaseType(node) != kOptionPickPage) return false;
        return Collect(ctx, node, node->itemId, true, list);
    }
    const OptionNode* node = DescFindActiveOptionNode(item, ctx);
    if (!node || BaseType(node) != kOptionPickOne) return false;
    return Collect(ctx, node, item, false, list);
}

// Low 16 bits of each offered value's outside code; -1 unless every value has a listed
// entry and at least one is offered.
std::int32_t Codes(const OptionList& list, std::uint16_t* out) {
    if (!list.everyValueListed || list.values.empty()) return -1;
    std::int32_t n = 0;
    for (const OfferedValue& v : list.values) {
        if (out) out[n] = static_cast<std::uint16_t>(v.name->outside);
        ++n;
    }
    return n;
}

WCHAR* Slot(WCHAR* names, std::int32_t charsPerName, std::int32_t index) {
    WCHAR* slot = names + static_cast<std::ptrdiff_t>(index) * charsPerName;
    std::fill_n(slot, charsPerName, WCHAR{0});
    return slot;
}

bool IsFreeSize(const OfferedValue& v) {
    return v.name && v.name->outside >= kFirstFreeSize && v.name->outside <= kLastFreeSize;
}

// The cache row of a free or custom paper code, the custom size first taken from its items.
std::uint16_t FreeSizeRow(DriverContext* ctx, std::uint64_t paper) {
    const std::uint16_t index = UlistPaperToFreeSizeIndex(static_cast<std::uint32_t>(paper), ctx);
    UlistFreeSizeFromCustom(ctx, static_cast<std::uint32_t>(paper), index);
    return index;
}

// The description's size of a paper value in 0.1 mm: the paper option's page entry.
POINTL DescribedSize(DriverContext* ctx, const OptionList& list, const OfferedValue& v) {
    const OptionNode* pages = BaseType(list.node) == kOptionPickPage ? list.node : DescFindOptionNode(ITM_dmPaperSize, ctx);
    if (!pages || BaseType(pages) != kOptionPickPage) return {0, 0};
    for (const PageEntry* e = DescLink<PageEntry>(pages->values); e; e = DescLink<PageEntry>(e->next))
        if (static_cast<std::uint16_t>(e->valueId) == v.id) return {e->sizeW, e->sizeL};
    return {0, 0};
}

std::int32_t TenthMm(std::uint32_t dots) {
    return static_cast<std::int32_t>(ItmDotsToUnits(kUnitTenthMm, dots, 1200));
}

}  // namespace

std::int32_t CapGetBins(DriverContext* ctx, std::uint16_t* out) {
    OptionList list;
    if (!ctx || !BinList(ctx, &list)) return -1;
    return Codes(list, out);
}

std::int32_t CapGetBinNames(DriverContext* ctx, WCHAR* names, std::int32_t charsPerName) {
    OptionList list;
    if (!ctx || !BinList(ctx, &list) || list.values.empty()) return -1;
    const auto n = static_cast<std::int32_t>(list.values.size());
    if (names && charsPerName > 0)
        for (std::int32_t i = 0; i < n; ++i)
            ResLoadString(ctx, list.values[i].id, Slot(names, charsPerName, i), charsPerName, 1);
    return n;
}

std::int32_t CapGetPapers(DriverContext* ctx, std::uint16_t* out, std::uint16_t item) {
    OptionList list;
    if (!ctx || !PaperList(ctx, item, &list)) return -1;
    return Codes(list, out);
}

std::int32_t CapGetPaperNames(DriverContext* ctx, WCHAR* names, std::int32_t charsPerName, std::uint16_t item) {
    OptionList list;
    if (!ctx || !PaperList(ctx, item, &list) || list.values.empty()) return -1;
    UlistLoadAllFreeSizes(ctx);
    const auto n = static_cast<std::int32_t>(list.values.size());
    if (!names || charsPerName <= 0) return n;
    for (std::int32_t i = 0; i < n; ++i) {
        const OfferedValue& v = list.values[i];
        WCHAR* slot = Slot(names, charsPerName, i);
        if (!IsFreeSize(v) || !ctx->work) {
            ResLoadString(ctx, v.id, slot, charsPerName, 1);
            continue;
        }
        // The row's list name is narrow text that need not end within its 64 bytes.
        std::array<char, kFreeSizeNameBytes + 1> text{};
        std::memcpy(text.data(), ctx->work->freeSizes[FreeSizeRow(ctx, v.name->outside)].bytes, kFreeSizeNameBytes);
        ResAnsiToWide(slot, text.data(), std::min(charsPerName, kFreeSizeNameBytes));
    }
    return n;
}

std::int32_t CapGetPaperSizes(DriverContext* ctx, POINTL* out, std::uint16_t item) {
    OptionList list;
    if (!ctx || !PaperList(ctx, item, &list) || list.values.empty()) return -1;
    UlistLoadAllFreeSizes(ctx);
    const auto n = static_cast<std::int32_t>(list.values.size());
    if (!out) return n;
    for (std::int32_t i = 0; i < n; ++i) {
        const OfferedValue& v = list.values[i];
        if (IsFreeSize(v) || (v.name && v.name->outside == kPaperUser)) {
            const FreeSizeFields f = UlistGetFreeSizeFields(ctx, FreeSizeRow(ctx, v.name->outside));
            out[i] = {TenthMm(f.width), TenthMm(f.length)};
        } else {
            out[i] = DescribedSize(ctx, list, v);
        }
    }
    return n;
}

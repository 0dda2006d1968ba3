/*
 * Condenses what the device offers into a 32-byte capability block stored in the context's record.
 * Permitted item values, output-tray codes and resolutions are collected first, then matched
 * against tables that give each bit of a byte its value. Collection can fail, and the block is
 * written only after it has succeeded, so a failure leaves both target items untouched. The tray
 * list is also available by itself, as a general lister of one option's outside codes.
 */
#include "caps/common_caps.h"

#include "caps/device_caps.h"
#include "core/sys_memory.h"
#include "description/image.h"
#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/name_tables.h"
#include "paper/permitted_values.h"
#include "rules/active_option_node.h"
#include "rules/condition_slots.h"
#include "zunt/model/model_tables.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kCapsSize = 32;

// A capability byte: the values its bits 0-7 stand for (-1: no value for that bit).
using BitValues = std::array<std::int32_t, 8>;
// The position in a table is the bit number: a permitted sort value of 4 stands at index 1 and
// sets 0x02. Reordering entries changes the stored bytes.
constexpr BitValues kSortBits = {1, 4, 6, -1, -1, -1, -1, -1};
constexpr BitValues kPunchBits = {1, 2, 3, -1, -1, -1, -1, -1};
constexpr BitValues kStapleBits1 = {34, 33, 18, 17, 2, 1, 65, 67};
constexpr BitValues kStapleBits2 = {66, 50, 49, -1, -1, -1, -1, -1};
constexpr BitValues kTrayBits1 = {0, 2, 13, 4, 15, 16, 17, 18};
constexpr BitValues kTrayBits2 = {19, 20, 21, 22, 23, -1, -1, 14};
constexpr BitValues kPaperBits1 = {8, 9, 11, 70, 12, 13, 88, 1};
constexpr BitValues kPaperBits2 = {5, 43, 6, 3, 267, 268, 66, -1};
constexpr BitValues kPaperBits3 = {-1, 269, -1, -1, -1, -1, -1, -1};
constexpr BitValues kResolutionBits = {400, 600, 1200, -1, -1, -1, -1, -1};
// Bits 5 and 6 of the second output-tray byte: a blank-form and a finisher code.
constexpr std::uint8_t kTrayBlankFormBit = 1u << 5;
constexpr std::uint8_t kTrayFinisherBit = 1u << 6;

// Values that the table lacks are dropped and duplicates set the same bit again. For example,
// staple values 1 and 66 give 0x20 from kStapleBits1 and 0x01 from kStapleBits2. The test for a
// non-negative entry keeps a value of -1 from matching the unused places.
template <class T>
std::uint8_t BitsOf(const BitValues& bits, const std::vector<T>& values) {
    std::uint8_t byte = 0;
    for (std::size_t n = 0; n < bits.size(); ++n)
        for (T v : values)
            if (bits[n] >= 0 && static_cast<std::int64_t>(v) == bits[n]) byte |= static_cast<std::uint8_t>(1u << n);
    return byte;
}

bool Listed(const BitValues& bits, std::int32_t value) {
    for (std::int32_t b : bits)
        if (b >= 0 && b == value) return true;
    return false;
}

// The item's permitted values, count first; false when memory runs out.
bool PermittedValues(DriverContext* ctx, std::uint16_t item, std::vector<std::int32_t>* values) {
    std::int32_t count = 0;
    // The first call passes no buffer and only fetches the count. A count of zero is a success
    // with an empty list, which later yields a zero byte.
    if (RuleGetPermittedValues(ctx, item, 0, nullptr, &count) < 0) return false;
    if (count <= 0) return true;
    values->resize(static_cast<std::size_t>(count));
    if (RuleGetPermittedValues(ctx, item, count, values->data(), &count) != 0) return false;
    // The second call may report another count, so the list is cut to what it returned.
    values->resize(static_cast<std::size_t>(std::max(count, 0)));
    return true;
}

// Covers tray codes that have no bit of their own in the two tray tables. Each is looked up in the
// finisher table, which ends at item -1; the first row that matches decides, and its blank-form
// code is tested before its device code.
std::uint8_t TrayFinisherBits(const std::vector<std::uint16_t>& codes) {
    std::uint8_t byte = 0;
    for (std::uint16_t code : codes) {
        // Codes are held unsigned but compared signed, so 0xFFF0 is looked up as -16.
        const auto c = static_cast<std::int16_t>(code);
        if (Listed(kTrayBits1, c) || Listed(kTrayBits2, c)) continue;
        for (const FinisherRow* row = ItmGetFinisherTable(); row && row->item != -1; ++row) {
            if (row->blankCode == c) {
                byte |= kTrayBlankFormBit;
                break;
            }
            if (row->deviceCode == c) {
                byte |= kTrayFinisherBit;
                break;
            }
        }
    }
    return byte;
}

}  // namespace

// Returns the number of codes, or -1 when the option is missing, is not a PickOne or has nothing
// left to offer. A null buffer only counts, so callers ask twice: once for the size, once for the
// codes.
std::int32_t CapListOptionCodes(DriverContext* ctx, std::uint16_t* out, std::uint16_t item) {
    if (!ctx) return -1;
    const OptionNode* node = DescFindActiveOptionNode(item, ctx);
    if (!node || (node->type & kOptionTypeMask) != kOptionPickOne || !node->values) return -1;
    std::int32_t n = 0;
    for (const ValueEntry* e = DescLink<ValueEntry>(node->values); e; e = DescLink<ValueEntry>(e->next)) {
        const auto id = static_cast<std::uint16_t>(e->valueId);
        const ValueSymbolRow* name = CtxFindValueName(static_cast<std::int16_t>(item), static_cast<std::int16_t>(id));
        // Tested before the exclusion rules, so one unlisted value fails the whole list even if it
        // would have been excluded. Codes already written to the buffer are then meaningless.
        if (!name || !name->listed) return -1;
        if (RuleIsExcluded(node, id, ctx)) continue;
        if (out) out[n] = static_cast<std::uint16_t>(name->outside);
        ++n;
    }
    return n > 0 ? n : -1;
}

std::int32_t CapGetOutputTrayCodes(DriverContext* ctx, std::uint16_t* out) {
    return CapListOptionCodes(ctx, out, ITM_zdmOutputTrayID);
}

int DmBuildCommonCaps(DriverContext* ctx) {
    if (!ctx || !ctx->devmode) return 0;
    std::vector<std::int32_t> sort, punch, staple, paper;
    std::vector<std::uint16_t> trays;
    std::vector<std::int32_t> resolutions;
    try {
        if (!PermittedValues(ctx, ITM_zdmSortType, &sort) || !PermittedValues(ctx, ITM_zdmPunchType, &punch) ||
            !PermittedValues(ctx, ITM_zdmStapleType, &staple) || !PermittedValues(ctx, ITM_zdmOutPaperSize, &paper))
            return 0;
        const std::int32_t trayCount = CapGetOutputTrayCodes(ctx, nullptr);
        // A result of -1 is no error here: the list stays empty and only the fixed tray bit is
        // set.
        if (trayCount > 0) {
            trays.resize(static_cast<std::size_t>(trayCount));
            CapGetOutputTrayCodes(ctx, trays.data());
        }
        const std::int32_t pairs = CapGetResolutions(ctx, nullptr);
        if (pairs > 0) {
            // Each resolution is an x and y pair, hence two numbers per entry.
            resolutions.resize(static_cast<std::size_t>(pairs) * 2);
            CapGetResolutions(ctx, resolutions.data());
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::vector<std::int32_t> square;  // resolutions offered with equal x and y
    for (std::size_t i = 0; i + 1 < resolutions.size(); i += 2)
        if (resolutions[i] == resolutions[i + 1]) square.push_back(resolutions[i]);

    // Starts zeroed, so bytes not assigned below are stored as 0.
    std::uint8_t caps[kCapsSize] = {};
    caps[1] = CapHasDuplex(ctx) ? 7 : 0;
    caps[2] = BitsOf(kSortBits, sort);
    caps[3] = 3;
    caps[4] = BitsOf(kPunchBits, punch);
    caps[5] = BitsOf(kStapleBits1, staple);
    caps[6] = BitsOf(kStapleBits2, staple);
    caps[7] = static_cast<std::uint8_t>(BitsOf(kTrayBits1, trays) | 0x02);  // tray code 2 is always offered
    // The two sources cannot collide, because kTrayBits2 has no value at bits 5 and 6.
    caps[8] = static_cast<std::uint8_t>(BitsOf(kTrayBits2, trays) | TrayFinisherBits(trays));
    // Pairs 600 x 600 and 1200 x 600 leave only 600 in the list, which gives 0x02.
    caps[10] = BitsOf(kResolutionBits, square);
    caps[11] = 1;
    caps[12] = 0x3F;
    caps[13] = BitsOf(kPaperBits1, paper);
    caps[14] = BitsOf(kPaperBits2, paper);
    caps[15] = BitsOf(kPaperBits3, paper);
    caps[17] = 1;

    // The companion item is cleared whenever a new block is stored, so no earlier content outlives
    // the rebuild.
    const std::uint8_t noRequest[kCapsSize] = {};
    ItmWriteMemberBytes(ctx, ItmFindDescriptor(ctx, ITM_zdmZcomCaps), caps, sizeof caps);
    ItmWriteMemberBytes(ctx, ItmFindDescriptor(ctx, ITM_zdmZcomMember), noRequest, sizeof noRequest);
    return 1;
}

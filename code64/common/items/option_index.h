// The stored-value-to-option lookup of the value maps, indexed: each list of the built-in
// maps (both lists of the maps that carry two) gets a small hash table once per process,
// so that reading a mapped item as its option value costs a few compares and a probe or
// two instead of a scan of its list. Every answer is the scan's: the first row with that stored value
// whose option is offered.
#pragma once
#include "zunt/items/item_records.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The option value of `stored` in `list` (a list that ends with an option of 0), or 0 when
// no offered row holds it.
inline std::uint16_t ItmLookUpOption(const ValueMapRow* list, std::uint64_t stored);

// The same for a list whose first `kItmScannedMapRows` rows hold no offered row of `stored`.
std::uint16_t ItmLookUpOptionPastScan(const ValueMapRow* list, std::uint64_t stored);

// The answers of a built-in list whose stored values are all small, by stored value: for
// each value below `count`, the option of the list's first offered row that holds it, or
// the value itself when none does (what ItmToOptionValue answers). The `count` answers
// follow the record in its block.
struct ItmDirectList {
    const ValueMapRow* list;
    std::uint64_t count;
};
inline const std::uint16_t* ItmDirectAnswers(const ItmDirectList* direct) {
    return reinterpret_cast<const std::uint16_t*>(direct + 1);
}
static_assert(sizeof(ItmDirectList) % alignof(std::uint16_t) == 0);
// The direct list each item id reads, null for none (its map is looked up); an id's entry
// is set once per process, after its list is complete. The items whose list depends on
// the settings (ItmToOptionValue's turned lists) have none.
inline constexpr std::uint64_t kItmDirectListLimit = 4096;  // the longest answer table
extern std::atomic<const ItmDirectList*> g_itmDirectLists[0x10000];
// Fills the direct lists from the item table's prototype rows; once per process, on
// first call (thread-safe).
void ItmBuildDirectLists();

// A short list's rows cost less to compare than a probe of its index.
inline constexpr int kItmScannedMapRows = 8;

inline std::uint16_t ItmLookUpOption(const ValueMapRow* list, std::uint64_t stored) {
    if (!list) return 0;
    const ValueMapRow* row = list;
    for (int n = 0; n < kItmScannedMapRows; ++n, ++row) {
        if (row->option == 0) return 0;
        if (row->stored == stored && row->option != kOptionValueNotOffered) return row->option;
    }
    return ItmLookUpOptionPastScan(list, stored);
}

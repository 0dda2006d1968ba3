/*
 * Answers the get of status 50 for the punch names, the selector served here. Status50Get hands
 * the record to GetPunchNames, which reads mode and address from it and has FindPunchNames pick
 * the item whose words are listed. A caller comes twice: with mode 0 for the size, then with mode
 * 1 and a buffer that holds that many bytes.
 */
#include "status/service_record.h"

#include "api/api_state.h"
#include "items/item_ids.h"
#include "service/allowed_values.h"
#include "zunt/api/zuntdrv_api.h"

#include <cstring>

namespace zunt::api {
namespace {

std::uint32_t ReadU32(const void* record, std::size_t offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, static_cast<const std::uint8_t*>(record) + offset, sizeof v);
    return v;
}

// The words of the first of the two punch items that has any: 62 (zdmFuncSelectPunch),
// then 723 (the punch condition). 1 with the item and its list size, 0 when neither has
// words, -1 on failure.
std::int32_t FindPunchNames(DriverContext* ctx, std::uint16_t* item, std::int32_t* size) {
    for (const std::uint16_t candidate : {std::uint16_t{ITM_zdmFuncSelectPunch}, std::uint16_t{723}}) {
        std::int32_t needed = 0;
        const std::int32_t r = ExcListAllowedValues(ctx, candidate, 0, nullptr, &needed);
        if (r == 1 && needed != 0) {
            *item = candidate;
            *size = needed;
            return 1;
        }
        // Only an answer of 0 for item 62 moves the search on to 723. For 723 anything but -1
        // counts as having no words.
        if (r == -1 || (r != 0 && candidate == ITM_zdmFuncSelectPunch)) return -1;
    }
    return 0;
}

std::int32_t GetPunchNames(DriverContext* ctx, void* record) {
    const std::uint32_t mode = ReadU32(record, kServiceModeOffset);
    std::uint64_t address = 0;
    std::memcpy(&address, static_cast<const std::uint8_t*>(record) + kServiceSizeOffset, sizeof address);
    if (mode > 1 || (mode == 1 && address == 0)) {
        SetApiLastError(ctx, kZuntDrvErrorRefused);
        return -1;
    }
    std::uint16_t item = 0;
    std::int32_t size = 0;
    const std::int32_t found = FindPunchNames(ctx, &item, &size);
    // No words is not a failure: the record goes back as it came, so in mode 0 its size field
    // keeps the caller's value.
    if (found != 1) return found == -1 ? -1 : kServiceRecordBytes;
    if (mode == 0) {
        const auto out = static_cast<std::uint32_t>(size);
        std::memcpy(static_cast<std::uint8_t*>(record) + kServiceSizeOffset, &out, sizeof out);
        return kServiceRecordBytes;
    }
    auto* buffer = reinterpret_cast<char*>(static_cast<std::uintptr_t>(address));
    std::int32_t length = 0;
    // Success is 0 here, while the size query in FindPunchNames succeeds with 1.
    return ExcListAllowedValues(ctx, item, size, buffer, &length) == 0 ? kServiceRecordBytes : -1;
}

}  // namespace

std::int32_t Status50Get(DriverContext* ctx, std::uint32_t, void* record, std::uint32_t) {
    // A null record asks for the size, so this comes before the selector is read.
    if (!record) return kServiceRecordBytes;
    switch (ReadU32(record, offsetof(StatusServiceRecord, selector))) {
        case kServiceSelectorPunchNames:
            if (ApiGetVersion() < 12) return kServiceRecordBytes;
            return GetPunchNames(ctx, record);
        default:
            // The other selectors come with the remaining status items.
            return -1;
    }
}

}  // namespace zunt::api

// The chapter module's answers to the device query: which trays the device sets up as
// chapter-separator trays, and the default trays those become.
#include "bidi/device_maps.h"
#include "context/device_query_events.h"
#include "context/feature_modules.h"
#include "items/item_access.h"
#include "items/item_ids.h"

namespace {

// Attribute bits of a chapter-separator tray of kinds 1, 2 and 3.
constexpr std::uint32_t kSeparatorBits[3] = {0x20, 0x40, 0x80};
constexpr std::uint16_t kDefaultTrays[3] = {ITM_zdmChapterDefTray1, ITM_zdmChapterDefTray2, ITM_zdmChapterDefTray3};
// Device-function bits saying a default separator tray came from the device.
constexpr std::uint8_t kFunctionBits[3] = {0x04, 0x08, 0x10};
// The device tray whose source stands in until the device names separator trays.
constexpr std::uint32_t kFallbackDeviceTray = 3;

}  // namespace

std::int32_t UcfChapterDeviceEvent(DriverContext* ctx, std::uint32_t event, void* data) {
    switch (event) {
        case kBidiEventTrayAttributeTest: {
            auto* test = static_cast<BidiTrayAttributeTest*>(data);
            if (!test) return 1;
            const std::uint32_t asked = test->kind >= 1 && test->kind <= 3
                                            ? kSeparatorBits[test->kind - 1]
                                            : kSeparatorBits[0] | kSeparatorBits[1] | kSeparatorBits[2];
            test->answer = (test->kind <= 3 && (test->attributes & asked)) ? 1 : 0;
            return 1;
        }
        case kBidiEventTrayAttributeTaken: {
            const auto* taken = static_cast<const BidiTrayAttributeTaken*>(data);
            if (!taken) return 1;
            for (int k = 0; k < 3; ++k)
                if (taken->attributes & kSeparatorBits[k]) {
                    ItmSetRawValue(ctx, kDefaultTrays[k], static_cast<std::uint16_t>(taken->source));
                    if (taken->functionBits) *taken->functionBits |= kFunctionBits[k];
                    break;
                }
            return 1;
        }
        case kBidiEventTrayAttributesArrived: {
            const std::uint16_t source = BidiMapDeviceTray(kFallbackDeviceTray);
            for (const std::uint16_t item : kDefaultTrays) ItmSetRawValue(ctx, item, source);
            return 1;
        }
        default: return 0;
    }
}

#include "rules/devmode_upgrade.h"

#include "items/devmode_identity.h"
#include "items/devmode_members.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/name_tables.h"
#include "rules/action_lists.h"

#include <cstddef>
#include <cstring>

namespace {

// The version word sits 137 bytes into the private part.
constexpr std::size_t kPrivateVersionOffset = 137;
// dmSize and dmDriverExtra must be readable before anything else is.
constexpr std::size_t kHeaderNeeded = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

// The private version of a device mode of `length` bytes; false when the record does not
// hold it within both its declared sizes and the caller's length.
bool ReadPrivateVersion(const DEVMODEW* devmode, std::size_t length, std::uint32_t& version) {
    if (length < kHeaderNeeded) return false;
    const std::size_t publicSize = devmode->dmSize;
    const std::size_t privateSize = devmode->dmDriverExtra;
    if (privateSize < kPrivateVersionOffset + sizeof version) return false;
    if (publicSize + privateSize > length) return false;
    std::memcpy(&version, reinterpret_cast<const std::uint8_t*>(devmode) + publicSize + kPrivateVersionOffset,
                sizeof version);
    return true;
}

}  // namespace

int DmCompareVersionNumbers(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t majorA = a / 100, majorB = b / 100;
    if ((majorA < 3 && majorB < 3) || majorA < majorB) return 2;
    if (majorA == majorB && a % 100 < b % 100) return 1;
    return 0;
}

int DmCompareVersion(const DEVMODEW* devmode, std::size_t length) {
    if (!devmode) return -1;
    std::uint32_t version = 0;
    if (!ReadPrivateVersion(devmode, length, version)) return 2;
    return DmCompareVersionNumbers(version, kDriverModelIdentity.privateVersion);
}

int DmUpgradeVersion(const DEVMODEW* devmode, std::size_t length, DriverContext* ctx) {
    if (!ctx || !ctx->devmode || DmCompareVersion(devmode, length) != 1) return 0;
    std::uint32_t from = 0;
    if (!ReadPrivateVersion(devmode, length, from)) return 0;
    const std::uint32_t to = kDriverModelIdentity.privateVersion;
    const int result = DmStepConversionRule(from, to, ctx);
    std::memcpy(reinterpret_cast<std::uint8_t*>(ctx->devmode) + kDmPrivateVersionAt, &to, sizeof to);
    return result;
}

int DmStepConversionRule(std::uint32_t oldVersion, std::uint32_t newVersion, DriverContext* ctx) {
    const NamedItemRow* rule = CtxFindNamedItem("ZUD_ConvertDevmode");
    if (!rule || rule->node == 0) return 0;
    // Counted in 64 bits so a new version at the top of the range cannot wrap the walk.
    for (std::uint64_t v = std::uint64_t{oldVersion} + 1; v <= newVersion; ++v) {
        ItmSetRawValue(ctx, ITM_wdmConvertVersion, v);
        RuleRunExclusive(rule->node, ctx);
        if (ItmGetRawValue(ctx, ITM_wdmConvertVersion) >= newVersion) break;
    }
    return 1;
}

// The state of the settings API: the process-wide interface versions, the per-handle
// ApiState with its last error, and the handle registry. A handle is the driver context
// that ZUNTDrvEnable opened; only handles this library handed out and has not yet taken
// back are accepted, so a stale or made-up value fails like handle 0.
#pragma once
#include "zunt/api/zuntdrv_api.h"
#include "zunt/context/driver_context.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zunt::api {

// Option-rule state of one related item before the last set.
struct RuleStateEntry {
    std::uint32_t excluded;
    std::uint32_t disabled;
};
inline constexpr int kRelatedItems = 8;

struct ApiState {
    // Blocks of kRelatedItems entries for status ids 1..ruleStateIds (block n-1 for id n).
    std::vector<RuleStateEntry> ruleState;
    std::uint32_t ruleStateIds = 0;
    std::vector<std::uint8_t> qualityCopy;  // a whole DevmodeRecord
    std::int32_t lastError = 0;
    // Load-share rows offered for this handle's printer (Mend: per handle, not per process).
    bool loadShareAvailable[6] = {};
    // The lists built from counts of the user's settings INI (capabilities 32/33, 85/86,
    // 271/272, one slot a pair): what the caller's last size call answered, the room of
    // the buffer it then fills; -1 before any size call.
    std::int32_t userListRoom[3] = {-1, -1, -1};
};

// --- Versions -----------------------------------------------------------------------------

std::int32_t ApiGetVersion();
std::int32_t ApiGetOfferedVersion();
void ApiSetVersion(std::int32_t version);
void ApiSetOfferedVersion(std::int32_t version);
// The version used as a row index of the last-id tables: negative versions count as 0,
// versions above 16 as 16.
std::int32_t ApiTableVersion(std::int32_t version);
// Sets the current version for a scope and puts the previous one back on every exit.
class ScopedApiVersion {
 public:
    explicit ScopedApiVersion(std::int32_t version);
    ~ScopedApiVersion();
    ScopedApiVersion(const ScopedApiVersion&) = delete;
    ScopedApiVersion& operator=(const ScopedApiVersion&) = delete;

 private:
    std::int32_t saved_;
};

// Last ids of the low (range 0) and high (range 1) range at the current version; the
// capability form answers 1 for any other range.
std::uint32_t ApiGetLastStatusId(int range);
std::uint32_t ApiGetLastCapsId(int range);
std::uint32_t ApiLastStatusIdAt(std::int32_t version, int range);
std::uint32_t ApiLastCapsIdAt(std::int32_t version, int range);
// Walks ids 1..last low, then 257..last high (the high range only when it exists).
template <typename F>
void ApiForEachStatusId(std::int32_t version, F&& f) {
    const std::uint32_t low = ApiLastStatusIdAt(version, 0), high = ApiLastStatusIdAt(version, 1);
    for (std::uint32_t id = 1; id <= low; ++id) f(id);
    if (high != low)
        for (std::uint32_t id = 257; id <= high; ++id) f(id);
}

// --- Handles --------------------------------------------------------------------------------

// Registers a context as a handle with its state; the registry owns the state.
ApiState* ApiRegisterHandle(DriverContext* ctx);
// Drops the handle's state; false when it was not registered.
bool ApiUnregisterHandle(DriverContext* ctx);
// The context of a live handle, or null (0, unknown or already disabled).
DriverContext* ApiContextOfHandle(ZuntDrvHandle handle);
// The state of a context opened as a handle, or null.
ApiState* ApiStateOf(const DriverContext* ctx);

// --- Last error ---------------------------------------------------------------------------

// 1 when stored; nothing is stored for handle 0, at version 8 or lower, or without state.
int SetApiLastError(DriverContext* ctx, std::int32_t code);
std::int32_t ApiPeekLastError(const DriverContext* ctx);
// The thread's last system error mapped to an API code, stored whatever the version.
void ApiRecordSystemError(DriverContext* ctx);
std::int32_t ApiMapSystemError(std::uint32_t systemCode);

// Runs a handler in the last-error frame: the code is preset to `busy` and put back when
// the handler succeeded.
template <typename F>
auto ApiRunInErrorFrame(DriverContext* ctx, std::int32_t busy, F&& handler, bool (*succeeded)(std::intptr_t)) {
    const std::int32_t remembered = ApiPeekLastError(ctx);
    SetApiLastError(ctx, busy);
    auto result = handler();
    if (succeeded(static_cast<std::intptr_t>(result))) SetApiLastError(ctx, remembered);
    return result;
}

// --- Load share --------------------------------------------------------------------------

struct LoadShareRow {
    std::uint32_t apiValue;
    std::uint32_t driverValue;  // stored value of zdmLoadShare
    std::uint16_t valueId;      // its option value id
};
inline constexpr LoadShareRow kLoadShareValueTable[6] = {
    {0, 0, 2669}, {0, 16, 2672}, {1, 1, 2670}, {1, 17, 2673}, {2, 2, 2671}, {3, 18, 2674}};

}  // namespace zunt::api

/*
 * Holds the process-wide API versions and the registry that ties each open driver context to its
 * ApiState. A handle is the context's address and counts only while registered, so registration
 * comes before any error can be stored or read back. The version selects the id limits and decides
 * whether SetApiLastError stores anything.
 */
#include "api/api_state.h"

#include "base/errors.h"

#include <map>
#include <memory>
#include <mutex>

namespace zunt::api {
namespace {

// Versions are read and written by every export of every thread: atomics, so a reader
// never sees a torn value.
std::atomic<std::int32_t> gCurrentVersion{3};
std::atomic<std::int32_t> gOfferedVersion{16};

// Last status and capability ids per version: {status low, status high, caps low, caps high}.
constexpr std::uint32_t kLastIds[17][4] = {
    {0, 0, 0, 0},      {35, 35, 55, 55},   {35, 35, 56, 56},   {35, 35, 56, 56},   {36, 36, 57, 57},
    {36, 36, 57, 57},  {45, 264, 69, 275}, {46, 264, 70, 275}, {47, 264, 71, 275}, {47, 264, 71, 275},
    {54, 269, 83, 282}, {56, 269, 86, 282}, {60, 269, 92, 282}, {67, 269, 100, 282}, {72, 269, 117, 282},
    {78, 269, 123, 282}, {79, 269, 127, 282}};

// Guards the map only, not the states in it. A pointer from ApiStateOf is used after the lock is
// released and dies when its context is unregistered or registered again.
std::mutex gHandlesLock;
// Call with gHandlesLock held, since the reference gives direct access to the map.
std::map<const DriverContext*, std::unique_ptr<ApiState>>& Handles() {
    // Lives and dies with the library, so an unload leaves nothing behind.
    static std::map<const DriverContext*, std::unique_ptr<ApiState>> handles;
    return handles;
}

// System error -> API code; codes not listed give 200.
struct SystemErrorRow {
    std::uint32_t system;
    std::int32_t api;
};
constexpr SystemErrorRow kSystemErrorMap[] = {
    {2, 200},  {7, 200},  {14, 201}, {10, 202}, {5, 200},  {103, 200}, {59, 200}, {101, 200}, {102, 0}, {55, 200},
    {56, 201}, {57, 200}, {8, 200},  {9, 200},  {58, 200}, {60, 200},  {1, 200},  {6, 200},   {17, 200}, {18, 200}};

}  // namespace

std::int32_t ApiGetVersion() { return gCurrentVersion.load(); }
std::int32_t ApiGetOfferedVersion() { return gOfferedVersion.load(); }
void ApiSetVersion(std::int32_t version) { gCurrentVersion.store(version); }
void ApiSetOfferedVersion(std::int32_t version) { gOfferedVersion.store(version); }

// Clamps to the 17 rows of kLastIds: -1 gives 0 and 20 gives 16.
std::int32_t ApiTableVersion(std::int32_t version) { return version < 0 ? 0 : version > 16 ? 16 : version; }

// The change is process-wide, so other threads see it too until the destructor restores the saved
// version.
ScopedApiVersion::ScopedApiVersion(std::int32_t version) : saved_(gCurrentVersion.exchange(version)) {}
ScopedApiVersion::~ScopedApiVersion() { gCurrentVersion.store(saved_); }

std::uint32_t ApiLastStatusIdAt(std::int32_t version, int range) {
    // Version 6 gives 264 for range 1 and 45 for every other range.
    return kLastIds[ApiTableVersion(version)][range == 1 ? 1 : 0];
}
std::uint32_t ApiLastCapsIdAt(std::int32_t version, int range) {
    // Unlike the status lookup, an unknown range gives 1 instead of the low column.
    if (range != 0 && range != 1) return 1;
    return kLastIds[ApiTableVersion(version)][range == 1 ? 3 : 2];
}
std::uint32_t ApiGetLastStatusId(int range) { return ApiLastStatusIdAt(ApiGetVersion(), range); }
std::uint32_t ApiGetLastCapsId(int range) { return ApiLastCapsIdAt(ApiGetVersion(), range); }

ApiState* ApiRegisterHandle(DriverContext* ctx) {
    if (!ctx) return nullptr;
    std::lock_guard lock(gHandlesLock);
    auto& slot = Handles()[ctx];
    // Registering a context again replaces its state, which drops the stored error.
    slot = std::make_unique<ApiState>();
    return slot.get();
}

bool ApiUnregisterHandle(DriverContext* ctx) {
    std::lock_guard lock(gHandlesLock);
    return Handles().erase(ctx) != 0;
}

DriverContext* ApiContextOfHandle(ZuntDrvHandle handle) {
    if (!handle) return nullptr;
    auto* ctx = reinterpret_cast<DriverContext*>(handle);
    std::lock_guard lock(gHandlesLock);
    // Only the address is compared, never dereferenced, so a stale handle gives null instead of a
    // read of freed memory.
    return Handles().count(ctx) ? ctx : nullptr;
}

ApiState* ApiStateOf(const DriverContext* ctx) {
    if (!ctx) return nullptr;
    std::lock_guard lock(gHandlesLock);
    auto it = Handles().find(ctx);
    return it == Handles().end() ? nullptr : it->second.get();
}

int SetApiLastError(DriverContext* ctx, std::int32_t code) {
    // Nothing is stored up to version 8; 9 is the first that keeps an error.
    if (!ctx || ApiGetVersion() <= 8) return 0;
    ApiState* state = ApiStateOf(ctx);
    if (!state) return 0;
    state->lastError = code;
    return 1;
}

std::int32_t ApiPeekLastError(const DriverContext* ctx) {
    const ApiState* state = ApiStateOf(ctx);
    return state ? state->lastError : 0;
}

// For example, 14 gives 201, 102 gives 0 and an unlisted 1234 gives 200.
std::int32_t ApiMapSystemError(std::uint32_t systemCode) {
    for (const auto& row : kSystemErrorMap)
        if (row.system == systemCode) return row.api;
    return 200;
}

void ApiRecordSystemError(DriverContext* ctx) {
    // Read first, because the lock and lookup below might overwrite the thread's error code. This
    // path stores under every version.
    const std::uint32_t code = GetLastError();
    if (ApiState* state = ApiStateOf(ctx)) state->lastError = ApiMapSystemError(code);
}

}  // namespace zunt::api

#include "entry/install_seams.h"

#include <atomic>

namespace {
std::atomic<long> gMigrateCalls{0};
}  // namespace

int InstMigrateUserSettings(HANDLE, std::uint32_t, const PRINTER_INFO_2W*) {
    ++gMigrateCalls;
    return 1;
}

long InstMigrateUserSettingsCalls() { return gMigrateCalls.load(); }

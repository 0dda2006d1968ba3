#include "settingsfiles/userlist_seams.h"

#include <cstdint>

void UlistApplyStamp(DriverContext*, std::int32_t) {}
void UlistSaveStamp(DriverContext*, std::int32_t) {}
std::int32_t UlistGetStampCount(DriverContext*) { return INT32_MAX; }
void UlistReapplyStamp(DriverContext*) {}
void UlistApplyQuality(DriverContext*, std::int32_t) {}
void UlistSaveQuality(DriverContext*, std::int32_t) {}

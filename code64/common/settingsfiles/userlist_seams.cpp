/*
 * Both calls return at once, whatever number or context they get.
 */
#include "settingsfiles/userlist_seams.h"

#include <cstdint>

void UlistApplyQuality(DriverContext*, std::int32_t) {}
void UlistSaveQuality(DriverContext*, std::int32_t) {}

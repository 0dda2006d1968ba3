/*
 * Answers 0 from each pull function without touching the context.
 */
#include "context/server_pull.h"

std::int32_t SrvPullConfigurationOnce(DriverContext*) { return 0; }
std::int32_t SrvPullWithUserLists(DriverContext*) { return 0; }
std::int32_t SrvGetPullState(DriverContext*) { return 0; }

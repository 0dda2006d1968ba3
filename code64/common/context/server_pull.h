// The configuration pulls from a print server that printer initialisation may run through
// the build's feature bits (CtxRunServerPull); the pull itself is printserver/server_pull.
// Each answers 0 on a machine without the pull (not a terminal server, or the switch off),
// 1 for a printer pulled already or pulled now; the one with the user lists also marks
// them fetched ("TervadIni" = 1) beside "TervadConnection" = 1.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

std::int32_t SrvPullConfigurationOnce(DriverContext* ctx);
std::int32_t SrvPullWithUserLists(DriverContext* ctx);

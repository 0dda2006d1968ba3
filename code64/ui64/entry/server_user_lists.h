// The print server's user lists merged into the user's settings when the printing
// preferences or the document properties without a sheet open (printserver/server_pull.h).
#pragma once
#include "zunt/context/driver_context.h"

// Only for a user whose settings are current, or brought up to date by the per-user
// migration; then SrvTakeServerUserLists. TRUE when the lists were merged.
bool SrvApplyServerUserLists(DriverContext* ctx);

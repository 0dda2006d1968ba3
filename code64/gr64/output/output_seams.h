// Calls into parts of the library not built yet, under their final names; each does the
// least its caller can live with.
#pragma once

#include "entry/pdev.h"

// Copies the job values from one context into another (the per-job settings); nothing yet.
void JobValuesCopy(DriverContext* from, DriverContext* to);
// Whether the two PDEVs' device-mode copies agree for a take-over; never yet.
BOOL DevmodeCopiesAgree(const Pdev* from, const Pdev* to);

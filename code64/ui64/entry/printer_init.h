// PrinterInitInProgress: while a printer initialisation that this library started runs,
// every context opened in the process is of the machine-settings kind. It is the core's
// one process-wide flag (an atomic, read by every context creation); this scope is the
// only way the interface library sets it, and it is cleared on every path out.
#pragma once
#include "lifecycle/context_life.h"

class PrinterInitInProgress {
public:
    PrinterInitInProgress() { CtxSetContextInitFlag(true); }
    ~PrinterInitInProgress() { CtxSetContextInitFlag(false); }
    PrinterInitInProgress(const PrinterInitInProgress&) = delete;
    PrinterInitInProgress& operator=(const PrinterInitInProgress&) = delete;

    static bool IsSet() { return CtxGetContextInitFlag(); }
};

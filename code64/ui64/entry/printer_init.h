// PrinterInitInProgress: while a printer initialisation that this library started runs,
// every context the same thread opens is of the machine-settings kind. The core keeps it
// per thread as a depth (read by every context creation); this scope is the only way the
// interface library sets it, and it is undone on every path out. End() undoes it early,
// where an initialisation's later steps must see the user's settings again.
#pragma once
#include "lifecycle/context_life.h"

class PrinterInitInProgress {
public:
    PrinterInitInProgress() { CtxSetContextInitFlag(true); }
    ~PrinterInitInProgress() { End(); }
    PrinterInitInProgress(const PrinterInitInProgress&) = delete;
    PrinterInitInProgress& operator=(const PrinterInitInProgress&) = delete;

    void End() {
        if (held_) CtxSetContextInitFlag(false);
        held_ = false;
    }
    static bool IsSet() { return CtxGetContextInitFlag(); }

private:
    bool held_ = true;
};

// The one simulated machine a fuzz target runs in: a fresh folder under the system's
// temporary folder, made at start-up and removed at exit, with the sample printer
// installed when a target needs driver contexts.
#pragma once
#include "lifecycle/context_life.h"

#include <string>

namespace zunt::fuzz {

// Creates the machine (once) and points ZUNT_MACHINE at it; the host folder of the
// machine. Exits the process when the machine cannot be made: no input could run.
const std::string& FuzzMachineRoot();

// The sample printer with the package's description, installed on the machine at the
// first call and opened with full access for the process's life.
HANDLE FuzzSamplePrinter();

// The bytes of a file of the machine, read through the stand-in's file calls; empty when
// it cannot be opened.
std::string FuzzReadMachineFile(const char16_t* windowsPath);

// A full context of the sample printer, opened for one input and freed after it, so no
// setting an input's rules change reaches the next input. With a description, the
// context borrows it in place of its own for its life.
class FuzzContext {
public:
    explicit FuzzContext(const CompiledDescription* description = nullptr);
    ~FuzzContext();
    FuzzContext(const FuzzContext&) = delete;
    FuzzContext& operator=(const FuzzContext&) = delete;
    DriverContext* get() const { return ctx_.get(); }

private:
    ContextPtr ctx_;
    const CompiledDescription* own_ = nullptr;
};

}  // namespace zunt::fuzz

// The sample printer installed on a fresh machine, with an exclusion handle opened on it
// as the service library opens one (the core runs as the service library's copy).
#pragma once
#include "core/library_kind.h"
#include "description/description_cache.h"
#include "lifecycle/context_cache.h"
#include "service/exclusion_handle.h"
#include "support/machine_fixture.h"
#include "support/sample_printer.h"

#include "winspool.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace zunt::test {

class ExclusionTest : public MachineTest {
 protected:
    void SetUp() override {
        MachineTest::SetUp();
        CoreSetLibraryKind(LibraryKind::Service);
        // Each test compiles its own description.
        DescFreeCache();
    }
    void TearDown() override {
        ExcCloseHandle(handle_);
        if (printer_) ClosePrinter(printer_);
        CtxPurgeCache(1);
        DescFreeCache();
    }
    // Installs the printer with `description` (the package's when empty) and opens a handle.
    void Open(std::string_view description = {}) {
        const std::string text = description.empty() ? SampleDescriptionText() : std::string(description);
        ASSERT_TRUE(InstallSamplePrinter(text, &printer_));
        handle_ = ExcOpenHandle("ZUNT Sample");
        ASSERT_NE(handle_, nullptr);
    }
    ExcHandle& Handle() { return *handle_; }
    DriverContext* Ctx() { return handle_->Context(); }

    HANDLE printer_ = nullptr;
    ExcHandle* handle_ = nullptr;
};

}  // namespace zunt::test

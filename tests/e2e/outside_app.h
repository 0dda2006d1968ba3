// What an outside application finds: a fresh machine with the sample printer installed by
// the host program, and zuntexc.dll loaded by name and reached only through its exports.
// The programs built on it include only the library's public headers and the stand-in's
// Windows headers.
#pragma once
#include "windows.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace zunt::e2e {

// Runs the host program with `args`, its output dropped; its exit status.
int RunHost(const std::string& args);

class OutsideAppTest : public ::testing::Test {
 protected:
    // `prefix` tells one program's machines from another's under the build's test-machines.
    explicit OutsideAppTest(const char* prefix) : prefix_(prefix) {}
    void SetUp() override;
    // Frees the library and removes the machine (it holds the installed driver's modules:
    // hundreds of megabytes a test).
    void TearDown() override;

    // An export given its type: through void*, as an export is a plain address until then.
    template <typename F>
    F Export(const char* name) const {
        void* p = reinterpret_cast<void*>(GetProcAddress(module_, name));
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F>(p);
    }

    std::filesystem::path machine_;
    HMODULE module_ = nullptr;

 private:
    const char* prefix_;
};

}  // namespace zunt::e2e

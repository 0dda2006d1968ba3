// The sample printer of a fresh machine, as the spooler and applications meet its
// interface library: installed by the host program, the library reached through the
// stand-in's spooler calls or loaded by the path its driver record names (the module the
// spooler loads), its exports taken by name.
#pragma once
#include "dialogs/windlg.h"
#include "propsheet/compstui.h"
#include "spooler/winddiui.h"
#include "windows.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zunt::e2e {

inline constexpr char16_t kPrinter[] = u"ZUNT Sample";
inline constexpr DWORD kStoredSize = 1236;

class InterfaceTest : public ::testing::Test {
 protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // An export of the printer's interface library, given its type.
    template <typename F>
    static F Export(const char* name) {
        void* p = reinterpret_cast<void*>(GetProcAddress(library_, name));
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F>(p);
    }
    // The printer's stored device mode (empty when it has none).
    std::vector<BYTE> StoredDevmode();
    // Whether another thread can take the machine-wide settings mutex at once.
    static bool SettingsMutexFree();

    static inline std::filesystem::path machine_;
    static inline bool installed_ = false;
    static inline HMODULE library_ = nullptr;
    HANDLE printer_ = nullptr;  // full access
};

}  // namespace zunt::e2e

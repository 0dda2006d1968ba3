/*
 * Gives each test its own machine directory with the package installed in it and the driver
 * library loaded into the test's process.
 */
#include "outside_app.h"

#include "base/machine.h"  // ZuntMachineCreate: the stand-in's own administration call

#include <cstdlib>
#include <unistd.h>

namespace zunt::e2e {

// The shell parses args, so callers quote paths themselves; the result is a wait status, zero only
// for a clean exit.
int RunHost(const std::string& args) {
    const std::string command = std::string("'") + ZUNTHOST_PATH + "' " + args + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

void OutsideAppTest::SetUp() {
    static int counter = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    machine_ = std::filesystem::path(ZUNT_TEST_MACHINES_DIR) /
               (std::string(prefix_) + info->name() + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(machine_);
    std::filesystem::create_directories(machine_);
    // Set before the install below, because the host process inherits it.
    setenv("ZUNT_MACHINE", machine_.c_str(), 1);
    ASSERT_TRUE(ZuntMachineCreate(machine_.c_str()));
    ASSERT_EQ(RunHost(std::string("install --package '") + ZUNT_TEST_PACKAGE_DIR + "'"), 0);
    module_ = LoadLibraryW(u"zuntexc.dll");
    ASSERT_NE(module_, nullptr);
}

// Runs even when an assertion in SetUp failed, so module_ may be null.
void OutsideAppTest::TearDown() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(machine_, ignored);
}

}  // namespace zunt::e2e
